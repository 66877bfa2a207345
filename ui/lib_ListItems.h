#pragma once
// List entries that carry a text, a detail line, a numeric tag and a tag string, and the choice-list look.
#include <QStyledItemDelegate>

#include <functional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;

enum TItemRole : int {
    TagRole = Qt::UserRole,       // numeric tag
    TagStringRole = Qt::UserRole + 1, // tag string (a whole record as JSON, say)
    DetailRole = Qt::UserRole + 2     // detail line; empty: none
};

// Draws an entry as its text with the detail line below it.
class TTwoLineItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A combo box in the choice-list look: prompt while nothing is chosen, one line when closed,
// text and detail line while open, mouse wheel swallowed.
void SetupChoiceList(QComboBox* combo, const QString& prompt);
// Puts a text on the clipboard; does nothing where there is no clipboard.
void CopyToClipboard(const QString& text);
// Makes `button` a copy button that puts the current text of `source` on the clipboard.
void AttachCopyButton(QAbstractButton* button, const QLabel* source);
// Loads the OFD list into `list` (text "name", tag string "uid"; nothing chosen afterwards).
void RefreshOFDList(QWidget* form, QComboBox* list, std::function<void()> after = {});
