#include "HttpClient.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <sstream>

namespace {

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The verification callback runs synchronously inside curl_easy_perform on the calling thread.
thread_local const std::string* tlsTrustedSuffix = nullptr;

std::string SubjectCommonName(X509* cert)
{
    if (!cert)
        return {};
    X509_NAME* name = X509_get_subject_name(cert);
    const int idx = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (idx < 0)
        return {};
    ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, idx));
    unsigned char* utf8 = nullptr;
    const int len = ASN1_STRING_to_UTF8(&utf8, data);
    if (len < 0)
        return {};
    std::string cn(reinterpret_cast<char*>(utf8), static_cast<size_t>(len));
    OPENSSL_free(utf8);
    return cn;
}

int VerifyCallback(int preverifyOk, X509_STORE_CTX* store)
{
    if (preverifyOk)
        return 1;
    const std::string* suffix = tlsTrustedSuffix;
    if (!suffix || suffix->empty())
        return 0;
    // Judge by the server's own certificate, whichever link of the chain failed.
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(store);
    X509* leaf = chain && sk_X509_num(chain) > 0 ? sk_X509_value(chain, 0) : X509_STORE_CTX_get0_cert(store);
    const std::string cn = SubjectCommonName(leaf);
    if (cn.size() >= suffix->size() && cn.compare(cn.size() - suffix->size(), suffix->size(), *suffix) == 0) {
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    return 0;
}

CURLcode SslCtxCallback(CURL*, void* sslctx, void*)
{
    SSL_CTX_set_verify(static_cast<SSL_CTX*>(sslctx), SSL_VERIFY_PEER, VerifyCallback);
    return CURLE_OK;
}

std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return s.substr(b, e - b);
}

std::string ParamText(const HttpClient::Param& p)
{
    if (auto s = std::get_if<std::string>(&p))
        return *s;
    if (auto i = std::get_if<int64_t>(&p))
        return std::to_string(*i);
    std::ostringstream os;
    os.precision(17);
    os << std::get<double>(p);
    return os.str();
}

std::string JsonScalarText(const rapidjson::Value& v)
{
    if (v.IsNull())
        return {};
    if (v.IsString())
        return std::string(v.GetString(), v.GetStringLength());
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    v.Accept(w);
    return std::string(buf.GetString(), buf.GetSize());
}

// The request body as an object: empty or unparsable text (or JSON that is no object) becomes {}.
void NormalisedBody(const std::string& text, rapidjson::Document& d)
{
    if (!text.empty())
        d.Parse(text.data(), text.size());
    if (text.empty() || d.HasParseError() || !d.IsObject())
        d.SetObject();
}

} // namespace

struct HttpClient::Transfer
{
    HttpClient* self = nullptr;
    std::ostream* dest = nullptr;
    int64_t maxBody = 0;
    int64_t received = 0;
    bool tooLarge = false;
    bool timedOut = false;
    const ReceiveDataCallback* cb = nullptr;
    CURL* curl = nullptr;
    HttpResponseHeaders* result = nullptr;
    std::chrono::steady_clock::time_point start;

    static size_t Write(char* data, size_t size, size_t n, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const size_t len = size * n;
        t->received += static_cast<int64_t>(len);
        if (t->maxBody > 0 && t->received > t->maxBody) {
            t->tooLarge = true;
            return 0;
        }
        if (t->dest)
            t->dest->write(data, static_cast<std::streamsize>(len));
        return len;
    }

    static size_t Header(char* data, size_t size, size_t n, void* user)
    {
        auto* t = static_cast<Transfer*>(user);
        const size_t len = size * n;
        std::string line(data, len);
        if (line.rfind("HTTP/", 0) == 0) {
            // A new status line (after an interim 100 Continue, say) starts the headers afresh.
            t->result->Headers.clear();
            const size_t sp1 = line.find(' ');
            const size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
            t->result->Status_Text = sp2 == std::string::npos ? std::string() : Trim(line.substr(sp2 + 1));
            return len;
        }
        const size_t colon = line.find(':');
        if (colon != std::string::npos)
            t->result->Headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        return len;
    }

    static int Progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
    {
        auto* t = static_cast<Transfer*>(user);
        // Response time-out: measured from the moment the request could be sent.
        curl_off_t pre = 0;
        if (curl_easy_getinfo(t->curl, CURLINFO_PRETRANSFER_TIME_T, &pre) == CURLE_OK && pre > 0) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now() - t->start)
                                     .count();
            if (elapsed - pre > static_cast<int64_t>(t->self->FResponseTimeout) * 1000) {
                t->timedOut = true;
                return 1;
            }
        }
        if (t->cb && *t->cb) {
            bool abort = false;
            (*t->cb)(t->self, dltotal > 0 ? dltotal : -1, dlnow, abort);
            if (abort)
                return 1;
        }
        return 0;
    }
};

HttpClient::HttpClient(std::string aURL, HttpRequestMethod aMethod) : Method(aMethod), URL(std::move(aURL))
{
    GlobalInit();
}

HttpClient::~HttpClient() = default;

void HttpClient::SetParam(const std::string& name, Param value)
{
    for (auto& p : RequestParams)
        if (p.first == name) {
            p.second = std::move(value);
            return;
        }
    RequestParams.emplace_back(name, std::move(value));
}

std::string HttpClient::PreparedBody() const
{
    rapidjson::Document d;
    NormalisedBody(RequestBody, d);
    auto& a = d.GetAllocator();
    for (const auto& [name, value] : RequestParams) {
        rapidjson::Value v;
        if (auto s = std::get_if<std::string>(&value))
            v.SetString(s->data(), static_cast<rapidjson::SizeType>(s->size()), a);
        else if (auto i = std::get_if<int64_t>(&value))
            v.SetInt64(*i);
        else
            v.SetDouble(std::get<double>(value));
        auto it = d.FindMember(rapidjson::Value(rapidjson::StringRef(name.data(), name.size())));
        if (it != d.MemberEnd())
            it->value = v; // replaced in place, keeping its position
        else
            d.AddMember(rapidjson::Value(name.data(), static_cast<rapidjson::SizeType>(name.size()), a), v, a);
    }
    rapidjson::StringBuffer buf;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
    w.SetIndent(' ', 2);
    d.Accept(w);
    return std::string(buf.GetString(), buf.GetSize());
}

HttpResponseHeaders HttpClient::Send(std::ostream* ADestStream, const std::string& aURL,
                                               const ReceiveDataCallback& cb)
{
    if (!aURL.empty())
        URL = aURL;
    return Perform(ADestStream, 0, cb);
}

HttpResponse HttpClient::Send(const std::string& aURL, const ReceiveDataCallback& cb)
{
    if (!aURL.empty())
        URL = aURL;
    std::ostringstream body;
    HttpResponse r;
    static_cast<HttpResponseHeaders&>(r) = Perform(&body, MaxBodySize, cb);
    r.Response_Body = body.str();
    if (r.Status_Code == 0 || r.Response_Body.empty())
        r.Response_Body = "{}";
    return r;
}

void HttpClient::Send(HttpResponse& AResponse, const ReceiveDataCallback& cb)
{
    AResponse = Send(std::string(), cb);
}

HttpResponseHeaders HttpClient::Send(std::unique_ptr<HttpClient> client, std::ostream* ADestStream,
                                               const std::string& aURL, const ReceiveDataCallback& cb)
{
    if (!client)
        return HttpResponseHeaders{0, "no client", {}};
    return client->Send(ADestStream, aURL, cb);
}

HttpResponse HttpClient::Send(std::unique_ptr<HttpClient> client, const std::string& aURL,
                                        const ReceiveDataCallback& cb)
{
    if (!client) {
        HttpResponse r;
        r.Status_Text = "no client";
        return r;
    }
    return client->Send(aURL, cb);
}

HttpResponseHeaders HttpClient::Perform(std::ostream* dest, int64_t maxBody, const ReceiveDataCallback& cb)
{
    HttpResponseHeaders result;
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* resolve = nullptr;
    CURLU* url = nullptr;
    std::string body;
    try {
        curl = curl_easy_init();
        if (!curl) {
            result.Status_Text = "curl_easy_init failed";
            return result;
        }
        Transfer t;
        t.self = this;
        t.dest = dest;
        t.maxBody = maxBody;
        t.cb = &cb;
        t.curl = curl;
        t.result = &result;
        char errbuf[CURL_ERROR_SIZE] = {0};

        headers = curl_slist_append(headers, "Content-Type: application/json");
        headers = curl_slist_append(headers, "Accept: application/json");
        headers = curl_slist_append(headers, "Expect:");
        for (const auto& [k, v] : RequestHeaders)
            headers = curl_slist_append(headers, (k + ": " + v).c_str());
        for (const auto& r : Resolve)
            resolve = curl_slist_append(resolve, r.c_str());

        std::string target = URL;
        if (Method == HttpRequestMethod::rmGET) {
            rapidjson::Document d;
            NormalisedBody(RequestBody, d);
            url = curl_url();
            if (curl_url_set(url, CURLUPART_URL, URL.c_str(), CURLU_DEFAULT_SCHEME) != CURLUE_OK) {
                result.Status_Text = "URL using bad/illegal format or missing URL";
                throw 0;
            }
            auto append = [&](const std::string& k, const std::string& v) {
                const std::string q = k + "=" + v;
                curl_url_set(url, CURLUPART_QUERY, q.c_str(), CURLU_APPENDQUERY | CURLU_URLENCODE);
            };
            for (const auto& [k, v] : RequestParams)
                append(k, ParamText(v));
            for (auto m = d.MemberBegin(); m != d.MemberEnd(); ++m)
                append(std::string(m->name.GetString(), m->name.GetStringLength()), JsonScalarText(m->value));
            char* full = nullptr;
            if (curl_url_get(url, CURLUPART_URL, &full, 0) == CURLUE_OK && full) {
                target = full;
                curl_free(full);
            }
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        } else {
            body = PreparedBody();
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        }

        curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        if (resolve)
            curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::Write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::Header);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FConnectionTimeout));
        // Hard cap over the whole exchange; the progress callback enforces the response time-out itself.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(FConnectionTimeout) + static_cast<long>(FResponseTimeout) + 2000L);
        // TLS 1.2 and 1.3 only: older versions are broken.
        curl_easy_setopt(curl, CURLOPT_SSLVERSION,
                         static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &SslCtxCallback);
        if (Proxy.host.empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXY, ""); // no proxy, whatever the environment says
        } else {
            curl_easy_setopt(curl, CURLOPT_PROXY, Proxy.host.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(Proxy.port));
            if (!Proxy.username.empty())
                curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, Proxy.username.c_str());
            if (!Proxy.password.empty())
                curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, Proxy.password.c_str());
        }

        tlsTrustedSuffix = &TrustedCertSuffix;
        t.start = std::chrono::steady_clock::now();
        const CURLcode rc = curl_easy_perform(curl);
        tlsTrustedSuffix = nullptr;

        if (rc == CURLE_OK) {
            long code = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
            result.Status_Code = static_cast<int32_t>(code);
        } else {
            result.Status_Code = 0;
            if (t.tooLarge)
                result.Status_Text = "Response body exceeds " + std::to_string(maxBody) + " bytes";
            else if (t.timedOut)
                result.Status_Text = "Operation timed out: no response within " +
                                     std::to_string(FResponseTimeout) + " ms";
            else
                result.Status_Text = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
        }
    } catch (...) {
        tlsTrustedSuffix = nullptr;
        result.Status_Code = 0;
        if (result.Status_Text.empty())
            result.Status_Text = "request failed";
    }
    if (url)
        curl_url_cleanup(url);
    curl_slist_free_all(headers);
    curl_slist_free_all(resolve);
    if (curl)
        curl_easy_cleanup(curl);
    return result;
}
