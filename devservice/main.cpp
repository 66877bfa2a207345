// zimvaro-devservice: a stand-in for the cash-register service, serving demo data on loopback.
#include "DevServer.h"
#include "DocumentRenderer.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <condition_variable>
#include <mutex>
#else
#include <csignal>
#include <pthread.h>
#endif

std::string_view EmbeddedDemoData();

namespace {

void printUsage()
{
    std::puts("usage: zimvaro-devservice [--host H] [--port P] [--data FILE] [--state FILE]\n"
              "                          [--cert PEM --key PEM] [--test-hooks] [--quiet]\n"
              "                          [--shift-opened ID:AGO] [--offline-since ID:AGO]\n"
              "  --host       address to listen on (default 127.0.0.1)\n"
              "  --port       port, 0 for any free one (default 8080)\n"
              "  --data       demo data to start from (default: the built-in demo data)\n"
              "  --state      keep the state in this file across restarts\n"
              "  --cert/--key serve HTTPS (TLS 1.2 and newer) with this certificate and key\n"
              "  --test-hooks enable the fault switches and request record under /_test/ (loopback only):\n"
              "               POST /_test/fault {command, status, body, delay_ms, times, kind, size, also_command,\n"
              "               also_body, late_ms}, where kind \"close\" carries the command out and drops the\n"
              "               connection unanswered, \"close-unhandled\" drops it without carrying the command out,\n"
              "               \"close-late\" drops it and carries the command out late_ms later,\n"
              "               \"truncate\" sends half the body it announces, \"huge\" sends size bytes of body, and\n"
              "               also_command is carried out first, as from another till; POST /_test/clear;\n"
              "               GET /_test/requests; POST /_test/cashbox {ofd_id, shift_opened_minutes_ago,\n"
              "               offline_minutes_ago} sets a cash box's clocks (a negative offline value: online)\n"
              "  --shift-opened  the shift of cash box ID (its ofd_id) opened AGO before the start, as 22h40m,\n"
              "               50h or 90m (a closed shift is opened); may be given for several cash boxes\n"
              "  --offline-since cash box ID works without the OFD since AGO before the start\n"
              "  --quiet      no request log");
}

#ifdef _WIN32
// Ctrl+C, Ctrl+Break, the console closing, logoff and shutdown stop the service; the main thread waits for them.
std::mutex g_stopMutex;
std::condition_variable g_stopRequested;
// Remembers a stop that comes before the main thread waits, and tells a real request from a
// spurious wake-up. Read and written under g_stopMutex.
bool g_stop = false;

// Windows calls this on a thread of its own, hence the lock. For Ctrl+C, returning TRUE keeps the
// default handler from ending the process at once, so that main can go on to stop the server.
BOOL WINAPI onConsoleStop(DWORD)
{
    {
        std::lock_guard lock(g_stopMutex);
        g_stop = true;
    }
    g_stopRequested.notify_all();
    return TRUE;
}

// Both platforms offer the same two steps: the constructor takes over the stop events, and wait()
// blocks until one has come.
class StopRequest
{
public:
    StopRequest() { SetConsoleCtrlHandler(onConsoleStop, TRUE); }
    void wait()
    {
        std::unique_lock lock(g_stopMutex);
        g_stopRequested.wait(lock, [] { return g_stop; });
    }
};
#else
// SIGINT and SIGTERM stop the service: blocked in every thread, the main thread waits for them.
class StopRequest
{
public:
    // A blocked signal stays pending instead of ending the process. Threads take their mask from
    // the thread that starts them, so this must run before those that should leave the signals
    // alone.
    StopRequest()
    {
        sigemptyset(&m_signals);
        sigaddset(&m_signals, SIGINT);
        sigaddset(&m_signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
    }
    void wait()
    {
        int sig = 0;
        // Also takes a signal that arrived between the constructor and this call, since it is
        // still pending.
        sigwait(&m_signals, &sig);
    }

private:
    sigset_t m_signals;
};
#endif

// "ID:AGO" with AGO as "22h40m", "50h" or "90m": the cash box and the minutes; false when it does not read so.
bool readClockSwitch(const std::string& text, uint32_t& ofdId, int64_t& minutes)
{
    // "100213:22h40m" gives cash box 100213 and 22 * 60 + 40 = 1360 minutes. The results may
    // already be changed when the answer is false, so the caller must not use them then.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    char* end = nullptr;
    const unsigned long id = std::strtoul(text.c_str(), &end, 10);
    // The number must end exactly at the colon, so "12x:5h" is refused.
    if (end != text.c_str() + colon || id == 0 || id > 0xffffffffUL)
        return false;
    ofdId = static_cast<uint32_t>(id);
    minutes = 0;
    const char* p = text.c_str() + colon + 1;
    bool any = false;
    // Each turn reads one number with its unit and adds it to the sum. A number without a unit, as
    // in "22h40", is refused.
    while (*p) {
        const long long n = std::strtoll(p, &end, 10);
        // The limit on each number keeps n * 60 at 600 million or less, far inside the range of
        // int64_t.
        if (end == p || n < 0 || n > 10000000 || (*end != 'h' && *end != 'm'))
            return false;
        minutes += *end == 'h' ? n * 60 : n;
        p = end + 1;
        any = true;
    }
    // False when nothing follows the colon, as in "100213:".
    return any;
}

// One clock switch from the command line, kept until the cash boxes it refers to are loaded.
struct ClockSwitch
{
    uint32_t ofdId = 0;
    int64_t minutes = 0;
    bool shift = true; // false: offline
};

} // namespace

int main(int argc, char** argv)
{
    DevServer::Options opt;
    std::string dataFile, stateFile;
    std::vector<ClockSwitch> clocks;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on, so the loop does not read the value as a switch. The next argument is taken
        // whatever it looks like, even when it starts with "--".
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "missing value after %s\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--host")
            opt.host = next();
        else if (a == "--port")
            opt.port = std::atoi(next().c_str());
        else if (a == "--data")
            dataFile = next();
        else if (a == "--state")
            stateFile = next();
        else if (a == "--cert")
            opt.certFile = next();
        else if (a == "--key")
            opt.keyFile = next();
        else if (a == "--test-hooks")
            opt.testHooks = true;
        else if (a == "--quiet")
            opt.log = false;
        else if (a == "--shift-opened" || a == "--offline-since") {
            ClockSwitch c;
            c.shift = a == "--shift-opened";
            if (!readClockSwitch(next(), c.ofdId, c.minutes)) {
                std::fprintf(stderr, "%s takes ID:AGO, for example 100213:22h40m\n", a.c_str());
                return 2;
            }
            clocks.push_back(c);
        }
        else {
            // An unknown argument also prints the usage, but ends with 2, the code for a wrong
            // command line; failures while starting up end with 1.
            printUsage();
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    // Refuses one without the other; both or neither is accepted.
    if (opt.certFile.empty() != opt.keyFile.empty()) {
        std::fprintf(stderr, "--cert and --key go together\n");
        return 2;
    }

#ifdef _WIN32
    // The offscreen platform reads fonts from a folder of its own there (none: documents without text) unless
    // told where: the system's fonts.
    if (!qEnvironmentVariableIsSet("QT_QPA_FONTDIR")) {
        wchar_t windows[MAX_PATH];
        // Returns 0 on failure and the size needed when the buffer is too small; in both cases the
        // variable stays unset. It has to be set before the QGuiApplication is made, which loads
        // the platform.
        const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
        if (n > 0 && n < MAX_PATH)
            qputenv("QT_QPA_FONTDIR", (QString::fromWCharArray(windows, int(n)) + "\\Fonts").toLocal8Bit());
    }
#endif
    // Fonts for the document images; the offscreen platform never needs a display.
    std::vector<char*> qtArgs{argv[0], const_cast<char*>("-platform"), const_cast<char*>("offscreen"), nullptr};
    // Counts the arguments without the closing null pointer. Qt keeps references to this count and
    // to the array, so both are declared before app and outlive it. The service's own switches are
    // not passed on to Qt.
    int qtArgc = 3;
    QGuiApplication app(qtArgc, qtArgs.data());

    DevService service;
    // The built-in data is used unless --data names a file, whose text then replaces it entirely.
    std::string seed(EmbeddedDemoData());
    if (!dataFile.empty()) {
        // Binary mode keeps the bytes as they are; text mode on Windows would change line ends.
        std::ifstream f(dataFile, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "cannot read %s\n", dataFile.c_str());
            return 1;
        }
        std::stringstream ss;
        ss << f.rdbuf();
        seed = ss.str();
    }
    std::string error;
    if (!service.loadSeed(seed, error)) {
        std::fprintf(stderr, "demo data: %s\n", error.c_str());
        return 1;
    }
    // The demo data is loaded first and the state file after it. The path has to be set before
    // loadStateFile, which takes none itself.
    if (!stateFile.empty()) {
        service.setStateFile(stateFile);
        if (!service.loadStateFile(error)) {
            std::fprintf(stderr, "state file %s: %s\n", stateFile.c_str(), error.c_str());
            return 1;
        }
    }
    // Set before the server starts, so the first request can already have a document drawn. The
    // drawing thread itself starts only with the first document.
    service.Render = renderDocumentPng;
    // Applied after the state is loaded, so the switches act on the cash boxes as restored. They
    // run in command-line order, and for the same clock of one cash box the last one counts.
    for (const ClockSwitch& c : clocks) {
        const DateTime at = minutesBeforeNow(c.minutes);
        // Only the clock that the switch names is passed on; the other stays unset and so keeps
        // its value. An unknown ID ends the start.
        if (!service.setCashBoxClock(c.ofdId, c.shift ? std::optional<DateTime>(at) : std::nullopt,
                                     c.shift ? std::nullopt : std::optional<DateTime>(at))) {
            std::fprintf(stderr, "no cash box with ID %u\n", c.ofdId);
            return 1;
        }
    }

    // Before the server's threads start: on Linux they inherit the blocked stop signals.
    StopRequest stop;

    // Declared after the service it is given, so it is destroyed first.
    DevServer server(service, opt);
    if (server.start(error) < 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("zimvaro-devservice listening on %s%s\n", server.baseUrl().c_str(),
                opt.testHooks ? " (test hooks on)" : "");
    // Output to a pipe or file is buffered, and without the flush a program waiting for this line
    // might not see it while the service runs.
    std::fflush(stdout);
    // The main thread stays here for the whole run; the server is then stopped while the service
    // and the Qt application still exist.
    stop.wait();
    server.stop();
    return 0;
}
