#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// How many units the table holds; the first is "Штука", the last "Метр кубический".
constexpr std::size_t MeasureUnitCount = 33;
// The measure units as a JSON array of {"name_ru","name_kz","short_name_kz","short_name_ru","code"}.
std::string_view measureUnits();
// Member `key` of the unit whose "code" equals `measureUnitCode` exactly; empty when there is none.
std::string measureNameByCode(std::string_view measureUnitCode, std::string_view key);
