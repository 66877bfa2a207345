/*
 * Converts between table indexes, percents and tax entries: vatChoiceOf leads from an entry back
 * to an index, vatTaxes from an index to its entry.
 */
#include "VatRates.h"

int vatRateIndex(Currency percent)
{
    // Skipping entries without VAT keeps a 0 % rate apart from "no VAT": a percent of 0 gives
    // index 1, not 0.
    for (int i = 0; i < VatRateCount; ++i)
        if (VatRates[i].withVat && Currency::fromUnits(VatRates[i].percent) == percent)
            return i;
    return -1;
}

int vatChoiceOf(const std::vector<TSimpleTax>& taxes)
{
    if (taxes.empty())
        return 0;
    if (taxes.size() != 1 || taxes.front().taxation_type != VatTaxationType)
        return -1;
    return vatRateIndex(taxes.front().percent);
}

std::optional<TSimpleTax> vatTax(Currency percent, Currency sum)
{
    const std::optional<Currency> vat = includedVat(sum, percent);
    if (!vat)
        return std::nullopt;
    TSimpleTax t;
    t.taxation_type = VatTaxationType;
    t.percent = percent;
    t.sum = *vat;
    t.is_in_total_sum = true;
    return t;
}

std::vector<TSimpleTax> vatTaxes(int index, Currency sum)
{
    if (index < 0 || index >= VatRateCount || !VatRates[index].withVat)
        return {};
    // The dereference relies on each percent in the table lying within 0..100; a rate outside it
    // would leave vatTax empty.
    return {*vatTax(Currency::fromUnits(VatRates[index].percent), sum)};
}
