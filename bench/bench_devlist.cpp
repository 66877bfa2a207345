// The development service's answer to GetKKMList with N cash boxes (10,000 by default), end to end over HTTP
// as a client sees it: the service runs in this process on a loopback port, the client is a separate HTTP
// client on a fresh connection each time. Measured from sending the request to its first byte of answer and
// to its last byte, for the list as it stands ("unchanged") and right after a money placement changed one
// cash box ("after a change"). Medians of R runs, best in brackets; target: the whole answer in <= 100 ms.
//
//   bench_devlist [cash boxes=10000] [runs=15]
#include "BenchData.h"
#include "DevServer.h"
#include "DevService.h"

#include <httplib.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Times
{
    std::vector<double> firstByte, whole;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// One GetKKMList as the administrator; false when it fails. `body` receives the answer.
bool list(int port, Times& t, std::string& body)
{
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(60, 0);
    body.clear();
    const auto t0 = std::chrono::steady_clock::now();
    double first = -1;
    httplib::Request req;
    req.method = "POST";
    req.path = "/GetKKMList";
    req.body = R"({"pin":"1111"})";
    req.set_header("Content-Type", "application/json");
    req.content_receiver = [&](const char* data, size_t len, uint64_t, uint64_t total) {
        if (first < 0) {
            first = msSince(t0);
            body.reserve(total);
        }
        body.append(data, len);
        return true;
    };
    const auto r = cli.send(req);
    const double whole = msSince(t0);
    if (!r || r->status != 200)
        return false;
    t.firstByte.push_back(first);
    t.whole.push_back(whole);
    return true;
}

void print(const char* what, int n, const Times& t)
{
    std::printf("| GetKKMList %s, %d cash boxes: first byte / whole answer | %.1f (%.1f) / %.1f (%.1f) ms |\n", what,
                n, median(t.firstByte), Best(t.firstByte), median(t.whole), Best(t.whole));
}

} // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 15;

    DevService service;
    std::string error;
    if (!service.loadSeed(makeData(n), error))
        return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    DevServer::Options o;
    o.port = 0;
    o.log = false;
    DevServer server(service, o);
    const int port = server.start(error);
    if (port <= 0)
        return std::fprintf(stderr, "%s\n", error.c_str()), 1;

    // The answer must be whole and right before it is timed.
    std::string body;
    Times warm;
    if (!list(port, warm, body))
        return std::fprintf(stderr, "GetKKMList failed\n"), 1;
    rapidjson::Document d;
    d.Parse(body.data(), body.size());
    if (d.HasParseError() || !d.IsObject() || !d.HasMember("response_data") || !d["response_data"].IsArray() ||
        static_cast<int>(d["response_data"].Size()) != n)
        return std::fprintf(stderr, "GetKKMList did not answer with %d cash boxes\n", n), 1;
    const size_t size = body.size();

    Times unchanged, changed;
    for (int i = 0; i < runs; ++i) {
        if (!list(port, unchanged, body) || body.size() != size)
            return std::fprintf(stderr, "GetKKMList failed\n"), 1;
        // A deposit into the first cash box: the next list must show it.
        const DevReply r = service.handle("MoneyPlacement", R"({"pin":"1111","kkm_ofd_id":300000,"operation":0,"sum":1})");
        if (r.responseCode != 0)
            return std::fprintf(stderr, "MoneyPlacement failed: %s\n", r.body.c_str()), 1;
        if (!list(port, changed, body))
            return std::fprintf(stderr, "GetKKMList failed\n"), 1;
    }
    std::printf("cash boxes: %d, answer %.1f MiB, %d runs, medians (best)\n", n, size / 1048576.0, runs);
    print("unchanged", n, unchanged);
    print("after a change", n, changed);
    return 0;
}
