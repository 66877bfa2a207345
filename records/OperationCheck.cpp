#include "OperationCheck.h"

#include <cstdint>

namespace {

// The non-nullable sums travel as doubles; each is money, so it is read back to ten-thousandths.
Currency sumOf(double v) { return Currency::FromDouble(v).value_or(Currency{}); }

// after − before == step, without leaving 64 bits on the way.
bool movedBy(Currency before, Currency after, Currency step)
{
    const int64_t b = before.raw;
    if ((b > 0 && step.raw > INT64_MAX - b) || (b < 0 && step.raw < INT64_MIN - b))
        return false; // before + step is beyond the range that `after` can hold
    return after.raw == b + step.raw;
}

// Exactly one document further: the next in an open shift, or the first of the shift the document opened.
bool oneDocumentLater(const CashBoxCounters& before, const CashBoxCounters& after)
{
    if (before.shiftOpen)
        return after.shift == before.shift && after.document == before.document + 1;
    return after.shift == before.shift + 1 && after.document == 1;
}

} // namespace

CashBoxCounters countersOf(const TKKMObject& k)
{
    CashBoxCounters c;
    c.shift = k.fr_shift_number;
    c.document = k.shift_document_number;
    c.shiftOpen = k.shift_state == TShiftState::ssOpened;
    c.cash = k.cash_sum;
    for (size_t i = 0; i < c.nonNullable.size(); ++i)
        c.nonNullable[i] = sumOf(k.non_nullable_sums[i]);
    return c;
}

CheckVerdict judgeChange(const CashBoxCounters& before, const CashBoxCounters& after, const ExpectedChange& expected)
{
    if (after == before)
        return CheckVerdict::NotRegistered;
    if (!oneDocumentLater(before, after))
        return CheckVerdict::Unknown;
    auto sumsExcept = [&](int changed) {
        for (int i = 0; i < 4; ++i)
            if (i != changed && after.nonNullable[static_cast<size_t>(i)] != before.nonNullable[static_cast<size_t>(i)])
                return false;
        return true;
    };
    bool registered = false;
    switch (expected.kind) {
    case ExpectedChange::Kind::Ticket: {
        const auto i = static_cast<size_t>(expected.operation & 3);
        registered = after.shiftOpen && sumsExcept(static_cast<int>(i)) &&
                     movedBy(before.nonNullable[i], after.nonNullable[i], expected.amount);
        break;
    }
    case ExpectedChange::Kind::MoneyPlacement:
        registered = after.shiftOpen && sumsExcept(-1) && movedBy(before.cash, after.cash, expected.amount);
        break;
    case ExpectedChange::Kind::ShiftReport:
        registered = after.shiftOpen && sumsExcept(-1) && after.cash == before.cash;
        break;
    case ExpectedChange::Kind::ClosingReport:
        registered = before.shiftOpen && !after.shiftOpen && sumsExcept(-1);
        break;
    }
    return registered ? CheckVerdict::Registered : CheckVerdict::Unknown;
}
