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

enum class HttpRequestMethod { Get, Post };

struct HttpResponseHeaders
{
    int32_t statusCode = 0;   // 0: no response (the reason is in statusText)
    std::string statusText;   // reason phrase, or the transport failure's message
    std::vector<std::pair<std::string, std::string>> headers; // in wire order
};

struct HttpResponse : HttpResponseHeaders
{
    std::string responseBody = "{}"; // UTF-8; never empty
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
    static HttpClientLimits defaultLimits();
    static void setDefaultLimits(const HttpClientLimits& limits);

    using Param = std::variant<std::string, int64_t, double>;

    HttpClient(std::string address, HttpRequestMethod requestMethod);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpRequestMethod method() const { return m_method; }
    // Where the request goes; a send() given an address changes it.
    const std::string& url() const { return m_url; }
    const std::vector<std::pair<std::string, std::string>>& requestHeaders() const { return m_requestHeaders; }
    void addRequestHeader(std::string name, std::string value)
    {
        m_requestHeaders.emplace_back(std::move(name), std::move(value));
    }
    // In insertion order; see setParam.
    const std::vector<std::pair<std::string, Param>>& requestParams() const { return m_requestParams; }
    const std::string& requestBody() const { return m_requestBody; }
    void setRequestBody(std::string body) { m_requestBody = std::move(body); }
    // Accept a certificate that failed verification (an unknown issuer, or a name other than the url's host,
    // which may be an address) when one of its names ends with this, case-sensitively: its subjectAltName
    // DNS names, or its common name when it has none. Empty: every such certificate is refused.
    const std::string& trustedCertSuffix() const { return m_trustedCertSuffix; }
    void setTrustedCertSuffix(std::string suffix) { m_trustedCertSuffix = std::move(suffix); }

    // The proxy the request goes through; an empty host means none, whatever the environment says.
    const TProxyRecord& proxy() const { return m_proxy; }
    void setProxy(const TProxyRecord& proxy) { m_proxy = proxy; }
    // Extra "host:port:address" entries for name resolution; lets tests reach a named host on loopback.
    const std::vector<std::string>& resolve() const { return m_resolve; }
    void setResolve(std::vector<std::string> entries) { m_resolve = std::move(entries); }
    // Largest body kept in memory by the string forms; a larger answer fails with status 0.
    int64_t maxBodySize() const { return m_maxBodySize; }
    void setMaxBodySize(int64_t bytes) { m_maxBodySize = bytes; }

    int32_t connectionTimeout() const { return m_connectionTimeout; }
    void setConnectionTimeout(int32_t ms) { m_connectionTimeout = ms; }
    // Longest silence once the request has gone out: the time-out starts again with every byte that arrives.
    int32_t responseTimeout() const { return m_responseTimeout; }
    void setResponseTimeout(int32_t ms) { m_responseTimeout = ms; }
    // Cap on the whole exchange (0: none). Generous, so that only a peer that trickles forever meets it.
    int32_t totalTimeout() const { return m_totalTimeout; }
    void setTotalTimeout(int32_t ms) { m_totalTimeout = ms; }

    // Sets a parameter; an existing one of the same name is replaced.
    void setParam(const std::string& name, Param value);

    // The working form: the body goes to `destStream` when given. Never throws.
    HttpResponseHeaders send(std::ostream* destStream, const std::string& address = {},
                                    const ReceiveDataCallback& receiveDataCallback = {});
    // The body as UTF-8 text, "{}" when empty. Never throws.
    HttpResponse send(const std::string& address = {}, const ReceiveDataCallback& receiveDataCallback = {});
    void send(HttpResponse& response, const ReceiveDataCallback& receiveDataCallback = {});

    // "FreeOnFinish": the caller hands the client over and it is gone when the call returns,
    // whatever the outcome.
    static HttpResponseHeaders send(std::unique_ptr<HttpClient> client, std::ostream* destStream,
                                           const std::string& address = {},
                                           const ReceiveDataCallback& receiveDataCallback = {});
    static HttpResponse send(std::unique_ptr<HttpClient> client, const std::string& address = {},
                                    const ReceiveDataCallback& receiveDataCallback = {});

    // The body as it goes out after normalisation and parameter merging (POST), for inspection.
    std::string preparedBody() const;

private:
    HttpResponseHeaders perform(std::ostream* dest, int64_t maxBody, const ReceiveDataCallback& cb);

    HttpRequestMethod m_method;
    std::string m_url;
    std::vector<std::pair<std::string, std::string>> m_requestHeaders;
    std::vector<std::pair<std::string, Param>> m_requestParams;
    std::string m_requestBody;
    std::string m_trustedCertSuffix;
    TProxyRecord m_proxy;
    std::vector<std::string> m_resolve;
    int64_t m_maxBodySize = HttpClientLimits().maxBodySize;
    int32_t m_connectionTimeout = HttpClientLimits().connectionTimeout;
    int32_t m_responseTimeout = HttpClientLimits().responseTimeout;
    int32_t m_totalTimeout = HttpClientLimits().totalTimeout;
};
