// Endurance of the development service: the real zimvaro-devservice, started with --state on a data file of N
// cash boxes (100 by default), takes C clients at once (8), each sending M commands (1,000) over HTTP on a new
// connection each, as the program does: cash-box lists, tickets (TradeOperation, as the ticket page sends
// them), deposits and withdrawals, X reports; each client works on a cash box of its own.
//
// 1. The whole load: every request must be answered with HTTP 200 and response_code 0 (failures are counted),
//    and afterwards every client's cash box must show every document and every tenge of it. Throughput and
//    latencies are printed.
// 2. K times (3): the same load, the service killed with SIGKILL part-way through it. Then the state file must
//    be whole JSON, the service must start again from it and answer, and each client's cash box must stand
//    exactly where its acknowledged commands left it (or one command later: the one on its way at the kill).
//
//   bench_endurance [devservice binary] [clients=8] [commands=1000] [cash boxes=100] [kills=3]
// Uses POSIX (spawning, signals): a benchmark tool, not part of the program.
#include "BenchData.h"

#include <httplib.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t FirstCashBox = 300000; // MakeData's first ofd_id

// One command of a client's round of ten, and what it does to its cash box: a document or not, and the cash.
struct Step
{
    const char* command;
    const char* kind;
    int64_t cashTenge; // change of the drawer
};
const Step Round[] = {
    {"GetKKMList", "list", 0},      {"TradeOperation", "ticket", 100}, {"TradeOperation", "ticket", 100},
    {"MoneyPlacement", "deposit", 10}, {"TradeOperation", "ticket", 100}, {"GetKKMList", "list", 0},
    {"TradeOperation", "ticket", 100}, {"MoneyPlacement", "withdrawal", -10}, {"ZXReport", "x", 0},
    {"TradeOperation", "ticket", 100},
};

bool IsDocument(const Step& s) { return std::string(s.command) != "GetKKMList"; }

std::string body(const Step& s, uint32_t kkm)
{
    const std::string box = "\"pin\":\"1111\",\"kkm_ofd_id\":" + std::to_string(kkm);
    const std::string kind = s.kind;
    if (kind == "list")
        return "{\"pin\":\"1111\"}";
    if (kind == "ticket") // one position of 100 with VAT 12 %, paid in cash, as the ticket page sends it
        return "{" + box +
               R"(,"operation":2,"items":[{"type":1,"commodity":{"name":"Хлеб","taxes":[{"taxation_type":101,)"
               R"("percent":12,"sum":10.7143,"is_in_total_sum":true}],"quantity":1,"price":100,"sum":100,)"
               R"("section_code":"Секция 1","measure_unit_code":"796"}}],"payments":[{"type":0,"sum":100}],)"
               R"("amounts":{"total":100}})";
    if (kind == "deposit")
        return "{" + box + R"(,"operation":0,"sum":10})";
    if (kind == "withdrawal")
        return "{" + box + R"(,"operation":1,"sum":10})";
    return "{" + box + R"(,"report_type":1,"is_printable":false})";
}

int freePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(s);
        return -1;
    }
    close(s);
    return ntohs(a.sin_port);
}

// Starts the service and waits until it answers; -1 when it exits or stays silent for 60 s.
pid_t startService(const std::string& exe, int port, const fs::path& data, const fs::path& state,
                   const fs::path& log)
{
    const std::string portText = std::to_string(port), dataText = data.string(), stateText = state.string();
    std::vector<char*> args{const_cast<char*>(exe.c_str()), const_cast<char*>("--port"),
                            const_cast<char*>(portText.c_str()), const_cast<char*>("--data"),
                            const_cast<char*>(dataText.c_str()), const_cast<char*>("--state"),
                            const_cast<char*>(stateText.c_str()), const_cast<char*>("--quiet"), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    const int err = posix_spawn(&pid, exe.c_str(), &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (err != 0)
        return -1;
    const auto t0 = Clock::now();
    while (Clock::now() - t0 < std::chrono::seconds(60)) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return -1;
        httplib::Client cli("127.0.0.1", port);
        cli.set_connection_timeout(1, 0);
        if (auto r = cli.Post("/GetVersionInfo", "{}", "application/json"); r && r->status == 200)
            return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

struct CashBox
{
    bool found = false;
    bool open = false;
    uint32_t documents = 0;
    int64_t cashRaw = 0; // ten-thousandths
};

// Reads a cash box's state from a GetKKMList answer or a state file's cash_boxes.
CashBox find(const rapidjson::Value& list, uint32_t kkm)
{
    CashBox k;
    if (!list.IsArray())
        return k;
    for (const auto& e : list.GetArray())
        if (e.IsObject() && e.HasMember("ofd_id") && e["ofd_id"].GetUint() == kkm) {
            k.found = true;
            k.open = e["shift_state"].GetInt() == 1;
            k.documents = e["shift_document_number"].GetUint();
            k.cashRaw = std::llround(e["cash_sum"].GetDouble() * 10000.0);
        }
    return k;
}

bool readList(int port, rapidjson::Document& d)
{
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(30, 0);
    auto r = cli.Post("/GetKKMList", "{\"pin\":\"1111\"}", "application/json");
    if (!r || r->status != 200)
        return false;
    d.Parse(r->body.c_str());
    return !d.HasParseError() && d.IsObject() && d.HasMember("response_data");
}

struct ClientResult
{
    int sent = 0;          // requests sent
    int ok = 0;            // answered with 200 and response_code 0
    int failed = 0;        // answered otherwise, or unanswered while the service ran
    int cut = 0;           // unanswered after the kill
    int documentsAcked = 0;
    int64_t cashAckedRaw = 0;
    std::vector<double> ms;
};

// One client's load: `commands` requests in rounds of ten, stopping at the first unanswered request once
// `killed` is set.
void runClient(int port, uint32_t kkm, int commands, const std::atomic<bool>& killed, ClientResult& out)
{
    for (int i = 0; i < commands; ++i) {
        const Step& s = Round[i % std::size(Round)];
        httplib::Client cli("127.0.0.1", port);
        cli.set_read_timeout(30, 0);
        const auto t0 = Clock::now();
        ++out.sent;
        auto r = cli.Post(std::string("/") + s.command, body(s, kkm), "application/json");
        out.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (!r && killed) {
            ++out.cut;
            return;
        }
        const bool good = r && r->status == 200 && r->body.rfind("{\"response_code\":0", 0) == 0;
        if (!good) {
            ++out.failed;
            if (out.failed <= 3)
                std::fprintf(stderr, "client of %u, %s: %s\n", kkm, s.command,
                             r ? (std::to_string(r->status) + " " + r->body.substr(0, 200)).c_str()
                               : httplib::to_string(r.error()).c_str());
            continue;
        }
        ++out.ok;
        if (IsDocument(s)) {
            ++out.documentsAcked;
            out.cashAckedRaw += s.cashTenge * 10000;
        }
    }
}

struct Load
{
    std::vector<ClientResult> clients;
    double seconds = 0;
};

Load runLoad(int port, int clients, int commands, double killAfterSeconds, pid_t pid)
{
    Load load;
    load.clients.resize(static_cast<size_t>(clients));
    std::atomic<bool> killed{false};
    std::vector<std::thread> threads;
    const auto t0 = Clock::now();
    for (int c = 0; c < clients; ++c)
        threads.emplace_back(runClient, port, FirstCashBox + static_cast<uint32_t>(c), commands, std::cref(killed),
                             std::ref(load.clients[static_cast<size_t>(c)]));
    if (killAfterSeconds > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(killAfterSeconds));
        killed = true;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (auto& t : threads)
        t.join();
    load.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return load;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// The cash box as a fresh shift or the one going on: its document number grows from where it stands.
uint32_t DocumentBase(const CashBox& k) { return k.open ? k.documents : 0; }

} // namespace

int main(int argc, char** argv)
{
    const std::string exe = argc > 1 && *argv[1] ? argv[1] : ZIMVARO_DEVSERVICE; // "" for the default
    const int clients = argc > 2 ? std::atoi(argv[2]) : 8;
    const int commands = argc > 3 ? std::atoi(argv[3]) : 1000;
    const int n = argc > 4 ? std::atoi(argv[4]) : 100;
    const int kills = argc > 5 ? std::atoi(argv[5]) : 3;
    if (clients > n)
        return std::fprintf(stderr, "more clients than cash boxes\n"), 2;
    std::signal(SIGPIPE, SIG_IGN);

    char tmpl[] = "/tmp/bench_endurance.XXXXXX";
    if (!mkdtemp(tmpl))
        return std::perror("mkdtemp"), 1;
    const fs::path dir = tmpl, data = dir / "data.json", state = dir / "state.json", log = dir / "service.log";
    {
        std::ofstream f(data, std::ios::binary);
        f << makeData(n);
    }
    const int port = freePort();
    pid_t pid = startService(exe, port, data, state, log);
    if (pid < 0)
        return std::fprintf(stderr, "%s did not start (log: %s)\n", exe.c_str(), log.c_str()), 1;
    int problems = 0;
    auto check = [&](bool ok, const std::string& what) {
        if (!ok) {
            ++problems;
            std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        }
        return ok;
    };
    auto boxes = [&](std::vector<CashBox>& out) {
        rapidjson::Document d;
        if (!readList(port, d))
            return false;
        out.clear();
        for (int c = 0; c < clients; ++c)
            out.push_back(find(d["response_data"], FirstCashBox + static_cast<uint32_t>(c)));
        return true;
    };

    // 1. The whole load.
    std::vector<CashBox> before, after;
    check(boxes(before), "the list before the load");
    const Load whole = runLoad(port, clients, commands, 0, pid);
    int failed = 0, ok = 0;
    std::vector<double> ms;
    for (const auto& c : whole.clients) {
        failed += c.failed;
        ok += c.ok;
        ms.insert(ms.end(), c.ms.begin(), c.ms.end());
    }
    check(boxes(after), "the list after the load");
    for (int c = 0; c < clients && after.size() == static_cast<size_t>(clients); ++c) {
        const auto& r = whole.clients[static_cast<size_t>(c)];
        check(after[c].documents == DocumentBase(before[c]) + static_cast<uint32_t>(r.documentsAcked),
              "documents of cash box " + std::to_string(FirstCashBox + c));
        check(after[c].cashRaw == before[c].cashRaw + r.cashAckedRaw,
              "cash of cash box " + std::to_string(FirstCashBox + c));
    }
    check(failed == 0, std::to_string(failed) + " requests failed");
    const int total = clients * commands;
    std::printf("development service: %d cash boxes, %d clients x %d commands, state file %.0f KiB\n", n, clients,
                commands, fs::exists(state) ? fs::file_size(state) / 1024.0 : 0.0);
    std::printf("| endurance: requests answered / failed | %d / %d of %d |\n", ok, failed, total);
    std::printf("| endurance: throughput | %.0f requests/s (%.1f s) |\n", total / whole.seconds, whole.seconds);
    std::printf("| endurance: latency median / 99th percentile / worst | %.1f / %.1f / %.1f ms |\n",
                percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0));
    std::fflush(stdout);

    // 2. Killed part-way through the same load, K times; the kill comes at 20 %..80 % of the whole load's time.
    int killsDuringWrite = 0, restarts = 0, cutTotal = 0, failedBeforeKill = 0;
    for (int k = 0; k < kills && pid > 0; ++k) {
        std::vector<CashBox> start, now;
        check(boxes(start), "the list before the kill");
        const double at = whole.seconds * (0.2 + 0.6 * (kills == 1 ? 0.5 : double(k) / (kills - 1)));
        const Load cut = runLoad(port, clients, commands, at, pid);
        pid = -1;
        // What a kill may leave: the state file whole (old or new), and perhaps the temporary file of a write.
        fs::path tmp = state;
        tmp += ".tmp";
        if (fs::exists(tmp))
            ++killsDuringWrite;
        std::ifstream f(state, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        rapidjson::Document d;
        d.Parse(text.c_str(), text.size());
        if (!check(!d.HasParseError() && d.IsObject() && d.HasMember("cash_boxes") && d["cash_boxes"].IsArray() &&
                       static_cast<int>(d["cash_boxes"].Size()) == n,
                   "the state file after kill " + std::to_string(k + 1) + " is whole"))
            break;
        pid = startService(exe, port, data, state, log);
        if (!check(pid > 0, "the service starts again from its state file"))
            break;
        ++restarts;
        if (!check(boxes(now), "the list after the restart"))
            break;
        for (int c = 0; c < clients; ++c) {
            const auto& r = cut.clients[static_cast<size_t>(c)];
            cutTotal += r.cut;
            failedBeforeKill += r.failed;
            // Every acknowledged command is kept; the one on its way at the kill may be too, and nothing else.
            const uint32_t base = DocumentBase(start[c]), acked = static_cast<uint32_t>(r.documentsAcked);
            const bool inFlightKept = now[c].documents == base + acked + 1;
            check(now[c].documents == base + acked || (r.cut == 1 && inFlightKept),
                  "documents of cash box " + std::to_string(FirstCashBox + c) + " after kill " +
                      std::to_string(k + 1) + ": " + std::to_string(now[c].documents) + ", acknowledged " +
                      std::to_string(base) + " + " + std::to_string(acked));
            int64_t cash = start[c].cashRaw + r.cashAckedRaw;
            if (inFlightKept) // the next step of the client's round
                cash += Round[static_cast<size_t>(r.sent - 1) % std::size(Round)].cashTenge * 10000;
            check(now[c].cashRaw == cash, "cash of cash box " + std::to_string(FirstCashBox + c) + " after kill " +
                                              std::to_string(k + 1));
        }
        std::printf("kill %d after %.2f s: %d requests cut, state file %.0f KiB, temporary file %s\n", k + 1, at,
                    [&] {
                        int s = 0;
                        for (const auto& c : cut.clients)
                            s += c.cut;
                        return s;
                    }(),
                    text.size() / 1024.0, fs::exists(tmp) ? "left (killed while writing)" : "none");
        std::fflush(stdout);
    }
    check(failedBeforeKill == 0, std::to_string(failedBeforeKill) + " requests failed before the kills");
    // After the last restart the service takes a ticket again.
    if (pid > 0) {
        httplib::Client cli("127.0.0.1", port);
        auto r = cli.Post("/TradeOperation", body(Round[1], FirstCashBox), "application/json");
        check(r && r->status == 200 && r->body.rfind("{\"response_code\":0", 0) == 0,
              "a ticket after the last restart");
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    std::printf("| endurance: kill -9 under load, then restarted from the state file | %d of %d restarts whole "
                "(%d killed mid-write), %d requests cut, %d failed before the kill |\n",
                restarts, kills, killsDuringWrite, cutTotal, failedBeforeKill);
    std::printf("| endurance: problems | %d |\n", problems);
    if (problems == 0)
        fs::remove_all(dir);
    else
        std::printf("kept for a look: %s\n", dir.c_str());
    return problems == 0 ? 0 : 1;
}
