#pragma once
// One set of mapping rules between records and JSON text, applied to every record.
//
// A record is a plain struct plus a function `fieldsOf(const T*)`, found by argument-dependent lookup,
// that returns a tuple of `Field`s in wire order. Writing emits every field in that order; reading starts
// from a value-initialised record, matches keys ignoring ASCII case (the first matching key counts),
// ignores unknown keys and leaves a field at its zero value when its JSON value has the wrong type.
//
// JSON has no form for NaN or infinity. A record holding such a double or single (or a date-time beyond the
// years 0001..9999) cannot be written: `tryToJson` then gives nullopt and `toJson` an empty string, which is
// never valid JSON text, so no half-written or silently replaced text leaves the writer.

#include "Currency.h"
#include "DateTime.h"

#include <array>
#include <bitset>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace zj {

using Value = rapidjson::Value;

// Parses `text` into `d` like `Document::Parse`, except that every number that is not an integer is read to
// the double nearest to its text. RapidJSON's own reading can be a step off for numbers of more than 17 digits
// or with a large exponent (and its exact mode gives wrong values for a zero with a large exponent), and a value
// read a step off is written back as another number. Integers are kept as RapidJSON keeps them. False when the
// text is not JSON; `d.HasParseError()` and the error code and offset are then set as `Parse` sets them.
bool parseDocument(rapidjson::Document& d, std::string_view text);

struct WriteOptions
{
    bool indent = false;        // members on their own lines, CR LF line ends
    bool universalTime = false; // date-times shifted to UTC and marked with "Z"
};

template <class C, class M>
struct Field
{
    std::string_view name;
    M C::*ptr;
};

template <class C, class M>
constexpr Field<C, M> field(std::string_view name, M C::*ptr)
{
    return {name, ptr};
}

// Field whose wire key is the member name; expects `using T = <record>;` in scope.
#define ZJ_F(name) zj::field(#name, &T::name)

template <class T>
concept Record = requires { fieldsOf(static_cast<const T*>(nullptr)); };

bool keyEquals(std::string_view a, std::string_view b); // ASCII case-insensitive

} // namespace zj

// A free-form JSON object carried whole (`custom_data`, `body`); empty text means "no object".
struct FreeObject
{
    std::string json; // compact JSON text of an object, or empty

    bool isAssigned() const { return !json.empty(); }
    bool operator==(const FreeObject&) const = default;
    // String member by case-insensitive key; empty when absent or not a string.
    std::string stringMember(std::string_view key) const;
    // Returns a copy in which member `key` is the string `value` (replaced in place, or appended).
    static FreeObject withString(const FreeObject& base, std::string_view key, std::string_view value);
};

// Writes a single as its shortest decimal text (1.3, never 1.2999999523162842).
std::string floatToShortest(float f);

namespace zj {

// ---- writing ----
// Each writeValue returns false when its value has no JSON form; the text written so far is then unusable.

template <class W, class T>
bool writeValue(W& w, const std::vector<T>& v, const WriteOptions& o);
template <class W, class T, size_t N>
bool writeValue(W& w, const std::array<T, N>& v, const WriteOptions& o);
template <class W, Record T>
bool writeValue(W& w, const T& rec, const WriteOptions& o);

template <class W>
bool writeValue(W& w, const std::string& v, const WriteOptions&)
{
    return w.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
}

template <class W>
bool writeValue(W& w, bool v, const WriteOptions&)
{
    return w.Bool(v);
}

template <class W, class E>
    requires std::is_enum_v<E>
bool writeValue(W& w, E v, const WriteOptions&)
{
    return w.Int64(static_cast<int64_t>(v));
}

template <class W, class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
bool writeValue(W& w, I v, const WriteOptions&)
{
    if constexpr (std::is_signed_v<I>)
        return w.Int64(static_cast<int64_t>(v));
    else
        return w.Uint64(static_cast<uint64_t>(v));
}

template <class W>
bool writeValue(W& w, double v, const WriteOptions&)
{
    // The writer refuses NaN and infinity itself, but only after it has put down the member's key.
    return std::isfinite(v) && w.Double(v);
}

template <class W>
bool writeValue(W& w, float v, const WriteOptions&)
{
    if (!std::isfinite(v))
        return false;
    const std::string s = floatToShortest(v);
    return w.RawValue(s.data(), s.size(), rapidjson::kNumberType);
}

template <class W>
bool writeValue(W& w, const Currency& v, const WriteOptions&)
{
    const std::string s = v.toString();
    return w.RawValue(s.data(), s.size(), rapidjson::kNumberType);
}

template <class W>
bool writeValue(W& w, const DateTime& v, const WriteOptions& o)
{
    if (!isWritableDateTime(v))
        return false;
    const std::string s = dateTimeToIso(v, o.universalTime);
    return w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
}

template <class W>
bool writeValue(W& w, const FreeObject& v, const WriteOptions& o)
{
    if (!v.isAssigned())
        return w.Null();
    if (!o.indent)
        return w.RawValue(v.json.data(), v.json.size(), rapidjson::kObjectType);
    rapidjson::Document d;
    if (!parseDocument(d, v.json))
        return w.Null();
    return d.Accept(w);
}

template <class W, class T>
bool writeValue(W& w, const std::vector<T>& v, const WriteOptions& o)
{
    w.StartArray();
    for (const auto& e : v)
        if (!writeValue(w, e, o))
            return false;
    return w.EndArray();
}

template <class W, class T, size_t N>
bool writeValue(W& w, const std::array<T, N>& v, const WriteOptions& o)
{
    w.StartArray();
    for (const auto& e : v)
        if (!writeValue(w, e, o))
            return false;
    return w.EndArray();
}

template <class W, Record T>
bool writeValue(W& w, const T& rec, const WriteOptions& o)
{
    w.StartObject();
    const bool ok = std::apply(
        [&](const auto&... f) {
            // Stops at the first field that cannot be written.
            return ((w.Key(f.name.data(), static_cast<rapidjson::SizeType>(f.name.size())) &&
                     writeValue(w, rec.*(f.ptr), o)) &&
                    ...);
        },
        fieldsOf(static_cast<const T*>(nullptr)));
    return ok && w.EndObject();
}

std::string indentLinesCrlf(const char* text, size_t len);

// The JSON text of `v`, or nullopt when a value in it has no JSON form (NaN, infinity).
template <class T>
std::optional<std::string> tryToJson(const T& v, const WriteOptions& o = {})
{
    rapidjson::StringBuffer buf;
    if (o.indent) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
        w.SetIndent(' ', 2);
        if (!writeValue(w, v, o) || !w.IsComplete())
            return std::nullopt;
        return indentLinesCrlf(buf.GetString(), buf.GetSize());
    }
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    if (!writeValue(w, v, o) || !w.IsComplete())
        return std::nullopt;
    return std::string(buf.GetString(), buf.GetSize());
}

// The JSON text of `v`; an empty string (never valid JSON) when `tryToJson` would give nullopt.
template <class T>
std::string toJson(const T& v, const WriteOptions& o = {})
{
    return tryToJson(v, o).value_or(std::string());
}

// ---- reading ----

template <class T>
void readValue(const Value& j, std::vector<T>& v);
template <class T, size_t N>
void readValue(const Value& j, std::array<T, N>& v);
template <Record T>
void readValue(const Value& j, T& rec);
template <Record T>
void readFields(const Value& j, T& rec);
template <class T>
void readFresh(const Value& j, T& v);

inline void readValue(const Value& j, std::string& v)
{
    if (j.IsString())
        v.assign(j.GetString(), j.GetStringLength());
}

inline void readValue(const Value& j, bool& v)
{
    if (j.IsBool())
        v = j.GetBool();
}

template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
void readValue(const Value& j, I& v)
{
    if constexpr (std::is_signed_v<I>) {
        if (j.IsInt64()) {
            const int64_t x = j.GetInt64();
            if (x >= std::numeric_limits<I>::min() && x <= std::numeric_limits<I>::max())
                v = static_cast<I>(x);
        }
    } else {
        if (j.IsUint64()) {
            const uint64_t x = j.GetUint64();
            if (x <= std::numeric_limits<I>::max())
                v = static_cast<I>(x);
        }
    }
}

template <class E>
    requires std::is_enum_v<E>
void readValue(const Value& j, E& v)
{
    if (j.IsInt64())
        v = static_cast<E>(j.GetInt64());
}

inline void readValue(const Value& j, double& v)
{
    if (j.IsNumber())
        v = j.GetDouble();
}

inline void readValue(const Value& j, float& v)
{
    // A number that would round beyond the largest single would become infinity, which has no JSON form to
    // write back. Up to half a step above the largest single rounds down to it.
    constexpr double limit = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;
    if (j.IsNumber() && std::fabs(j.GetDouble()) < limit)
        v = static_cast<float>(j.GetDouble());
}

void readValue(const Value& j, Currency& v);
void readValue(const Value& j, DateTime& v);
void readValue(const Value& j, FreeObject& v);

template <class T>
void readValue(const Value& j, std::vector<T>& v)
{
    if (!j.IsArray())
        return;
    v.clear();
    v.resize(j.Size());
    for (rapidjson::SizeType i = 0; i < j.Size(); ++i)
        readFresh(j[i], v[i]);
}

template <class T, size_t N>
void readValue(const Value& j, std::array<T, N>& v)
{
    if (!j.IsArray())
        return;
    for (rapidjson::SizeType i = 0; i < j.Size() && i < N; ++i)
        readValue(j[i], v[i]);
}

template <class T>
constexpr auto fieldNames()
{
    constexpr auto fs = fieldsOf(static_cast<const T*>(nullptr));
    return std::apply([](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.name...}; }, fs);
}

template <Record T, size_t... Is>
void readFieldAt(const Value& j, T& rec, size_t idx, std::index_sequence<Is...>)
{
    constexpr auto fs = fieldsOf(static_cast<const T*>(nullptr));
    // The record was reset as a whole before its fields are read, so nested records are fresh.
    (void)((idx == Is ? (readFresh(j, rec.*(std::get<Is>(fs).ptr)), true) : false) || ...);
}

// Fills a record that already holds its zero values.
template <Record T>
void readFields(const Value& j, T& rec)
{
    if (!j.IsObject())
        return;
    static constexpr auto names = fieldNames<T>();
    constexpr size_t N = names.size();
    std::bitset<N> seen;
    size_t expect = 0; // members usually arrive in field order: try the next field first
    for (auto m = j.MemberBegin(); m != j.MemberEnd(); ++m) {
        const std::string_view key(m->name.GetString(), m->name.GetStringLength());
        size_t idx = N;
        if (expect < N && keyEquals(names[expect], key)) {
            idx = expect;
        } else {
            for (size_t i = 0; i < N; ++i)
                if (keyEquals(names[i], key)) {
                    idx = i;
                    break;
                }
        }
        if (idx == N || seen[idx])
            continue;
        seen[idx] = true;
        expect = idx + 1;
        readFieldAt(m->value, rec, idx, std::make_index_sequence<N>{});
    }
}

template <Record T>
void readValue(const Value& j, T& rec)
{
    rec = T{};
    readFields(j, rec);
}

// Reads into a value known to be freshly constructed: records then skip their reset.
template <class T>
void readFresh(const Value& j, T& v)
{
    if constexpr (Record<T>)
        readFields(j, v);
    else
        readValue(j, v);
}

// Parses `text` and reads it into `out` (reset to zero values first). False when the text is not JSON.
template <class T>
bool fromJson(std::string_view text, T& out)
{
    out = T{};
    rapidjson::Document d;
    parseDocument(d, text);
    if (d.HasParseError())
        return false;
    readValue(d, out);
    return true;
}

// Case-insensitive member look-up, first match wins; nullptr when absent or `obj` is no object.
const Value* findMember(const Value& obj, std::string_view key);

} // namespace zj
