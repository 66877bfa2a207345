#pragma once
// The texts of the VAT rates (records/VatRates.h) as the ticket page and the position editor show them.
#include "Currency.h"

#include <QString>

class QComboBox;

// "Без НДС" for the table's entry without VAT, else "НДС 16%" and so on.
QString vatRateTitle(int index);
// "НДС 16%" for any percent (a rate outside the table too: "НДС 7.5%").
QString vatPercentTitle(Currency percent);
// The total line of a ticket: "В том числе НДС 16%".
QString vatIncludedTitle(Currency percent);
// The VAT line of a position: "НДС на позицию 16%".
QString vatPositionTitle(Currency percent);
// Fills `combo` with the table's rates in table order, every one of them visible when it drops down.
void fillVatChoice(QComboBox* combo);
