#pragma once
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <functional>

// The grey veil of the overlays: paints itself at the opacity its owner animates, swallows every click
// on what lies behind it, and reports a click on itself.
class Veil : public QWidget
{
public:
    Veil(QWidget* parent, const double* opacity, std::function<void()> onClick)
        : QWidget(parent), m_opacity(opacity), m_onClick(std::move(onClick))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor c(0x80, 0x80, 0x80);
        c.setAlphaF(std::clamp(*m_opacity, 0.0, 1.0));
        p.fillRect(rect(), c);
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        e->accept();
        if (rect().contains(e->position().toPoint()) && m_onClick)
            m_onClick();
    }

private:
    const double* m_opacity;
    std::function<void()> m_onClick;
};
