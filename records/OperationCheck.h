#pragma once
// Whether a command that changes a cash box went through, judged from the cash box's counters read before
// it was sent and again after its answer was lost. Nothing is guessed: a change that is not exactly the one
// the command makes is "unknown".
#include "CashBoxRecords.h"
#include "Currency.h"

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

    bool operator==(const CashBoxCounters&) const = default;
};

CashBoxCounters countersOf(const TKKMObject& cashBox);

// What the command does to the counters when it is registered.
struct ExpectedChange
{
    enum class Kind { Ticket, MoneyPlacement, ShiftReport, ClosingReport };
    Kind kind = Kind::Ticket;
    int operation = 0; // a ticket's operation type (index into the non-nullable sums)
    Currency amount;   // a ticket's total; a money placement's change of the cash (negative for a withdrawal)
};

enum class CheckVerdict { Registered, NotRegistered, Unknown };

CheckVerdict judgeChange(const CashBoxCounters& before, const CashBoxCounters& after, const ExpectedChange& expected);
