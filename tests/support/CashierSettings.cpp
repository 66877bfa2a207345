/*
 * Writes a four-key JSON settings file that a later Settings::load() can read.
 */
#include "CashierSettings.h"

#include "Settings.h"

#include <QDir>
#include <QFile>

bool useCashierSettings(const QString& dirPath, int port)
{
    // Settings::FileName is relative, so the folder must change before the file is opened.
    QDir::setCurrent(dirPath);
    QFile f(Settings::FileName);
    if (!f.open(QIODevice::WriteOnly)) {
        qWarning("cannot write the settings");
        return false;
    }
    f.write(QString("{\"host\":\"127.0.0.1\",\"port\":%1,\"HTTPScheme\":\"http://\",\"ShowCashierPages\":true}")
                .arg(port)
                .toUtf8());
    f.close();
    return true;
}
