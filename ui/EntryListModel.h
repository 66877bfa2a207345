#pragma once
// The model behind the long lists (cash boxes, operators, an operator's cash-box check lists, the cash-box choice
// lists): the entries made from parsed records, with the one search that every list of them offers.
#include "TwoLineItemDelegate.h"

#include <QAbstractListModel>

#include <functional>
#include <utility>
#include <vector>

class QAbstractItemView;

// One entry: what the delegate draws and what a page reads back. A plain value, so a command's worker makes them.
struct ListEntry
{
    QString text;                               // Qt::DisplayRole
    QString detail;                             // DetailRole; empty: none
    QVariant tag;                               // TagRole
    QVariant tagString;                         // TagStringRole; invalid: made by makeTagString when asked
    std::function<QString()> makeTagString;     // the tag string written on demand (a record as JSON, say)
    std::vector<std::pair<int, QVariant>> more; // any other role
    int check = -1;                             // Qt::CheckState; -1: no check box
};
using ListEntries = std::vector<ListEntry>;

// The entries as rows. A search leaves as rows only the entries it finds (in their order); the others stay in the
// model, out of view. Filling is one reset and a search one more, so a view of 10,000 entries lays out once.
class EntryListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Replaces every entry by `entries` in one reset; the search stays applied.
    void setEntries(ListEntries entries);
    // The same through a removal of every row and an insertion of the new ones, which a combo box follows with
    // its current entry (after a reset it would choose the first entry by itself).
    void replaceEntries(ListEntries entries);
    // Entries selectable (and so current) in a view; by default they are.
    void setSelectable(bool on) { m_selectable = on; }

    // The search: entries whose text contains `text` (trimmed, ignoring case) stay rows; an empty text keeps all.
    void setSearch(const QString& text);
    // Whether the search also finds entries by their detail line (an ID in it, say); by default it does not.
    void setSearchesDetail(bool on) { m_searchesDetail = on; }
    bool finds(const QString& needle, const ListEntry& e) const;
    // The entries that `needle` finds (none for an empty one: then every entry is a row).
    std::vector<int> found(const QString& needle, const ListEntries& entries) const;

    // Every entry, found by the search or not, in list order.
    int entryCount() const { return static_cast<int>(m_entries.size()); }
    const ListEntry& entry(int i) const { return m_entries[static_cast<size_t>(i)]; }
    bool isShown(int i) const;
    // What the entry answers for `role`, shown or not.
    QVariant entryData(int i, int role) const;
    // The entry of a row (-1: none) and the row of an entry (-1: not shown).
    int entryOfRow(int row) const;
    int rowOfEntry(int i) const;

    // Turns the check box of the row's entry over.
    void toggleCheck(int row);
    // Stable partition: checked entries first, unchecked after, each group in its previous order. Views keep
    // their current entry.
    void keepCheckedFirst();

private:
    void applySearch();

    ListEntries m_entries;
    QString m_needle;
    bool m_searching = false; // whether m_rows holds the found entries (otherwise every entry is a row)
    std::vector<int> m_rows;  // entry of each row while searching
    bool m_selectable = true;
    bool m_searchesDetail = false;
};

// The search of a list view over an EntryListModel: `text` applied as above, the current entry kept current when
// the search still shows it.
void searchList(QAbstractItemView* view, const QString& text);
// The entry of a view's row (-1: none), for views over an EntryListModel.
const ListEntry* entryAt(const QAbstractItemView* view, const QModelIndex& index);
