#pragma once
// List entries that carry a text, a detail line, a numeric tag and a tag string, and the delegate that
// draws them on two lines.
#include <QStyledItemDelegate>

enum ItemRole : int {
    TagRole = Qt::UserRole,       // numeric tag
    TagStringRole = Qt::UserRole + 1, // tag string (a whole record as JSON, say)
    DetailRole = Qt::UserRole + 2,    // detail line; empty: none
    // Cash-box choice lists: the shift and the last document of the shift as the loaded record names them,
    // kept beside the entry so that a page can name the cash box's last document without the whole record.
    ShiftNumberRole = Qt::UserRole + 3,
    ShiftDocumentNumberRole = Qt::UserRole + 4,
    // Cash-box choice lists: the opening of the open shift and the start of the offline work as day counts (0:
    // none), from which a page tells how near the cash box is to its limits when it is chosen.
    ShiftOpenedRole = Qt::UserRole + 5,
    OfflineSinceRole = Qt::UserRole + 6,
    // A warning drawn in the detail line before the detail, in the warning colour, or in the error colour when
    // WarningPastLimitRole is true.
    WarningRole = Qt::UserRole + 7,
    WarningPastLimitRole = Qt::UserRole + 8
};

// Draws an entry as its text with the detail line below it (or its text alone, centred, when it has none); every
// entry is as tall as two lines, so views set to uniform item sizes.
class TwoLineItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // The gap below each entry's card (the style book's bottom margin of a list entry), inside the entry's rect.
    static constexpr int CardGap = 8;
    // The entry's text and, below it, its detail line, inside `r`.
    static void paintTwoLines(QPainter* p, const QStyleOptionViewItem& opt, const QRect& r, const QModelIndex& index);
};

