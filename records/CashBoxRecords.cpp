/*
 * Converts cash box records to and from JSON, and factory numbers to and from manufacture dates.
 * The JSON methods hand the work to the zj functions, starting from a default record when reading.
 * Decoding a number skips its prefix and turns the remaining milliseconds into a day count.
 */
#include "CashBoxRecords.h"

#include <charconv>
#include <cmath>

TKKMObject TKKMObject::fromJson(std::string_view text)
{
    TKKMObject k;
    zj::fromJson(text.empty() ? std::string_view("{}") : text, k);
    return k;
}

TKKMObject TKKMObject::fromJson(const zj::Value& value)
{
    TKKMObject k;
    zj::readValue(value, k);
    return k;
}

std::string TKKMObject::asJson(bool indent, bool universalTime) const
{
    return zj::toJson(*this, zj::WriteOptions{indent, universalTime});
}

namespace {
// 2021-01-01 00:00 as a day count since 1899-12-30.
constexpr double Epoch2021 = 44197.0;
constexpr double MsPerDay = 86400000.0;
} // namespace

DateTime manufactureDateFromVendorId(std::string_view v)
{
    if (v.size() <= 5)
        return {};
    // Characters, not bytes: the prefix may hold non-ASCII letters in UTF-8.
    size_t pos = 0;
    for (int n = 0; n < 5 && pos < v.size(); ++n) {
        const unsigned char c = static_cast<unsigned char>(v[pos]);
        // The lead byte gives the character's length: 0xD0 starts a two-byte Cyrillic letter, so
        // five of them move pos to 10.
        pos += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    }
    // A cut-off last character can push pos past the end, where substr would throw.
    if (pos >= v.size())
        return {};
    const std::string_view tail = v.substr(pos);
    int64_t ms = 0;
    // from_chars accepts a minus sign but no plus, so a leading plus is skipped.
    size_t start = (tail[0] == '+') ? 1 : 0;
    auto res = std::from_chars(tail.data() + start, tail.data() + tail.size(), ms);
    if (res.ec != std::errc() || res.ptr != tail.data() + tail.size() || start == tail.size())
        return {};
    // For example, 129600000 ms is 1.5 days, giving 44198.5, noon on 2021-01-02.
    const double days = Epoch2021 + static_cast<double>(ms) / MsPerDay;
    // Beyond year 9999 (or before year 1) there is no valid date-time.
    if (!std::isfinite(days) || days > 2958465.99999 || days < -693593.0)
        return {};
    return DateTime{days};
}

std::string makeVendorId(std::string_view prefix, int64_t ms)
{
    return std::string(prefix) + std::to_string(ms);
}

DateTime TKKMObject::manufactureDate(std::string_view vendorId) const
{
    return manufactureDateFromVendorId(vendorId.empty() ? std::string_view(vendor_id) : vendorId);
}
