/*
 * Turns VAT table entries and percents into translated texts and fills a combo box with them. Each
 * call translates anew, so it follows the current language, but a text already handed out stays as
 * it was.
 */
#include "VatChoice.h"

#include "VatRates.h"

#include <QComboBox>
#include <QCoreApplication>

namespace {
const char* const Context = "VatChoice";
const char* const NoVatText = QT_TRANSLATE_NOOP("VatChoice", "Без НДС");
// %1 the percent.
const char* const RateText = QT_TRANSLATE_NOOP("VatChoice", "НДС %1%");
const char* const IncludedText = QT_TRANSLATE_NOOP("VatChoice", "В том числе НДС %1%");
const char* const PositionText = QT_TRANSLATE_NOOP("VatChoice", "НДС на позицию %1%");

QString percentText(Currency p) { return QString::fromStdString(p.toString()); }
} // namespace

QString vatRateTitle(int index)
{
    // An index outside 0 to VatRateCount - 1, such as a combo box's -1 for no selection, gives an
    // empty text.
    if (index < 0 || index >= VatRateCount)
        return {};
    if (!VatRates[index].withVat)
        return QCoreApplication::translate(Context, NoVatText);
    return vatPercentTitle(Currency::fromUnits(VatRates[index].percent));
}

QString vatPercentTitle(Currency percent) { return QCoreApplication::translate(Context, RateText).arg(percentText(percent)); }

QString vatIncludedTitle(Currency percent)
{
    return QCoreApplication::translate(Context, IncludedText).arg(percentText(percent));
}

QString vatPositionTitle(Currency percent)
{
    return QCoreApplication::translate(Context, PositionText).arg(percentText(percent));
}

void fillVatChoice(QComboBox* combo)
{
    // Entries are appended, so a row equals its table index only if the combo box was empty
    // before.
    for (int i = 0; i < VatRateCount; ++i)
        combo->addItem(vatRateTitle(i));
    combo->setMaxVisibleItems(std::max(combo->maxVisibleItems(), VatRateCount + 1));
}
