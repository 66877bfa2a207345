#pragma once
// Whether a command that changes a cash box went through, judged from the cash box's counters read before
// it was sent and again after its answer was lost. Nothing is guessed: a change that is not exactly the one
// the command makes is "unknown", and counters that could not be read never make a command "not registered".
#include "CashBoxRecords.h"
#include "Currency.h"
#include "JsonMapping.h"

#include <array>
#include <cstdint>

// The counters of a cash box that every registered document moves.
struct CashBoxCounters
{
    uint32_t shift = 0;
    uint32_t document = 0; // number of the last document in the shift; 0: none yet
    bool shiftOpen = false;
    Currency cash;
    std::array<Currency, 4> nonNullable{}; // by operation type: purchase, its return, sale, its return
    // False when the service's entry lacked one of the counters above or held it as something other than a
    // number: the values are then meaningless, and nothing is judged from them.
    bool readable = true;

    bool operator==(const CashBoxCounters&) const = default;
};

// The counters of one entry of a GetKKMList answer, read strictly: every counter must be there as a number.
CashBoxCounters countersOf(const zj::Value& entry);

// What a GetKKMList answer says of one cash box.
struct CounterReading
{
    enum class Status {
        Found,
        Missing,   // no entry with the cash box's ofd_id
        Duplicated // more than one: which one is the cash box cannot be told
    };
    Status status = Status::Missing;
    CashBoxCounters counters; // when Found; otherwise not readable
};
// Throws std::runtime_error when `list` is not an array.
CounterReading findCounters(const zj::Value& list, uint32_t ofdId);

// What the command does to the counters when it is registered.
struct ExpectedChange
{
    enum class Kind { Ticket, MoneyPlacement, ShiftReport, ClosingReport };
    Kind kind = Kind::Ticket;
    int operation = 0; // a ticket's operation type (index into the non-nullable sums)
    Currency amount;   // a ticket's total; a money placement's change of the cash (negative for a withdrawal)
    Currency cash;     // a ticket's change of the cash: its cash part less the change, signed by the operation
};

// A ticket of `operation` type with `total`, paid `cashPaid` in cash and `paid` in all: its total goes to the
// operation's non-nullable sum, and the cash taken less the change given back goes into the drawer for a sale
// or a purchase return, out of it for a purchase or a sale return.
ExpectedChange ticketChange(int operation, Currency total, Currency cashPaid, Currency paid);

// Whether a registration judged from the counters could as well be another client's ticket of the same sums,
// with nothing of this command's own to tell them apart: the cashier should compare the document itself.
bool confirmedBySumsAlone(const ExpectedChange& expected);

enum class CheckVerdict { Registered, NotRegistered, Unknown };

CheckVerdict judgeChange(const CashBoxCounters& before, const CashBoxCounters& after, const ExpectedChange& expected);
