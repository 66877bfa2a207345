#include "ChoiceList.h"

#include "FormSetup.h"
#include "CommandRoad.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>

namespace {
// In the open list every entry has room for its text and detail line, whether it has a detail or not: one
// height for all, so that the list lays out without asking each of thousands of entries for its size.
class ChoiceItemDelegate : public TwoLineItemDelegate
{
public:
    using TwoLineItemDelegate::TwoLineItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(200, std::max(56, 2 * QFontMetrics(option.font).height() + 18));
    }
};
} // namespace

void setupChoiceList(QComboBox* combo, const QString& prompt)
{
    combo->setPlaceholderText(prompt);
    combo->setCurrentIndex(-1);
    combo->setItemDelegate(new ChoiceItemDelegate(combo));
    // A drop-down list below the combo, six entries high, with a scroll bar, instead of the style's menu-like
    // popup, which sizes itself by measuring every entry (a stall of a tenth of a second with 10,000 cash boxes).
    combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    combo->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (auto* view = qobject_cast<QListView*>(combo->view()))
        view->setUniformItemSizes(true);
    combo->setMaxVisibleItems(6);
    blockMouseWheel(combo);
}

void fillChoiceList(QComboBox* combo, ChoiceEntries& entries)
{
    combo->setUpdatesEnabled(false);
    combo->clear();
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    if (model && combo->modelColumn() == 0) {
        QList<QStandardItem*> rows;
        rows.reserve(static_cast<qsizetype>(entries.items.size()));
        for (auto& item : entries.items)
            rows.append(item.release());
        model->invisibleRootItem()->appendRows(rows);
    } else {
        // A model of another kind: entry by entry, the roles that choice lists use.
        for (auto& item : entries.items) {
            combo->addItem(item->text());
            for (int role : {int(TagRole), int(TagStringRole), int(DetailRole), int(ShiftNumberRole),
                             int(ShiftDocumentNumberRole)})
                if (QVariant v = item->data(role); v.isValid())
                    combo->setItemData(combo->count() - 1, v, role);
        }
    }
    entries.items.clear();
    combo->setCurrentIndex(entries.current);
    combo->setUpdatesEnabled(true);
}

void refreshOfdList(QWidget* form, QComboBox* list, std::function<void()> after)
{
    ServiceRequest req;
    req.command = "GetOFDList";
    QPointer<QComboBox> guard(list);
    runServiceCommand(form, list, std::move(req), RoadVariant::SeparateForm,
                      [guard, after](const rapidjson::Value& data) {
                          if (!guard || !data.IsArray())
                              return;
                          guard->clear();
                          for (const auto& e : data.GetArray()) {
                              TOfdRecord ofd;
                              zj::ReadValue(e, ofd);
                              guard->addItem(QString::fromStdString(ofd.name));
                              guard->setItemData(guard->count() - 1, QString::fromStdString(ofd.uid),
                                                 TagStringRole);
                          }
                          guard->setCurrentIndex(-1);
                          if (after)
                              after();
                      });
}
