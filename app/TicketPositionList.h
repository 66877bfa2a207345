#pragma once
#include <QObject>

#include <vector>

class QScrollArea;
class QWidget;
class TicketDraft;
class TicketPositionItem;

// The positions of a ticket draft as the ticket page shows them: one TicketPositionItem per position, one
// under the other in the list widget, whose height the view keeps at that of all positions so that the page's
// scroll box scrolls, not the list. Only the rows near the visible part of the page have items (see
// showPositions). The edit and delete buttons of an item are reported with the position's row.
class TicketPositionList : public QObject
{
    Q_OBJECT
public:
    // `list` is the widget the items sit in, inside `scrollBox`; keyboard order runs from `tabBefore` through
    // the items' buttons to `tabAfter`. The owner deletes the view before those widgets go.
    TicketPositionList(const TicketDraft* draft, QWidget* list, QScrollArea* scrollBox, QWidget* tabBefore,
                       QWidget* tabAfter, QObject* owner);
    ~TicketPositionList() override;

    // The item showing `row`, or nullptr while the row is far outside the visible part of the page.
    TicketPositionItem* item(int row) const;
    // Whether the items' buttons take clicks (not while a ticket is on its way).
    void setButtonsEnabled(bool enabled);

public slots:
    // Fits the list's height to the draft and shows its positions; after every change of the positions.
    void showPositions();

signals:
    void editRequested(int row);
    void removeRequested(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void showVisibleItems();
    // The clicked button's position, reported.
    void requestEdit();
    void requestRemoval();

private:
    // The row of the item that holds `button`, or -1.
    int rowOfButton(QObject* button) const;

    const TicketDraft* m_draft;
    QWidget* m_list;
    QScrollArea* m_scrollBox;
    QWidget* m_tabBefore;
    QWidget* m_tabAfter;
    // Items for the rows m_firstShown, m_firstShown + 1, …, in that order.
    std::vector<TicketPositionItem*> m_items;
    int m_firstShown = 0;
    bool m_buttonsEnabled = true;
};
