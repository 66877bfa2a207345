#include "fm_Main.h"

#include "lib_Classes.h"
#include "lib_MainForms.h"
#include "lib_ServiceCall.h"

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
        TfmMain w;
        w.show();
        rc = app.exec();
    }
    Settings.reset();
    return rc;
}
