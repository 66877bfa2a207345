#pragma once
// What the page tests share: the development service in process, a fresh working folder, a main window
// connected to the service, the control look-up and entering a page through the navigation. A test class
// inherits it beside QObject.
#include "CashierWindow.h"
#include "ConnectedSettings.h"
#include "DevServiceFixture.h"
#include "MainWindow.h"
#include "UiTestHelpers.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class WindowFixture
{
protected:
    DevServiceFixture m_dev;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_win;

    // The control named `name` in `in`, or in the main window.
    template <class T = QWidget>
    T* find(const char* name, QWidget* in = nullptr)
    {
        return findControl<T>(in ? in : m_win.get(), name);
    }
    QWidget* win() const { return m_win.get(); }

    // A window connected as the administrator without asking the service; `cashierPages` also offers the
    // report, money-placement and ticket pages.
    bool openConnectedWindow(bool cashierPages = false)
    {
        m_dir = std::make_unique<QTemporaryDir>();
        auto session = connectedSession(*m_dir, static_cast<quint16>(m_dev.port()), cashierPages);
        if (!session)
            return false;
        m_win = std::make_unique<MainWindow>(std::move(session));
        m_win->show();
        return QTest::qWaitForWindowExposed(m_win.get());
    }
    // A window connected through its connection page, as a user does, with the cashier's pages offered.
    bool openCashierWindow(QSize size = {})
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_win = ::openCashierWindow(*m_dir, m_dev.port(), size);
        return m_win != nullptr;
    }
    // Clicks the navigation item `item` and waits until the page has asked `command` once more and its
    // overlay is gone.
    bool navigateTo(const QString& item, const char* command = "GetKKMList")
    {
        const size_t asked = m_dev.bodies(command).size();
        clickNavItem(m_win.get(), item);
        return QTest::qWaitFor([&] { return m_dev.bodies(command).size() > asked; }, 5000) &&
               QTest::qWaitFor([&] { return overlayGone(m_win.get()); }, 5000);
    }
};
