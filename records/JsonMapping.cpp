#include "JsonMapping.h"

#include <charconv>
#include <cmath>

namespace zj {

bool KeyEquals(std::string_view a, std::string_view b)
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

std::string IndentLinesCRLF(const char* text, size_t len)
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

void ReadValue(const Value& j, Currency& v)
{
    if (!j.IsNumber())
        return;
    if (j.IsInt64()) {
        const int64_t x = j.GetInt64();
        if (x <= INT64_MAX / Currency::Scale && x >= INT64_MIN / Currency::Scale)
            v = Currency::FromUnits(x);
        return;
    }
    if (auto c = Currency::FromDouble(j.GetDouble()))
        v = *c;
}

void ReadValue(const Value& j, DateTime& v)
{
    if (j.IsString()) {
        DateTime d;
        if (TryISOToDateTime(std::string_view(j.GetString(), j.GetStringLength()), d))
            v = d;
    } else if (j.IsNumber()) {
        // Only day counts of the years 0001..9999: anything read must be writable again.
        if (const DateTime d{j.GetDouble()}; IsWritableDateTime(d))
            v = d;
    }
}

void ReadValue(const Value& j, FreeObject& v)
{
    if (!j.IsObject())
        return;
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    j.Accept(w);
    v.json.assign(buf.GetString(), buf.GetSize());
}

const Value* FindMember(const Value& obj, std::string_view key)
{
    if (!obj.IsObject())
        return nullptr;
    for (auto m = obj.MemberBegin(); m != obj.MemberEnd(); ++m)
        if (KeyEquals(std::string_view(m->name.GetString(), m->name.GetStringLength()), key))
            return &m->value;
    return nullptr;
}

} // namespace zj

std::string FloatToShortest(float f)
{
    if (!std::isfinite(f))
        return "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    std::string s(buf, res.ptr);
    // JSON has no leading "+" exponent issue with to_chars, but "1e+20" style is valid JSON already.
    return s;
}

std::string FreeObject::GetString(std::string_view key) const
{
    if (json.empty())
        return {};
    rapidjson::Document d;
    d.Parse(json.data(), json.size());
    if (d.HasParseError())
        return {};
    const zj::Value* v = zj::FindMember(d, key);
    return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : std::string();
}

FreeObject FreeObject::WithString(const FreeObject& base, std::string_view key, std::string_view value)
{
    rapidjson::Document d;
    if (!base.json.empty())
        d.Parse(base.json.data(), base.json.size());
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
