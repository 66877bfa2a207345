#include "BindingCheckList.h"

#include "TwoLineItemDelegate.h"
#include "Dialogs.h"
#include "CashBoxRecords.h"

#include <QApplication>
#include <QListWidget>
#include <QPainter>

#include <unordered_set>

namespace {

// Two lines to the right of the check box; every entry as tall as the next, so the view lays out in one go.
class BindingItemDelegate : public TwoLineItemDelegate
{
public:
    using TwoLineItemDelegate::TwoLineItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
        QRect r = opt.rect.adjusted(12, 6, -12, -6);
        r.setLeft(std::max(r.left(), check.right() + 10));

        paintTwoLines(p, opt, r, index);
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(200, BindingCheckList::EntryHeight);
    }
};

QString DetailLine(const TKKMObject& k)
{
    return k.reg_info.isAssigned() ? formatText("ID:%d·РНМ:%s", {QString::number(k.ofd_id),
                                                                QString::fromStdString(k.reg_info.kkm.fns_kkm_id)})
                                   : QString();
}

} // namespace

namespace BindingCheckList {

void Setup(QListWidget* list)
{
    list->setItemDelegate(new BindingItemDelegate(list));
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFixedHeight(DesignedHeight);
}

Entries MakeEntries(const rapidjson::Value& kkms, const std::vector<int64_t>& bound)
{
    Entries entries;
    if (!kkms.IsArray())
        return entries;
    const std::unordered_set<int64_t> checked(bound.begin(), bound.end());
    entries.reserve(kkms.Size());
    for (const auto& e : kkms.GetArray()) {
        const TKKMObject k = TKKMObject::FromJSON(e);
        auto item = std::make_unique<QListWidgetItem>();
        item->setText(QString::fromStdString(k.local_name.empty() ? k.vendor_id : k.local_name));
        item->setData(DetailRole, DetailLine(k));
        item->setData(TagRole, static_cast<qlonglong>(k.ID));
        // The check box is turned by our click handler, never by the view on its own, so that a click on
        // the box does not count twice.
        item->setFlags(Qt::ItemIsEnabled);
        item->setCheckState(checked.count(static_cast<int64_t>(k.ID)) ? Qt::Checked : Qt::Unchecked);
        entries.push_back(std::move(item));
    }
    return entries;
}

void Fill(QListWidget* list, Entries& entries)
{
    list->setUpdatesEnabled(false);
    list->clear();
    for (auto& item : entries)
        list->addItem(item.release());
    entries.clear();
    list->setFixedHeight(DesignedHeight + EntryHeight * list->count());
    list->setUpdatesEnabled(true);
}

void Fill(QListWidget* list, const rapidjson::Value& kkms, const std::vector<int64_t>& bound)
{
    Entries entries = MakeEntries(kkms, bound);
    Fill(list, entries);
}

void Toggle(QListWidgetItem* item)
{
    if (item)
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void KeepCheckedOnTop(QListWidget* list)
{
    const int n = list->count();
    std::vector<QListWidgetItem*> order;
    order.reserve(n);
    for (int i = 0; i < n; ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            order.push_back(list->item(i));
    for (int i = 0; i < n; ++i)
        if (list->item(i)->checkState() != Qt::Checked)
            order.push_back(list->item(i));
    bool same = true;
    for (int i = 0; i < n && same; ++i)
        same = list->item(i) == order[i];
    if (same)
        return;
    // Take every entry out from the end (cheap) and put them back in the new order: linear in the entries.
    // The view forgets which rows it hid when they leave it.
    std::unordered_set<QListWidgetItem*> hiddenItems;
    for (int i = 0; i < n; ++i)
        if (list->item(i)->isHidden())
            hiddenItems.insert(list->item(i));
    list->setUpdatesEnabled(false);
    for (int i = n - 1; i >= 0; --i)
        list->takeItem(i);
    for (QListWidgetItem* item : order)
        list->addItem(item);
    for (int i = 0; i < n; ++i)
        if (hiddenItems.count(list->item(i)))
            list->item(i)->setHidden(true);
    list->setUpdatesEnabled(true);
}

std::vector<int64_t> CheckedIds(const QListWidget* list)
{
    std::vector<int64_t> ids;
    std::unordered_set<int64_t> seen;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        const int64_t id = item->data(TagRole).toLongLong();
        if (seen.insert(id).second)
            ids.push_back(id);
    }
    return ids;
}

void Filter(QListWidget* list, const QString& text)
{
    const QString needle = text.trimmed();
    list->setUpdatesEnabled(false);
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        const bool hide = !needle.isEmpty() && !item->text().contains(needle, Qt::CaseInsensitive) &&
                          !item->data(DetailRole).toString().contains(needle, Qt::CaseInsensitive);
        // Only real changes: each one makes the view lay out again.
        if (item->isHidden() != hide)
            item->setHidden(hide);
    }
    list->setUpdatesEnabled(true);
}

} // namespace BindingCheckList
