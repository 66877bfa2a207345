// Saves the settings file over and over, generation after generation, until it is killed:
//   settings_saver <file> <first generation>
// Writes "ready\n" once before the first save and the number of every completed save on its own line, each
// with one write() so that nothing sits in a buffer when the process dies.
#include "Settings.h"
#include "SettingsGeneration.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void say(const std::string& line)
{
    const std::string text = line + "\n";
    if (write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::_Exit(3);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    Settings s(argv[1]);
    uint32_t n = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    say("ready");
    for (;;) {
        applySettingsGeneration(s, ++n);
        s.save();
        say(std::to_string(n));
    }
}
