#include "TicketRecords.h"

#include <limits>

namespace {

// a += b, or false when the result would leave the money range (a is then left as it was).
bool addChecked(Currency& a, Currency b)
{
    constexpr int64_t max = std::numeric_limits<int64_t>::max(), min = std::numeric_limits<int64_t>::min();
    if ((b.raw > 0 && a.raw > max - b.raw) || (b.raw < 0 && a.raw < min - b.raw))
        return false;
    a.raw += b.raw;
    return true;
}

// a -= b, the same way.
bool subtractChecked(Currency& a, Currency b)
{
    if (b.raw == std::numeric_limits<int64_t>::min())
        return false;
    return addChecked(a, Currency::fromRaw(-b.raw));
}

} // namespace

void TicketTotals::addItem(const TSimpleItem& item)
{
    inRange = addChecked(itemsSum, item.commodity.sum) && inRange;
    inRange = addChecked(itemsDiscount, item.discount.sum) && inRange;
    inRange = addChecked(itemsMarkup, item.markup.sum) && inRange;
}

void TicketTotals::finish(int kind, Currency modifier)
{
    if (itemsSum.raw < 0)
        itemsSum = {};
    toPay = itemsSum;
    inRange = subtractChecked(toPay, itemsDiscount) && addChecked(toPay, itemsMarkup) && inRange;
    if (kind == 0)
        inRange = subtractChecked(toPay, modifier) && inRange;
    else if (kind == 1)
        inRange = addChecked(toPay, modifier) && inRange;
    if (toPay.raw < 0)
        toPay = {};
}
