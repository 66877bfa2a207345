#pragma once
// The development service in process on a loopback port, holding the demo data grown to N cash boxes and N
// operators (BenchData.h), for the benchmarks that drive the program against it.
#include "BenchData.h"
#include "DevServer.h"
#include "DevService.h"
#include "Settings.h"

#include <QFile>
#include <QString>

#include <fstream>
#include <memory>
#include <string>

struct BenchService
{
    DevService service;
    std::unique_ptr<DevServer> server;

    // Loads the data of `n` entries (written to `dataFile` first and read back from it, as `zimvaro-devservice
    // --data FILE` would, when one is named) and serves it on a free port. False with `error` set otherwise.
    bool start(int n, std::string& error, const QString& dataFile = {})
    {
        std::string data = makeData(n);
        if (!dataFile.isEmpty()) {
            {
                std::ofstream f(dataFile.toStdString(), std::ios::binary);
                f << data;
            }
            data = readFile(dataFile);
        }
        if (!service.loadSeed(data, error))
            return false;
        DevServer::Options o;
        o.port = 0;
        o.log = false;
        server = std::make_unique<DevServer>(service, o);
        return server->start(error) > 0;
    }
    int port() const { return server ? server->port() : 0; }

    // The settings file of the working folder, pointed at this service, with the cashier's pages offered.
    bool writeSettings() const
    {
        QFile settings(Settings::FileName);
        if (!settings.open(QIODevice::WriteOnly))
            return false;
        settings.write(
            QString("{\"host\":\"127.0.0.1\",\"port\":%1,\"HTTPScheme\":\"http://\",\"ShowCashierPages\":true}")
                .arg(port())
                .toUtf8());
        return settings.flush();
    }
};
