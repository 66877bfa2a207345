#pragma once
// A real HTTP(S) server on an ephemeral loopback port, running on its own thread for one test.
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

class TestHttpServer
{
public:
    explicit TestHttpServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : m_server(std::move(server))
    {
        // Shorter than the default, so that stopping does not wait long on idle keep-alive connections.
        m_server->set_keep_alive_timeout(1);
    }
    ~TestHttpServer() { stop(); }

    httplib::Server& server() { return *m_server; }

    int start()
    {
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return m_port;
    }
    void stop()
    {
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }
    int port() const { return m_port; }
    std::string url(const std::string& path = "/") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};
