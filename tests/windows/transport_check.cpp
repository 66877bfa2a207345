// Checks the Windows HTTP module (zimvaro_transport.dll, WinHTTP) as the program loads it, against the
// development service running on the Linux side with its fault switches (--test-hooks). Run under Wine by
// scripts/windows.sh: transport_check.exe MODULE HTTP_PORT HTTPS_PORT [TLS11_PORT PROXY_PORT SILENT_PORT]
// The HTTPS service presents a self-signed certificate for dev.zimvaro.local; the optional ports are a server
// that speaks TLS 1.1 only (with the same certificate), a proxy that wants Basic credentials zuser:zpass and
// a port that never completes a connection (scripts/windows/peers.py). With them, scripts/windows.sh makes that
// proxy the system's (http_proxy, which Wine's WinHTTP takes as the system setting): requests without a proxy
// of their own must pass it by.
#include "HttpTransport.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

TransportPerformFn perform = nullptr;
int passed = 0, failed = 0;

void check(bool ok, const char* name, const std::string& detail)
{
    (ok ? passed : failed)++;
    std::printf("%s %s: %s\n", ok ? "PASS" : "FAIL", name, detail.c_str());
}

struct Answer
{
    HttpResponseHeaders headers;
    std::string body;
    long long ms = 0;
};

TransportRequest makeRequest(const std::string& url, const std::string& body)
{
    TransportRequest req;
    req.url = url;
    req.body = body;
    req.connectionTimeout = 5000;
    req.responseTimeout = 20000;
    req.totalTimeout = 600000;
    req.maxBody = 64LL << 20;
    return req;
}

Answer run(TransportRequest req)
{
    std::ostringstream out;
    req.dest = &out;
    const auto t0 = std::chrono::steady_clock::now();
    Answer a;
    a.headers = perform(req);
    a.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    a.body = out.str();
    return a;
}

Answer post(const std::string& url, const std::string& body, int responseTimeout = 20000, int64_t maxBody = 64LL << 20,
            const std::string& suffix = {}, const std::vector<std::string>& resolve = {})
{
    TransportRequest req = makeRequest(url, body);
    req.trustedCertSuffix = suffix;
    req.resolve = resolve;
    req.responseTimeout = responseTimeout;
    req.maxBody = maxBody;
    return run(req);
}

std::string describe(const Answer& a)
{
    return std::to_string(a.headers.statusCode) + " \"" + a.headers.statusText + "\" " + std::to_string(a.ms) +
           " ms, " + std::to_string(a.body.size()) + " bytes";
}

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 7) {
        std::fprintf(stderr, "usage: transport_check MODULE HTTP_PORT HTTPS_PORT [TLS11_PORT PROXY_PORT SILENT_PORT]\n");
        return 2;
    }
    HMODULE module = LoadLibraryA(argv[1]);
    auto entry = module ? reinterpret_cast<TransportPerformFn (*)(int)>(
                              reinterpret_cast<void*>(GetProcAddress(module, "zimvaro_transport_entry")))
                        : nullptr;
    perform = entry ? entry(TransportAbiVersion) : nullptr;
    if (!perform) {
        std::fprintf(stderr, "cannot load the HTTP module %s\n", argv[1]);
        return 2;
    }
    const std::string http = std::string("http://127.0.0.1:") + argv[2] + "/";
    const std::string https = std::string("https://127.0.0.1:") + argv[3] + "/";
    const std::string named = std::string("https://dev.zimvaro.local:") + argv[3] + "/";
    const std::vector<std::string> resolve{std::string("dev.zimvaro.local:") + argv[3] + ":127.0.0.1"};

    Answer a = post(http + "GetVersionInfo", "{}");
    check(a.headers.statusCode == 200 && contains(a.body, "{"), "http answer", describe(a));
    bool typed = false;
    for (const auto& [k, v] : a.headers.headers)
        typed = typed || (k == "Content-Type" && contains(v, "application/json"));
    check(typed && a.headers.statusText == "OK", "status text and headers", a.headers.statusText);

    a = post(http + "NoSuchCommand", "{}");
    check(a.headers.statusCode >= 400, "http error status passes through", describe(a));

    a = post(https + "GetVersionInfo", "{}");
    check(a.headers.statusCode == 0 && !a.headers.statusText.empty(), "self-signed refused without suffix",
          describe(a));
    a = post(https + "GetVersionInfo", "{}", 20000, 64LL << 20, ".zimvaro.local");
    check(a.headers.statusCode == 200, "self-signed accepted by suffix, reached by address", describe(a));
    a = post(named + "GetVersionInfo", "{}", 20000, 64LL << 20, ".zimvaro.local", resolve);
    check(a.headers.statusCode == 200, "self-signed accepted by suffix, reached by name", describe(a));
    a = post(https + "GetVersionInfo", "{}", 20000, 64LL << 20, ".zimvaro.locall");
    check(a.headers.statusCode == 0, "another suffix refused", describe(a));
    a = post(https + "GetVersionInfo", "{}", 20000, 64LL << 20, ".ZIMVARO.local");
    check(a.headers.statusCode == 0, "suffix is case-sensitive", describe(a));

    // Silence: the answer comes after 2 s, the response time-out is 0.7 s.
    post(http + "_test/fault", R"({"command":"GetVersionInfo","delay_ms":2000,"times":1})");
    a = post(http + "GetVersionInfo", "{}", 700);
    check(a.headers.statusCode == 0 && contains(a.headers.statusText, "timed out") && a.ms < 1900,
          "response time-out", describe(a));
    post(http + "_test/clear", "{}");

    // The size cap: 300,000 bytes against a cap of 100,000.
    post(http + "_test/fault", R"({"command":"GetKKMList","kind":"huge","size":300000,"times":1})");
    a = post(http + "GetKKMList", "{}", 20000, 100000);
    check(a.headers.statusCode == 0 && contains(a.headers.statusText, "exceeds") && a.body.size() <= 100000,
          "size cap", describe(a));
    post(http + "_test/fault", R"({"command":"GetKKMList","kind":"huge","size":300000,"times":1})");
    a = post(http + "GetKKMList", "{}");
    check(a.headers.statusCode == 200 && a.body.size() == 300000, "under the cap", describe(a));
    post(http + "_test/clear", "{}");

    if (argc == 7) {
        a = post(std::string("https://127.0.0.1:") + argv[4] + "/", "{}", 20000, 64LL << 20, ".zimvaro.local");
        check(a.headers.statusCode == 0 && !a.headers.statusText.empty(), "TLS 1.1 refused", describe(a));

        // No proxy in the settings: straight to the service, past the system's proxy (which would answer 407).
        a = post(http + "GetVersionInfo", "{}");
        check(a.headers.statusCode == 200 && !contains(a.body, "\"via\""), "system proxy not used",
              describe(a) + " " + a.body);

        // The proxy from the settings, with its credentials, instead of a direct connection.
        TransportRequest req = makeRequest("http://service.invalid:9/GetVersionInfo", "{}");
        req.proxyHost = "127.0.0.1";
        req.proxyPort = static_cast<uint16_t>(std::atoi(argv[5]));
        a = run(req);
        check(a.headers.statusCode == 407, "proxy without credentials", describe(a));
        req.proxyUsername = "zuser";
        req.proxyPassword = "zpass";
        a = run(req);
        check(a.headers.statusCode == 200 && contains(a.body, "\"via\": \"proxy\"") &&
                  contains(a.body, "http://service.invalid:9/GetVersionInfo"),
              "proxy with credentials", describe(a) + " " + a.body);

        // The connection time-out: a peer that never completes the connection, 1 s allowed.
        req = makeRequest(std::string("http://127.0.0.1:") + argv[6] + "/GetVersionInfo", "{}");
        req.connectionTimeout = 1000;
        a = run(req);
        check(a.headers.statusCode == 0 && contains(a.headers.statusText, "timed out") && a.ms >= 900 &&
                  a.ms < 3000,
              "connection time-out", describe(a));
    }

    a = post("http://127.0.0.1:1/GetVersionInfo", "{}");
    check(a.headers.statusCode == 0 && a.ms < 3000, "refused connection", describe(a));
    a = post("not a url at all ::", "{}");
    check(a.headers.statusCode == 0 && !a.headers.statusText.empty(), "bad URL", describe(a));

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
