#include "OperationCheck.h"

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace {

// A count of the cash box (shift or document number): a non-negative integer that fits 32 bits.
std::optional<uint32_t> countOf(const zj::Value& entry, const char* key)
{
    const zj::Value* v = zj::findMember(entry, key);
    if (!v || !v->IsUint())
        return std::nullopt;
    return v->GetUint();
}

// A sum of the cash box, read back to ten-thousandths. Only a JSON number counts: a text, a null or a missing
// member is no sum at all (never zero).
std::optional<Currency> moneyOf(const zj::Value* v)
{
    if (!v || !v->IsNumber())
        return std::nullopt;
    if (v->IsInt64()) {
        const int64_t x = v->GetInt64();
        if (x > INT64_MAX / Currency::Scale || x < INT64_MIN / Currency::Scale)
            return std::nullopt;
        return Currency::fromUnits(x);
    }
    return Currency::fromDouble(v->GetDouble());
}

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

// Whether a ticket of this operation type brings cash into the drawer (a sale, a purchase return) rather than
// taking it out (a purchase, a sale return).
bool cashComesIn(int operation)
{
    const auto op = static_cast<TOperationTypeEnum>(operation & 3);
    return op == TOperationTypeEnum::OPERATION_SELL || op == TOperationTypeEnum::OPERATION_BUY_RETURN;
}

} // namespace

CashBoxCounters countersOf(const zj::Value& entry)
{
    CashBoxCounters c;
    c.readable = false;
    if (!entry.IsObject())
        return c;
    const auto shift = countOf(entry, "fr_shift_number");
    const auto document = countOf(entry, "shift_document_number");
    const zj::Value* state = zj::findMember(entry, "shift_state");
    const auto cash = moneyOf(zj::findMember(entry, "cash_sum"));
    const zj::Value* sums = zj::findMember(entry, "non_nullable_sums");
    if (!shift || !document || !cash || !state || !state->IsInt() || state->GetInt() < 0 || state->GetInt() > 1 ||
        !sums || !sums->IsArray() || sums->Size() < c.nonNullable.size())
        return c;
    for (rapidjson::SizeType i = 0; i < c.nonNullable.size(); ++i) {
        const auto sum = moneyOf(&(*sums)[i]);
        if (!sum)
            return c;
        c.nonNullable[i] = *sum;
    }
    c.shift = *shift;
    c.document = *document;
    c.shiftOpen = static_cast<TShiftState>(state->GetInt()) == TShiftState::ssOpened;
    c.cash = *cash;
    c.readable = true;
    return c;
}

CounterReading findCounters(const zj::Value& list, uint32_t ofdId)
{
    if (!list.IsArray())
        throw std::runtime_error("the cash-box list is not an array");
    CounterReading r;
    r.counters.readable = false; // nothing to judge from until the entry is found
    for (const auto& entry : list.GetArray()) {
        const zj::Value* id = entry.IsObject() ? zj::findMember(entry, "ofd_id") : nullptr;
        if (!id || !id->IsUint() || id->GetUint() != ofdId)
            continue;
        // A second entry of the same cash box, stale or not: "before" and "after" could come from different ones.
        if (r.status == CounterReading::Status::Found) {
            r.status = CounterReading::Status::Duplicated;
            r.counters = CashBoxCounters{};
            r.counters.readable = false;
            return r;
        }
        r.status = CounterReading::Status::Found;
        r.counters = countersOf(entry);
    }
    return r;
}

ExpectedChange ticketChange(int operation, Currency total, Currency cashPaid, Currency paid)
{
    ExpectedChange e;
    e.kind = ExpectedChange::Kind::Ticket;
    e.operation = operation;
    e.amount = total;
    // The change goes back in cash, so the drawer keeps the cash part less the change.
    const Currency change = paid > total ? paid - total : Currency{};
    const Currency kept = cashPaid - change;
    e.cash = cashComesIn(operation) ? kept : -kept;
    return e;
}

bool confirmedBySumsAlone(const ExpectedChange& expected)
{
    // A ticket is seen only as its total and its cash: another till's ticket of the same total, paid the same
    // way (every ticket paid in cash alone moves the cash by its total), looks exactly the same.
    return expected.kind == ExpectedChange::Kind::Ticket;
}

CheckVerdict judgeChange(const CashBoxCounters& before, const CashBoxCounters& after, const ExpectedChange& expected)
{
    // Counters that could not be read tell nothing: never "not registered" (all zeros before and after would
    // look like nothing moved), and never "registered" either.
    if (!before.readable || !after.readable)
        return CheckVerdict::Unknown;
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
        // The total alone is what another till's ticket of the same sum would show too: the cash must have
        // moved by this ticket's own cash part less its change.
        const auto i = static_cast<size_t>(expected.operation & 3);
        registered = after.shiftOpen && sumsExcept(static_cast<int>(i)) &&
                     movedBy(before.nonNullable[i], after.nonNullable[i], expected.amount) &&
                     movedBy(before.cash, after.cash, expected.cash);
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
