/*
 * Shows cash boxes as checkable two-line entries and reports which of them are checked. Entries
 * are built from the service's answer by makeEntries, which touches no widget, and then moved into
 * the EntryListModel by fill. A click changes the model's check state and reorders the entries,
 * and checkedIds reads the result back from the same model. The list has no scroll bar of its own,
 * so its height has to follow the number of entries.
 */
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
        // The style draws the background and the check box; with the text left in, it would also
        // draw a line of its own beneath the two painted below.
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
        QRect r = opt.rect.adjusted(12, 6, -12, -6);
        // The text starts 10 pixels past the check box but at least 12 from the entry's edge: a
        // box ending at 20 in an entry starting at 0 puts it at 30.
        r.setLeft(std::max(r.left(), check.right() + 10));

        paintTwoLines(p, opt, r, index);
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The height must stay equal for all entries, as setUniformItemSizes relies on it and fill
        // multiplies by the same constant.
        return QSize(200, BindingCheckList::EntryHeight);
    }
};

} // namespace

BindingCheckList::BindingCheckList(QWidget* parent) : QListView(parent), m_entries(new EntryListModel(this))
{
    m_entries->setSelectable(false);
    m_entries->setSearchesDetail(true); // "Поиск по наименованию или ID кассы": the ID is in the detail line
    setModel(m_entries);
    setItemDelegate(new BindingItemDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(DesignedHeight);
    connect(this, &QListView::clicked, this, &BindingCheckList::toggleAndKeepCheckedOnTop);
}

BindingCheckList::Entries BindingCheckList::makeEntries(const rapidjson::Value& kkms, const std::vector<int64_t>& bound)
{
    Entries entries;
    if (!kkms.IsArray())
        return entries;
    // A set keeps the lookup per cash box quick and makes repeated IDs in `bound` harmless.
    const std::unordered_set<int64_t> checked(bound.begin(), bound.end());
    entries.reserve(kkms.Size());
    for (const auto& e : kkms.GetArray()) {
        const TKKMObject k = TKKMObject::fromJson(e);
        ListEntry entry;
        entry.text = cashBoxDisplayName(k);
        entry.detail = cashBoxDetail(k, QStringLiteral("·"));
        entry.tag = static_cast<qlonglong>(k.ID);
        entry.check = checked.count(static_cast<int64_t>(k.ID)) ? Qt::Checked : Qt::Unchecked;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void BindingCheckList::fill(Entries& entries)
{
    m_entries->setEntries(std::move(entries));
    // A moved-from container has no guaranteed content; clearing it hands the caller a definitely
    // empty one.
    entries.clear();
    // Must follow setEntries, since it uses the new count: three entries give 66 + 3 * 56 = 234
    // pixels.
    setFixedHeight(DesignedHeight + EntryHeight * m_entries->entryCount());
}

void BindingCheckList::fill(const rapidjson::Value& kkms, const std::vector<int64_t>& bound)
{
    Entries entries = makeEntries(kkms, bound);
    fill(entries);
}

void BindingCheckList::toggle(const QModelIndex& index)
{
    if (index.isValid())
        m_entries->toggleCheck(index.row());
}

void BindingCheckList::keepCheckedOnTop() { m_entries->keepCheckedFirst(); }

void BindingCheckList::toggleAndKeepCheckedOnTop(const QModelIndex& index)
{
    // Toggling comes first because the index means the row as it was clicked; after the reordering
    // that row may hold another entry.
    toggle(index);
    keepCheckedOnTop();
}

std::vector<int64_t> BindingCheckList::checkedIds() const
{
    std::vector<int64_t> ids;
    std::unordered_set<int64_t> seen;
    for (int i = 0; i < m_entries->entryCount(); ++i) {
        const ListEntry& e = m_entries->entry(i);
        if (e.check != Qt::Checked)
            continue;
        const int64_t id = e.tag.toLongLong();
        // insert reports true only for an ID not met before, so a repeated one is dropped and its
        // first position kept.
        if (seen.insert(id).second)
            ids.push_back(id);
    }
    return ids;
}

void BindingCheckList::filter(const QString& text) { searchList(this, text); }
