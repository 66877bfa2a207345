#pragma once
#include <string>

// What the program was asked to do on its command line. Read before any Qt object exists, so that
// --help and --version answer on a machine without a display. The program's own options are --help and
// --version; Qt's standard options (-platform, -style, …) are passed on to the application object.
class CommandLine
{
public:
    enum class Action { Run, Help, Version, Error };

    static CommandLine parse(int argc, const char* const* argv);

    static std::string helpText();
    static std::string versionText(); // "ZimvaroConfig <version>"

    // For any action but Run: prints the help, the version or the error (on stderr) and returns the exit
    // status: 0, or 2 for a wrong command line.
    int answer() const;

    Action action = Action::Run;
    std::string error; // for Action::Error: what was wrong, one line
};
