#include "Currency.h"

#include <cmath>
#include <cstdlib>
#include <limits>

double roundHalfEven(double v)
{
    double r = std::round(v); // half away from zero
    if (std::fabs(v - std::trunc(v)) == 0.5)
        r = 2.0 * std::round(v / 2.0);
    return r;
}

std::optional<Currency> Currency::fromDouble(double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    const double r = roundHalfEven(v * static_cast<double>(Scale));
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (r >= 9223372036854775808.0 || r < -9223372036854775808.0)
        return std::nullopt;
    return Currency{static_cast<int64_t>(r)};
}

std::optional<Currency> Currency::parse(std::string_view s)
{
    if (s.empty())
        return std::nullopt;
    bool neg = false;
    size_t i = 0;
    if (s[0] == '-' || s[0] == '+') {
        neg = s[0] == '-';
        i = 1;
    }
    uint64_t units = 0;
    int64_t frac = 0;
    int fracDigits = 0;
    bool anyDigit = false, dot = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.') {
            if (dot)
                return std::nullopt;
            dot = true;
        } else if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (dot) {
                if (++fracDigits > 4)
                    return std::nullopt;
                frac = frac * 10 + (c - '0');
            } else {
                units = units * 10 + static_cast<unsigned>(c - '0');
                if (units > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / Scale))
                    return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    for (int k = fracDigits; k < 4; ++k)
        frac *= 10;
    // The magnitude is formed unsigned (units is capped above, so it cannot wrap) and checked against the
    // range of the sign: the negative side reaches one ten-thousandth further than the positive one.
    const uint64_t mag = units * static_cast<uint64_t>(Scale) + static_cast<uint64_t>(frac);
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (neg ? 1u : 0u);
    if (mag > limit)
        return std::nullopt;
    return Currency{neg ? static_cast<int64_t>(uint64_t(0) - mag) : static_cast<int64_t>(mag)};
}

std::string Currency::toString() const
{
    const bool neg = raw < 0;
    // Work on the magnitude as unsigned so that the smallest value does not overflow.
    const uint64_t mag = neg ? uint64_t(0) - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    std::string s = std::to_string(mag / Scale);
    uint64_t frac = mag % Scale;
    if (frac != 0) {
        char buf[5] = {char('0' + frac / 1000), char('0' + frac / 100 % 10), char('0' + frac / 10 % 10),
                       char('0' + frac % 10), 0};
        int len = 4;
        while (len > 0 && buf[len - 1] == '0')
            --len;
        s += '.';
        s.append(buf, len);
    }
    return neg ? "-" + s : s;
}

std::string Currency::toFixed(int decimals) const
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    const bool neg = raw < 0;
    uint64_t mag = neg ? uint64_t(0) - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    uint64_t div = 1;
    for (int k = decimals; k < 4; ++k)
        div *= 10;
    mag = (mag + div / 2) / div; // half away from zero
    uint64_t pow = 1;
    for (int k = 0; k < decimals; ++k)
        pow *= 10;
    std::string s = std::to_string(mag / pow);
    if (decimals > 0) {
        std::string f = std::to_string(mag % pow);
        s += '.' + std::string(decimals - f.size(), '0') + f;
    }
    return (neg && mag != 0) ? "-" + s : s;
}

TypedMoney readTypedMoney(std::string_view s)
{
    const size_t point = s.find('.');
    const bool digitsOnly = !s.empty() && s.find_first_not_of("0123456789.") == std::string_view::npos;
    const bool onePoint = point == std::string_view::npos || s.find('.', point + 1) == std::string_view::npos;
    const bool hasDigit = s.find_first_of("0123456789") != std::string_view::npos;
    if (!digitsOnly || !onePoint || !hasDigit)
        return {};
    if (auto exact = Currency::parse(s))
        return {*exact, true, false};
    if (point == std::string_view::npos || s.size() - point - 1 <= 4)
        return {{}, true, true}; // a well-formed number that parse refused: too large
    // Five or more decimals: cut to four and round the rest half to even.
    const std::string_view kept = s.substr(0, point + 5);
    const std::string_view rest = s.substr(point + 5);
    auto base = Currency::parse(kept == "." ? std::string_view("0") : kept);
    if (!base)
        return {{}, true, true};
    const bool restAboveZero = rest.find_first_not_of('0', 1) != std::string_view::npos;
    const bool above = rest[0] > '5' || (rest[0] == '5' && restAboveZero);
    const bool tie = rest[0] == '5' && !restAboveZero;
    if (above || (tie && base->raw % 2 != 0)) {
        if (base->raw == std::numeric_limits<int64_t>::max())
            return {{}, true, true};
        base->raw += 1;
    }
    return {*base, true, false};
}

namespace {

// An unsigned 128-bit number, enough for a price's 64 bits times a double's 53-bit significand. Built from
// 64-bit halves because MSVC has no 128-bit integer type (and its long double is only a double).
struct Wide
{
    uint64_t hi = 0, lo = 0;
};

Wide multiplyWide(uint64_t a, uint64_t b)
{
    const uint64_t aLo = a & 0xffffffffu, aHi = a >> 32, bLo = b & 0xffffffffu, bHi = b >> 32;
    const uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
    const uint64_t mid = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
    return {hh + (lh >> 32) + (hl >> 32) + (mid >> 32), (mid << 32) | (ll & 0xffffffffu)};
}

// v / 2^shift rounded to nearest, ties to even; 0 < shift.
Wide shiftRightRounded(Wide v, int shift)
{
    if (shift >= 128)
        return {}; // v < 2^117 here, below half of 2^shift
    Wide q, rest, half;
    if (shift >= 64) {
        q = {0, shift == 64 ? v.hi : v.hi >> (shift - 64)};
        rest = {shift == 64 ? 0 : v.hi & ((uint64_t(1) << (shift - 64)) - 1), v.lo};
        half = shift == 64 ? Wide{0, uint64_t(1) << 63} : Wide{uint64_t(1) << (shift - 65), 0};
    } else {
        q = {v.hi >> shift, (v.lo >> shift) | (v.hi << (64 - shift))};
        rest = {0, v.lo & ((uint64_t(1) << shift) - 1)};
        half = {0, uint64_t(1) << (shift - 1)};
    }
    const bool above = rest.hi != half.hi ? rest.hi > half.hi : rest.lo > half.lo;
    const bool tie = rest.hi == half.hi && rest.lo == half.lo;
    if (above || (tie && (q.lo & 1))) {
        if (++q.lo == 0)
            ++q.hi;
    }
    return q;
}

// v / d rounded to nearest, ties to even; 0 < d < 2^32, so that each step of the long division stays in 64 bits.
Wide divideRounded(Wide v, uint64_t d)
{
    const uint32_t limbs[4] = {uint32_t(v.hi >> 32), uint32_t(v.hi), uint32_t(v.lo >> 32), uint32_t(v.lo)};
    uint32_t q[4] = {};
    uint64_t rest = 0;
    for (int i = 0; i < 4; ++i) {
        const uint64_t part = (rest << 32) | limbs[i];
        q[i] = static_cast<uint32_t>(part / d);
        rest = part % d;
    }
    Wide out{(uint64_t(q[0]) << 32) | q[1], (uint64_t(q[2]) << 32) | q[3]};
    if (2 * rest > d || (2 * rest == d && (out.lo & 1))) {
        if (++out.lo == 0)
            ++out.hi;
    }
    return out;
}

} // namespace

std::optional<Currency> includedVat(Currency sum, Currency percent)
{
    if (percent.raw < 0 || percent > Currency::fromUnits(100))
        return std::nullopt;
    // In ten-thousandths: sum × p / (1,000,000 + p), the product exact in 128 bits. The share is below 1, so the
    // result is no larger than the sum.
    const uint64_t magnitude = sum.raw < 0 ? 0 - static_cast<uint64_t>(sum.raw) : static_cast<uint64_t>(sum.raw);
    const Wide product = multiplyWide(magnitude, static_cast<uint64_t>(percent.raw));
    const Wide q = divideRounded(product, static_cast<uint64_t>(100 * Currency::Scale + percent.raw));
    return Currency::fromRaw(sum.raw < 0 ? static_cast<int64_t>(0 - q.lo) : static_cast<int64_t>(q.lo));
}

std::optional<Currency> multiplyMoney(Currency price, double quantity)
{
    if (!std::isfinite(quantity))
        return std::nullopt;
    if (quantity == 0 || price.raw == 0)
        return Currency{};
    // The exact product, rounded once: quantity = significand × 2^exponent with a whole 53-bit significand.
    int exponent = 0;
    const double fraction = std::frexp(quantity, &exponent);
    const auto significand = static_cast<int64_t>(std::ldexp(fraction, 53));
    exponent -= 53;
    const bool negative = (price.raw < 0) != (significand < 0);
    const uint64_t a = price.raw < 0 ? 0 - static_cast<uint64_t>(price.raw) : static_cast<uint64_t>(price.raw);
    const uint64_t b = significand < 0 ? 0 - static_cast<uint64_t>(significand) : static_cast<uint64_t>(significand);
    const Wide product = multiplyWide(a, b);

    // The magnitude may reach 2^63 only for a negative result.
    const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    uint64_t magnitude = 0;
    if (exponent >= 0) {
        // A whole quantity of 2^53 or more: the product only grows.
        if (product.hi != 0 || exponent >= 64 || product.lo > (limit >> exponent))
            return std::nullopt;
        magnitude = product.lo << exponent;
    } else {
        const Wide rounded = shiftRightRounded(product, -exponent);
        if (rounded.hi != 0 || rounded.lo > limit)
            return std::nullopt;
        magnitude = rounded.lo;
    }
    return Currency::fromRaw(negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude));
}

std::string formatMoney(Currency v, std::string_view decimalPoint)
{
    std::string s = v.toFixed(2);
    const size_t point = s.find('.');
    if (point != std::string::npos)
        s.replace(point, 1, decimalPoint);
    return s;
}
