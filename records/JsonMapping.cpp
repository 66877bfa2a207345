#include "JsonMapping.h"

#include <charconv>
#include <cmath>

namespace zj {

namespace {

// Passes the reader's events on to the document, turning the numbers, which the reader hands over as text,
// into values.
class ExactNumbers
{
public:
    explicit ExactNumbers(rapidjson::Document& d) : d_(d) {}

    bool Null() { return d_.Null(); }
    bool Bool(bool b) { return d_.Bool(b); }
    bool Int(int i) { return d_.Int(i); }
    bool Uint(unsigned u) { return d_.Uint(u); }
    bool Int64(int64_t i) { return d_.Int64(i); }
    bool Uint64(uint64_t u) { return d_.Uint64(u); }
    bool Double(double x) { return d_.Double(x); }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return d_.String(s, n, copy); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return d_.Key(s, n, copy); }
    bool StartObject() { return d_.StartObject(); }
    bool EndObject(rapidjson::SizeType n) { return d_.EndObject(n); }
    bool StartArray() { return d_.StartArray(); }
    bool EndArray(rapidjson::SizeType n) { return d_.EndArray(n); }

    // The reader has checked the JSON number form: -?digits[.digits][(e|E)[+-]digits].
    bool RawNumber(const char* s, rapidjson::SizeType n, bool)
    {
        const std::string_view t(s, n);
        const bool minus = !t.empty() && t[0] == '-';
        if (t.find_first_of(".eE") == std::string_view::npos) {
            // An integer: the same kinds as RapidJSON gives, a double once beyond 64 bits.
            uint64_t u = 0;
            const auto [end, ec] = std::from_chars(t.data() + minus, t.data() + t.size(), u);
            if (ec == std::errc() && end == t.data() + t.size()) {
                if (!minus)
                    return u <= UINT32_MAX ? d_.Uint(static_cast<unsigned>(u)) : d_.Uint64(u);
                if (u <= 0x80000000ULL)
                    return d_.Int(static_cast<int>(-static_cast<int64_t>(u)));
                if (u <= 0x8000000000000000ULL)
                    return d_.Int64(static_cast<int64_t>(0 - u));
            }
        }
        double x = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), x);
        if (ec == std::errc::result_out_of_range) {
            // Below the smallest double it is zero, as RapidJSON reads it; beyond the largest the text is
            // refused, as RapidJSON refuses it.
            if (!isTiny(t))
                return false;
            return d_.Double(minus ? -0.0 : 0.0);
        }
        if (ec != std::errc() || end != t.data() + t.size())
            return false;
        return d_.Double(x);
    }

private:
    // True when the number's first significant digit lies below the decimal point, counting the exponent.
    static bool isTiny(std::string_view t)
    {
        const size_t e = t.find_first_of("eE");
        const std::string_view mantissa = t.substr(0, e);
        int64_t exponent = 0;
        if (e != std::string_view::npos) {
            std::string_view x = t.substr(e + 1);
            const bool neg = !x.empty() && x[0] == '-';
            if (!x.empty() && (x[0] == '-' || x[0] == '+'))
                x.remove_prefix(1);
            for (const char c : x)
                exponent = std::min<int64_t>(exponent * 10 + (c - '0'), int64_t(1) << 40);
            if (neg)
                exponent = -exponent;
        }
        const size_t point = mantissa.find('.');
        const size_t intEnd = point == std::string_view::npos ? mantissa.size() : point;
        const size_t first = mantissa.find_first_of("123456789");
        if (first == std::string_view::npos)
            return true; // zero
        // The first significant digit stands for 10^(intEnd - first - 1) when before the point, 10^(intEnd - first)
        // after it; either way it is tiny exactly when that power plus the exponent is negative.
        const int64_t power = first < intEnd ? static_cast<int64_t>(intEnd - first - 1)
                                             : static_cast<int64_t>(intEnd) - static_cast<int64_t>(first);
        return power + exponent < 0;
    }

    rapidjson::Document& d_;
};

} // namespace

bool parseDocument(rapidjson::Document& d, std::string_view text)
{
    bool ok = false;
    auto generate = [&](rapidjson::Document& target) {
        ExactNumbers handler(target);
        rapidjson::MemoryStream ms(text.data(), text.size());
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> is(ms);
        rapidjson::Reader reader;
        ok = !reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(is, handler).IsError();
        return ok;
    };
    d.Populate(generate);
    if (!ok) {
        // The same text through RapidJSON's own parse, for its error code and offset (and a null document).
        d.Parse(text.data(), text.size());
        if (!d.HasParseError()) {
            // Only a number out of the double range fails here and not there; keep the text refused.
            d.SetNull();
            d.Parse("\x01", 1);
        }
    }
    return ok;
}

bool keyEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string indentLinesCrlf(const char* text, size_t len)
{
    // Newlines inside JSON strings are escaped, so every raw '\n' is a line break of the layout.
    std::string out;
    out.reserve(len + len / 16);
    for (size_t i = 0; i < len; ++i) {
        if (text[i] == '\n')
            out += '\r';
        out += text[i];
    }
    return out;
}

void readValue(const Value& j, Currency& v)
{
    if (!j.IsNumber())
        return;
    if (j.IsInt64()) {
        const int64_t x = j.GetInt64();
        if (x <= INT64_MAX / Currency::Scale && x >= INT64_MIN / Currency::Scale)
            v = Currency::fromUnits(x);
        return;
    }
    if (auto c = Currency::fromDouble(j.GetDouble()))
        v = *c;
}

void readValue(const Value& j, DateTime& v)
{
    if (j.IsString()) {
        DateTime d;
        if (tryIsoToDateTime(std::string_view(j.GetString(), j.GetStringLength()), d))
            v = d;
    } else if (j.IsNumber()) {
        // Only day counts of the years 0001..9999: anything read must be writable again.
        if (const DateTime d{j.GetDouble()}; isWritableDateTime(d))
            v = d;
    }
}

void readValue(const Value& j, FreeObject& v)
{
    if (!j.IsObject())
        return;
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    j.Accept(w);
    v.json.assign(buf.GetString(), buf.GetSize());
}

const Value* findMember(const Value& obj, std::string_view key)
{
    if (!obj.IsObject())
        return nullptr;
    for (auto m = obj.MemberBegin(); m != obj.MemberEnd(); ++m)
        if (keyEquals(std::string_view(m->name.GetString(), m->name.GetStringLength()), key))
            return &m->value;
    return nullptr;
}

} // namespace zj

std::string floatToShortest(float f)
{
    if (!std::isfinite(f))
        return "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    std::string s(buf, res.ptr);
    // JSON has no leading "+" exponent issue with to_chars, but "1e+20" style is valid JSON already.
    return s;
}

std::string FreeObject::stringMember(std::string_view key) const
{
    if (json.empty())
        return {};
    rapidjson::Document d;
    if (!zj::parseDocument(d, json))
        return {};
    const zj::Value* v = zj::findMember(d, key);
    return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : std::string();
}

FreeObject FreeObject::withString(const FreeObject& base, std::string_view key, std::string_view value)
{
    rapidjson::Document d;
    if (!base.json.empty())
        zj::parseDocument(d, base.json);
    if (base.json.empty() || d.HasParseError() || !d.IsObject())
        d.SetObject();
    auto& a = d.GetAllocator();
    rapidjson::Value val(value.data(), static_cast<rapidjson::SizeType>(value.size()), a);
    auto it = d.FindMember(rapidjson::Value(rapidjson::StringRef(key.data(), key.size())));
    if (it != d.MemberEnd())
        it->value = val;
    else
        d.AddMember(rapidjson::Value(key.data(), static_cast<rapidjson::SizeType>(key.size()), a), val, a);
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    d.Accept(w);
    return FreeObject{std::string(buf.GetString(), buf.GetSize())};
}
