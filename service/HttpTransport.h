#pragma once
// The part of the HTTP client that speaks on the wire, through libcurl and OpenSSL (HttpTransport.cpp), or on
// Windows through WinHTTP (HttpTransportWinHttp.cpp). It is built as a module of its own and loaded with the
// first request: those libraries and theirs take longer to load than the rest of the program's libraries
// together, and the window has no need of them before it shows.
#include "HttpClient.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Raised whenever the request below changes shape; a module of another version refuses to serve.
constexpr int TransportAbiVersion = 1;

struct TransportRequest
{
    bool get = false;
    std::string url;
    std::vector<std::pair<std::string, std::string>> query; // GET: appended URL-encoded, in this order
    std::string body;                                         // POST
    std::vector<std::string> headers;                         // "Name: value"
    std::vector<std::string> resolve;                         // "host:port:address"
    std::string proxyHost;                                    // empty: no proxy, whatever the environment says
    uint16_t proxyPort = 0;
    std::string proxyUsername;
    std::string proxyPassword;
    std::string trustedCertSuffix; // see HttpClient::trustedCertSuffix
    int32_t connectionTimeout = 0;
    int32_t responseTimeout = 0;
    int32_t totalTimeout = 0;
    std::ostream* dest = nullptr;
    int64_t maxBody = 0; // 0: no cap
    // Expected length (-1 when unknown) and bytes read so far; returns true to stop the transfer.
    std::function<bool(int64_t, int64_t)> progress;
};

using TransportPerformFn = HttpResponseHeaders (*)(const TransportRequest&);

// The module's one entry: the transfer function, or null when the caller was built for another version.
extern "C"
#ifdef _WIN32
    __declspec(dllexport)
#else
    __attribute__((visibility("default")))
#endif
    TransportPerformFn zimvaro_transport_entry(int abiVersion);

// The transfer function of the module, loaded on the first call (thread-safe). Null, with the reason in
// `error`, when it cannot be loaded.
TransportPerformFn loadTransport(std::string& error);
