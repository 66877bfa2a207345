// One session of work in the Windows program's real main window, against a development service that runs
// elsewhere (on the Linux side when this runs under Wine): connect with the PIN, list the cash boxes, send a
// ticket of one position and see its receipt. Pictures of the screen at each step go to ZIMVARO_SHOTS.
// Environment: ZIMVARO_SCHEME (http or https), ZIMVARO_PORT, ZIMVARO_SHOTS (a directory, optional).
#include "UiTestHelpers.h"
#include "Session.h"
#include "DocumentImageWindow.h"
#include "MainWindow.h"
#include "PositionEditor.h"
#include "Settings.h"
#include "TicketPage.h"
#include "TwoLineItemDelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

// Walks one main window through a whole sale by sending it key and mouse events, as a user would.
// initTestCase() writes a settings file into a temporary directory before any window exists;
// session() then makes the window and goes through connection, cash boxes, ticket and receipt in
// one slot, because each step needs the state the one before it left. Service answers arrive while
// the event loop runs, so results are polled with timeouts instead of being read at once. The
// helpers take pictures, type text, wait for the overlay to go and find forms that open as windows
// of their own.
class TestWineSession : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_win;
    QString m_scheme = qEnvironmentVariable("ZIMVARO_SCHEME", "http");
    QString m_shots = qEnvironmentVariable("ZIMVARO_SHOTS");

    // The whole screen as the window system shows it, and the window as Qt draws it.
    void shot(const QString& name, QWidget* window)
    {
        // Without a picture directory this returns before the wait below, so such a run loses no
        // time on pictures.
        if (m_shots.isEmpty())
            return;
        QTest::qWait(500); // the fades
        QDir().mkpath(m_shots);
        // The scheme leads the file name, for example "http-1-start-window.png", so an http and an
        // https run can share one directory.
        const QString prefix = QDir(m_shots).filePath(m_scheme + "-" + name);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(prefix + "-screen.png");
        window->grab().save(prefix + "-window.png");
    }
    // One key event a character; letters beyond ASCII travel as the event's text, as a keyboard layout sends them.
    static void type(QWidget* w, const QString& text)
    {
        QVERIFY(w);
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, w,
                                c.unicode() < 128 ? QTest::asciiToKey(char(c.unicode())) : Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
    }
    // Steps that photograph or use a freshly loaded page call this first; their own polls only
    // prove that entries have arrived, not that the overlay is gone.
    void idle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(overlayGone(m_win.get()), 15000);
        settlePostedEvents();
    }
    template <class T>
    static T* shownForm()
    {
        // Stays null when no visible form of type T turns up within 15 seconds; callers check the
        // result before using it.
        T* form = nullptr;
        // On failure the QTRY macro leaves the enclosing function with a plain return, which a
        // function returning a pointer cannot contain. The lambda takes that return, and the null
        // pointer still reaches the caller.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                         for (QWidget* w : QApplication::topLevelWidgets())
                                             if (auto* f = qobject_cast<T*>(w); f && f->isVisible())
                                                 return (form = f) != nullptr;
                                         return false;
                                     }()),
                                     15000);
        }();
        return form;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(!qEnvironmentVariableIsEmpty("ZIMVARO_PORT"));
        // The settings file is opened by its bare name, so the current directory has to change
        // first for it to land in the temporary one.
        QDir::setCurrent(m_dir.path());
        QFile f(Settings::FileName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QString("{\"host\":\"127.0.0.1\",\"port\":%1,\"HTTPScheme\":\"%2://\",\"TrustedCertSuffix\":"
                        "\".zimvaro.local\",\"ShowCashierPages\":true}")
                    .arg(qEnvironmentVariable("ZIMVARO_PORT"), m_scheme)
                    .toUtf8());
        // Closing writes out the buffered text, so the file is complete before session() makes the
        // window.
        f.close();
        initZimvaroUi();
    }

    void session()
    {
        m_win = std::make_unique<MainWindow>();
        m_win->show();
        m_win->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        shot("1-start", m_win.get());

        auto* pin = findControl<QLineEdit>(m_win.get(), "edAccessPin");
        QVERIFY(pin);
        pin->setFocus();
        QTest::keyClicks(pin, "1111");
        QTest::mouseClick(findControl<QPushButton>(m_win.get(), "btnCheckConnectionToZimvaro"), Qt::LeftButton);
        // The dialog comes up only after the service has answered, hence the long timeout around
        // the title.
        QTRY_COMPARE_WITH_TIMEOUT(dialogTitle(m_win.get()), QString("Соединение установлено"), 15000);
        shot("2-connected", m_win.get());
        pressDialogButton(m_win.get(), 0);
        QTRY_VERIFY(dialogTitle(m_win.get()).isEmpty());

        clickNavItem(m_win.get(), "Кассы");
        auto* list = m_win->findChild<QListView*>("lbxCashBoxList");
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(entryCount(list) > 0, 15000);
        idle();
        shot("3-cashboxes", m_win.get());

        clickNavItem(m_win.get(), "Пробить чек");
        auto* boxes = m_win->findChild<QComboBox*>("cbTicketCashBoxList");
        QVERIFY(boxes);
        QTRY_VERIFY_WITH_TIMEOUT(boxes->count() > 0, 15000);
        idle();
        // Entries carry the cash box's ID as a qulonglong under TagRole, so the value searched for
        // is given the same type. A cash box that is not listed gives -1 and ends the test here.
        const int box = boxes->findData(qulonglong(100213), TagRole);
        QVERIFY(box >= 0);
        boxes->setCurrentIndex(box);
        auto* operation = m_win->findChild<QComboBox*>("cbOperationType");
        QVERIFY(operation);
        operation->setFocus();
        QTest::keyClick(operation, Qt::Key_Down);
        QVERIFY(operation->currentIndex() >= 0);

        QTest::mouseClick(findControl<QPushButton>(m_win.get(), "btnAddItem"), Qt::LeftButton);
        auto* editor = shownForm<PositionEditor>();
        QVERIFY(editor);
        editor->activateWindow();
        // keyClicks() reduces each character to Latin-1, which would lose the Cyrillic letters, so
        // the name goes through type().
        type(findControl<QLineEdit>(editor, "edItemName"), "Хлеб");
        auto* section = findControl<QComboBox>(editor, "cbSectionCode");
        QVERIFY(section);
        QTest::keyClick(section, Qt::Key_Down);
        QTest::keyClicks(findControl<QWidget>(editor, "edPrice"), "250");
        auto* quantity = findControl<QWidget>(editor, "edQuantity");
        QVERIFY(quantity);
        // Selecting the old quantity first makes the typed 2 replace it; otherwise a 1 already
        // there could turn into 12 or 21.
        QTest::keyClick(quantity, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(quantity, "2");
        auto* measure = findControl<QComboBox>(editor, "cbMeasure");
        QVERIFY(measure);
        QTest::keyClick(measure, Qt::Key_Down);
        shot("4-position", editor);
        QTest::keyClick(measure, Qt::Key_Return); // the editor's main button
        // This relies on the closed editor staying a child of the window, hidden but not deleted.
        QTRY_VERIFY_WITH_TIMEOUT(!m_win->findChild<PositionEditor*>()->isVisible(), 15000);
        m_win->activateWindow();
        auto* ticket = m_win->findChild<TicketPage*>();
        QVERIFY(ticket);
        QCOMPARE(ticket->positionCount(), 1);

        // Two pieces at 250 come to 500, so the cash matches the total exactly.
        QTest::keyClicks(findControl<QWidget>(m_win.get(), "edCash"), "500");
        shot("5-ticket", m_win.get());
        QTest::mouseClick(findControl<QPushButton>(m_win.get(), "btnCompleteTIcket"), Qt::LeftButton);
        auto* receipt = shownForm<DocumentImageWindow>();
        QVERIFY(receipt);
        QTest::qWait(1500); // the image
        shot("6-receipt", receipt);
        receipt->close();
        QTRY_COMPARE_WITH_TIMEOUT(ticket->positionCount(), 0, 15000); // an accepted ticket starts the next one
    }

    void cleanupTestCase()
    {
        // Runs even when session() stopped at a failed check, so the window goes while the
        // application object still exists.
        m_win.reset();
    }
};

QTEST_MAIN(TestWineSession)
#include "wine_session.moc"
