#pragma once
// The VAT rates that tickets and their positions offer, in the order of their choice lists, and the VAT entries
// made from them. This is the one place that names a rate.
#include "Currency.h"
#include "TicketRecords.h"

#include <cstdint>
#include <vector>

struct VatRate
{
    bool withVat = false; // false: "no VAT", a sum without any tax entry
    int percent = 0;      // whole percent of a VAT entry
};

// Kazakhstan's rates: 16 % the basic rate since 2026, 10 % and 5 % the reduced ones, 0 % for exports, 12 % the
// rate before 2026 (returns of earlier sales). A settings file keeps the ticket's choice as an index into this
// table, so its order never changes: a new rate is appended.
inline constexpr VatRate VatRates[] = {{false, 0}, {true, 0}, {true, 12}, {true, 16}, {true, 10}, {true, 5}};
inline constexpr int VatRateCount = static_cast<int>(sizeof VatRates / sizeof VatRates[0]);

// The taxation type of VAT in a tax entry.
inline constexpr uint32_t VatTaxationType = 101;

// The index of the VAT rate of `percent` in the table (never 0, the "no VAT" entry); -1 when the table has none.
int vatRateIndex(Currency percent);
// Whether a position's taxes are one VAT entry at a rate of the table, or none: the index of that choice (0 for
// none), -1 for anything else (another percent, another tax type, several entries).
int vatChoiceOf(const std::vector<TSimpleTax>& taxes);

// The VAT entry for an amount `sum` at `percent`: taxation type 101, that percent, the VAT included in `sum`,
// contained in the total; nullopt for a percent outside 0..100.
std::optional<TSimpleTax> vatTax(Currency percent, Currency sum);
// The taxes of an amount `sum` at the table's rate `index`: none for "no VAT" or an index outside the table,
// else its one VAT entry.
std::vector<TSimpleTax> vatTaxes(int index, Currency sum);
