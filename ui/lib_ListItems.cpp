/*
 * Draws list entries with an optional second line, sets combo boxes up to use that drawing, and
 * fills one from a service answer. The delegate reads the detail line from `DetailRole` both when
 * measuring and when painting, so the two agree on the number of lines. `RefreshOFDList` stores
 * only a text and a tag string, so under this delegate its entries take one line.
 */
#include "lib_ListItems.h"

#include "lib_MainForms.h"
#include "lib_ServiceCall.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QPainter>

void TTwoLineItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString detail = index.data(DetailRole).toString();
    // With the text emptied the style draws just the rest of the item, such as background and
    // selection; the text is painted by hand below.
    opt.text.clear();
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);

    const QRect r = opt.rect.adjusted(12, 6, -12, -6);
    // The painter is shared with the other entries, so font and pen are put back at the end.
    p->save();
    QFont f = opt.font;
    f.setPointSizeF(f.pointSizeF() * 1.05);
    p->setFont(f);
    p->setPen(opt.palette.color(QPalette::Text));
    const QFontMetrics fm(f);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (detail.isEmpty()) {
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, r.width()));
    } else {
        // The two lines meet around the middle. In a row 56 high the inner area is 44: the text
        // sits at the bottom of the upper 22, and the detail starts 2 pixels lower, in the
        // remaining 20.
        const int half = r.height() / 2;
        p->drawText(QRect(r.left(), r.top(), r.width(), half), Qt::AlignLeft | Qt::AlignBottom,
                    fm.elidedText(text, Qt::ElideRight, r.width()));
        QFont df = opt.font;
        df.setPointSizeF(df.pointSizeF() * 0.9);
        p->setFont(df);
        p->setPen(QColor(0x6b, 0x77, 0x85));
        p->drawText(QRect(r.left(), r.top() + half + 2, r.width(), half - 2), Qt::AlignLeft | Qt::AlignTop, detail);
    }
    p->restore();
}

QSize TTwoLineItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics fm(option.font);
    const bool twoLines = !index.data(DetailRole).toString().isEmpty();
    // The 18 leaves room for the 6 pixel insets of `paint` and the gap between lines. With a font
    // height of 16 the minimums win (56 and 40); with 24 the results are 66 and 42.
    return QSize(200, twoLines ? std::max(56, 2 * fm.height() + 18) : std::max(40, fm.height() + 18));
}

void SetupChoiceList(QComboBox* combo, const QString& prompt)
{
    combo->setPlaceholderText(prompt);
    // The prompt is visible only while no entry is current.
    combo->setCurrentIndex(-1);
    combo->setItemDelegate(new TTwoLineItemDelegate(combo));
    combo->setMaxVisibleItems(6);
    BlockMouseWheel(combo);
}

void CopyToClipboard(const QString& text)
{
    if (QClipboard* c = QGuiApplication::clipboard())
        c->setText(text);
}

void AttachCopyButton(QAbstractButton* button, const QLabel* source)
{
    button->setText({});
    button->setIcon(QIcon(":/icons/copy.svg"));
    button->setToolTip("Копировать");
    // The label's text is read at the click, not now. With the label as context, the connection
    // goes when the label is destroyed.
    QObject::connect(button, &QAbstractButton::clicked, source, [source] { CopyToClipboard(source->text()); });
}

void RefreshOFDList(QWidget* form, QComboBox* list, std::function<void()> after)
{
    TServiceRequest req;
    req.command = "GetOFDList";
    req.params = {{"pin", Settings_PinCode()}};
    // The form may close before the answer comes; the weak pointer then reads null and the answer
    // is ignored.
    QPointer<QComboBox> guard(list);
    RunServiceCommand(form, list, std::move(req), TRoadVariant::SeparateForm,
                      [guard, after](const rapidjson::Value& data) {
                          // An answer that is not an array leaves the old entries and the choice
                          // alone, and `after` is not called.
                          if (!guard || !data.IsArray())
                              return;
                          guard->clear();
                          for (const auto& e : data.GetArray()) {
                              // A fresh record for each element, so a field absent from one cannot
                              // keep the value of the one before.
                              TOfdRecord ofd;
                              zj::ReadValue(e, ofd);
                              guard->addItem(QString::fromStdString(ofd.name));
                              guard->setItemData(guard->count() - 1, QString::fromStdString(ofd.uid),
                                                 TagStringRole);
                          }
                          // A combo can select its first entry by itself when it is filled from
                          // empty, so the choice is cleared after the loop and before `after`
                          // runs.
                          guard->setCurrentIndex(-1);
                          if (after)
                              after();
                      });
}
