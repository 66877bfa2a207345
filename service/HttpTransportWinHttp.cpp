// The HTTP module on Windows: WinHTTP, the system's own HTTP stack, so that the system's certificate store and
// TLS configuration apply. It behaves like the libcurl module on other systems: the same time-outs, size cap,
// TLS versions, certificate-name rule and proxy rule (none unless the settings name one: the system's proxy is
// never used, so that no request body, PIN included, passes an office proxy unasked), the same texts for the
// failures it names itself.
#include "HttpTransport.h"

#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace {

std::wstring toWide(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

std::string toUtf8(std::wstring_view w)
{
    if (w.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

std::string trimmed(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return std::string(s.substr(b, e - b));
}

bool endsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The name of the failures met most, so that a text says what happened where the system has no message for
// the code (Wine's WinHTTP, say); the system's message, where it has one, follows.
const char* errorName(DWORD code)
{
    switch (code) {
    case ERROR_WINHTTP_TIMEOUT: return "timed out";
    case ERROR_WINHTTP_INVALID_URL: return "invalid URL";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME: return "unsupported scheme";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "could not resolve host";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "could not connect";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "connection reset or closed";
    // What WinHTTP says of a connection closed before any answer, too (libcurl: "Empty reply from server").
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return "Empty reply from server or invalid server response";
    case ERROR_WINHTTP_SECURE_FAILURE: return "SSL certificate problem";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: return "SSL connect error";
    case ERROR_WINHTTP_OPERATION_CANCELLED: return "cancelled";
    case WSAETIMEDOUT: return "timed out";
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT): return "self-signed certificate or unknown issuer";
    case static_cast<DWORD>(CERT_E_CHAINING): return "unable to get local issuer certificate";
    case static_cast<DWORD>(CERT_E_CN_NO_MATCH): return "certificate name does not match the host";
    case static_cast<DWORD>(CERT_E_EXPIRED): return "certificate has expired or is not yet valid";
    case static_cast<DWORD>(CERT_E_WRONG_USAGE): return "certificate not meant for a server";
    case static_cast<DWORD>(CRYPT_E_REVOKED): return "certificate revoked";
    default: return nullptr;
    }
}

// The system's text for a WinHTTP or system error code.
std::string errorText(DWORD code)
{
    wchar_t* text = nullptr;
    DWORD n = 0;
    if (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST)
        n = FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                           GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (n == 0)
        n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string s = n ? trimmed(toUtf8(std::wstring_view(text, n))) : std::string();
    if (text)
        LocalFree(text);
    char number[16];
    std::snprintf(number, sizeof number, code > 0xFFFF ? "0x%08lX" : "%lu", static_cast<unsigned long>(code));
    const char* name = errorName(code);
    const std::string head = name ? std::string(name) + " (" + number + ")" : std::string("error ") + number;
    return s.empty() ? head : head + ": " + s;
}

// WinHTTP on Windows says ERROR_WINHTTP_TIMEOUT; Wine's passes the socket's own code through.
bool isTimeout(DWORD code) { return code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT; }

struct HandleCloser
{
    void operator()(void* h) const
    {
        if (h)
            WinHttpCloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// TLS 1.2 and 1.3 only: older versions are broken. A system that does not know 1.3 refuses the flag.
void limitProtocols(HINTERNET session)
{
    DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
    if (!WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
        protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
        WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
    }
}

// One session for the process, for every request without a proxy of the settings: straight to the server,
// whatever proxy the system is set up with (its automatic configuration included). It keeps connections.
HINTERNET directSession(std::string& error)
{
    static std::once_flag once;
    static HINTERNET session = nullptr;
    static DWORD openError = 0;
    std::call_once(once, [] {
        session = WinHttpOpen(L"ZimvaroConfig", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
        if (!session) {
            openError = GetLastError();
            return;
        }
        limitProtocols(session);
    });
    if (!session)
        error = "WinHttpOpen failed: " + errorText(openError);
    return session;
}

// Percent-encoding of a query part as libcurl does it: unreserved characters stay, a space becomes '+'.
std::string queryEncode(const std::string& s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

struct Url
{
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring pathAndQuery;
};

bool parseUrl(const std::string& text, Url& url)
{
    std::wstring w = toWide(text.find("://") == std::string::npos ? "http://" + text : text);
    URL_COMPONENTS c{};
    c.dwStructSize = sizeof c;
    c.dwSchemeLength = c.dwHostNameLength = c.dwUrlPathLength = c.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(w.c_str(), static_cast<DWORD>(w.size()), 0, &c) || c.dwHostNameLength == 0)
        return false;
    if (c.nScheme != INTERNET_SCHEME_HTTP && c.nScheme != INTERNET_SCHEME_HTTPS)
        return false;
    url.secure = c.nScheme == INTERNET_SCHEME_HTTPS;
    url.host.assign(c.lpszHostName, c.dwHostNameLength);
    if (url.host.size() >= 2 && url.host.front() == L'[' && url.host.back() == L']')
        url.host = url.host.substr(1, url.host.size() - 2);
    url.port = c.nPort;
    url.pathAndQuery.assign(c.lpszUrlPath, c.dwUrlPathLength);
    url.pathAndQuery.append(c.lpszExtraInfo, c.dwExtraInfoLength);
    if (url.pathAndQuery.empty() || url.pathAndQuery.front() != L'/')
        url.pathAndQuery.insert(0, L"/");
    return true;
}

// The names a certificate is issued for: its subjectAltName DNS names, or its common name when it has none.
std::vector<std::string> certificateNames(PCCERT_CONTEXT cert)
{
    std::vector<std::string> names;
    PCERT_EXTENSION ext = CertFindExtension(szOID_SUBJECT_ALT_NAME2, cert->pCertInfo->cExtension,
                                            cert->pCertInfo->rgExtension);
    CERT_ALT_NAME_INFO* alt = nullptr;
    DWORD size = 0;
    if (ext && CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, ext->Value.pbData, ext->Value.cbData,
                                   CRYPT_DECODE_ALLOC_FLAG, nullptr, &alt, &size)) {
        for (DWORD i = 0; i < alt->cAltEntry; ++i)
            if (alt->rgAltEntry[i].dwAltNameChoice == CERT_ALT_NAME_DNS_NAME)
                names.push_back(toUtf8(alt->rgAltEntry[i].pwszDNSName));
        LocalFree(alt);
    }
    if (!names.empty())
        return names;
    wchar_t cn[512] = {};
    const DWORD n = CertGetNameStringW(cert, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_COMMON_NAME), cn, 512);
    if (n > 1)
        names.push_back(toUtf8(cn));
    return names;
}

// The system's verdict on the server's certificate for `host` (its store, chain and name rules); empty when
// it is accepted, otherwise the reason.
std::string systemVerdict(PCCERT_CONTEXT cert, const std::wstring& host)
{
    CERT_CHAIN_PARA chainPara{};
    chainPara.cbSize = sizeof chainPara;
    LPSTR usage = const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH);
    chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
    chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = &usage;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (!CertGetCertificateChain(nullptr, cert, nullptr, cert->hCertStore, &chainPara, 0, nullptr, &chain))
        return errorText(GetLastError());
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    std::string verdict;
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status))
        verdict = errorText(GetLastError());
    else if (status.dwError != 0)
        verdict = errorText(status.dwError);
    CertFreeCertificateChain(chain);
    return verdict;
}

// WinHTTP's own check was relaxed for this request (a trusted suffix, or a test's resolve entry that makes
// the address differ from the name): judge the certificate here, before the body goes out. Empty: accepted.
std::string judgeCertificate(HINTERNET request, const std::wstring& host, const std::string& trustedSuffix)
{
    PCCERT_CONTEXT cert = nullptr;
    DWORD size = sizeof cert;
    if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &cert, &size) || !cert)
        return "SSL: no server certificate (" + errorText(GetLastError()) + ")";
    std::string verdict = systemVerdict(cert, host);
    if (!verdict.empty() && !trustedSuffix.empty()) {
        // Judge by the server's own certificate, whatever the URL names the server by (an address, say):
        // a name in the certificate has to end with the suffix.
        for (const std::string& name : certificateNames(cert))
            if (endsWith(name, trustedSuffix)) {
                verdict.clear();
                break;
            }
    }
    CertFreeCertificateContext(cert);
    return verdict.empty() ? verdict : "SSL certificate problem: " + verdict;
}

// Headers of the final response, in wire order, and its reason phrase.
void readHeaders(HINTERNET request, HttpResponseHeaders& result)
{
    DWORD size = 0;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
        return;
    std::wstring raw(size / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, raw.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return;
    raw.resize(size / sizeof(wchar_t));
    const std::string text = toUtf8(raw);
    result.headers.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        if (line.rfind("HTTP/", 0) == 0) {
            const size_t sp1 = line.find(' ');
            const size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
            result.statusText = sp2 == std::string::npos ? std::string() : trimmed(line.substr(sp2 + 1));
            continue;
        }
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            result.headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
}

DWORD queryNumber(HINTERNET request, DWORD what)
{
    DWORD value = 0, size = sizeof value;
    if (!WinHttpQueryHeaders(request, what | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX, &value, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return 0;
    return value;
}

int64_t contentLength(HINTERNET request)
{
    wchar_t text[32] = {};
    DWORD size = sizeof text;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return -1;
    wchar_t* end = nullptr;
    const long long n = wcstoll(text, &end, 10);
    return end != text && n >= 0 ? n : -1;
}

// Answers a proxy's demand for credentials with the configured ones, in the strongest scheme it offers.
bool setProxyCredentials(HINTERNET request, const TransportRequest& req)
{
    DWORD schemes = 0, first = 0, target = 0;
    if (req.proxyUsername.empty() || !WinHttpQueryAuthSchemes(request, &schemes, &first, &target))
        return false;
    DWORD scheme = 0;
    for (DWORD s : {WINHTTP_AUTH_SCHEME_NEGOTIATE, WINHTTP_AUTH_SCHEME_NTLM, WINHTTP_AUTH_SCHEME_DIGEST,
                    WINHTTP_AUTH_SCHEME_BASIC})
        if (schemes & s) {
            scheme = s;
            break;
        }
    if (!scheme)
        return false;
    const std::wstring user = toWide(req.proxyUsername), password = toWide(req.proxyPassword);
    return WinHttpSetCredentials(request, WINHTTP_AUTH_TARGET_PROXY, scheme, user.c_str(), password.c_str(), nullptr);
}

HttpResponseHeaders perform(const TransportRequest& req)
{
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    };
    HttpResponseHeaders result;
    auto fail = [&](std::string text) {
        result.statusCode = 0;
        result.headers.clear();
        result.statusText = std::move(text);
        return result;
    };
    try {
        // A proxy named in the settings gets a session of its own (a proxy set on the request alone is not
        // honoured everywhere: Wine ignores it); otherwise there is none, as with the libcurl module.
        Handle namedSession;
        HINTERNET session = nullptr;
        if (!req.proxyHost.empty()) {
            const std::wstring proxyName =
                toWide(req.proxyHost + ":" + std::to_string(req.proxyPort ? req.proxyPort : 1080));
            namedSession.reset(WinHttpOpen(L"ZimvaroConfig", WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxyName.c_str(),
                                           WINHTTP_NO_PROXY_BYPASS, 0));
            if (!namedSession)
                return fail("WinHttpOpen failed: " + errorText(GetLastError()));
            limitProtocols(namedSession.get());
            session = namedSession.get();
        } else {
            std::string error;
            session = directSession(error);
            if (!session)
                return fail(error);
        }

        std::string target = req.url;
        if (req.get && !req.query.empty()) {
            std::string query;
            for (const auto& [k, v] : req.query)
                query += (query.empty() ? "" : "&") + queryEncode(k) + "=" + queryEncode(v);
            const size_t hash = target.find('#');
            if (hash != std::string::npos)
                target.erase(hash);
            target += (target.find('?') == std::string::npos ? "?" : "&") + query;
        }
        Url url;
        if (!parseUrl(target, url))
            return fail("URL using bad/illegal format or missing URL");

        // A test's resolve entry "host:port:address" sends the request for host:port to the address.
        std::wstring connectHost = url.host;
        bool resolved = false;
        const std::string hostPort = toUtf8(url.host) + ":" + std::to_string(url.port) + ":";
        for (const std::string& r : req.resolve)
            if (r.rfind(hostPort, 0) == 0 && r.size() > hostPort.size()) {
                connectHost = toWide(r.substr(hostPort.size()));
                resolved = true;
            }

        Handle connection(WinHttpConnect(session, connectHost.c_str(), url.port, 0));
        if (!connection)
            return fail("WinHttpConnect failed: " + errorText(GetLastError()));
        const DWORD openFlags = (url.secure ? WINHTTP_FLAG_SECURE : 0) | WINHTTP_FLAG_ESCAPE_DISABLE |
                                WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
        Handle request(WinHttpOpenRequest(connection.get(), req.get ? L"GET" : L"POST", url.pathAndQuery.c_str(),
                                          nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, openFlags));
        if (!request)
            return fail("WinHttpOpenRequest failed: " + errorText(GetLastError()));
        HINTERNET h = request.get();

        // Connecting (name look-up, TCP, and the TLS handshake's sending) gets the connection time-out;
        // afterwards the response time-out bounds every wait for the peer, so it counts silence.
        const int connectMs = req.connectionTimeout > 0 ? req.connectionTimeout : 0;
        const int responseMs = req.responseTimeout > 0 ? req.responseTimeout : 0;
        WinHttpSetTimeouts(h, connectMs, connectMs, connectMs, responseMs);
        DWORD responseTimeout = static_cast<DWORD>(responseMs);
        WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout, sizeof responseTimeout);
        DWORD noRedirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
        WinHttpSetOption(h, WINHTTP_OPTION_REDIRECT_POLICY, &noRedirects, sizeof noRedirects);
        DWORD disable = WINHTTP_DISABLE_COOKIES;
        WinHttpSetOption(h, WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable);

        // With a trusted suffix (or an address in place of the name) WinHTTP lets every certificate through
        // the handshake and the certificate is judged below, before anything but the request line and
        // headers has gone out; otherwise WinHTTP judges it itself, by the system's rules.
        const bool judgeHere = url.secure && (!req.trustedCertSuffix.empty() || resolved);
        if (judgeHere) {
            DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
                          SECURITY_FLAG_IGNORE_CERT_DATE_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
            WinHttpSetOption(h, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
        }

        std::wstring headers = L"Content-Type: application/json\r\nAccept: application/json\r\n";
        if (resolved)
            headers += L"Host: " + url.host + L":" + std::to_wstring(url.port) + L"\r\n";
        for (const std::string& line : req.headers)
            headers += toWide(line) + L"\r\n";

        // WinHTTP calls back only as data arrives, where libcurl also calls about once a second while it
        // waits: a transfer stopped before it starts is at least never sent.
        if (req.progress && req.progress(-1, 0))
            return fail("Callback aborted");
        bool proxyAuthTried = false;
        for (;;) {
            // The body goes with the request unless the certificate is still to be judged; WinHTTP then also
            // has it for sending again by itself after an authentication demand (Wine relies on that).
            const DWORD bodySize = req.get ? 0 : static_cast<DWORD>(req.body.size());
            const bool bodyLater = judgeHere && bodySize > 0;
            LPVOID optional = bodyLater || bodySize == 0 ? WINHTTP_NO_REQUEST_DATA
                                                        : const_cast<char*>(req.body.data());
            if (!WinHttpSendRequest(h, headers.c_str(), static_cast<DWORD>(-1L), optional, bodyLater ? 0 : bodySize,
                                    bodySize, 0)) {
                const DWORD e = GetLastError();
                if (isTimeout(e))
                    return fail("Connection timed out after " + std::to_string(elapsedMs()) + " milliseconds");
                if (e == ERROR_WINHTTP_CANNOT_CONNECT)
                    return fail("Failed to connect to " + toUtf8(connectHost) + " port " + std::to_string(url.port) +
                                ": " + errorText(e));
                return fail(errorText(e));
            }
            if (judgeHere) {
                std::string verdict = judgeCertificate(h, url.host, req.trustedCertSuffix);
                if (!verdict.empty())
                    return fail(verdict);
            }
            for (DWORD written = 0; bodyLater && written < bodySize;) {
                DWORD n = 0;
                if (!WinHttpWriteData(h, req.body.data() + written, bodySize - written, &n))
                    return fail("Send failure: " + errorText(GetLastError()));
                written += n;
            }
            if (!WinHttpReceiveResponse(h, nullptr)) {
                const DWORD e = GetLastError();
                if (isTimeout(e))
                    return fail("Operation timed out: nothing received for " + std::to_string(req.responseTimeout) +
                                " ms");
                return fail(errorText(e));
            }
            if (queryNumber(h, WINHTTP_QUERY_STATUS_CODE) == HTTP_STATUS_PROXY_AUTH_REQ && !proxyAuthTried &&
                setProxyCredentials(h, req)) {
                proxyAuthTried = true;
                // The refusal's body is read away before the request goes out again (Wine insists).
                DWORD available = 0, n = 0;
                char sink[4096];
                while (WinHttpQueryDataAvailable(h, &available) && available > 0 &&
                       WinHttpReadData(h, sink, std::min<DWORD>(available, sizeof sink), &n) && n > 0) {
                }
                continue;
            }
            break;
        }

        const DWORD status = queryNumber(h, WINHTTP_QUERY_STATUS_CODE);
        readHeaders(h, result);
        const int64_t total = contentLength(h);
        int64_t received = 0;
        std::string chunk;
        for (;;) {
            DWORD available = 0;
            if (!WinHttpQueryDataAvailable(h, &available)) {
                const DWORD e = GetLastError();
                if (isTimeout(e))
                    return fail("Operation timed out: nothing received for " + std::to_string(req.responseTimeout) +
                                " ms");
                return fail("Recv failure: " + errorText(e));
            }
            if (available == 0)
                break;
            chunk.resize(available);
            DWORD n = 0;
            if (!WinHttpReadData(h, chunk.data(), available, &n))
                return fail("Recv failure: " + errorText(GetLastError()));
            if (n == 0)
                break;
            received += n;
            if (req.maxBody > 0 && received > req.maxBody)
                return fail("Response body exceeds " + std::to_string(req.maxBody) + " bytes");
            if (req.dest)
                req.dest->write(chunk.data(), static_cast<std::streamsize>(n));
            if (req.progress && req.progress(total, received))
                return fail("Callback aborted");
            if (req.totalTimeout > 0 && elapsedMs() > req.totalTimeout)
                return fail("Operation timed out after " + std::to_string(elapsedMs()) + " milliseconds with " +
                            std::to_string(received) + " bytes received");
        }
        // A connection closed before the announced length came is a failure, as with libcurl: WinHTTP ends
        // such a body as if it were whole.
        if (total >= 0 && received < total && status != 204 && status != 304)
            return fail("transfer closed with " + std::to_string(total - received) + " bytes remaining to read");
        result.statusCode = static_cast<int32_t>(status);
    } catch (...) {
        return fail(result.statusText.empty() ? "request failed" : result.statusText);
    }
    return result;
}

} // namespace

extern "C" TransportPerformFn zimvaro_transport_entry(int abiVersion)
{
    return abiVersion == TransportAbiVersion ? &perform : nullptr;
}
