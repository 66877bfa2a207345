// Date-time text: tryIsoToDateTime, dateTimeToIso in both writing modes, and the JSON reading of a date-time
// field (string or day count).
//
// Invariants: whatever is accepted is a writable date-time; its local text has the fixed 23-character form
// and reads back to the same value; the universal-time text (with "Z") also reads back to the same local value
// (the fuzz run uses a zone without daylight saving, where every local time exists exactly once).
#include "FuzzCheck.h"

#include "DateTime.h"
#include "JsonMapping.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void checkValue(DateTime v)
{
    FUZZ_CHECK(isWritableDateTime(v));
    const std::string local = dateTimeToIso(v, false);
    FUZZ_CHECK(local.size() == 23);
    DateTime back;
    FUZZ_CHECK(tryIsoToDateTime(local, back));
    FUZZ_CHECK(dateTimeToIso(back, false) == local);
    // The text keeps milliseconds: the value comes back to the nearest millisecond, as near as a double can
    // hold it. Far from the epoch a day count's step is a few hundredths of a millisecond, and the value read
    // back may be a step off the exact millisecond, so the bound is half a millisecond and two steps.
    // Day counts between -1 and 0 name the same day as those between 0 and 1 (the fraction is the time of day
    // whatever the sign), so they come back positive.
    if (v.value >= 0 || v.value <= -1) {
        const double step = std::nextafter(std::fabs(v.value), INFINITY) - std::fabs(v.value);
        FUZZ_CHECK(std::fabs(back.value - v.value) * 86400000.0 <= 0.5 + 2 * step * 86400000.0);
    }

    const std::string utc = dateTimeToIso(v, true);
    DateTime fromUtc;
    FUZZ_CHECK(tryIsoToDateTime(utc, fromUtc));
    FUZZ_CHECK(dateTimeToIso(fromUtc, false) == local);

    const DateTimeParts p = decodeDateTime(back);
    DateTime again;
    FUZZ_CHECK(tryEncodeDateTime(p, again));
    FUZZ_CHECK(again.value == back.value);
    (void)dateTimeToDisplay(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    DateTime v;
    if (tryIsoToDateTime(text, v))
        checkValue(v);
    else
        FUZZ_CHECK(v.isZero());

    // A date-time field of a record, given as a string or as a JSON number.
    for (const std::string& json : {"[\"" + std::string(text) + "\"]", "[" + std::string(text) + "]"}) {
        rapidjson::Document d;
        d.Parse(json.data(), json.size());
        if (d.HasParseError() || !d.IsArray() || d.Size() != 1)
            continue;
        DateTime f;
        zj::readValue(d[0], f);
        if (!f.isZero())
            checkValue(f);
    }

    // The bytes as a day count.
    if (size == 8) {
        double d;
        std::memcpy(&d, data, sizeof d);
        if (isWritableDateTime(DateTime{d}))
            checkValue(DateTime{d});
    }
    return 0;
}
