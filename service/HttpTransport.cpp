/*
 * Carries out one HTTP exchange with libcurl and returns its status, headers and reason text.
 * perform() sets up a handle and runs the transfer on the calling thread; meanwhile curl calls
 * back into a Transfer, which collects headers, passes the body to the destination stream,
 * enforces the size cap and watches for silence. Certificate failures go to verifyCallback, which
 * finds the trusted suffix through a thread-local pointer set just before the transfer and cleared
 * after it. A failed exchange has status 0 and a text. The loading side gets perform() from
 * zimvaro_transport_entry after a check of the ABI version.
 */
#include "HttpTransport.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <mutex>

namespace {

void globalInit()
{
    static std::once_flag once;
    // curl's global set-up has to precede the first handle; call_once makes threads that arrive
    // together wait until it is done.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}


// The verification callback runs synchronously inside curl_easy_perform on the calling thread.
thread_local const std::string* tlsTrustedSuffix = nullptr;

std::string utf8Text(const ASN1_STRING* data)
{
    unsigned char* utf8 = nullptr;
    const int len = ASN1_STRING_to_UTF8(&utf8, data);
    // A negative length reports a failed conversion, with no buffer to free; otherwise the buffer
    // is OpenSSL's and goes back through OPENSSL_free.
    if (len < 0)
        return {};
    // Built with its explicit length, so a zero byte inside the name does not cut it short before
    // the suffix comparison.
    std::string text(reinterpret_cast<char*>(utf8), static_cast<size_t>(len));
    OPENSSL_free(utf8);
    return text;
}

// The names a certificate is issued for: its subjectAltName DNS names, or its common name when it has none.
std::vector<std::string> certificateNames(X509* cert)
{
    std::vector<std::string> names;
    if (!cert)
        return names;
    if (auto* alt = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr))) {
        for (int i = 0; i < sk_GENERAL_NAME_num(alt); ++i) {
            const GENERAL_NAME* g = sk_GENERAL_NAME_value(alt, i);
            if (g->type == GEN_DNS)
                names.push_back(utf8Text(g->d.dNSName));
        }
        GENERAL_NAMES_free(alt);
    }
    // Only DNS entries were collected, so a certificate whose alternative names are all of other
    // kinds, such as addresses, still falls through to its common name.
    if (!names.empty())
        return names;
    X509_NAME* subject = X509_get_subject_name(cert);
    // Starting at -1 searches from the beginning, so the first common name is the one used.
    const int idx = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (idx >= 0)
        names.push_back(utf8Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, idx))));
    return names;
}

bool endsWith(const std::string& s, const std::string& suffix)
{
    // The size test comes first because the subtraction would wrap for a name shorter than the
    // suffix. For ".example.org", "api.example.org" fits, while "example.org" is one character too
    // short.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int verifyCallback(int preverifyOk, X509_STORE_CTX* store)
{
    // OpenSSL calls this for successful checks too; the suffix matters only once a check has
    // failed.
    if (preverifyOk)
        return 1;
    const std::string* suffix = tlsTrustedSuffix;
    // With no suffix the failure stands, and returning 0 ends the handshake.
    if (!suffix || suffix->empty())
        return 0;
    // Judge by the server's own certificate, whichever link of the chain failed, and whatever the URL
    // names the server by (an address, say): a name in the certificate has to end with the suffix.
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(store);
    // The chain starts with the server's own certificate; while there is no chain, the certificate
    // being checked takes its place.
    X509* leaf = chain && sk_X509_num(chain) > 0 ? sk_X509_value(chain, 0) : X509_STORE_CTX_get0_cert(store);
    for (const std::string& name : certificateNames(leaf))
        if (endsWith(name, *suffix)) {
            // Returning 1 lets the handshake go on, but the recorded error would remain as the
            // connection's verification result, which is read after the handshake.
            X509_STORE_CTX_set_error(store, X509_V_OK);
            return 1;
        }
    return 0;
}

// With a trusted suffix, the host check moves from curl into the verification above: the URL's host is
// handed to OpenSSL, so that a mismatch arrives there as one more failure the suffix may excuse.
CURLcode sslCtxCallback(CURL*, void* sslctx, void* hostForCheck)
{
    auto* ctx = static_cast<SSL_CTX*>(sslctx);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, verifyCallback);
    // The pointer is null when no suffix is set; curl then checks the host itself.
    if (const auto* host = static_cast<const std::string*>(hostForCheck)) {
        X509_VERIFY_PARAM* param = SSL_CTX_get0_param(ctx);
        if (X509_VERIFY_PARAM_set1_ip_asc(param, host->c_str()) != 1 &&
            X509_VERIFY_PARAM_set1_host(param, host->c_str(), host->size()) != 1)
            return CURLE_SSL_CERTPROBLEM;
    }
    return CURLE_OK;
}

// The host part of a URL, without the brackets of an IPv6 address; empty when it cannot be told.
std::string urlHost(const std::string& url)
{
    std::string host;
    if (CURLU* u = curl_url()) {
        char* h = nullptr;
        // The default-scheme flag lets a URL without a scheme parse as well. perform() parses GET
        // URLs with the same flag.
        if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_DEFAULT_SCHEME) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h) {
            host = h;
            curl_free(h);
        }
        curl_url_cleanup(u);
    }
    // "[::1]" becomes "::1", the form that the address check in sslCtxCallback can read.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return host;
}

std::string trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    // Text made only of blanks gives b == e and so an empty string; " a\r\n" gives b = 1, e = 2
    // and "a".
    return s.substr(b, e - b);
}

// State of one transfer, passed to curl as the user pointer; the callbacks are static because curl
// takes plain function pointers. tooLarge and timedOut record why a callback stopped the transfer,
// since curl itself reports only a write error or an abort.
struct Transfer
{
    const TransportRequest* req = nullptr;
    int64_t received = 0;
    bool tooLarge = false;
    bool timedOut = false;
    HttpResponseHeaders* result = nullptr;
    // The response time-out counts silence: it runs from the moment the request goes out and starts
    // again with every byte that arrives (or leaves), so a long answer that keeps coming is not cut.
    bool requestSent = false;
    curl_off_t uploaded = 0;
    std::chrono::steady_clock::time_point lastActivity;

    void markActive() { lastActivity = std::chrono::steady_clock::now(); }

    // curl calls this once the connection is ready, TLS included, and just before the request is
    // sent. Time spent connecting therefore does not count as silence; the connection time-out
    // covers it.
    static int prereq(void* user, char*, char*, int, int)
    {
        auto* t = static_cast<Transfer*>(user);
        t->requestSent = true;
        t->markActive();
        return CURL_PREREQFUNC_OK;
    }

    static size_t write(char* data, size_t size, size_t n, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const size_t len = size * n;
        t->markActive();
        t->received += static_cast<int64_t>(len);
        // The chunk that crosses the cap is counted but not written. With maxBody 10 and two
        // chunks of 6 bytes, the first is written and the second raises the count to 12 and ends
        // the transfer; exactly 10 bytes pass.
        if (t->req->maxBody > 0 && t->received > t->req->maxBody) {
            t->tooLarge = true;
            // A return value that differs from the chunk's length makes curl stop with a write
            // error.
            return 0;
        }
        // Without a destination the body is discarded, yet it still counts towards the cap and as
        // activity.
        if (t->req->dest)
            t->req->dest->write(data, static_cast<std::streamsize>(len));
        return len;
    }

    static size_t header(char* data, size_t size, size_t n, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const size_t len = size * n;
        t->markActive();
        // The data from curl is not zero-terminated, so the length has to be given.
        std::string line(data, len);
        if (line.rfind("HTTP/", 0) == 0) {
            // A new status line (after an interim 100 Continue, say) starts the headers afresh.
            t->result->headers.clear();
            // For "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, and the text from 13 on is
            // "Not Found". A status line without a reason, as in HTTP/2, gives an empty text.
            const size_t sp1 = line.find(' ');
            const size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
            t->result->statusText = sp2 == std::string::npos ? std::string() : trim(line.substr(sp2 + 1));
            return len;
        }
        // Only the first colon separates, so a value such as a URL keeps its own. The blank line
        // that ends the headers has no colon and is skipped.
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            t->result->headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        return len;
    }

    static int progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
    {
        auto* t = static_cast<Transfer*>(user);
        // ulnow is a running total and this function is also called when nothing moves, so only a
        // changed total counts as activity.
        if (ulnow != t->uploaded) {
            t->uploaded = ulnow;
            t->markActive();
        }
        if (t->requestSent) {
            const auto silence = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - t->lastActivity)
                                     .count();
            // With a limit of 20000 ms, a silence of 20000 passes and 20001 ends the transfer.
            // curl calls this roughly once a second while idle, so the cut may come a little later
            // than the limit.
            if (silence > static_cast<int64_t>(t->req->responseTimeout)) {
                t->timedOut = true;
                return 1;
            }
        }
        // curl gives 0 for an unknown length, while the callback is promised -1; an answer
        // announced as empty is therefore reported as -1 too. A true result from the callback
        // aborts the transfer.
        if (t->req->progress && t->req->progress(dltotal > 0 ? dltotal : -1, dlnow))
            return 1;
        return 0;
    }
};

HttpResponseHeaders perform(const TransportRequest& req)
{
    globalInit();
    HttpResponseHeaders result;
    // The raw handles are declared outside the try block so that the clean-up at the end can
    // release them after a normal finish and after an exception alike.
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* resolve = nullptr;
    CURLU* url = nullptr;
    std::string hostForCheck;
    try {
        curl = curl_easy_init();
        if (!curl) {
            result.statusText = "curl_easy_init failed";
            return result;
        }
        Transfer t;
        t.req = &req;
        t.result = &result;
        char errbuf[CURL_ERROR_SIZE] = {0};

        headers = curl_slist_append(headers, "Content-Type: application/json");
        headers = curl_slist_append(headers, "Accept: application/json");
        // A name with nothing after the colon removes that header. Otherwise curl may announce a
        // larger body with Expect: 100-continue and pause for the server's go-ahead.
        headers = curl_slist_append(headers, "Expect:");
        for (const auto& h : req.headers)
            headers = curl_slist_append(headers, h.c_str());
        for (const auto& r : req.resolve)
            resolve = curl_slist_append(resolve, r.c_str());

        std::string target = req.url;
        if (req.get) {
            url = curl_url();
            if (curl_url_set(url, CURLUPART_URL, req.url.c_str(), CURLU_DEFAULT_SCHEME) != CURLUE_OK) {
                result.statusText = "URL using bad/illegal format or missing URL";
                // Leads to the handler below, which resets the status and keeps this text because
                // it fills in only an empty one.
                throw 0;
            }
            auto append = [&](const std::string& k, const std::string& v) {
                const std::string q = k + "=" + v;
                curl_url_set(url, CURLUPART_QUERY, q.c_str(), CURLU_APPENDQUERY | CURLU_URLENCODE);
            };
            for (const auto& [k, v] : req.query)
                append(k, v);
            char* full = nullptr;
            if (curl_url_get(url, CURLUPART_URL, &full, 0) == CURLUE_OK && full) {
                target = full;
                curl_free(full);
            }
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        } else {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // curl does not copy the body, so req.body must stay unchanged until the transfer
            // ends. The explicit size lets it contain zero bytes.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, req.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
        }

        curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        if (resolve)
            curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
        // Keeps curl from using signals for its time-outs, as these do not work reliably in a
        // program with several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // A redirect is handed back as the answer, so the caller sees the 302 and its Location
        // header.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::header);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
        // curl calls the progress function only when this is 0; without it neither the silence
        // time-out nor the caller's abort would take effect.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &Transfer::prereq);
        curl_easy_setopt(curl, CURLOPT_PREREQDATA, &t);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(req.connectionTimeout));
        // The progress callback enforces the response (silence) time-out; this caps the whole exchange.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(req.totalTimeout > 0 ? req.totalTimeout : 0));
        // TLS 1.2 and 1.3 only: older versions are broken.
        curl_easy_setopt(curl, CURLOPT_SSLVERSION,
                         static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        if (req.trustedCertSuffix.empty()) {
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        } else {
            // Still checked, by OpenSSL, where a failure can be weighed against the suffix.
            hostForCheck = urlHost(target);
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
            curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &hostForCheck);
        }
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &sslCtxCallback);
        if (req.proxyHost.empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXY, ""); // no proxy, whatever the environment says
        } else {
            curl_easy_setopt(curl, CURLOPT_PROXY, req.proxyHost.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(req.proxyPort));
            if (!req.proxyUsername.empty())
                curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, req.proxyUsername.c_str());
            if (!req.proxyPassword.empty())
                curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, req.proxyPassword.c_str());
        }

        // verifyCallback has no parameter for the suffix, hence the thread-local pointer. It
        // refers to the caller's request and must not stay set once the transfer is over.
        tlsTrustedSuffix = &req.trustedCertSuffix;
        t.markActive();
        const CURLcode rc = curl_easy_perform(curl);
        tlsTrustedSuffix = nullptr;

        // Success means that an answer arrived, whatever its status: a 404 or 500 also comes
        // through here with its code.
        if (rc == CURLE_OK) {
            long code = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
            result.statusCode = static_cast<int32_t>(code);
        } else {
            result.statusCode = 0;
            // The flags come before curl's own message, which would mention only a failed write or
            // an aborted callback.
            if (t.tooLarge)
                result.statusText = "Response body exceeds " + std::to_string(req.maxBody) + " bytes";
            else if (t.timedOut)
                result.statusText = "Operation timed out: nothing received for " +
                                     std::to_string(req.responseTimeout) + " ms";
            else
                result.statusText = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
        }
    } catch (...) {
        // An exception skips the reset after the transfer, and the pointer would outlive the
        // request it refers to.
        tlsTrustedSuffix = nullptr;
        result.statusCode = 0;
        if (result.statusText.empty())
            result.statusText = "request failed";
    }
    if (url)
        curl_url_cleanup(url);
    curl_slist_free_all(headers);
    curl_slist_free_all(resolve);
    if (curl)
        curl_easy_cleanup(curl);
    return result;
}

} // namespace

// C linkage keeps the exported name plain, so the loader can resolve it by that string. The
// version has to match because TransportRequest and the result cross the module border as C++
// objects, whose layout both sides must share.
extern "C" TransportPerformFn zimvaro_transport_entry(int abiVersion)
{
    return abiVersion == TransportAbiVersion ? &perform : nullptr;
}
