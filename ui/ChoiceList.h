#pragma once
// Choice lists: combo boxes in the two-line look, and the OFD list that several forms load.
#include "TranslatableText.h"
#include "TwoLineItemDelegate.h"

#include <QString>

#include <functional>

class QComboBox;
class QWidget;

// A combo box in the choice-list look: prompt while nothing is chosen, one line when closed,
// text and detail line while open, mouse wheel swallowed.
void setupChoiceList(QComboBox* combo, const QString& prompt);
// The same with a prompt that follows the interface language.
void setupChoiceList(QComboBox* combo, TranslatableText prompt);
// Loads the OFD list into `list` (text "name", tag string "uid"; nothing chosen afterwards).
void refreshOfdList(QWidget* form, QComboBox* list, std::function<void()> after = {});
