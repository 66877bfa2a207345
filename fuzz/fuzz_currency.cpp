// Money text: Currency::parse, toString, toFixed, and the JSON number reading of a currency field.
//
// Invariants: a parsed amount prints as its shortest exact text and that text parses to the same amount;
// the shortest text is the canonical one (a second print is equal); every fixed form parses and lies within
// half a unit of its last place; a JSON number of moderate size reads to the same amount as the text parser.
#include "FuzzCheck.h"

#include "Currency.h"
#include "JsonMapping.h"
#include "ResponseRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void checkAmount(Currency c)
{
    const std::string s = c.toString();
    const std::optional<Currency> back = Currency::parse(s);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(back->raw == c.raw);
    FUZZ_CHECK(back->toString() == s);

    int64_t step = 1;
    for (int decimals = 4; decimals >= 0; --decimals, step *= 10) {
        const std::string f = c.toFixed(decimals);
        const std::optional<Currency> fixed = Currency::parse(f);
        if (!fixed) {
            // Rounding half away from zero may step past the largest amount; only then may it fail.
            FUZZ_CHECK(c.raw > INT64_MAX - step / 2 || c.raw < INT64_MIN + step / 2);
            continue;
        }
        const __int128 diff = static_cast<__int128>(fixed->raw) - c.raw;
        FUZZ_CHECK(diff <= step / 2 && diff >= -(step / 2));
        const size_t dot = f.find('.');
        FUZZ_CHECK(decimals == 0 ? dot == std::string::npos : f.size() - dot - 1 == static_cast<size_t>(decimals));
    }

    const std::optional<Currency> viaDouble = Currency::fromDouble(c.toDouble());
    // Up to 2^49 ten-thousandths (56 billion) the double of an amount, times 10000, is within a quarter of a
    // ten-thousandth of it, so it rounds back exactly; beyond that the double's own rounding may move it.
    if (c.raw > -(int64_t(1) << 49) && c.raw < (int64_t(1) << 49)) {
        FUZZ_CHECK(viaDouble.has_value());
        FUZZ_CHECK(viaDouble->raw == c.raw);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::optional<Currency> parsed = Currency::parse(text);
    if (parsed)
        checkAmount(*parsed);

    // The same bytes as a raw count of ten-thousandths.
    if (size >= 8) {
        int64_t raw;
        std::memcpy(&raw, data, sizeof raw);
        checkAmount(Currency::fromRaw(raw));
        double d;
        std::memcpy(&d, data, sizeof d);
        if (const std::optional<Currency> c = Currency::fromDouble(d))
            checkAmount(*c);
        TMoney m;
        std::memcpy(&m.bills, data, sizeof m.bills);
        if (size >= 12)
            std::memcpy(&m.coins, data + 8, sizeof m.coins);
        checkAmount(moneyToCurrency(m, size % 2 == 1));
    }

    // A currency field read from a JSON number.
    const std::string json = "[" + std::string(text) + "]";
    rapidjson::Document d;
    d.Parse(json.data(), json.size());
    if (!d.HasParseError() && d.IsArray() && d.Size() == 1 && d[0].IsNumber()) {
        Currency c = Currency::fromRaw(42);
        zj::readValue(d[0], c);
        checkAmount(c);
        // Within a billion the double of the text is close enough to round to the exact amount.
        if (parsed && std::llabs(parsed->raw / Currency::Scale) < 1000000000)
            FUZZ_CHECK(c.raw == parsed->raw);
    }
    return 0;
}
