#pragma once
// The list of cash boxes an operator may use, as the operators page and the add-operator form show it:
// one entry per cash box with a check box, its name, "ID:…·РНМ:…" below when it is registered, and the
// cash box's ID as the numeric tag. Checked entries are kept above the unchecked ones. A QListView that
// Designer promotes to this class.
#include "EntryListModel.h"

#include <QListView>

#include <rapidjson/document.h>

#include <cstdint>
#include <vector>

class QModelIndex;
class QString;

class BindingCheckList : public QListView
{
    Q_OBJECT
public:
    // Designed height of the list without entries, and the height each entry adds (its 8 px gap included).
    static constexpr int DesignedHeight = 66;
    static constexpr int EntryHeight = 56;
    using Entries = ListEntries;

    // Check boxes, two-line entries of one height, no scrolling of its own. A click on an entry (on its box or
    // anywhere else on it) turns its check box over and keeps the checked entries on top.
    explicit BindingCheckList(QWidget* parent = nullptr);

    // The entries for the cash boxes of `kkms` (an array of cash-box records; anything else gives none) in array
    // order, those whose ID is in `bound` checked. Plain values: a command's worker makes them, so that the UI
    // thread only puts them in.
    static Entries makeEntries(const rapidjson::Value& kkms, const std::vector<int64_t>& bound);
    // Replaces the entries by `entries` (taken) and makes the list as tall as all of them.
    void fill(Entries& entries);
    // Both steps at once.
    void fill(const rapidjson::Value& kkms, const std::vector<int64_t>& bound);
    // Turns the check box of the entry at `index` over.
    void toggle(const QModelIndex& index);
    // Stable partition: checked entries first, unchecked after, each group in its previous order.
    void keepCheckedOnTop();
    // IDs of the checked entries in list order, each once (those the search hides included).
    std::vector<int64_t> checkedIds() const;
    // The list's search (see searchList): entries whose name or detail line contains `text`; empty shows all.
    void filter(const QString& text);

private:
    void toggleAndKeepCheckedOnTop(const QModelIndex& index);

    EntryListModel* m_entries = nullptr;
};
