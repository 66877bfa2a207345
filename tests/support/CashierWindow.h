#pragma once
// A main window connected as the administrator through its connection page (PIN 1111), against a development
// service on `port`, with the cashier's pages offered. Settings live in `dir`, which becomes the working folder.
#include "CashierSettings.h"
#include "MainWindow.h"
#include "Session.h"
#include "Settings.h"
#include "UiTestHelpers.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// nullptr, with a warning, when the window could not be connected.
inline std::unique_ptr<MainWindow> openCashierWindow(const QTemporaryDir& dir, int port, QSize size = {})
{
    if (!useCashierSettings(dir.path(), port))
        return nullptr;
    auto win = std::make_unique<MainWindow>();
    if (size.isValid())
        win->resize(size);
    win->show();
    if (!QTest::qWaitForWindowExposed(win.get())) {
        qWarning("window not shown");
        return nullptr;
    }
    win->findChild<QLineEdit*>("edAccessPin")->setText("1111");
    QTest::mouseClick(win->findChild<QPushButton*>("btnCheckConnectionToZimvaro"), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return dialogTitle(win.get()) == QString("Соединение установлено"); }, 8000)) {
        qWarning("not connected: «%s»", qPrintable(dialogTitle(win.get())));
        return nullptr;
    }
    QTest::mouseClick(findDialogLayout(win.get())->buttons()[0], Qt::LeftButton);
    return win;
}
