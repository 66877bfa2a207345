#pragma once
// The list of cash boxes an operator may use, as the operators page and the add-operator form show it:
// one entry per cash box with a check box, its name, "ID:…·РНМ:…" below when it is registered, and the
// cash box's ID as the numeric tag. Checked entries are kept above the unchecked ones.
#include <rapidjson/document.h>

#include <cstdint>
#include <memory>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QString;

namespace BindingCheckList {

// Designed height of the list without entries, and the height each entry adds (its 8 px gap included).
constexpr int DesignedHeight = 66;
constexpr int EntryHeight = 56;

// Gives the list its look: check boxes, two-line entries of one height, no scrolling of its own.
void Setup(QListWidget* list);
using Entries = std::vector<std::unique_ptr<QListWidgetItem>>;

// The entries for the cash boxes of `kkms` (an array of cash-box records; anything else gives none) in array
// order, those whose ID is in `bound` checked. An entry outside a list is a plain object: a command's worker
// makes them, so that the UI thread only adds them.
Entries MakeEntries(const rapidjson::Value& kkms, const std::vector<int64_t>& bound);
// Replaces the entries by `entries` (taken) and makes the list as tall as all of them.
void Fill(QListWidget* list, Entries& entries);
// Both steps at once.
void Fill(QListWidget* list, const rapidjson::Value& kkms, const std::vector<int64_t>& bound);
// Turns the entry's check box over (a click on the box or anywhere on the entry).
void Toggle(QListWidgetItem* item);
// Stable partition: checked entries first, unchecked after, each group in its previous order.
void KeepCheckedOnTop(QListWidget* list);
// IDs of the checked entries in list order, each once.
std::vector<int64_t> CheckedIds(const QListWidget* list);
// Hides the entries whose text and detail line do not contain `text` (ignoring case); empty shows all.
void Filter(QListWidget* list, const QString& text);

} // namespace BindingCheckList
