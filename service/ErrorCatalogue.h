#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How many codes the catalogue holds.
constexpr std::size_t ErrorCatalogueSize = 69;
// The service's error catalogue: a JSON array of {"error_code","txt_const","description",
// "full_description_rus","full_description_kaz"}.
std::string_view errorCatalogue();
enum class ErrorCatalogueLanguage { Russian, Kazakh };
// The user text for a service "response_code": "full_description_rus", or in Kazakh "full_description_kaz"
// (the Russian one when the Kazakh is missing or empty); empty for an unknown code (0 included).
std::string errorTextByCode(int32_t code, ErrorCatalogueLanguage language = ErrorCatalogueLanguage::Russian);
