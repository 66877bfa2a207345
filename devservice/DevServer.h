#pragma once
// HTTP(S) transport of the development service, with optional fault switches for tests.
#include "DevService.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib { class Server; }

// The local time `minutes` ago, as the service writes its dates.
DateTime minutesBeforeNow(int64_t minutes);

struct DevFault
{
    DevFault(int status_ = 200, std::string body_ = {}, bool replaceBody_ = false, int delayMs_ = 0, int times_ = -1)
        : status(status_), body(std::move(body_)), replaceBody(replaceBody_), delayMs(delayMs_), times(times_)
    {
    }

    int status = 200;
    std::string body;     // sent as is when `replaceBody`
    bool replaceBody = false;
    int delayMs = 0;
    int times = -1;       // how many requests it applies to; -1: until cleared
    // How the answer goes wrong on the wire: "" sends it; "close" carries the command out and then drops the
    // connection without a byte of answer; "close-unhandled" drops it without carrying the command out;
    // "truncate" announces the whole body but sends half of it and closes; "huge" sends `size` bytes of body
    // instead of the answer; "close-late" drops the connection without a byte of answer and carries the command
    // out `lateMs` later (a service that kept working on it, waiting for its OFD).
    std::string kind;
    int64_t size = 0;
    int lateMs = 0;
    // Another command carried out first, as if another till had sent it meanwhile (empty: none).
    std::string alsoCommand;
    std::string alsoBody;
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
    int start(std::string& error);
    void stop();
    int port() const { return m_port; }
    std::string baseUrl() const;

    // Fault switches and the request record (also reachable over HTTP under /_test/ when enabled).
    void setFault(const std::string& command, DevFault fault);
    void clearFaults();
    std::vector<DevRequestRecord> requests() const;
    void clearRequests();

    static std::string maskPins(const std::string& body);
    static bool isLoopback(const std::string& host);

private:
    DevReply dispatch(const std::string& command, const std::string& body, DevFault& applied);
    // Waits `ms`, or less when the server stops meanwhile; false when it stops.
    bool delay(int ms);

    DevService& m_service;
    Options m_options;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;
    mutable std::mutex m_hooksMutex;
    std::map<std::string, DevFault> m_faults;
    std::vector<DevRequestRecord> m_requests;
    std::mutex m_logMutex;
    std::mutex m_stopMutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
};
