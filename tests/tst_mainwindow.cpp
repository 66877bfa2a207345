/*
 * Drives the real main window through its named widgets against a local development service, and
 * checks connecting, navigation by role, saved settings and the connect button. One service runs
 * for the whole class, while every test builds its own window in its own temporary directory and
 * cleanup() destroys it. The usual path is open(), which writes a settings file and shows the
 * window, then connectWith(), which types a PIN and waits for the result dialog. The test then
 * compares the widgets, the session and the request bodies the service recorded. Tests share the
 * process's current directory, so it must be switched before a window is made.
 */
#include "DevServiceFixture.h"
#include "UiTestHelpers.h"
#include "MainWindow.h"
#include "CashBoxPage.h"
#include "TicketPage.h"
#include "NavItem.h"
#include "Session.h"
#include "Settings.h"
#include "ErrorCatalogue.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT
    DevServiceFixture m_dev;
    // Declared before m_win so that on destruction the window goes first and the directory with
    // its settings file is removed after it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_win;

    // The search starts at m_win, so a window must exist. The window owns the returned widget, and
    // the pointer dies with m_win.reset().
    template <class T>
    T* find(const char* name)
    {
        return FindControl<T>(m_win.get(), name);
    }
    QStringList nav() { return ItemTexts(find<QListWidget>("lbxNavBar")); }
    QStringList footer() { return ItemTexts(find<QListWidget>("lbxNavBarFooter")); }
    // The identifiers the items of both lists carry, main list first.
    QList<NavItem> navIds()
    {
        // The result keeps display order, and QCOMPARE on lists is order-sensitive. The footer is
        // read last, which is why the expected lists end in NavItem::About.
        QList<NavItem> ids;
        for (const char* name : {"lbxNavBar", "lbxNavBarFooter"}) {
            auto* list = find<QListWidget>(name);
            for (int i = 0; i < list->count(); ++i)
                ids << static_cast<NavItem>(list->item(i)->data(Qt::UserRole).toInt());
        }
        return ids;
    }

    // Opens the window in a fresh working directory whose settings point at the development service.
    void open(bool withSettings = true, const QString& moreSettings = {})
    {
        // A new directory for each window means no settings left by an earlier test can be read.
        m_dir = std::make_unique<QTemporaryDir>();
        QDir::setCurrent(m_dir->path());
        // Without the file the window has to start from its own defaults, which is the case
        // firstStart() examines.
        if (withSettings) {
            // The file object lives only in this block, so it is flushed and closed before the
            // window is made and reads it.
            QFile f(Settings::FileName);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QString("{\"host\":\"127.0.0.1\",\"port\":%1,\"HTTPScheme\":\"http://\"%2}")
                        .arg(m_dev.port())
                        .arg(moreSettings)
                        .toUtf8());
        }
        m_win = std::make_unique<MainWindow>();
        m_win->show();
        // Simulated clicks and visibility checks need a window that is really on screen, and
        // show() alone does not wait for that.
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
    }

    // Goes through the same steps as a user and returns with the result dialog still open, whether
    // the check succeeded or failed. The caller reads the dialog and dismisses it before clicking
    // elsewhere. Host and port must already be filled in, or the button stays disabled and the
    // first check fails.
    void connectWith(const QString& pin)
    {
        find<QLineEdit>("edAccessPin")->setText(pin);
        auto* b = find<QPushButton>("btnCheckConnectionToZimvaro");
        QVERIFY(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        // The title is awaited, not the text, because a failure may have an empty text, as in the
        // "500 empty body" row.
        QTRY_VERIFY_WITH_TIMEOUT(!DialogTitle(m_win.get()).isEmpty(), 8000);
        QTRY_VERIFY(OverlayGone(m_win.get()));
    }

    // Finds the item by its accessible text and clicks the centre of its rectangle. The click goes
    // to the viewport because item views take mouse input there, and visualItemRect() gives
    // viewport coordinates. A missing item fails the test by name.
    void clickNav(QListWidget* list, const QString& text)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::AccessibleTextRole).toString() == text) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
                return;
            }
        QFAIL(qPrintable("no navigation item " + text));
    }

private slots:
    void initTestCase()
    {
        initZimvaroUi();
        QVERIFY(m_dev.start());
    }
    void cleanupTestCase() { m_dev.stop(); }
    // Runs before each data row too, so request counts, such as the single GetVersionInfo in
    // connectByRole(), cover one row only.
    void init() { m_dev.server->ClearRequests(); }
    void cleanup()
    {
        // A fault set by one row would otherwise still shape the answers given to the next.
        m_dev.server->ClearFaults();
        // The window goes while the service is still running. Its directory stays until the next
        // test replaces it.
        m_win.reset();
    }

    void firstStart()
    {
        open(false);
        QVERIFY(QFile::exists(Settings::FileName));
        QCOMPARE(m_win->windowTitle(), QString("Zimvaro - Конфигуратор"));
        QCOMPARE(m_win->size(), QSize(800, 627));
        QCOMPARE(nav(), QStringList{"Подключение"});
        QCOMPARE(footer(), QStringList{"О приложении"});
        QCOMPARE(navIds(), (QList<NavItem>{NavItem::Connection, NavItem::About}));
        QCOMPARE(find<QLineEdit>("edZimvaroHost")->text(), QString("127.0.0.1"));
        QCOMPARE(find<QLineEdit>("edZimvaroPort")->text(), QString("8080"));
        QCOMPARE(find<QComboBox>("cbHTTPScheme")->currentText(), QString("http://"));
        QVERIFY(!find<QPushButton>("btnCheckConnectionToZimvaro")->isEnabled());
        QVERIFY(find<QWidget>("NavBarHeader")->isHidden());
        QCOMPARE(find<QStackedWidget>("tcMain")->currentWidget()->objectName(), QString("tiConnection"));
        // The about page before connecting: our version, no request.
        clickNav(find<QListWidget>("lbxNavBarFooter"), "О приложении");
        QCOMPARE(find<QStackedWidget>("tcMain")->currentWidget()->objectName(), QString("tiAbout"));
        QCOMPARE(find<QLabel>("lbZimvaroConfigVer")->text(), QString("1.0.4"));
        QCOMPARE(find<QLabel>("lbZimvaroVer")->text(), QString("Отсутствует подключение"));
        // The absence of a request cannot be polled for, so a short wait gives an unwanted one
        // time to arrive before the list is checked.
        QTest::qWait(100);
        QVERIFY(m_dev.server->Requests().empty());
        // The two lists act as one selection: choosing an item in the footer clears the choice in
        // the main list.
        QCOMPARE(find<QListWidget>("lbxNavBar")->selectedItems().size(), 0);
    }

    void connectByRole_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<NavItem>>("ids");
        QTest::newRow("administrator")
            << "1111" << QStringList{"Подключение", "Кассы", "Операторы ККМ"} << "Администратор"
            << QList<NavItem>{NavItem::Connection, NavItem::CashBoxes, NavItem::Operators, NavItem::About};
        QTest::newRow("senior cashier") << "2222" << QStringList{"Подключение"} << "Старший кассир Айгерим"
                                        << QList<NavItem>{NavItem::Connection, NavItem::About};
        // The blanks around this PIN check trimming: " 3333 " has to connect and be kept in the
        // session as "3333".
        QTest::newRow("cashier") << " 3333 " << QStringList{"Подключение"} << "Кассир Ерлан"
                                 << QList<NavItem>{NavItem::Connection, NavItem::About};
    }
    // Connects once for each role and compares the dialog, both navigation lists, the operator's
    // name and the stored PIN. These settings have no ShowCashierPages key, so both cashier roles
    // see only the connection and about pages.
    void connectByRole()
    {
        QFETCH(QString, pin);
        QFETCH(QStringList, items);
        QFETCH(QString, name);
        QFETCH(QList<NavItem>, ids);
        open();
        connectWith(pin);
        QCOMPARE(DialogTitle(m_win.get()), QString("Соединение установлено"));
        QCOMPARE(DialogText(m_win.get()), QString("Соединение с сервером успешно установлено"));
        QCOMPARE(nav(), items);
        QCOMPARE(footer(), QStringList{"О приложении"});
        QCOMPARE(navIds(), ids);
        for (NavItem id : navIds())
            QVERIFY(!hiddenNavItems().count(id)); // reports, money placement, ticket and the rest stay out
        QCOMPARE(QString::fromStdString(m_win->session().connectedOperator().name), name);
        QCOMPARE(m_win->session().settings().pinCode(), pin.trimmed().toStdString());
        // Adding the role's items must not move the selection away from the connection page.
        QCOMPARE(find<QListWidget>("lbxNavBar")->currentRow(), 0);
        // The PIN went as the trimmed "pin" member and never reaches the settings file.
        QFile f(Settings::FileName);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains(pin.trimmed().toUtf8()));
        // The dialog has to be closed before the next click on the navigation list.
        PressDialogButton(m_win.get(), 0);
        // The about page now asks the service for its version.
        clickNav(find<QListWidget>("lbxNavBarFooter"), "О приложении");
        // The version comes with an asynchronous answer, so the label is polled instead of being
        // read once.
        QTRY_COMPARE(find<QLabel>("lbZimvaroVer")->text(), QString("3.2.1-dev"));
        // Exactly one request: opening the about page asks once, and connecting does not ask for
        // the version at all.
        QCOMPARE(m_dev.bodies("GetVersionInfo").size(), size_t(1));
        QVERIFY(find<QListWidget>("lbxNavBar")->selectedItems().isEmpty());
    }

    // The report, money-placement and ticket pages are offered only when the settings ask for them, and then
    // by role: a cashier gets money placement and ticket, a senior cashier also reports, an administrator all.
    void cashierPagesOnRequest_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QList<NavItem>>("ids");
        using N = NavItem;
        // Both begin with a comma because open() pastes them after the last member of its JSON
        // object.
        const QString on = ",\"ShowCashierPages\":true", off = ",\"ShowCashierPages\":false";
        QTest::newRow("administrator, key absent") << QString() << "1111"
                                                   << QList<N>{N::Connection, N::CashBoxes, N::Operators, N::About};
        QTest::newRow("administrator, off") << off << "1111"
                                            << QList<N>{N::Connection, N::CashBoxes, N::Operators, N::About};
        QTest::newRow("administrator, on") << on << "1111"
                                           << QList<N>{N::Connection, N::CashBoxes, N::Operators, N::Reports,
                                                       N::MoneyPlacement, N::Ticket, N::About};
        QTest::newRow("senior cashier, key absent") << QString() << "2222" << QList<N>{N::Connection, N::About};
        QTest::newRow("senior cashier, on")
            << on << "2222" << QList<N>{N::Connection, N::Reports, N::MoneyPlacement, N::Ticket, N::About};
        QTest::newRow("cashier, key absent") << QString() << "3333" << QList<N>{N::Connection, N::About};
        QTest::newRow("cashier, on") << on << "3333"
                                     << QList<N>{N::Connection, N::MoneyPlacement, N::Ticket, N::About};
        // An empty PIN means the test never connects. The setting alone must not add pages, since
        // they also depend on the operator's role.
        QTest::newRow("not connected, on") << on << QString() << QList<N>{N::Connection, N::About};
    }
    void cashierPagesOnRequest()
    {
        QFETCH(QString, settings);
        QFETCH(QString, pin);
        QFETCH(QList<NavItem>, ids);
        open(true, settings);
        // Only rows with a PIN connect, and only then is there a result dialog to close.
        if (!pin.isEmpty()) {
            connectWith(pin);
            PressDialogButton(m_win.get(), 0);
        }
        QCOMPARE(navIds(), ids);
        // Once connected, the offered pages are made ahead of their first opening, asking the service nothing;
        // a page the operator is not offered is never made.
        const auto asked = [&] {
            // Adds up the recorded bodies of three commands. GetOperatorList also answers the PIN
            // check when connecting, so the total is compared with an earlier reading and not with
            // zero.
            size_t n = 0;
            for (const char* c : {"GetKKMList", "GetOperatorList", "GetVersionInfo"})
                n += m_dev.bodies(c).size();
            return n;
        };
        const size_t askedBefore = asked();
        // Must become true in the row without a connection as well, where there are no extra pages
        // to make.
        QTRY_VERIFY(m_win->pagesPrepared());
        // Leaves time for a late request, so that the comparison below would notice it.
        QTest::qWait(50);
        QCOMPARE(asked(), askedBefore);
        // findChild() searches the whole object tree, so a page counts as made even if it has
        // never been shown. The two sides must agree: present when offered, absent when not.
        QCOMPARE(m_win->findChild<CashBoxPage*>() != nullptr, ids.contains(NavItem::CashBoxes));
        QCOMPARE(m_win->findChild<TicketPage*>() != nullptr, ids.contains(NavItem::Ticket));
        // Each page offered opens; the money placement page is the real one.
        for (const QString& text : nav()) {
            clickNav(find<QListWidget>("lbxNavBar"), text);
            QTRY_VERIFY(OverlayGone(m_win.get()));
            if (text == "Внесение / Изъятие") {
                QCOMPARE(find<QStackedWidget>("tcMain")->currentWidget()->objectName(), QString("tiMoneyPlacement"));
                QVERIFY(find<QWidget>("btnMoneyPlacement"));
            }
            // Opening a page may bring up a dialog. It is closed here so that the click on the
            // next item is not blocked.
            if (DialogTitle(m_win.get()) != QString())
                PressDialogButton(m_win.get(), 0);
        }
    }

    // A status of 0 means no fault is set and the service itself refuses the PIN. The other rows
    // replace the answer to GetOperatorList.
    void failedChecksChangeNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("wrong pin") << 0 << "" << false << "9999" << "Ошибка"
                                   << QString::fromStdString(errorTextByCode(403));
        // HTTP success is not enough: a nonzero response_code in the body is a refusal, and its
        // text comes from errorTextByCode().
        QTest::newRow("200 with a refusal") << 200 << R"({"response_code":5})" << true << "1111" << "Ошибка"
                                            << QString::fromStdString(errorTextByCode(5));
        QTest::newRow("500 empty body") << 500 << "" << true << "1111" << "Ошибка" << "";
        QTest::newRow("not json") << 200 << "<html><body>Bad gateway</body></html>" << true << "1111" << "Ошибка"
                                  << "Сервер прислал ответ, который не удалось прочитать.";
    }
    // Whatever the kind of failure, the session must stay as it was before the attempt: operator
    // id 0, no PIN kept and no pages added to the navigation.
    void failedChecksChangeNothing()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(bool, replace);
        QFETCH(QString, pin);
        QFETCH(QString, title);
        QFETCH(QString, text);
        open();
        // The fault is set after open() but before connectWith(), so it meets the PIN check.
        if (status != 0)
            m_dev.server->SetFault("GetOperatorList", {status, body.toStdString(), replace, 0, -1});
        connectWith(pin);
        QCOMPARE(DialogTitle(m_win.get()), title);
        QCOMPARE(DialogText(m_win.get()), text);
        QCOMPARE(m_win->session().connectedOperator().id, 0u);
        QVERIFY(m_win->session().settings().pinCode().empty());
        QCOMPARE(nav(), QStringList{"Подключение"});
    }

    // When no answer comes at all, the dialog has its own title, "Ошибка соединения", unlike the
    // plain "Ошибка" shown for a refusal or an unreadable answer.
    void serviceStopped()
    {
        open();
        m_win->session().settings().setPort(1); // nothing listens there
        find<QLineEdit>("edZimvaroPort")->setText("1");
        connectWith("1111");
        QCOMPARE(DialogTitle(m_win.get()), QString("Ошибка соединения"));
        QCOMPARE(DialogText(m_win.get()), QString("Не удается установить соединение с сервером"));
        QVERIFY(OverlayGone(m_win.get()));
    }

    // Editing a field is enough to store it, with no save step. The host is trimmed, so "
    // localhost\t" becomes "localhost", and an empty port field is stored as 8080.
    void connectionFieldsSaveSettings()
    {
        open();
        find<QLineEdit>("edZimvaroHost")->setText("  localhost\t");
        QCOMPARE(m_win->session().settings().host(), std::string("localhost"));
        find<QLineEdit>("edZimvaroPort")->setText("");
        QCOMPARE(m_win->session().settings().port(), 8080);
        find<QComboBox>("cbHTTPScheme")->setCurrentIndex(0);
        // A second Settings object loads the same file, which proves that the values reached the
        // disk and not just the session's memory.
        Settings reread(m_win->session().settings().filePath());
        reread.load();
        QCOMPARE(reread.httpScheme(), std::string("https://"));
        QCOMPARE(reread.host(), std::string("localhost"));
        QCOMPARE(reread.port(), 8080);
        // The wheel never changes the scheme.
        auto* cb = find<QComboBox>("cbHTTPScheme");
        // One wheel notch down, which would move a plain combo box from index 0 to the next entry.
        QWheelEvent wheel(QPointF(5, 5), cb->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        // sendEvent() delivers the event before it returns, so the index can be checked at once.
        QApplication::sendEvent(cb, &wheel);
        QCOMPARE(cb->currentIndex(), 0);
    }

    void unknownSchemeInFile()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QDir::setCurrent(m_dir->path());
        QFile f(Settings::FileName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"host\":\"h\",\"port\":5,\"HTTPScheme\":\"ftp://\"}");
        // The file is still in scope when the window is made, so it has to be closed here for its
        // contents to be readable.
        f.close();
        m_win = std::make_unique<MainWindow>();
        QCOMPARE(find<QComboBox>("cbHTTPScheme")->currentIndex(), -1);
        QCOMPARE(m_win->session().settings().url(), std::string("ftp://h:5/"));
    }

    // The button needs a non-empty host, a nonzero port and a PIN. A host of one blank counts as
    // filled, so the rule looks at the raw text and not at the trimmed value.
    void connectButtonRule_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("all set") << "127.0.0.1" << "8080" << "1" << true;
        QTest::newRow("blank host counts") << " " << "8080" << "1" << true;
        QTest::newRow("no host") << "" << "8080" << "1" << false;
        QTest::newRow("port 0") << "h" << "0" << "1" << false;
        QTest::newRow("no port") << "h" << "" << "1" << false;
        QTest::newRow("no pin") << "h" << "1" << "" << false;
    }
    void connectButtonRule()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, pin);
        QFETCH(bool, enabled);
        if (!m_win)
            open();
        find<QLineEdit>("edZimvaroHost")->setText(host);
        find<QLineEdit>("edZimvaroPort")->setText(port);
        find<QLineEdit>("edAccessPin")->setText(pin);
        QCOMPARE(find<QPushButton>("btnCheckConnectionToZimvaro")->isEnabled(), enabled);
        // isVisible() is true only if the window itself is shown, which open() has seen to. Both
        // helper buttons follow the text of their own field, whatever the state of the connect
        // button.
        QCOMPARE(find<QWidget>("btnZimvaroHostClear")->isVisible(), !host.isEmpty());
        QCOMPARE(find<QWidget>("btnConnectionPinCodeShow")->isVisible(), !pin.isEmpty());
    }

    // The help text is built on each click, so a default PIN changed in the session's settings
    // shows at the next click without reopening the window.
    void pinHelpTextComesFromSettings()
    {
        open();
        QTest::mouseClick(find<QWidget>("btnHelpAccessPin"), Qt::LeftButton);
        // Out of the box: the PIN the build was configured with.
        QCOMPARE(DialogText(m_win.get()), QString("Введите ПИН-код для подтверждения выполнения текущей операции. "
                                                  "По умолчанию " ZIMVARO_DEFAULT_SERVICE_PIN));
        m_win->session().settings().setServiceDefaultPin("4321");
        QTest::mouseClick(find<QWidget>("btnHelpAccessPin"), Qt::LeftButton);
        QCOMPARE(DialogTitle(m_win.get()), QString("ПИН-код"));
        QCOMPARE(DialogText(m_win.get()),
                 QString("Введите ПИН-код для подтверждения выполнения текущей операции. По умолчанию 4321"));
    }

    void closingTheWindowWithARequestInFlight()
    {
        open();
        // Holds the answer back long enough for the window to be destroyed first.
        m_dev.server->SetFault("GetOperatorList", {200, {}, false, 800, -1});
        find<QLineEdit>("edAccessPin")->setText("1111");
        // connectWith() cannot be used here, as it would wait for the dialog that the answer
        // brings.
        QTest::mouseClick(find<QPushButton>("btnCheckConnectionToZimvaro"), Qt::LeftButton);
        // QPointer turns null when its object is destroyed, so it can show after the reset that
        // the session went with the window and that the pending request did not keep it alive.
        QPointer<Session> session(&m_win->session());
        m_win.reset();
        QTest::qWait(1300); // the answer arrives for a window that is gone, and nothing is left to connect
        QVERIFY(!session);
    }
};

// Supplies main() with the application object that widgets need. The include after it brings in
// the meta-object code for a Q_OBJECT class declared in a source file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
