#pragma once
// The list of cash boxes an operator may use, as the operators page and the add-operator form show it:
// one entry per cash box with a check box, its name, "ID:…·РНМ:…" below when it is registered, and the
// cash box's ID as the numeric tag. Checked entries are kept above the unchecked ones.
#include "EntryListModel.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <vector>

class QListView;
class QModelIndex;
class QString;

namespace BindingCheckList {

// Designed height of the list without entries, and the height each entry adds (its 8 px gap included).
constexpr int DesignedHeight = 66;
constexpr int EntryHeight = 56;

// Gives the list its model and look: check boxes, two-line entries of one height, no scrolling of its own.
void Setup(QListView* list);
using Entries = ListEntries;

// The entries for the cash boxes of `kkms` (an array of cash-box records; anything else gives none) in array
// order, those whose ID is in `bound` checked. Plain values: a command's worker makes them, so that the UI
// thread only puts them in.
Entries MakeEntries(const rapidjson::Value& kkms, const std::vector<int64_t>& bound);
// Replaces the entries by `entries` (taken) and makes the list as tall as all of them.
void Fill(QListView* list, Entries& entries);
// Both steps at once.
void Fill(QListView* list, const rapidjson::Value& kkms, const std::vector<int64_t>& bound);
// Turns the check box of the entry at `index` over (a click on the box or anywhere on the entry).
void Toggle(QListView* list, const QModelIndex& index);
// Stable partition: checked entries first, unchecked after, each group in its previous order.
void KeepCheckedOnTop(QListView* list);
// IDs of the checked entries in list order, each once (those the search hides included).
std::vector<int64_t> CheckedIds(const QListView* list);
// The list's search (see SearchList): entries whose name or detail line contains `text`; empty shows all.
void Filter(QListView* list, const QString& text);

} // namespace BindingCheckList
