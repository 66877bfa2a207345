#pragma once
// The one HTTP(S) client of the program: one object serves one request.
#include "RegistrationRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

enum class HttpRequestMethod { rmGET, rmPOST };

struct HttpResponseHeaders
{
    int32_t Status_Code = 0;   // 0: no response (the reason is in Status_Text)
    std::string Status_Text;   // reason phrase, or the transport failure's message
    std::vector<std::pair<std::string, std::string>> Headers; // in wire order
};

struct HttpResponse : HttpResponseHeaders
{
    std::string Response_Body = "{}"; // UTF-8; never empty
};

class HttpClient;
// Progress: expected content length (-1 when unknown), bytes read so far; set `abort` to stop the transfer.
using ReceiveDataCallback =
    std::function<void(HttpClient* sender, int64_t contentLength, int64_t readCount, bool& abort)>;

// The time-outs and the size cap every new client starts with.
struct HttpClientLimits
{
    int32_t connectionTimeout = 5000;
    int32_t responseTimeout = 20000;
    int32_t totalTimeout = 10 * 60 * 1000;
    int64_t maxBodySize = 64LL * 1024 * 1024;
};

class HttpClient
{
public:
    // The limits of clients created from now on, process-wide. The program keeps the defaults; tests shorten
    // them so that a silent service or an oversized answer is met in a fraction of a second.
    static HttpClientLimits DefaultLimits();
    static void SetDefaultLimits(const HttpClientLimits& limits);

    using Param = std::variant<std::string, int64_t, double>;

    HttpClient(std::string aURL, HttpRequestMethod aMethod);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpRequestMethod Method;
    std::string URL;
    std::vector<std::pair<std::string, std::string>> RequestHeaders;
    std::vector<std::pair<std::string, Param>> RequestParams; // insertion order; see SetParam
    std::string RequestBody;
    TProxyRecord Proxy;
    // Accept a certificate that failed verification (an unknown issuer, or a name other than the URL's host,
    // which may be an address) when one of its names ends with this, case-sensitively: its subjectAltName
    // DNS names, or its common name when it has none. Empty: every such certificate is refused.
    std::string TrustedCertSuffix;
    // Extra "host:port:address" entries for name resolution; lets tests reach a named host on loopback.
    std::vector<std::string> Resolve;
    // Largest body kept in memory by the string forms; a larger answer fails with status 0.
    int64_t MaxBodySize = HttpClientLimits().maxBodySize;

    int32_t ConnectionTimeout() const { return FConnectionTimeout; }
    void setConnectionTimeout(int32_t ms) { FConnectionTimeout = ms; }
    // Longest silence once the request has gone out: the time-out starts again with every byte that arrives.
    int32_t ResponseTimeout() const { return FResponseTimeout; }
    void setResponseTimeout(int32_t ms) { FResponseTimeout = ms; }
    // Cap on the whole exchange (0: none). Generous, so that only a peer that trickles forever meets it.
    int32_t TotalTimeout() const { return FTotalTimeout; }
    void setTotalTimeout(int32_t ms) { FTotalTimeout = ms; }

    // Sets a parameter; an existing one of the same name is replaced.
    void SetParam(const std::string& name, Param value);

    // The working form: the body goes to `ADestStream` when given. Never throws.
    HttpResponseHeaders Send(std::ostream* ADestStream, const std::string& aURL = {},
                                    const ReceiveDataCallback& aReceiveDataCallback = {});
    // The body as UTF-8 text, "{}" when empty. Never throws.
    HttpResponse Send(const std::string& aURL = {}, const ReceiveDataCallback& aReceiveDataCallback = {});
    void Send(HttpResponse& AResponse, const ReceiveDataCallback& aReceiveDataCallback = {});

    // "FreeOnFinish": the caller hands the client over and it is gone when the call returns,
    // whatever the outcome.
    static HttpResponseHeaders Send(std::unique_ptr<HttpClient> client, std::ostream* ADestStream,
                                           const std::string& aURL = {},
                                           const ReceiveDataCallback& aReceiveDataCallback = {});
    static HttpResponse Send(std::unique_ptr<HttpClient> client, const std::string& aURL = {},
                                    const ReceiveDataCallback& aReceiveDataCallback = {});

    // The body as it goes out after normalisation and parameter merging (POST), for inspection.
    std::string PreparedBody() const;

private:
    HttpResponseHeaders Perform(std::ostream* dest, int64_t maxBody, const ReceiveDataCallback& cb);

    int32_t FConnectionTimeout = HttpClientLimits().connectionTimeout;
    int32_t FResponseTimeout = HttpClientLimits().responseTimeout;
    int32_t FTotalTimeout = HttpClientLimits().totalTimeout;
};
