/*
 * Puts a DevService behind an HTTP or HTTPS server that can also misbehave on request. A POST to a
 * command's path goes through dispatch(), which records it with PINs masked, picks up a planted
 * fault and asks the service for the reply; the handler set in start() then sends that reply or
 * breaks it as the fault says. With test hooks on, routes under /_test plant faults, move cash box
 * clocks and show the recorded requests. Handlers run on the server's threads, so m_hooksMutex
 * guards faults and records, and m_stopMutex guards the flag that cuts delays short. start() binds
 * before it launches the listening thread, and stop() joins that thread.
 */
#include "DevServer.h"

#include <httplib.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace {

#ifdef _WIN32
using SocketHandle = SOCKET;
constexpr int ShutdownBoth = SD_BOTH;
// Sockets are kernel handles there: multiples of four, and low while the process holds few handles.
constexpr SocketHandle FirstSocket = 4, SocketsEnd = 1 << 16, SocketStep = 4;
#else
using SocketHandle = int;
constexpr int ShutdownBoth = SHUT_RDWR;
constexpr SocketHandle FirstSocket = 0, SocketsEnd = 4096, SocketStep = 1;
#endif

// Walks objects and arrays recursively, so a PIN string is masked at whatever depth it sits. The
// allocator must be the one of the document that owns the value.
void maskValue(rapidjson::Value& v, rapidjson::Document::AllocatorType& a)
{
    if (v.IsObject()) {
        for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
            const std::string_view key(m->name.GetString(), m->name.GetStringLength());
            if ((zj::keyEquals(key, "pin") || zj::keyEquals(key, "access_pin")) && m->value.IsString())
                m->value.SetString("****", a);
            else
                maskValue(m->value, a);
        }
    } else if (v.IsArray()) {
        for (auto& e : v.GetArray())
            maskValue(e, a);
    }
}

// Shuts down the server's end of the connection that `req` came on, so that the client sees the connection
// closed without a byte of answer. The server library does not hand out the socket, so it is found by its two
// ends: our listening port locally, the client's port on the far side.
bool dropConnection(const httplib::Request& req, int serverPort)
{
    // There is no list of open sockets to ask for, so each possible handle value is probed in
    // turn.
    for (SocketHandle fd = FirstSocket; fd < SocketsEnd; fd += SocketStep) {
        sockaddr_storage local{}, peer{};
        socklen_t ll = sizeof local, pl = sizeof peer;
        // Both calls must succeed: this passes over closed handles, files, and the listening
        // socket, which has no peer.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0)
            continue;
        // Ports are stored in network byte order, hence ntohs. Other address families give -1,
        // which matches no real port.
        auto port = [](const sockaddr_storage& a) -> int {
            if (a.ss_family == AF_INET)
                return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
            if (a.ss_family == AF_INET6)
                return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
            return -1;
        };
        // The direction matters when the client lives in this same process: its own socket has the
        // two ports the other way round and is not matched. The socket is shut down but not
        // closed, because the handle still belongs to the server library, which closes it itself.
        if (port(local) == serverPort && port(peer) == req.remote_port) {
            ::shutdown(fd, ShutdownBoth);
            return true;
        }
    }
    return false;
}

} // namespace

// DateTime counts in days, so minutes are divided by 1,440: 720 minutes take 0.5 off the current
// local time.
DateTime minutesBeforeNow(int64_t minutes)
{
    return DateTime{nowLocal().value - static_cast<double>(minutes) / (24.0 * 60.0)};
}

DevServer::DevServer(DevService& service, Options options) : m_service(service), m_options(std::move(options)) {}

DevServer::~DevServer() { stop(); }

// Compares the text only and resolves no names. It serves both for the configured host and for the
// remote address of a hook's caller.
bool DevServer::isLoopback(const std::string& host)
{
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// Parses the body and writes it out again, so the record shows compact JSON and not the client's
// own spacing. A body that does not parse is replaced by its length, as in "<12 bytes, not JSON>",
// so none of its text is kept.
std::string DevServer::maskPins(const std::string& body)
{
    rapidjson::Document d;
    d.Parse(body.data(), body.size());
    if (d.HasParseError())
        return "<" + std::to_string(body.size()) + " bytes, not JSON>";
    maskValue(d, d.GetAllocator());
    rapidjson::StringBuffer b;
    rapidjson::Writer<rapidjson::StringBuffer> w(b);
    d.Accept(w);
    return b.GetString();
}

// Meaningful after start() has succeeded, since the port is the one really bound, also when the
// options asked for port 0. The scheme follows the same certificate test as start().
std::string DevServer::baseUrl() const
{
    const bool tls = !m_options.certFile.empty();
    return std::string(tls ? "https://" : "http://") + m_options.host + ":" + std::to_string(m_port) + "/";
}

// One fault is held for each command: planting another replaces the first, along with what was
// left of its count.
void DevServer::setFault(const std::string& command, DevFault fault)
{
    std::lock_guard lock(m_hooksMutex);
    m_faults[command] = std::move(fault);
}

void DevServer::clearFaults()
{
    std::lock_guard lock(m_hooksMutex);
    m_faults.clear();
}

// Returns a copy made under the lock, so the caller can go through it while new requests are being
// recorded.
std::vector<DevRequestRecord> DevServer::requests() const
{
    std::lock_guard lock(m_hooksMutex);
    return m_requests;
}

void DevServer::clearRequests()
{
    std::lock_guard lock(m_hooksMutex);
    m_requests.clear();
}

// Returns true when the full time has passed and false when stop() cut it short. The flag is
// tested before waiting, so a delay begun after stop() returns at once.
bool DevServer::delay(int ms)
{
    std::unique_lock lock(m_stopMutex);
    return !m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

// `applied` must come in as a default DevFault: it is filled only when a fault is planted for the
// command, and the caller reads it afterwards to decide how to send the reply.
DevReply DevServer::dispatch(const std::string& command, const std::string& body, DevFault& applied)
{
    DevFault& fault = applied;
    bool faulty = false;
    {
        // The lock covers only the record and the fault lookup. Held through the delay or the
        // service call below, it would block every other request and the hooks as well.
        std::lock_guard lock(m_hooksMutex);
        m_requests.push_back({command, maskPins(body)});
        auto it = m_faults.find(command);
        if (it != m_faults.end()) {
            // Copied before the count is touched, since erasing the entry would leave `it`
            // dangling.
            fault = it->second;
            faulty = true;
            // With times = 2 the first request leaves 1 and the second removes the entry, so
            // exactly two requests are hit. Zero or a negative number keeps the fault until it is
            // cleared or replaced.
            if (it->second.times > 0 && --it->second.times == 0)
                m_faults.erase(it);
        }
    }
    if (faulty && fault.delayMs > 0)
        delay(fault.delayMs);
    // Runs after the delay and before the request's own command, so that command meets whatever
    // state this one left. Its reply is discarded.
    if (faulty && !fault.alsoCommand.empty())
        m_service.handle(fault.alsoCommand, fault.alsoBody);
    // The service is not called for a replaced body, for "close-unhandled", or yet for
    // "close-late", whose command runs later in the handler. Plain "close" does reach the service:
    // the command takes effect and only its answer is lost.
    const bool handled =
        !(faulty && (fault.replaceBody || fault.kind == "close-unhandled" || fault.kind == "close-late"));
    DevReply r = handled ? m_service.handle(command, body) : DevReply{};
    if (faulty) {
        if (fault.replaceBody) {
            r.body = fault.body;
            r.contentType = "application/json";
            // No service answered, so there is no response code of its own to log.
            r.responseCode = -1;
        }
        // Applies to every fault, also one that only delays: the service's own status is
        // overwritten.
        r.status = fault.status;
    }
    return r;
}

// Returns the port listened on, or -1 with `error` filled in.
int DevServer::start(std::string& error)
{
    // Checked before anything is bound, so a refused configuration never opens a port.
    if (m_options.testHooks && !isLoopback(m_options.host)) {
        error = "test hooks are only served on a loopback address";
        return -1;
    }
    if (!m_options.certFile.empty()) {
        auto tls = std::make_unique<httplib::SSLServer>(m_options.certFile.c_str(), m_options.keyFile.c_str());
        if (!tls->is_valid()) {
            error = "cannot load the certificate or key";
            return -1;
        }
        SSL_CTX_set_min_proto_version(tls->ssl_context(), TLS1_2_VERSION);
        m_server = std::move(tls);
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    m_stopping = false;
    // In seconds. An idle connection holds a server thread, so a short limit frees it soon and
    // keeps stop() from waiting long.
    m_server->set_keep_alive_timeout(1);
    m_server->set_payload_max_length(16 * 1024 * 1024);

    if (m_options.testHooks) {
        // Every hook answers a caller on this machine only, and anyone else with `refusedStatus` and no body.
        using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
        // Wraps a hook with a check of each request's remote address, separate from the check of
        // the configured host above. The hook is moved into the returned lambda, which outlives
        // this call.
        auto localOnly = [](int refusedStatus, Handler handler) -> Handler {
            return [refusedStatus, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
                if (!isLoopback(req.remote_addr)) {
                    res.status = refusedStatus;
                    return;
                }
                handler(req, res);
            };
        };
        m_server->Get("/_test/requests", localOnly(403, [this](const httplib::Request&, httplib::Response& res) {
            rapidjson::StringBuffer b;
            rapidjson::Writer<rapidjson::StringBuffer> w(b);
            w.StartArray();
            for (const auto& r : requests()) {
                w.StartObject();
                w.Key("command");
                w.String(r.command.c_str());
                w.Key("body");
                w.String(r.body.c_str());
                w.EndObject();
            }
            w.EndArray();
            res.set_content(b.GetString(), "application/json");
        }));
        m_server->Post("/_test/fault", localOnly(400, [this](const httplib::Request& req, httplib::Response& res) {
            rapidjson::Document d;
            d.Parse(req.body.c_str());
            // Membership is tested before each access because RapidJSON asserts on a missing key.
            // The same pattern repeats below: an optional key that is absent or of the wrong type
            // leaves the default.
            if (d.HasParseError() || !d.IsObject() || !d.HasMember("command") || !d["command"].IsString()) {
                res.status = 400;
                return;
            }
            DevFault f;
            if (d.HasMember("status") && d["status"].IsInt())
                f.status = d["status"].GetInt();
            // The separate flag lets an empty string count as a replacement body, distinct from no
            // body given.
            if (d.HasMember("body") && d["body"].IsString()) {
                f.body = d["body"].GetString();
                f.replaceBody = true;
            }
            if (d.HasMember("delay_ms") && d["delay_ms"].IsInt())
                f.delayMs = d["delay_ms"].GetInt();
            if (d.HasMember("times") && d["times"].IsInt())
                f.times = d["times"].GetInt();
            if (d.HasMember("kind") && d["kind"].IsString())
                f.kind = d["kind"].GetString();
            if (d.HasMember("size") && d["size"].IsInt64())
                f.size = d["size"].GetInt64();
            if (d.HasMember("also_command") && d["also_command"].IsString())
                f.alsoCommand = d["also_command"].GetString();
            if (d.HasMember("also_body") && d["also_body"].IsString())
                f.alsoBody = d["also_body"].GetString();
            if (d.HasMember("late_ms") && d["late_ms"].IsInt())
                f.lateMs = d["late_ms"].GetInt();
            // An unknown kind is refused here; otherwise a misspelt one would be planted and the
            // reply sent as if nothing were wrong.
            if (!(f.kind.empty() || f.kind == "close" || f.kind == "close-unhandled" || f.kind == "close-late" ||
                  f.kind == "truncate" || f.kind == "huge")) {
                res.status = 400;
                return;
            }
            setFault(d["command"].GetString(), f);
            res.set_content("{}", "application/json");
        }));
        // {"ofd_id", "shift_opened_minutes_ago", "offline_minutes_ago"}: a negative offline value brings the cash
        // box back online; a key left out leaves that part as it is.
        m_server->Post("/_test/cashbox", localOnly(400, [this](const httplib::Request& req, httplib::Response& res) {
            rapidjson::Document d;
            d.Parse(req.body.c_str());
            if (d.HasParseError() || !d.IsObject() || !d.HasMember("ofd_id") || !d["ofd_id"].IsUint()) {
                res.status = 400;
                return;
            }
            // Three outcomes: nullopt leaves the value alone, an empty DateTime stands for a
            // negative number, and zero or more is a moment that many minutes back.
            auto minutesAgo = [&](const char* key) -> std::optional<DateTime> {
                if (!d.HasMember(key) || !d[key].IsInt64())
                    return std::nullopt;
                const int64_t m = d[key].GetInt64();
                return m < 0 ? DateTime{} : minutesBeforeNow(m);
            };
            if (!m_service.setCashBoxClock(d["ofd_id"].GetUint(), minutesAgo("shift_opened_minutes_ago"),
                                           minutesAgo("offline_minutes_ago"))) {
                res.status = 404;
                return;
            }
            res.set_content("{}", "application/json");
        }));
        m_server->Post("/_test/clear", localOnly(403, [this](const httplib::Request&, httplib::Response& res) {
            clearFaults();
            clearRequests();
            res.set_content("{}", "application/json");
        }));
    }

    // The pattern has to match the whole path and \w takes no slash, so the /_test/ routes never
    // land here as commands.
    m_server->Post(R"(/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::string command = req.matches[1];
        DevFault fault;
        DevReply r = dispatch(command, req.body, fault);
        res.status = r.status;
        // The connection is dropped only after dispatch(), so "close" loses the answer to a
        // command already carried out. When no matching socket is found, the reply goes out in the
        // ordinary way. For "close-late" the command runs on this thread after the wait, and not
        // at all if stop() ends the wait first.
        if ((fault.kind == "close" || fault.kind == "close-unhandled") && dropConnection(req, m_port)) {
            // Nothing reaches the client; what the library writes now goes nowhere.
        } else if (fault.kind == "close-late" && dropConnection(req, m_port)) {
            // The client has given up on it; the command is carried out all the same, later.
            if (delay(fault.lateMs))
                m_service.handle(command, req.body);
        } else if (fault.kind == "truncate") {
            // The whole length announced, half of the body sent, then the connection closed.
            auto text = std::make_shared<std::string>(r.body.empty() ? std::string("{}") : std::move(r.body));
            // The library calls the provider after this handler has returned, so the text is held
            // by a shared pointer captured in the lambda.
            res.set_content_provider(text->size(), r.contentType,
                                     [text](size_t offset, size_t, httplib::DataSink& sink) {
                                         // Rounded down: of 11 announced bytes 5 are sent.
                                         const size_t half = text->size() / 2;
                                         if (offset < half)
                                             sink.write(text->data() + offset, half - offset);
                                         // Returning false tells the library that the provider
                                         // failed, so it gives up on the response instead of
                                         // asking for the rest.
                                         return false;
                                     });
        } else if (fault.kind == "huge") {
            // A body of `size` bytes, written as it goes: no copy of it is ever held.
            const auto size = static_cast<size_t>(std::max<int64_t>(fault.size, 0));
            res.set_content_provider(size, r.contentType, [size](size_t offset, size_t, httplib::DataSink& sink) {
                // One block of spaces shared by all such answers. For a size of 100,000 the first
                // call writes 65,536 bytes and the second the remaining 34,464.
                static const std::string chunk(64 * 1024, ' ');
                return sink.write(chunk.data(), std::min(chunk.size(), size - offset));
            });
        } else {
            // Moved, not copied: a list answer may run to megabytes.
            res.body = std::move(r.body);
            res.set_header("Content-Type", r.contentType);
        }
        if (m_options.log) {
            // Taken at the end of the handler: planted delays and a late command count, but
            // sending the answer does not.
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            std::lock_guard lock(m_logMutex);
            std::printf("%-18s http=%d response_code=%d %.1f ms\n", command.c_str(), r.status, r.responseCode, ms);
            std::fflush(stdout);
        }
    });

    // Port 0 lets the system choose a free port, and the call returns its number. A fixed port
    // comes back as given, or as -1 when binding fails. m_port is set before the listening thread
    // starts because handlers read it.
    m_port = m_options.port == 0 ? m_server->bind_to_any_port(m_options.host)
                                 : (m_server->bind_to_port(m_options.host, m_options.port) ? m_options.port : -1);
    if (m_port < 0) {
        error = "cannot listen on " + m_options.host + ":" + std::to_string(m_options.port);
        return -1;
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Returns only once the server loop is running, so that a stop() called straight afterwards
    // finds a server it can stop.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return m_port;
}

// May be called more than once, and after a start() that failed: without a joinable thread the
// server is not touched.
void DevServer::stop()
{
    {
        // Answers held back by a delay end now rather than keep the server's threads.
        std::lock_guard lock(m_stopMutex);
        // Set under the mutex that delay() waits with, so the change cannot slip in between its
        // test of the flag and its sleep and be missed.
        m_stopping = true;
    }
    // Must come before the join below: a handler still sitting in a delay would otherwise hold the
    // server's shutdown until its time ran out.
    m_stopped.notify_all();
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}
