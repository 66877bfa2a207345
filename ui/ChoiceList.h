#pragma once
// Choice lists: combo boxes in the two-line look, and the OFD list that several forms load.
#include "TwoLineItemDelegate.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QStandardItem;
class QWidget;

// Entries of a choice list, made before they join it (on a command's worker, say: an entry outside a combo
// is a plain object), and the entry to select afterwards (-1: none).
struct ChoiceEntries
{
    std::vector<std::unique_ptr<QStandardItem>> items;
    int current = -1;
};

// A combo box in the choice-list look: prompt while nothing is chosen, one line when closed,
// text and detail line while open, mouse wheel swallowed.
void setupChoiceList(QComboBox* combo, const QString& prompt);
// Replaces the entries of `combo` by `entries` in one insertion (one layout of its list, not one per entry)
// and selects `entries.current`. The entries are taken.
void fillChoiceList(QComboBox* combo, ChoiceEntries& entries);
// Loads the OFD list into `list` (text "name", tag string "uid"; nothing chosen afterwards).
void refreshOfdList(QWidget* form, QComboBox* list, std::function<void()> after = {});
