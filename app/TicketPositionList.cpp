#include "TicketPositionList.h"

#include "TicketDraft.h"
#include "TicketPositionItem.h"
#include "VatChoice.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

namespace {
// Only the rows near the visible part of the page have items: the scroll box shows a few, and a ticket of a
// thousand positions would otherwise hold twenty thousand widgets, each moved and repainted on every change.
// The margin keeps short tickets whole and keeps items ready ahead of scrolling.
constexpr int ShownMarginRows = 12;
} // namespace

TicketPositionList::TicketPositionList(const TicketDraft* draft, QWidget* list, QScrollArea* scrollBox,
                                       QWidget* tabBefore, QWidget* tabAfter, QObject* owner)
    : QObject(owner), m_draft(draft), m_list(list), m_scrollBox(scrollBox), m_tabBefore(tabBefore), m_tabAfter(tabAfter)
{
    // The items are placed by hand, one under the other.
    m_list->installEventFilter(this);
    m_scrollBox->viewport()->installEventFilter(this);
    connect(m_scrollBox->verticalScrollBar(), &QScrollBar::valueChanged, this, &TicketPositionList::showVisibleItems);
    m_list->setFixedHeight(0);
}

TicketPositionList::~TicketPositionList()
{
    // The list and its items outlive this view for a moment while Qt deletes them: they must not call back then.
    m_list->removeEventFilter(this);
    m_scrollBox->viewport()->removeEventFilter(this);
    disconnect(m_scrollBox->verticalScrollBar(), nullptr, this, nullptr);
}

void TicketPositionList::showPositions()
{
    m_list->setFixedHeight(TicketPositionItem::ItemHeight * m_draft->positionCount());
    showVisibleItems();
}

void TicketPositionList::showVisibleItems()
{
    const int count = m_draft->positionCount();
    const int h = TicketPositionItem::ItemHeight;
    int first = 0, last = count - 1;
    if (count > 2 * ShownMarginRows) {
        // The list's part inside the scroll box's viewport, in the list's coordinates.
        QWidget* viewport = m_scrollBox->viewport();
        const int top = -m_list->mapTo(viewport, QPoint(0, 0)).y();
        const int bottom = top + viewport->height();
        first = std::clamp(top / h - ShownMarginRows, 0, count - 1);
        last = std::clamp(bottom / h + ShownMarginRows, first, count - 1);
    }
    const int wanted = count == 0 ? 0 : last - first + 1;
    while (static_cast<int>(m_items.size()) > wanted) {
        delete m_items.back();
        m_items.pop_back();
    }
    while (static_cast<int>(m_items.size()) < wanted) {
        auto* item = new TicketPositionItem(m_list);
        connect(item->deleteButton(), &QToolButton::clicked, this, &TicketPositionList::requestRemoval);
        connect(item->editButton(), &QToolButton::clicked, this, &TicketPositionList::requestEdit);
        // Keyboard order follows the list: after the last item's buttons, before the widget after the list.
        QWidget* before = m_items.empty() ? m_tabBefore : m_items.back()->deleteButton();
        QWidget::setTabOrder(before, item->editButton());
        QWidget::setTabOrder(item->editButton(), item->deleteButton());
        QWidget::setTabOrder(item->deleteButton(), m_tabAfter);
        item->editButton()->setEnabled(m_buttonsEnabled);
        item->deleteButton()->setEnabled(m_buttonsEnabled);
        m_items.push_back(item);
    }
    m_firstShown = first;
    const int width = m_list->width();
    for (int i = 0; i < wanted; ++i) {
        TicketPositionItem* item = m_items[static_cast<size_t>(i)];
        const int row = first + i;
        const TicketDraft::Position& p = m_draft->position(row);
        if (item->shownId() != p.id) {
            item->setShown(row, p.id, QString::fromStdString(p.tagString));
            item->showRecord(p.record, QString::fromStdString(p.measureName), vatRateTitle(0));
        } else if (item->row() != row) {
            item->setShown(row, p.id, item->tagString());
        }
        // Hidden on an item added to an empty list, shown on every other.
        item->setSeparatorVisible(row != 0);
        const QRect place(0, h * row, width, h);
        if (item->geometry() != place)
            item->setGeometry(place);
        if (!item->isVisible())
            item->show();
    }
}

TicketPositionItem* TicketPositionList::item(int row) const
{
    const int i = row - m_firstShown;
    return i >= 0 && i < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(i)] : nullptr;
}

void TicketPositionList::setButtonsEnabled(bool enabled)
{
    m_buttonsEnabled = enabled;
    for (TicketPositionItem* item : m_items) {
        item->editButton()->setEnabled(enabled);
        item->deleteButton()->setEnabled(enabled);
    }
}

int TicketPositionList::rowOfButton(QObject* button) const
{
    // The nearest ancestor that is a position item, and one of this list's.
    for (QObject* o = button; o; o = o->parent())
        if (auto* item = qobject_cast<TicketPositionItem*>(o))
            return std::find(m_items.begin(), m_items.end(), item) != m_items.end() ? item->row() : -1;
    return -1;
}

void TicketPositionList::requestEdit()
{
    if (const int row = rowOfButton(sender()); row >= 0)
        emit editRequested(row);
}

void TicketPositionList::requestRemoval()
{
    if (const int row = rowOfButton(sender()); row >= 0)
        emit removeRequested(row);
}

bool TicketPositionList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::LanguageChange) {
        // The texts an item takes from its record ("Без НДС", "НДС на позицию 12%") are written again.
        for (TicketPositionItem* item : m_items)
            item->setShown(item->row(), 0, item->tagString());
        showVisibleItems();
    } else if ((watched == m_list && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) ||
               (watched == m_scrollBox->viewport() && event->type() == QEvent::Resize)) {
        showVisibleItems();
    }
    return QObject::eventFilter(watched, event);
}
