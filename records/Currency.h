#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Money with four decimal places, held as a signed count of ten-thousandths so that sums stay exact.
struct Currency
{
    int64_t raw = 0;

    static constexpr int64_t Scale = 10000;

    static constexpr Currency fromRaw(int64_t r) { return Currency{r}; }
    static constexpr Currency fromUnits(int64_t units) { return Currency{units * Scale}; }
    // Multiplies by 10000 and rounds to nearest, ties to even. Out-of-range or NaN input gives nullopt.
    static std::optional<Currency> fromDouble(double v);
    // Exact decimal text such as "12.5", "-0.0001", "100"; at most four decimals, "." only, no grouping, no
    // exponent. Text outside the range of ten-thousandths in a signed 64-bit count gives nullopt.
    static std::optional<Currency> parse(std::string_view text);

    double toDouble() const { return static_cast<double>(raw) / Scale; }
    // Shortest exact decimal: 12.5, 10.7143, 0, -3.
    std::string toString() const;
    // Fixed number of decimals (0..4), rounded half away from zero; '.' as separator, no grouping.
    std::string toFixed(int decimals) const;

    constexpr auto operator<=>(const Currency&) const = default;
    constexpr Currency operator+(Currency o) const { return Currency{raw + o.raw}; }
    constexpr Currency operator-(Currency o) const { return Currency{raw - o.raw}; }
    constexpr Currency operator-() const { return Currency{-raw}; }
    Currency& operator+=(Currency o) { raw += o.raw; return *this; }
    Currency& operator-=(Currency o) { raw -= o.raw; return *this; }
};

// An amount as the user types it: digits and at most one ".", no sign, no grouping. More than four decimals are
// rounded to four, ties to even. A text that does not read as a number ("", ".", "1.2.3") is not `readable`
// and counts as 0; a number beyond the money range is flagged, never wrapped, and also counts as 0.
struct TypedMoney
{
    Currency value;
    bool readable = false;
    bool outOfRange = false;
};
TypedMoney readTypedMoney(std::string_view text);

// price × quantity, rounded once to four decimals, ties to even, exact for every price and quantity; nullopt when
// the quantity is not finite or the product leaves the money range.
std::optional<Currency> multiplyMoney(Currency price, double quantity);

// Two decimals (rounded half away from zero) with `decimalPoint` as the separator, no grouping, no currency sign:
// how every amount is shown ("." on the wire and in documents, the system's separator on screen).
std::string formatMoney(Currency v, std::string_view decimalPoint = ".");

// The VAT contained in `sum` at `percent`: sum × p / (100 + p) rounded to four decimals, ties to even, exact for
// every sum and every percent of four decimals; nullopt for a percent outside 0..100.
std::optional<Currency> includedVat(Currency sum, Currency percent);

// Rounds to nearest with ties to the even neighbour; the rounding used whenever a double becomes money.
double roundHalfEven(double v);
