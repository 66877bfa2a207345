// Drives the main window against an in-process development service and saves pictures of its states.
// Run under a display (scripts/screenshots.sh uses Xvfb): zimvaro-screenshots OUTPUT_DIR
#include "DevServer.h"
#include "DocumentRenderer.h"
#include "MainWindow.h"
#include "Settings.h"
#include "DialogOverlay.h"
#include "Dialogs.h"
#include "FormSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

std::string_view EmbeddedDemoData();

namespace {

void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Save(QWidget* w, const QString& dir, const QString& name)
{
    Wait(450); // let the fades finish
    w->grab().save(QDir(dir).filePath(name));
    std::printf("saved %s\n", qPrintable(QDir(dir).filePath(name)));
}

void ClickNav(QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::AccessibleTextRole).toString() == text) {
            list->setCurrentRow(i);
            emit list->itemClicked(list->item(i));
        }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    InitZimvaroUi();

    DevService service;
    std::string error;
    service.LoadSeed(std::string(EmbeddedDemoData()), error);
    service.Render = RenderDocumentPng;
    DevServer::Options o;
    o.port = 0;
    o.log = false;
    DevServer server(service, o);
    if (server.Start(error) < 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    QTemporaryDir work;
    QDir::setCurrent(work.path());
    CreateSettings();
    AppSettings->setPort(server.Port());
    AppSettings->SaveSettings();

    auto* win = new MainWindow;
    win->show();
    Save(win, out, "01-first-start.png");

    win->findChild<QLineEdit*>("edAccessPin")->setText("1111");
    win->findChild<QPushButton*>("btnCheckConnectionToZimvaro")->click();
    Wait(800);
    Save(win, out, "02-connected-dialog.png");
    if (auto* d = FindDialogLayout(win))
        d->Hide();
    Save(win, out, "03-connected.png");

    win->findChild<QAbstractButton*>("btnHelpAccessPin")->click();
    Save(win, out, "04-help-dialog.png");
    FindDialogLayout(win)->Hide();

    ClickNav(win->findChild<QListWidget*>("lbxNavBarFooter"), "О приложении");
    Wait(600);
    Save(win, out, "05-about.png");

    // The cash-box page: list, details of a cash box with an open shift, its settings.
    ClickNav(win->findChild<QListWidget*>("lbxNavBar"), "Кассы");
    Wait(700);
    Save(win, out, "06-cash-boxes.png");
    auto* list = win->findChild<QListWidget*>("lbxCashBoxList");
    list->setCurrentRow(0);
    emit list->itemClicked(list->item(0));
    Wait(700);
    Save(win, out, "07-cash-box-details.png");
    win->findChild<QPushButton*>("btnCashBoxSettings")->click();
    Save(win, out, "08-cash-box-settings.png");

    // The three forms of adding.
    auto shootDialog = [&](const char* className, const QString& name) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits(className)) {
                Wait(900);
                w->grab().save(QDir(out).filePath(name));
                std::printf("saved %s\n", qPrintable(QDir(out).filePath(name)));
                return w;
            }
        return static_cast<QWidget*>(nullptr);
    };
    QMetaObject::invokeMethod(win->findChild<QObject*>("tiCashBox"), "actAddExistingCashBoxExecute");
    if (QWidget* f = shootDialog("AddCashBoxDialog", "09-add-cash-box.png")) {
        f->close();
    }
    QMetaObject::invokeMethod(win->findChild<QObject*>("tiCashBox"), "actAddNewCashBoxExecute");
    if (QWidget* f = shootDialog("SelectOfdDialog", "10-select-ofd.png")) {
        auto* cb = f->findChild<QComboBox*>("cbOfdList");
        cb->setCurrentIndex(0);
        f->findChild<QPushButton*>("btnGetVendorID")->click();
        if (QWidget* g = shootDialog("VendorIdDialog", "11-get-vendor-id.png"))
            g->close();
        f->close();
    }

    delete win;
    server.Stop();
    return 0;
}
