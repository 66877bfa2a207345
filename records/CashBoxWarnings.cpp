#include "CashBoxWarnings.h"

#include "CashBoxRecords.h"

#include <cmath>

namespace {

// Whole minutes from `since` to `now`; -1 for no date, a date before the day count's start, or one after `now`.
int64_t minutesSince(DateTime since, DateTime now)
{
    if (!(since.value > 0) || !std::isfinite(since.value) || !std::isfinite(now.value))
        return -1;
    // Milliseconds first (the day fraction of a written date is exact to them), then whole minutes.
    const double ms = std::round((now.value - since.value) * 86400000.0);
    if (ms < 0 || ms > 1e15)
        return -1;
    return static_cast<int64_t>(ms) / 60000;
}

void addWarning(std::vector<CashBoxWarning>& out, CashBoxWarning::Kind kind, int64_t minutes, int warningHours,
         int limitHours)
{
    if (minutes < 0 || (minutes < int64_t(warningHours) * 60 && minutes < int64_t(limitHours) * 60))
        return;
    out.push_back({kind, minutes >= int64_t(limitHours) * 60, minutes, limitHours});
}

} // namespace

std::vector<CashBoxWarning> cashBoxWarnings(DateTime now, DateTime shiftOpened, DateTime offlineSince,
                                            const CashBoxLimits& limits)
{
    std::vector<CashBoxWarning> out;
    addWarning(out, CashBoxWarning::Kind::Shift, minutesSince(shiftOpened, now), limits.shiftWarningHours,
        limits.shiftLimitHours);
    addWarning(out, CashBoxWarning::Kind::Offline, minutesSince(offlineSince, now), limits.offlineWarningHours,
        limits.offlineLimitHours);
    return out;
}

std::vector<CashBoxWarning> cashBoxWarnings(DateTime now, const TKKMObject& k, const CashBoxLimits& limits)
{
    return cashBoxWarnings(now, k.shift_state == TShiftState::ssOpened ? k.shift_open_date : DateTime{},
                           k.is_offline ? k.offline_start_date : DateTime{}, limits);
}
