#include "HttpClient.h"
#include "HttpTransport.h"
#include "JsonMapping.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <mutex>
#include <sstream>

namespace {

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
        zj::ParseDocument(d, text);
    if (text.empty() || d.HasParseError() || !d.IsObject())
        d.SetObject();
}

} // namespace

namespace {
std::mutex g_limitsMutex;
HttpClientLimits g_limits;
} // namespace

HttpClientLimits HttpClient::DefaultLimits()
{
    std::lock_guard lock(g_limitsMutex);
    return g_limits;
}

void HttpClient::SetDefaultLimits(const HttpClientLimits& limits)
{
    std::lock_guard lock(g_limitsMutex);
    g_limits = limits;
}

HttpClient::HttpClient(std::string aURL, HttpRequestMethod aMethod) : Method(aMethod), URL(std::move(aURL))
{
    const HttpClientLimits limits = DefaultLimits();
    MaxBodySize = limits.maxBodySize;
    FConnectionTimeout = limits.connectionTimeout;
    FResponseTimeout = limits.responseTimeout;
    FTotalTimeout = limits.totalTimeout;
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


#ifdef ZIMVARO_TRANSPORT_LINKED
// Built into the program itself (the fuzz targets): nothing to load.
TransportPerformFn LoadTransport(std::string&)
{
    return zimvaro_transport_entry(TransportAbiVersion);
}
#else
namespace {

// Where the module may be, in this order: beside the program (Windows, and a build tree), in the private
// library directory of an installed program, and in the build tree this program was built in; the last only
// for a program that runs from that tree (or a test without an application object), never for one installed.
QStringList TransportCandidates()
{
    QStringList dirs;
    const QString buildDir = QStringLiteral(ZIMVARO_TRANSPORT_BUILD_DIR);
    if (QCoreApplication::instance()) {
        const QString appDir = QCoreApplication::applicationDirPath();
        dirs << appDir << QDir::cleanPath(appDir + QStringLiteral("/" ZIMVARO_TRANSPORT_INSTALL_RELDIR));
        if (QDir::cleanPath(appDir).startsWith(QDir::cleanPath(QStringLiteral(ZIMVARO_BUILD_ROOT)) + '/'))
            dirs << buildDir;
    } else {
        dirs << buildDir;
    }
    QStringList files;
    for (const QString& d : dirs)
        files << d + QStringLiteral("/" ZIMVARO_TRANSPORT_FILE);
    return files;
}

} // namespace

TransportPerformFn LoadTransport(std::string& error)
{
    static std::mutex mutex;
    // Destroying a QLibrary leaves its library loaded: a transfer may still run on another thread at exit.
    static QLibrary library;
    static TransportPerformFn perform = nullptr;
    std::lock_guard lock(mutex);
    if (perform)
        return perform;
    std::string lastError;
    for (const QString& file : TransportCandidates()) {
        if (!QFileInfo::exists(file))
            continue;
        library.setFileName(file);
        using Entry = TransportPerformFn (*)(int);
        auto entry = reinterpret_cast<Entry>(library.resolve("zimvaro_transport_entry"));
        if (entry && (perform = entry(TransportAbiVersion)))
            return perform;
        lastError = entry ? "the HTTP module " + file.toStdString() + " is of another version"
                          : library.errorString().toStdString();
    }
    error = lastError.empty() ? "the HTTP module " ZIMVARO_TRANSPORT_FILE " was not found beside the program"
                              : lastError;
    return nullptr;
}
#endif

HttpResponseHeaders HttpClient::Perform(std::ostream* dest, int64_t maxBody, const ReceiveDataCallback& cb)
{
    HttpResponseHeaders result;
    try {
        TransportRequest req;
        req.get = Method == HttpRequestMethod::rmGET;
        req.url = URL;
        if (req.get) {
            rapidjson::Document d;
            NormalisedBody(RequestBody, d);
            for (const auto& [k, v] : RequestParams)
                req.query.emplace_back(k, ParamText(v));
            for (auto m = d.MemberBegin(); m != d.MemberEnd(); ++m)
                req.query.emplace_back(std::string(m->name.GetString(), m->name.GetStringLength()),
                                       JsonScalarText(m->value));
        } else {
            req.body = PreparedBody();
        }
        for (const auto& [k, v] : RequestHeaders)
            req.headers.push_back(k + ": " + v);
        req.resolve = Resolve;
        req.proxyHost = Proxy.host;
        req.proxyPort = Proxy.port;
        req.proxyUsername = Proxy.username;
        req.proxyPassword = Proxy.password;
        req.trustedCertSuffix = TrustedCertSuffix;
        req.connectionTimeout = FConnectionTimeout;
        req.responseTimeout = FResponseTimeout;
        req.totalTimeout = FTotalTimeout;
        req.dest = dest;
        req.maxBody = maxBody;
        if (cb)
            req.progress = [this, &cb](int64_t total, int64_t now) {
                bool abort = false;
                cb(this, total, now, abort);
                return abort;
            };
        std::string error;
        const TransportPerformFn perform = LoadTransport(error);
        if (!perform) {
            result.Status_Text = error;
            return result;
        }
        return perform(req);
    } catch (...) {
        result.Status_Code = 0;
        if (result.Status_Text.empty())
            result.Status_Text = "request failed";
    }
    return result;
}
