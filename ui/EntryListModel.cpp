/*
 * Presents a vector of entries as list rows, narrowed by an optional search. m_entries holds every
 * entry, while m_rows lists the positions of the found ones during a search; entryOfRow and
 * rowOfEntry translate between the two numberings. Code that changes which rows are visible does
 * so between the model's begin and end signals, or those of a layout change, so that views do not
 * see a half-made state. The free functions at the end let a view search and read entries through
 * its model.
 */
#include "EntryListModel.h"

#include <QAbstractItemView>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace {
// Entries that leave a model are freed on a pool thread: 10,000 of them, each with its record, take the UI
// thread tens of milliseconds to free. Their texts are Qt's implicitly shared strings, safe to release there.
void freeElsewhere(ListEntries&& entries)
{
    if (entries.empty())
        return;
    // Copying the task copies only this pointer, not the entries. Tags and whatever makeTagString
    // captured are destroyed on the pool thread too, so they must not hold anything bound to the
    // UI thread.
    auto doomed = std::make_shared<ListEntries>(std::move(entries));
    entries.clear();
    // Emptied there, whichever thread drops the last reference to the (then empty) vector.
    QThreadPool::globalInstance()->start([doomed] { doomed->clear(); });
}
} // namespace

int EntryListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_searching ? static_cast<int>(m_rows.size()) : entryCount();
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    const int i = entryOfRow(index.row());
    return i < 0 || index.column() != 0 ? QVariant() : entryData(i, role);
}

QVariant EntryListModel::entryData(int i, int role) const
{
    if (i < 0 || i >= entryCount())
        return {};
    const ListEntry& e = entry(i);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return e.text;
    case DetailRole:
        return e.detail;
    case TagRole:
        return e.tag;
    case TagStringRole:
        // A stored tag string wins; otherwise the function runs anew at each request, as its
        // result is not kept.
        if (e.tagString.isValid() || !e.makeTagString)
            return e.tagString;
        return e.makeTagString();
    case Qt::CheckStateRole:
        return e.check < 0 ? QVariant() : QVariant(e.check);
    default:
        // The first pair with the role wins. Roles handled by the cases above are not looked up
        // here.
        for (const auto& [r, v] : e.more)
            if (r == role)
                return v;
        return {};
    }
}

Qt::ItemFlags EntryListModel::flags(const QModelIndex& index) const
{
    if (entryOfRow(index.row()) < 0)
        return Qt::NoItemFlags;
    // A check box is turned by the page's click handler, never by the view on its own, so that a click on the
    // box does not count twice.
    return m_selectable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

void EntryListModel::setEntries(ListEntries entries)
{
    beginResetModel();
    // After the swap the parameter holds the old entries, which are handed over for freeing only
    // once the reset is over.
    std::swap(m_entries, entries);
    applySearch();
    endResetModel();
    freeElsewhere(std::move(entries));
}

void EntryListModel::replaceEntries(ListEntries entries)
{
    if (const int n = rowCount(); n > 0) {
        beginRemoveRows({}, 0, n - 1);
        freeElsewhere(std::move(m_entries));
        // Both vectors must be empty before endRemoveRows, so that rowCount gives 0 with or
        // without a search.
        m_entries.clear();
        m_rows.clear();
        endRemoveRows();
    }
    freeElsewhere(std::move(m_entries)); // those the search hid
    m_entries.clear();
    // beginInsertRows needs the final row count, so the search runs on the parameter first: five
    // new entries of which the needle finds two announce rows 0 to 1.
    std::vector<int> rows = found(m_needle, entries);
    const int n = static_cast<int>(m_needle.isEmpty() ? entries.size() : rows.size());
    // No rows until the insertion begins.
    if (n > 0)
        beginInsertRows({}, 0, n - 1);
    m_entries = std::move(entries);
    m_rows = std::move(rows);
    m_searching = !m_needle.isEmpty();
    if (n > 0)
        endInsertRows();
}

bool EntryListModel::finds(const QString& needle, const ListEntry& e) const
{
    return needle.isEmpty() || e.text.contains(needle, Qt::CaseInsensitive) ||
           (m_searchesDetail && e.detail.contains(needle, Qt::CaseInsensitive));
}

std::vector<int> EntryListModel::found(const QString& needle, const ListEntries& entries) const
{
    std::vector<int> rows;
    if (needle.isEmpty())
        return rows;
    // Going in list order keeps the result ascending, which the binary search in rowOfEntry
    // depends on.
    for (size_t i = 0; i < entries.size(); ++i)
        if (finds(needle, entries[i]))
            rows.push_back(static_cast<int>(i));
    return rows;
}

void EntryListModel::setSearch(const QString& text)
{
    const QString needle = text.trimmed();
    if (needle == m_needle)
        return;
    std::vector<int> rows = found(needle, m_entries);
    const bool searching = !needle.isEmpty();
    const int n = searching ? static_cast<int>(rows.size()) : entryCount();
    // Rows are found entries in list order: as many rows as entries means every entry.
    const bool same = n == rowCount() && (n == entryCount() || rows == m_rows);
    // Each row still stands for the same entry, so no signal is sent and the view keeps its
    // selection and scroll position. The needle is stored all the same, because entries set later
    // are searched with it.
    if (same) {
        m_needle = needle;
        m_rows = std::move(rows);
        m_searching = searching;
        return;
    }
    // One reset costs a view less than the many small removals and insertions that a search makes.
    beginResetModel();
    m_needle = needle;
    m_rows = std::move(rows);
    m_searching = searching;
    endResetModel();
}

// Sends no signal itself, so it has to run within a reset or a layout change.
void EntryListModel::applySearch()
{
    m_rows = found(m_needle, m_entries);
    m_searching = !m_needle.isEmpty();
}

bool EntryListModel::isShown(int i) const
{
    return rowOfEntry(i) >= 0;
}

int EntryListModel::entryOfRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    return m_searching ? m_rows[static_cast<size_t>(row)] : row;
}

int EntryListModel::rowOfEntry(int i) const
{
    if (i < 0 || i >= entryCount())
        return -1;
    if (!m_searching)
        return i;
    // With m_rows {2, 5, 9}, entry 5 gives row 1; for entry 6 the search stops at 9, which
    // differs, so the result is -1.
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), i);
    return it != m_rows.end() && *it == i ? static_cast<int>(it - m_rows.begin()) : -1;
}

void EntryListModel::toggleCheck(int row)
{
    const int i = entryOfRow(row);
    if (i < 0)
        return;
    ListEntry& e = m_entries[static_cast<size_t>(i)];
    // Any state other than checked turns to checked, a partial one included. The entry keeps its
    // place until keepCheckedFirst is called.
    e.check = e.check == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

// Two passes collect the checked entries and then the rest, which keeps each group's order. With
// entries 1 and 3 of four checked, order is {1, 3, 0, 2} and its inverse newPlace is {2, 0, 3, 1},
// so a current entry 0 moves to position 2. A list already in order sends no signals.
void EntryListModel::keepCheckedFirst()
{
    const int n = entryCount();
    std::vector<int> order; // new position → old entry
    order.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        if (m_entries[static_cast<size_t>(i)].check == Qt::Checked)
            order.push_back(i);
    for (int i = 0; i < n; ++i)
        if (m_entries[static_cast<size_t>(i)].check != Qt::Checked)
            order.push_back(i);
    bool same = true;
    for (int i = 0; i < n && same; ++i)
        same = order[static_cast<size_t>(i)] == i;
    if (same)
        return;
    emit layoutAboutToBeChanged();
    // Where each old entry goes, for the views' current entries and selections.
    std::vector<int> newPlace(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        newPlace[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;
    // Read after layoutAboutToBeChanged, since views may create persistent indexes in answer to
    // it. The rows are turned into entry numbers before the entries move, while m_rows still
    // matches the old order.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> beforeEntries;
    beforeEntries.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& p : before)
        beforeEntries.push_back(entryOfRow(p.row()));
    ListEntries moved;
    moved.reserve(static_cast<size_t>(n));
    for (int old : order)
        moved.push_back(std::move(m_entries[static_cast<size_t>(old)]));
    m_entries = std::move(moved);
    // m_rows holds positions in m_entries, so it is out of date after the move and has to be
    // rebuilt before rowOfEntry is used below.
    applySearch();
    QModelIndexList after;
    after.reserve(before.size());
    for (int e : beforeEntries) {
        const int row = e < 0 ? -1 : rowOfEntry(newPlace[static_cast<size_t>(e)]);
        after.append(row < 0 ? QModelIndex() : index(row));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void searchList(QAbstractItemView* view, const QString& text)
{
    auto* model = view ? qobject_cast<EntryListModel*>(view->model()) : nullptr;
    if (!model)
        return;
    // Remembered as an entry number, because a reset clears the view's current index and the
    // search renumbers the rows.
    const int current = model->entryOfRow(view->currentIndex().row());
    model->setSearch(text);
    if (const int row = model->rowOfEntry(current); row >= 0 && view->currentIndex().row() != row)
        view->setCurrentIndex(model->index(row));
}

// The pointer leads into the model's own vector, so it holds only until the entries are replaced
// or reordered. An index that belongs to another model gives nullptr.
const ListEntry* entryAt(const QAbstractItemView* view, const QModelIndex& index)
{
    auto* model = view ? qobject_cast<const EntryListModel*>(view->model()) : nullptr;
    const int i = model && index.model() == model ? model->entryOfRow(index.row()) : -1;
    return i >= 0 ? &model->entry(i) : nullptr;
}
