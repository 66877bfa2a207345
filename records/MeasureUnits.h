#pragma once
#include <string>
#include <string_view>

// The 33 measure units as a JSON array of {"name_ru","name_kz","short_name_kz","short_name_ru","code"}.
std::string_view MeasureUnits();
// Member `key` of the unit whose "code" equals `measureUnitCode` exactly; empty when there is none.
std::string GetMeasureNameByCode(std::string_view measureUnitCode, std::string_view key);
