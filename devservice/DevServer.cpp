#include "DevServer.h"

#include <httplib.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <iostream>

namespace {

void MaskValue(rapidjson::Value& v, rapidjson::Document::AllocatorType& a)
{
    if (v.IsObject()) {
        for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
            const std::string_view key(m->name.GetString(), m->name.GetStringLength());
            if ((zj::KeyEquals(key, "pin") || zj::KeyEquals(key, "access_pin")) && m->value.IsString())
                m->value.SetString("****", a);
            else
                MaskValue(m->value, a);
        }
    } else if (v.IsArray()) {
        for (auto& e : v.GetArray())
            MaskValue(e, a);
    }
}

} // namespace

DevServer::DevServer(DevService& service, Options options) : m_service(service), m_options(std::move(options)) {}

DevServer::~DevServer() { Stop(); }

bool DevServer::IsLoopback(const std::string& host)
{
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

std::string DevServer::MaskPins(const std::string& body)
{
    rapidjson::Document d;
    d.Parse(body.data(), body.size());
    if (d.HasParseError())
        return "<" + std::to_string(body.size()) + " bytes, not JSON>";
    MaskValue(d, d.GetAllocator());
    rapidjson::StringBuffer b;
    rapidjson::Writer<rapidjson::StringBuffer> w(b);
    d.Accept(w);
    return b.GetString();
}

std::string DevServer::BaseURL() const
{
    const bool tls = !m_options.certFile.empty();
    return std::string(tls ? "https://" : "http://") + m_options.host + ":" + std::to_string(m_port) + "/";
}

void DevServer::SetFault(const std::string& command, DevFault fault)
{
    std::lock_guard lock(m_hooksMutex);
    m_faults[command] = std::move(fault);
}

void DevServer::ClearFaults()
{
    std::lock_guard lock(m_hooksMutex);
    m_faults.clear();
}

std::vector<DevRequestRecord> DevServer::Requests() const
{
    std::lock_guard lock(m_hooksMutex);
    return m_requests;
}

void DevServer::ClearRequests()
{
    std::lock_guard lock(m_hooksMutex);
    m_requests.clear();
}

DevReply DevServer::Dispatch(const std::string& command, const std::string& body)
{
    DevFault fault;
    bool faulty = false;
    {
        std::lock_guard lock(m_hooksMutex);
        m_requests.push_back({command, MaskPins(body)});
        auto it = m_faults.find(command);
        if (it != m_faults.end()) {
            fault = it->second;
            faulty = true;
            if (it->second.times > 0 && --it->second.times == 0)
                m_faults.erase(it);
        }
    }
    if (faulty && fault.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
    DevReply r = faulty && fault.replaceBody ? DevReply{} : m_service.Handle(command, body);
    if (faulty) {
        if (fault.replaceBody) {
            r.body = fault.body;
            r.contentType = "application/json";
            r.responseCode = -1;
        }
        r.status = fault.status;
    }
    return r;
}

int DevServer::Start(std::string& error)
{
    if (m_options.testHooks && !IsLoopback(m_options.host)) {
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
    m_server->set_keep_alive_timeout(1);
    m_server->set_payload_max_length(16 * 1024 * 1024);

    if (m_options.testHooks) {
        auto local = [](const httplib::Request& req) { return IsLoopback(req.remote_addr); };
        m_server->Get("/_test/requests", [this, local](const httplib::Request& req, httplib::Response& res) {
            if (!local(req)) {
                res.status = 403;
                return;
            }
            rapidjson::StringBuffer b;
            rapidjson::Writer<rapidjson::StringBuffer> w(b);
            w.StartArray();
            for (const auto& r : Requests()) {
                w.StartObject();
                w.Key("command");
                w.String(r.command.c_str());
                w.Key("body");
                w.String(r.body.c_str());
                w.EndObject();
            }
            w.EndArray();
            res.set_content(b.GetString(), "application/json");
        });
        m_server->Post("/_test/fault", [this, local](const httplib::Request& req, httplib::Response& res) {
            rapidjson::Document d;
            d.Parse(req.body.c_str());
            if (!local(req) || d.HasParseError() || !d.IsObject() || !d.HasMember("command") ||
                !d["command"].IsString()) {
                res.status = 400;
                return;
            }
            DevFault f;
            if (d.HasMember("status") && d["status"].IsInt())
                f.status = d["status"].GetInt();
            if (d.HasMember("body") && d["body"].IsString()) {
                f.body = d["body"].GetString();
                f.replaceBody = true;
            }
            if (d.HasMember("delay_ms") && d["delay_ms"].IsInt())
                f.delayMs = d["delay_ms"].GetInt();
            if (d.HasMember("times") && d["times"].IsInt())
                f.times = d["times"].GetInt();
            SetFault(d["command"].GetString(), f);
            res.set_content("{}", "application/json");
        });
        m_server->Post("/_test/clear", [this, local](const httplib::Request& req, httplib::Response& res) {
            if (!local(req)) {
                res.status = 403;
                return;
            }
            ClearFaults();
            ClearRequests();
            res.set_content("{}", "application/json");
        });
    }

    m_server->Post(R"(/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::string command = req.matches[1];
        DevReply r = Dispatch(command, req.body);
        res.status = r.status;
        // Moved, not copied: a list answer may run to megabytes.
        res.body = std::move(r.body);
        res.set_header("Content-Type", r.contentType);
        if (m_options.log) {
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            std::lock_guard lock(m_logMutex);
            std::printf("%-18s http=%d response_code=%d %.1f ms\n", command.c_str(), r.status, r.responseCode, ms);
            std::fflush(stdout);
        }
    });

    m_port = m_options.port == 0 ? m_server->bind_to_any_port(m_options.host)
                                 : (m_server->bind_to_port(m_options.host, m_options.port) ? m_options.port : -1);
    if (m_port < 0) {
        error = "cannot listen on " + m_options.host + ":" + std::to_string(m_options.port);
        return -1;
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return m_port;
}

void DevServer::Stop()
{
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}
