/*
 * Finds the user text for a service error code in a JSON table embedded in the program. The parsed
 * array is scanned for the single entry with that code, and its Kazakh or Russian description is
 * returned. An unparsable table, an unknown code or a missing text gives an empty string.
 */
#include "ErrorCatalogue.h"

#include <rapidjson/document.h>

std::string_view EmbeddedErrorCatalogue();

std::string_view errorCatalogue() { return EmbeddedErrorCatalogue(); }

std::string errorTextByCode(int32_t code, ErrorCatalogueLanguage language)
{
    // The table is constant: parse it once and share it between threads (initialisation is thread-safe).
    static const rapidjson::Document table = [] {
        rapidjson::Document d;
        const std::string_view text = EmbeddedErrorCatalogue();
        d.Parse(text.data(), text.size());
        return d;
    }();
    if (!table.IsArray())
        return {};
    const rapidjson::Value* found = nullptr;
    for (const auto& e : table.GetArray()) {
        auto c = e.FindMember("error_code");
        if (c == e.MemberEnd() || !c->value.IsInt() || c->value.GetInt() != code)
            continue;
        // The scan goes on after a match, so a code listed twice gives no text instead of
        // whichever entry comes first.
        if (found)
            return {};
        found = &e;
    }
    if (!found)
        return {};
    auto text = [found](const char* key) {
        auto t = found->FindMember(key);
        return t != found->MemberEnd() && t->value.IsString()
                   ? std::string(t->value.GetString(), t->value.GetStringLength())
                   : std::string();
    };
    if (language == ErrorCatalogueLanguage::Kazakh) {
        std::string kazakh = text("full_description_kaz");
        if (!kazakh.empty())
            return kazakh;
    }
    return text("full_description_rus");
}
