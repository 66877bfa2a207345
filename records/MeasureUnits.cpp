/*
 * Hands out the embedded unit table as JSON text and answers name look-ups from a copy parsed on
 * the first look-up.
 */
#include "MeasureUnits.h"

#include <rapidjson/document.h>

std::string_view EmbeddedMeasureUnits();

std::string_view measureUnits() { return EmbeddedMeasureUnits(); }

std::string measureNameByCode(std::string_view code, std::string_view key)
{
    // Parsed once; the table is constant for the life of the process.
    static const rapidjson::Document units = [] {
        rapidjson::Document d;
        const std::string_view text = EmbeddedMeasureUnits();
        d.Parse(text.data(), text.size());
        return d;
    }();
    // A failed parse leaves a null document, so every look-up then gives an empty string.
    if (!units.IsArray())
        return {};
    const rapidjson::Value* found = nullptr;
    for (const auto& u : units.GetArray()) {
        auto c = u.FindMember("code");
        if (c == u.MemberEnd() || !c->value.IsString() ||
            std::string_view(c->value.GetString(), c->value.GetStringLength()) != code)
            continue;
        if (found)
            return {}; // ambiguous code
        // The scan goes on after a match, since only a full pass shows that no second unit shares
        // the code.
        found = &u;
    }
    if (!found)
        return {};
    // Keys must match in case too, unlike in zj::findMember.
    for (auto m = found->MemberBegin(); m != found->MemberEnd(); ++m)
        if (std::string_view(m->name.GetString(), m->name.GetStringLength()) == key && m->value.IsString())
            return std::string(m->value.GetString(), m->value.GetStringLength());
    return {};
}
