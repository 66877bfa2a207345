#include "BindingCheckList.h"

#include "CashBoxChoiceList.h"
#include "TwoLineItemDelegate.h"
#include "CashBoxRecords.h"

#include <QApplication>
#include <QListView>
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

EntryListModel* Model(const QListView* list)
{
    return list ? qobject_cast<EntryListModel*>(list->model()) : nullptr;
}

} // namespace

namespace BindingCheckList {

void Setup(QListView* list)
{
    auto* model = new EntryListModel(list);
    model->setSelectable(false);
    model->setSearchesDetail(true); // "Поиск по наименованию или ID кассы": the ID is in the detail line
    list->setModel(model);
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
        ListEntry entry;
        entry.text = DisplayName(k);
        entry.detail = CashBoxDetail(k, QStringLiteral("·"));
        entry.tag = static_cast<qlonglong>(k.ID);
        entry.check = checked.count(static_cast<int64_t>(k.ID)) ? Qt::Checked : Qt::Unchecked;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void Fill(QListView* list, Entries& entries)
{
    EntryListModel* model = Model(list);
    if (!model)
        return;
    model->setEntries(std::move(entries));
    entries.clear();
    list->setFixedHeight(DesignedHeight + EntryHeight * model->entryCount());
}

void Fill(QListView* list, const rapidjson::Value& kkms, const std::vector<int64_t>& bound)
{
    Entries entries = MakeEntries(kkms, bound);
    Fill(list, entries);
}

void Toggle(QListView* list, const QModelIndex& index)
{
    if (EntryListModel* model = Model(list); model && index.isValid())
        model->toggleCheck(index.row());
}

void KeepCheckedOnTop(QListView* list)
{
    if (EntryListModel* model = Model(list))
        model->keepCheckedFirst();
}

std::vector<int64_t> CheckedIds(const QListView* list)
{
    std::vector<int64_t> ids;
    const EntryListModel* model = Model(list);
    if (!model)
        return ids;
    std::unordered_set<int64_t> seen;
    for (int i = 0; i < model->entryCount(); ++i) {
        const ListEntry& e = model->entry(i);
        if (e.check != Qt::Checked)
            continue;
        const int64_t id = e.tag.toLongLong();
        if (seen.insert(id).second)
            ids.push_back(id);
    }
    return ids;
}

void Filter(QListView* list, const QString& text)
{
    SearchList(list, text);
}

} // namespace BindingCheckList
