/*
 * Seeds a DevService from a JSON file and puts a DevServer in front of it; tests then connect to
 * port() and inspect received requests with bodies().
 */
#pragma once
// The development service with its demo data, in process on an ephemeral loopback port.
#include "DevServer.h"
#include "DocumentRenderer.h"

#include <fstream>
#include <memory>
#include <sstream>

class DevServiceFixture
{
public:
    bool start()
    {
        std::ifstream f(QT_TESTCASE_SOURCEDIR "/../devservice/demo_data.json");
        std::stringstream ss;
        ss << f.rdbuf();
        service = std::make_unique<DevService>();
        std::string error;
        if (!service->loadSeed(ss.str(), error))
            return false;
        service->Render = renderDocumentPng;
        DevServer::Options o;
        o.port = 0;
        o.testHooks = true;
        o.log = false;
        server = std::make_unique<DevServer>(*service, o);
        return server->start(error) > 0;
    }
    void stop()
    {
        // The server was built on *service, so it goes first.
        server.reset();
        service.reset();
    }
    // Dereferences server: call only after start() got past loading the seed, and before stop().
    int port() const { return server->port(); }
    // Bodies received for `command`, PINs masked.
    std::vector<std::string> bodies(const std::string& command) const
    {
        std::vector<std::string> out;
        for (const auto& r : server->requests())
            if (r.command == command)
                out.push_back(r.body);
        return out;
    }

    // Declared before server: members are destroyed in reverse order, which matches stop().
    std::unique_ptr<DevService> service;
    std::unique_ptr<DevServer> server;
};
