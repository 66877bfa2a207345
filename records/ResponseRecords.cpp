/*
 * Turns protocol values into local ones: command codes into names, and bills with coins into a
 * Currency.
 */
#include "ResponseRecords.h"

#include <cmath>
#include <cstdint>

std::string commandTypeName(uint8_t t)
{
    switch (t) {
    case 0: return "COMMAND_SYSTEM";
    case 1: return "COMMAND_TICKET";
    case 2: return "COMMAND_CLOSE_SHIFT";
    case 3: return "COMMAND_REPORT";
    case 4: return "COMMAND_NOMENCLATURE";
    case 5: return "COMMAND_INFO";
    case 6: return "COMMAND_MONEY_PLACEMENT";
    case 7: return "COMMAND_CANCEL_TICKET";
    case 8: return "COMMAND_AUTH";
    case 127: return "COMMAND_RESERVED";
    default: return "UNKNOWN_COMMAND_TYPE";
    }
}

Currency moneyToCurrency(const TMoney& m, bool negative)
{
    // Scaled to ten-thousandths: 12 bills and 34 coins become 12.34 * 10000 = 123400.
    const double v = (static_cast<double>(m.bills) + static_cast<double>(m.coins) / 100.0) * 10000.0;
    const double r = roundHalfEven(v);
    // 2^63 is the first double above the int64_t range and casting it would be undefined, so it
    // saturates at INT64_MAX, which can still be negated.
    int64_t raw = r >= 9223372036854775808.0 ? INT64_MAX : static_cast<int64_t>(r);
    return Currency::fromRaw(negative ? -raw : raw);
}
