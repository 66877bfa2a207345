#include "MainWindow.h"

#include "CommandLine.h"
#include "FormSetup.h"
#include "CommandRoad.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    // --help, --version and a wrong command line are answered before any Qt object exists: no display needed.
    const CommandLine commandLine = CommandLine::parse(argc, argv);
    if (commandLine.action != CommandLine::Action::Run)
        return commandLine.answer();

    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/zimvaroconfig.svg")));
    initZimvaroUi();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { shutdownServiceRequests(); });
    int rc = 0;
    {
        MainWindow w;
        w.show();
        rc = app.exec();
    }
    return rc;
}
