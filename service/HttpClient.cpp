/*
 * Turns a described request into one call of the HTTP transport. The send() forms settle the URL
 * and where the body goes, then meet in perform(), which builds a query for GET or a JSON body for
 * POST and hands both settings and data over in a TransportRequest. The transport function comes
 * from loadTransport(), which takes it from a module loaded at run time, or from the program
 * itself when linked in. The default limits are shared by the process under a mutex and copied
 * into a client at construction, so later changes do not reach existing clients.
 */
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

std::string paramText(const HttpClient::Param& p)
{
    if (auto s = std::get_if<std::string>(&p))
        return *s;
    if (auto i = std::get_if<int64_t>(&p))
        return std::to_string(*i);
    std::ostringstream os;
    // 17 significant digits are enough to read the same double back; 0.1 goes out as
    // 0.10000000000000001.
    os.precision(17);
    os << std::get<double>(p);
    return os.str();
}

std::string jsonScalarText(const rapidjson::Value& v)
{
    if (v.IsNull())
        return {};
    if (v.IsString())
        return std::string(v.GetString(), v.GetStringLength());
    // Numbers, booleans, arrays and objects go out as compact JSON, so [1, 2] becomes [1,2]; only
    // a top-level string loses its quotes.
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    v.Accept(w);
    return std::string(buf.GetString(), buf.GetSize());
}

// The request body as an object: empty or unparsable text (or JSON that is no object) becomes {}.
void normaliseBody(const std::string& text, rapidjson::Document& d)
{
    if (!text.empty())
        zj::parseDocument(d, text);
    // Callers rely on getting an object: they use FindMember and MemberBegin without checking the
    // type.
    if (text.empty() || d.HasParseError() || !d.IsObject())
        d.SetObject();
}

} // namespace

namespace {
std::mutex g_limitsMutex;
HttpClientLimits g_limits;
} // namespace

HttpClientLimits HttpClient::defaultLimits()
{
    std::lock_guard lock(g_limitsMutex);
    return g_limits;
}

void HttpClient::setDefaultLimits(const HttpClientLimits& limits)
{
    std::lock_guard lock(g_limitsMutex);
    g_limits = limits;
}

HttpClient::HttpClient(std::string address, HttpRequestMethod requestMethod)
    : m_method(requestMethod), m_url(std::move(address))
{
    // One copy taken under the lock, so the four values belong together even while another thread
    // changes the defaults.
    const HttpClientLimits limits = defaultLimits();
    m_maxBodySize = limits.maxBodySize;
    m_connectionTimeout = limits.connectionTimeout;
    m_responseTimeout = limits.responseTimeout;
    m_totalTimeout = limits.totalTimeout;
}

HttpClient::~HttpClient() = default;

void HttpClient::setParam(const std::string& name, Param value)
{
    // A replaced parameter keeps its place, because insertion order decides the order of the query
    // and of members added to the body.
    for (auto& p : m_requestParams)
        if (p.first == name) {
            p.second = std::move(value);
            return;
        }
    m_requestParams.emplace_back(name, std::move(value));
}

std::string HttpClient::preparedBody() const
{
    rapidjson::Document d;
    normaliseBody(m_requestBody, d);
    auto& a = d.GetAllocator();
    // Parameters win over body members of the same name: body {"a":1,"b":2} with parameters a = 5
    // and c = 7 gives {"a":5,"b":2,"c":7}.
    for (const auto& [name, value] : m_requestParams) {
        rapidjson::Value v;
        if (auto s = std::get_if<std::string>(&value))
            v.SetString(s->data(), static_cast<rapidjson::SizeType>(s->size()), a);
        else if (auto i = std::get_if<int64_t>(&value))
            v.SetInt64(*i);
        else
            v.SetDouble(std::get<double>(value));
        // StringRef only borrows the name for the search; AddMember below gets a copy made with
        // the document's allocator.
        auto it = d.FindMember(rapidjson::Value(rapidjson::StringRef(name.data(), name.size())));
        // Assignment in RapidJSON moves, which leaves v null; it is built anew for each parameter.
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

HttpResponseHeaders HttpClient::send(std::ostream* destStream, const std::string& address,
                                               const ReceiveDataCallback& cb)
{
    // The address stays in the object, so url() reports it after the call and a later send()
    // without an address uses it again.
    if (!address.empty())
        m_url = address;
    // A cap of 0 switches the size limit off: the body goes straight to the caller's stream and is
    // not collected here.
    return perform(destStream, 0, cb);
}

HttpResponse HttpClient::send(const std::string& address, const ReceiveDataCallback& cb)
{
    if (!address.empty())
        m_url = address;
    std::ostringstream body;
    HttpResponse r;
    static_cast<HttpResponseHeaders&>(r) = perform(&body, m_maxBodySize, cb);
    r.responseBody = body.str();
    // Status 0 means the exchange failed, so a body received in part before the failure is dropped
    // in favour of an empty object.
    if (r.statusCode == 0 || r.responseBody.empty())
        r.responseBody = "{}";
    return r;
}

void HttpClient::send(HttpResponse& response, const ReceiveDataCallback& cb)
{
    // An empty address keeps the URL the client already has.
    response = send(std::string(), cb);
}

HttpResponseHeaders HttpClient::send(std::unique_ptr<HttpClient> client, std::ostream* destStream,
                                               const std::string& address, const ReceiveDataCallback& cb)
{
    if (!client)
        return HttpResponseHeaders{0, "no client", {}};
    return client->send(destStream, address, cb);
}

HttpResponse HttpClient::send(std::unique_ptr<HttpClient> client, const std::string& address,
                                        const ReceiveDataCallback& cb)
{
    if (!client) {
        HttpResponse r;
        r.statusText = "no client";
        return r;
    }
    return client->send(address, cb);
}


#ifdef ZIMVARO_TRANSPORT_LINKED
// Built into the program itself (the fuzz targets): nothing to load.
TransportPerformFn loadTransport(std::string&)
{
    return zimvaro_transport_entry(TransportAbiVersion);
}
#else
namespace {

// Where the module may be, in this order: beside the program (Windows, and a build tree), in the private
// library directory of an installed program, and in the build tree this program was built in; the last only
// for a program that runs from that tree (or a test without an application object), never for one installed.
QStringList transportCandidates()
{
    QStringList dirs;
    const QString buildDir = QStringLiteral(ZIMVARO_TRANSPORT_BUILD_DIR);
    if (QCoreApplication::instance()) {
        const QString appDir = QCoreApplication::applicationDirPath();
        dirs << appDir << QDir::cleanPath(appDir + QStringLiteral("/" ZIMVARO_TRANSPORT_INSTALL_RELDIR));
        const QString root = QDir::cleanPath(QStringLiteral(ZIMVARO_BUILD_ROOT));
        // The added slash keeps a sibling directory from matching: with root /src/build,
        // /src/build/bin counts and /src/build2 does not.
        if (QDir::cleanPath(appDir) == root || QDir::cleanPath(appDir).startsWith(root + '/'))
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

TransportPerformFn loadTransport(std::string& error)
{
    static std::mutex mutex;
    // Destroying a QLibrary leaves its library loaded: a transfer may still run on another thread at exit.
    static QLibrary library;
    static TransportPerformFn perform = nullptr;
    std::lock_guard lock(mutex);
    // A success is kept for the life of the process; a failure is not, so the next request
    // searches the candidates again.
    if (perform)
        return perform;
    std::string lastError;
    for (const QString& file : transportCandidates()) {
        if (!QFileInfo::exists(file))
            continue;
        library.setFileName(file);
        using Entry = TransportPerformFn (*)(int);
        auto entry = reinterpret_cast<Entry>(library.resolve("zimvaro_transport_entry"));
        // The entry point returns null for an ABI version other than its own; perform then stays
        // null and the next candidate is tried.
        if (entry && (perform = entry(TransportAbiVersion)))
            return perform;
        // Only the last failure is kept. Files that do not exist leave no message, so when no
        // candidate exists the text below reports the module as not found.
        lastError = entry ? "the HTTP module " + file.toStdString() + " is of another version"
                          : library.errorString().toStdString();
    }
    error = lastError.empty() ? "the HTTP module " ZIMVARO_TRANSPORT_FILE " was not found beside the program"
                              : lastError;
    return nullptr;
}
#endif

HttpResponseHeaders HttpClient::perform(std::ostream* dest, int64_t maxBody, const ReceiveDataCallback& cb)
{
    HttpResponseHeaders result;
    try {
        TransportRequest req;
        req.get = m_method == HttpRequestMethod::Get;
        req.url = m_url;
        if (req.get) {
            rapidjson::Document d;
            normaliseBody(m_requestBody, d);
            // Parameters come first and body members after them. Unlike preparedBody(), nothing is
            // merged here: a name present in both appears twice in the query.
            for (const auto& [k, v] : m_requestParams)
                req.query.emplace_back(k, paramText(v));
            for (auto m = d.MemberBegin(); m != d.MemberEnd(); ++m)
                req.query.emplace_back(std::string(m->name.GetString(), m->name.GetStringLength()),
                                       jsonScalarText(m->value));
        } else {
            req.body = preparedBody();
        }
        for (const auto& [k, v] : m_requestHeaders)
            req.headers.push_back(k + ": " + v);
        req.resolve = m_resolve;
        req.proxyHost = m_proxy.host;
        req.proxyPort = m_proxy.port;
        req.proxyUsername = m_proxy.username;
        req.proxyPassword = m_proxy.password;
        req.trustedCertSuffix = m_trustedCertSuffix;
        req.connectionTimeout = m_connectionTimeout;
        req.responseTimeout = m_responseTimeout;
        req.totalTimeout = m_totalTimeout;
        req.dest = dest;
        req.maxBody = maxBody;
        // The lambda holds cb by reference, so it must not outlive this call; the transport runs
        // the whole transfer before it returns. Without a callback req.progress stays empty, which
        // the transport checks before calling it.
        if (cb)
            req.progress = [this, &cb](int64_t total, int64_t now) {
                bool abort = false;
                cb(this, total, now, abort);
                return abort;
            };
        std::string error;
        // This local hides the member function of the same name, so perform(req) below calls the
        // transport and does not recurse.
        const TransportPerformFn perform = loadTransport(error);
        if (!perform) {
            result.statusText = error;
            return result;
        }
        return perform(req);
    } catch (...) {
        // An exception while preparing the request is reported like a failed transfer, as status 0
        // with a text.
        result.statusCode = 0;
        if (result.statusText.empty())
            result.statusText = "request failed";
    }
    return result;
}
