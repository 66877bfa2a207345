#pragma once
// A session connected as the administrator (PIN 1111) to a development service on `port`, its settings in
// `dir`, which becomes the working folder; `cashierPages` also offers the report, money-placement and ticket
// pages. nullptr when the settings cannot be written.
#include "Session.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

inline std::unique_ptr<Session> connectedSession(const QTemporaryDir& dir, quint16 port, bool cashierPages = false)
{
    QDir::setCurrent(dir.path());
    QFile f(Settings::FileName);
    if (!f.open(QIODevice::WriteOnly))
        return nullptr;
    f.write(QString("{\"host\":\"127.0.0.1\",\"port\":%1,\"HTTPScheme\":\"http://\"%2}")
                .arg(port)
                .arg(cashierPages ? ",\"ShowCashierPages\":true" : "")
                .toUtf8());
    f.close();
    auto session = std::make_unique<Session>();
    session->settings().load();
    TKKMOperator op;
    op.id = 1;
    op.role = TKKMOperatorRole::lrAdministrator;
    session->setConnection(&op, "1111");
    return session;
}
