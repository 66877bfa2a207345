#include "CommandLine.h"

#include <array>
#include <cstdio>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

// Qt's own command-line options (QGuiApplication, QApplication, X11), with whether a value follows.
struct QtOption
{
    std::string_view name;
    bool takesValue;
};
constexpr std::array<QtOption, 16> QtOptions{{
    {"-platform", true},   {"-platformpluginpath", true}, {"-platformtheme", true}, {"-plugin", true},
    {"-qwindowgeometry", true}, {"-qwindowicon", true},   {"-qwindowtitle", true},  {"-session", true},
    {"-style", true},      {"-stylesheet", true},         {"-display", true},       {"-geometry", true},
    {"-reverse", false},   {"-widgetcount", false},       {"-nograb", false},       {"-dograb", false},
}};

const QtOption* findQtOption(std::string_view arg)
{
    for (const QtOption& o : QtOptions)
        if (arg == o.name)
            return &o;
    return nullptr;
}

// Qt also takes "-style=fusion", "-stylesheet=file.qss" and "-qmljsdebugger=…" in one argument.
bool isQtOptionWithInlineValue(std::string_view arg)
{
    for (std::string_view prefix : {"-style=", "-stylesheet=", "-qmljsdebugger="})
        if (arg.substr(0, prefix.size()) == prefix)
            return true;
    return false;
}

#ifdef _WIN32
// The program is built for the GUI subsystem and so starts without a console. Its answers go to the console
// it was started from, unless its output is already redirected to a file or a pipe.
void useParentConsole()
{
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    FILE* stream = nullptr;
    freopen_s(&stream, "CONOUT$", "w", stdout);
    freopen_s(&stream, "CONOUT$", "w", stderr);
    SetConsoleOutputCP(CP_UTF8);
}

// The same bytes as on other systems, whatever reads them: the C runtime's text mode would turn every line end
// into CR LF, which a script comparing the answer does not expect (a console shows either alike).
void writeLineEndsAsIs()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}
#endif

} // namespace

CommandLine CommandLine::parse(int argc, const char* const* argv)
{
    CommandLine result;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == "--help" || arg == "-h") {
            result.action = Action::Help;
            result.error.clear();
            return result; // help wins over whatever else was typed
        }
        if (result.action == Action::Error)
            continue; // keep looking for --help; the first error is the one reported
        if (arg == "--version") {
            result.action = Action::Version;
        } else if (const QtOption* o = findQtOption(arg)) {
            if (o->takesValue && ++i >= argc) {
                result.action = Action::Error;
                result.error = "После параметра «" + std::string(arg) + "» нужно значение";
            }
        } else if (!isQtOptionWithInlineValue(arg)) {
            result.action = Action::Error;
            result.error = arg.empty() || arg.front() != '-'
                               ? "Лишний аргумент командной строки: «" + std::string(arg) + "»"
                               : "Неизвестный параметр командной строки: «" + std::string(arg) + "»";
        }
    }
    return result;
}

std::string CommandLine::helpText()
{
    return "Использование: ZimvaroConfig [параметры]\n"
           "\n"
           "Конфигуратор кассового сервиса Zimvaro. Без параметров открывает окно программы;\n"
           "настройки читаются из файла ZimvaroConfig.conf в текущем каталоге.\n"
           "\n"
           "Параметры:\n"
           "  -h, --help     показать эту справку и выйти\n"
           "  --version      показать версию программы и выйти\n"
           "\n"
           "Стандартные параметры Qt (например, -platform offscreen или -style fusion) передаются Qt.\n";
}

std::string CommandLine::versionText()
{
    return std::string("ZimvaroConfig ") + ZIMVARO_VERSION;
}

int CommandLine::answer() const
{
#ifdef _WIN32
    useParentConsole();
    writeLineEndsAsIs();
#endif
    switch (action) {
    case Action::Help:
        std::fputs(helpText().c_str(), stdout);
        break;
    case Action::Version:
        std::printf("%s\n", versionText().c_str());
        break;
    case Action::Error:
        std::fprintf(stderr, "ZimvaroConfig: %s\nСписок параметров: ZimvaroConfig --help\n", error.c_str());
        return 2;
    case Action::Run:
        break;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
