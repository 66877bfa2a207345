#pragma once
// HTTP(S) transport of the development service, with optional fault switches for tests.
#include "DevService.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib { class Server; }

struct DevFault
{
    int status = 200;
    std::string body;     // sent as is when `replaceBody`
    bool replaceBody = false;
    int delayMs = 0;
    int times = -1;       // how many requests it applies to; -1: until cleared
};

struct DevRequestRecord
{
    std::string command;
    std::string body; // PINs masked
};

class DevServer
{
public:
    struct Options
    {
        std::string host = "127.0.0.1";
        int port = 8080;  // 0: any free port
        std::string certFile, keyFile; // both set: HTTPS
        bool testHooks = false;
        bool log = true;
    };

    DevServer(DevService& service, Options options);
    ~DevServer();

    // Binds and serves on a thread of its own; returns the port, or -1 with `error` set.
    int Start(std::string& error);
    void Stop();
    int Port() const { return m_port; }
    std::string BaseURL() const;

    // Fault switches and the request record (also reachable over HTTP under /_test/ when enabled).
    void SetFault(const std::string& command, DevFault fault);
    void ClearFaults();
    std::vector<DevRequestRecord> Requests() const;
    void ClearRequests();

    static std::string MaskPins(const std::string& body);
    static bool IsLoopback(const std::string& host);

private:
    DevReply Dispatch(const std::string& command, const std::string& body);

    DevService& m_service;
    Options m_options;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;
    mutable std::mutex m_hooksMutex;
    std::map<std::string, DevFault> m_faults;
    std::vector<DevRequestRecord> m_requests;
    std::mutex m_logMutex;
};
