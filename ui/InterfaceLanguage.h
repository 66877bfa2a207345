#pragma once
// The language the program speaks: Russian (the texts of the sources) or Kazakh (the embedded translation).
// Switching installs or removes the translators; Qt then sends every widget QEvent::LanguageChange, and each
// form sets its texts again (FormTranslation).
#include <QString>

#include <string>
#include <string_view>

class InterfaceLanguage
{
public:
    // The settings' codes: "ru" (the default) and "kk".
    static constexpr const char* Russian = "ru";
    static constexpr const char* Kazakh = "kk";

    // Switches to the language `code`; an unknown or empty code means Russian. Returns false when the
    // translation could not be loaded (the program then stays Russian).
    static bool apply(std::string_view code);
    // "kk" while the Kazakh translation is installed, else "ru".
    static std::string current();
    static bool isKazakh();

    // The measure unit's name for a list or a position in the current language: "name_kz" in Kazakh (its
    // "name_ru" when the table gives no Kazakh name), else "name_ru"; empty for an unknown code.
    static QString measureUnitName(std::string_view measureUnitCode);
    // The member of the measure-unit table that names a unit in the current language ("name_kz" or "name_ru").
    static const char* measureUnitNameKey();
    // The service error's text in the current language (the catalogue's "full_description_kaz" in Kazakh,
    // the Russian one when that is empty); empty for an unknown code.
    static QString errorText(int code);
};
