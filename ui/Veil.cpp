#include "Veil.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Veils that cover a form now, oldest first; the last one over a form is the one the user sees.
QList<QPointer<Veil>>& coveringVeils()
{
    static QList<QPointer<Veil>> list;
    return list;
}

// Looks at every key of the process before its receiver does, and hands the keys of covered forms to the
// veil over them. The receiver may be the focused control or the form itself: both are caught.
class KeyGuard : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride)
            return false;
        if (coveringVeils().isEmpty() || !watched->isWidgetType())
            return false;
        Veil* veil = Veil::coveringVeil(static_cast<QWidget*>(watched));
        if (!veil)
            return false;
        // An accepted override keeps the form's shortcuts and mnemonics from firing; the key then arrives
        // as a key press, which is handled here once.
        e->accept();
        if (t == QEvent::KeyPress)
            veil->handleKey(static_cast<QKeyEvent*>(e));
        return true;
    }
};

} // namespace

Veil::Veil(QWidget* overlay, const double* opacity, std::function<void()> onClick)
    : QWidget(overlay), m_opacity(opacity), m_onClick(std::move(onClick))
{
    static KeyGuard* guard = [] {
        auto* g = new KeyGuard(qApp);
        qApp->installEventFilter(g);
        return g;
    }();
    Q_UNUSED(guard);
}

Veil::~Veil()
{
    if (m_covering)
        coveringVeils().removeAll(QPointer<Veil>(this));
    coveringVeils().removeAll(QPointer<Veil>());
}

QWidget* Veil::form() const { return parentWidget() ? parentWidget()->parentWidget() : nullptr; }

bool Veil::covers(const QWidget* w) const
{
    const QWidget* covered = form();
    if (!covered)
        return false;
    // Up to the window and no further: a separate window opened from a covered form is not covered.
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p == covered)
            return true;
        if (p->isWindow())
            return false;
    }
    return false;
}

Veil* Veil::coveringVeil(const QWidget* w)
{
    const auto& list = coveringVeils();
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (*it && (*it)->covers(w))
            return *it;
    return nullptr;
}

void Veil::cover(QWidget* focusTarget)
{
    QWidget* covered = form();
    m_focusTarget = focusTarget ? focusTarget : this;
    auto& list = coveringVeils();
    list.removeAll(QPointer<Veil>(this));
    if (!m_covering && covered) {
        // Remember where the user was; when another veil already covers the form, it remembers that.
        QWidget* focused = covered->window()->focusWidget();
        Veil* under = focused ? coveringVeil(focused) : nullptr;
        if (under && under != this)
            m_restoreFocus = under->m_restoreFocus;
        else if (focused && !parentWidget()->isAncestorOf(focused))
            m_restoreFocus = focused;
        else
            m_restoreFocus = nullptr;
    }
    m_covering = true;
    list.append(this);
    if (m_focusTarget)
        m_focusTarget->setFocus(Qt::OtherFocusReason);
}

void Veil::uncover()
{
    if (!m_covering)
        return;
    m_covering = false;
    coveringVeils().removeAll(QPointer<Veil>(this));
    QWidget* covered = form();
    if (!covered)
        return;
    QWidget* focused = covered->window()->focusWidget();
    if (focused && !parentWidget()->isAncestorOf(focused) && focused != parentWidget())
        return; // focus is elsewhere already: leave it
    if (Veil* other = coveringVeil(covered)) {
        if (other->m_focusTarget)
            other->m_focusTarget->setFocus(Qt::OtherFocusReason);
        if (!other->m_restoreFocus)
            other->m_restoreFocus = m_restoreFocus;
        return;
    }
    if (m_restoreFocus && m_restoreFocus->isVisible() && m_restoreFocus->isEnabled())
        m_restoreFocus->setFocus(Qt::OtherFocusReason);
    else if (focused)
        focused->clearFocus();
    m_restoreFocus = nullptr;
}

void Veil::handleKey(QKeyEvent* e)
{
    if (m_keys)
        m_keys(e);
}

void Veil::paintEvent(QPaintEvent*)
{
    const double a = std::clamp(*m_opacity, 0.0, 1.0);
    if (a <= 0)
        return;
    QPainter p(this);
    QColor c(0x80, 0x80, 0x80);
    c.setAlphaF(a);
    p.fillRect(rect(), c);
}

void Veil::mousePressEvent(QMouseEvent* e) { e->accept(); }

void Veil::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    if (rect().contains(e->position().toPoint()) && m_onClick)
        m_onClick();
}
