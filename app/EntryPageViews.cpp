/*
 * Keeps the widgets around a four-page stack in step with the page on show. The stack's current
 * index is the only record of the view: view() reads it, and switchTo() sets it and then has
 * applyChrome() adjust the buttons, breadcrumb, title and scroll position. The two crumbs and
 * back() go through switchTo(), so they end in the same adjustment.
 */
#include "EntryPageViews.h"

#include "FormSetup.h"
#include "TranslatableText.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QSvgRenderer>

namespace {
const TranslatableText SettingsTitle{"EntryPageViews", QT_TRANSLATE_NOOP("EntryPageViews", "Настройки")};
} // namespace

EntryPageViews::EntryPageViews(const Controls& controls, TranslatableText listTitle, QObject* parent)
    : QObject(parent), m_c(controls), m_listTitle(listTitle)
{
    connect(m_c.listCrumb, &QAbstractButton::clicked, this, [this] { switchTo(List); });
    connect(m_c.detailsCrumb, &QAbstractButton::clicked, this, [this] { switchTo(Details); });
}

EntryPageViews::View EntryPageViews::view() const { return static_cast<View>(m_c.stack->currentIndex()); }

void EntryPageViews::switchTo(View v)
{
    m_c.stack->setCurrentIndex(v);
    applyChrome();
}

void EntryPageViews::retranslate()
{
    const View v = view();
    if (v == Empty || v == List)
        m_c.title->setText(m_listTitle);
    else if (v == Settings)
        m_c.title->setText(SettingsTitle);
    updateHeaderHeight();
}

void EntryPageViews::applyChrome()
{
    const View v = view();
    m_c.addButton->setVisible(v == List);
    m_c.settingsButton->setVisible(v == Details);
    m_c.breadcrumb->setVisible(v >= Details);
    // Details writes no title, because there it carries the entry's name. Settings sends no
    // navHeaderWanted and so keeps the last answer, which is true when it is entered from the
    // details.
    switch (v) {
    case Empty:
    case List:
        m_c.title->setText(m_listTitle);
        setNavHeaderWanted(false);
        break;
    case Details:
        m_c.detailsCrumb->setEnabled(false);
        m_c.settingsCrumb->setVisible(false);
        setNavHeaderWanted(true);
        break;
    case Settings:
        m_c.title->setText(SettingsTitle);
        m_c.settingsCrumb->setVisible(true);
        m_c.detailsCrumb->setEnabled(true);
        break;
    }
    emit viewChanged(v);
    updateHeaderHeight();
    m_c.scroll->verticalScrollBar()->setValue(0);
}

bool EntryPageViews::back()
{
    switch (view()) {
    case Details: switchTo(List); return true;
    case Settings: switchTo(Details); return true;
    default: return false;
    }
}

void EntryPageViews::updateHeaderHeight()
{
    const int w = std::max(100, m_c.title->width());
    // A title text 20 px high gives 28 and is raised to 40; one of 50 px gives 58.
    m_c.header->setFixedHeight(std::max(40, calcTextHeight(m_c.title, w) + 8));
}

void EntryPageViews::setNavHeaderWanted(bool wanted)
{
    m_wantsNavHeader = wanted;
    emit navHeaderWanted(wanted);
}

void EntryPageViews::setEmptyPicture(QLabel* label, const char* svg)
{
    QSvgRenderer icon{QByteArray(svg)};
    const qreal dpr = label->devicePixelRatioF();
    // At a ratio of 1.5 the pixmap is 108 pixels wide, while the painter below still works in 72
    // logical units.
    QPixmap pm(72 * dpr, 72 * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    icon.render(&painter, QRectF(0, 0, 72, 72));
    painter.end();
    label->setPixmap(pm);
}
