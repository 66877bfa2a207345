#include "MainWindow.h"

#include "Settings.h"
#include "FormSetup.h"
#include "CommandRoad.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The settings exist before any window.
    CreateSettings();
    QApplication app(argc, argv);
    InitZimvaroUi();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { ShutdownServiceRequests(); });
    int rc = 0;
    {
        MainWindow w;
        w.show();
        rc = app.exec();
    }
    AppSettings.reset();
    return rc;
}
