#pragma once
// Warnings before the service blocks a cash box: a shift open too long (the service then refuses sales with code 31)
// and work without the OFD for too long (code 18).
#include "DateTime.h"

#include <cstdint>
#include <vector>

struct TKKMObject;

// In whole hours, as the settings file holds them.
struct CashBoxLimits
{
    int shiftWarningHours = 20;
    int shiftLimitHours = 24;
    int offlineWarningHours = 48;
    int offlineLimitHours = 72;
    bool operator==(const CashBoxLimits&) const = default;
};

struct CashBoxWarning
{
    enum class Kind { Shift, Offline };
    Kind kind = Kind::Shift;
    bool pastLimit = false; // the limit is reached: the service refuses sales now
    int64_t minutes = 0;    // how long the shift has been open or the cash box offline, in whole minutes
    int limitHours = 0;     // the limit it is measured against
    bool operator==(const CashBoxWarning&) const = default;
};

// What to warn of at `now` (local time, as the service writes its dates): the shift first, then the offline work.
// `shiftOpened` is the opening of the open shift and `offlineSince` the start of the offline work, the zero date
// for none. A time is warned of from its warning threshold on and is past its limit from the limit on; a date
// after `now`, or one before 1899-12-30, gives no warning rather than a wrong one.
std::vector<CashBoxWarning> cashBoxWarnings(DateTime now, DateTime shiftOpened, DateTime offlineSince,
                                            const CashBoxLimits& limits);
// The same for a listed cash box: its shift opening when its shift is open, its offline start when it is offline.
std::vector<CashBoxWarning> cashBoxWarnings(DateTime now, const TKKMObject& k, const CashBoxLimits& limits);
