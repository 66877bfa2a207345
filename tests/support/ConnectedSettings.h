#pragma once
// Settings for a program connected as the administrator to a development service on `port`, in `dir`;
// `cashierPages` also offers the report, money-placement and ticket pages.
#include "CurrentOperator.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

inline bool UseConnectedSettings(const QTemporaryDir& dir, quint16 port, bool cashierPages = false)
{
    QDir::setCurrent(dir.path());
    QFile f(Settings::FileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QString("{\"host\":\"127.0.0.1\",\"port\":%1,\"HTTPScheme\":\"http://\"%2}")
                .arg(port)
                .arg(cashierPages ? ",\"ShowCashierPages\":true" : "")
                .toUtf8());
    f.close();
    CreateSettings();
    AppSettings->setPinCode("1111");
    CurrentOperator = {};
    CurrentOperator.id = 1;
    CurrentOperator.role = TKKMOperatorRole::lrAdministrator;
    return true;
}
