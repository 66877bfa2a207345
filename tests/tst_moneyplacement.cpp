/*
 * Tests the cash deposit and withdrawal page from its widgets through to the record the service
 * receives. Before each test init() clears the recorded requests, connects a new window and enters
 * the page, and cleanup() destroys that window. A test picks a cash box, an operation and a sum,
 * presses confirm, then compares the dialog with the MoneyPlacement body read back by
 * sentRecord(). That helper expects exactly one body, so it depends on the clearing done in
 * init().
 */
#include "WindowFixture.h"
#include "DevServiceFixture.h"
#include "UiTestHelpers.h"
#include "CashierWindow.h"
#include "MainWindow.h"
#include "Session.h"
#include "ErrorCatalogue.h"
#include "ReportRecords.h"
#include "Settings.h"
#include "TwoLineItemDelegate.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

Q_DECLARE_METATYPE(TMoneyPlacementEnum)

// The "Внесение / Изъятие" page against the development service, as the administrator.
class TestMoneyPlacement : public QObject, protected WindowFixture
{
    Q_OBJECT

    QComboBox* cashBoxes() { return find<QComboBox>("cbMoneyPlacementCashBoxList"); }
    // These accessors search again on each call. Every test has a new window, so a stored pointer
    // would outlive its widget.
    QPushButton* confirm() { return find<QPushButton>("btnMoneyPlacement"); }
    QLineEdit* sum() { return find<QLineEdit>("edMoneyPlacementSum"); }
    QRadioButton* deposit() { return find<QRadioButton>("rbMoneyPlacementDeposit"); }
    QRadioButton* withdrawal() { return find<QRadioButton>("rbMoneyPlacementWithDrawal"); }

    void clickNav(const QString& text) { clickNavItem(m_win.get(), text); }

    // Window connected as the administrator, the page entered and its cash-box list loaded.
    void openPage()
    {
        // Must succeed first, as the page is offered only in a connected window that shows the
        // cashier pages.
        QVERIFY(openCashierWindow());
        enterPage();
    }
    // Kept apart from openPage() so that a test can leave the page and come back in the same
    // window.
    void enterPage()
    {
        QVERIFY(navigateTo("Внесение / Изъятие"));
        QCOMPARE(find<QStackedWidget>("tcMain")->currentWidget()->objectName(), QString("tiMoneyPlacement"));
        // The list arrives with an asynchronous answer, so the count is polled. Tests may pick a
        // cash box only after this.
        QTRY_COMPARE(cashBoxes()->count(), 5);
    }
    void pickCashBox(uint32_t ofdId)
    {
        // Looks the box up by the id stored with the item, so tests do not depend on the order of
        // the list. The cast gives findData() a variant to compare with the stored one, and an
        // unknown id yields -1.
        const int i = cashBoxes()->findData(static_cast<qulonglong>(ofdId), TagRole);
        QVERIFY(i >= 0);
        cashBoxes()->setCurrentIndex(i);
    }
    // The one MoneyPlacement body the service received, read back as a record.
    TSimpleMoneyPlacementRequest sentRecord()
    {
        const auto bodies = m_dev.bodies("MoneyPlacement");
        TSimpleMoneyPlacementRequest m;
        // With no body, front() would be undefined, and with several it would be unclear which one
        // is meant. The default record returned instead lets the caller's comparisons report the
        // failure, with the count in the log.
        if (bodies.size() != 1) {
            qWarning("%d MoneyPlacement bodies", int(bodies.size()));
            return m;
        }
        zj::fromJson(bodies.front(), m);
        return m;
    }

private slots:
    void initTestCase()
    {
        initZimvaroUi();
        QVERIFY(m_dev.start());
    }
    void cleanupTestCase() { m_dev.stop(); }
    void init()
    {
        // Cleared before the page opens, so the requests made while connecting stay on record but
        // the MoneyPlacement count starts at zero.
        m_dev.server->clearRequests();
        openPage();
    }
    void cleanup()
    {
        // A delay or replaced answer left in place would carry over into the next test.
        m_dev.server->clearFaults();
        m_win.reset();
    }

    void firstLook()
    {
        QCOMPARE(find<QLabel>("lbMoneyPlacementTabHeader")->text(), QString("Внесение/Изъятие"));
        // The list is loaded but nothing is chosen for the user, neither a cash box nor an
        // operation, which is why confirm starts out disabled.
        QCOMPARE(cashBoxes()->currentIndex(), -1);
        QCOMPARE(cashBoxes()->placeholderText(), QString("Выберите кассу"));
        QCOMPARE(cashBoxes()->itemText(0), QString("Касса 1 — торговый зал"));
        QCOMPARE(cashBoxes()->itemData(0, DetailRole).toString(), QString("ID:100213 РНМ:010102365478"));
        QVERIFY(!deposit()->isChecked() && !withdrawal()->isChecked());
        QVERIFY(!confirm()->isEnabled());
        QCOMPARE(confirm()->text(), QString("Подтвердить"));
        QCOMPARE(sum()->placeholderText(), QString("0"));
        // Only digits and the point get in.
        QTest::keyClicks(sum(), "1a2,3.-4 5");
        // The letter, the comma, the minus sign and the blank are dropped one by one as they are
        // typed, leaving 123.45.
        QCOMPARE(sum()->text(), QString("123.45"));
        QTest::mouseClick(find<QToolButton>("btnHelpMoneyPlacementSum"), Qt::LeftButton);
        QCOMPARE(dialogTitle(m_win.get()), QString("Сумма"));
        QCOMPARE(dialogText(m_win.get()), QString("Укажите сумму операции или позиции. Введите точное значение"));
    }

    // The two radio buttons form one exclusive choice: picking one releases the other.
    void operationsExcludeEachOther()
    {
        QTest::mouseClick(deposit(), Qt::LeftButton);
        QVERIFY(deposit()->isChecked());
        QTest::mouseClick(withdrawal(), Qt::LeftButton);
        QVERIFY(withdrawal()->isChecked() && !deposit()->isChecked());
        // A click on the chosen one keeps it: one operation is always chosen once picked.
        QTest::mouseClick(withdrawal(), Qt::LeftButton);
        QVERIFY(withdrawal()->isChecked());
    }

    // Confirm asks for a cash box, an operation and a sum text that is not empty. It does not ask
    // whether the text is a number, so "." and "1..2" enable it too.
    void confirmRule_data()
    {
        QTest::addColumn<bool>("pickBox");
        QTest::addColumn<bool>("pickOperation");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("all given") << true << true << "10" << true;
        QTest::newRow("a single point is a sum text") << true << true << "." << true;
        QTest::newRow("two points are a sum text") << true << true << "1..2" << true;
        QTest::newRow("no cash box") << false << true << "10" << false;
        QTest::newRow("no operation") << true << false << "10" << false;
        QTest::newRow("no sum") << true << true << "" << false;
    }
    void confirmRule()
    {
        QFETCH(bool, pickBox);
        QFETCH(bool, pickOperation);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        if (pickBox)
            pickCashBox(100213);
        if (pickOperation)
            QTest::mouseClick(deposit(), Qt::LeftButton);
        // Typed key by key so that the text passes through the field's input filter, as it would
        // for a user.
        QTest::keyClicks(sum(), text);
        QCOMPARE(confirm()->isEnabled(), enabled);
    }

    // The clear button has to do more than empty the field: confirm must notice the change and
    // become disabled again.
    void clearingTheSumDisables()
    {
        pickCashBox(100213);
        QTest::mouseClick(deposit(), Qt::LeftButton);
        QTest::keyClicks(sum(), "25");
        QVERIFY(confirm()->isEnabled());
        auto* clear = find<QToolButton>("btnMoneyPlacementSumClear");
        QVERIFY(clear->isVisible());
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(sum()->text(), QString());
        QVERIFY(!confirm()->isEnabled());
    }

    // Each row gives the typed text and the number that must be sent for it. Text that is no valid
    // number is sent as 0, and the message then comes from error code 53.
    void sending_data()
    {
        QTest::addColumn<uint>("ofdId");
        QTest::addColumn<bool>("withdraw");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("sent");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const QString ok = "Успешно!";
        QTest::newRow("withdrawal 150.5") << 100213u << true << "150.5" << 150.5 << ok
                                          << "Изъятие средств выполнено успешно.";
        QTest::newRow("deposit 1000") << 200455u << false << "1000" << 1000.0 << ok
                                      << "Внесение средств выполнено успешно.";
        QTest::newRow("a single point goes as 0")
            << 100213u << false << "." << 0.0 << "Ошибка" << QString::fromStdString(errorTextByCode(53));
        QTest::newRow("two points go as 0")
            << 100213u << true << "1.2.3" << 0.0 << "Ошибка" << QString::fromStdString(errorTextByCode(53));
        // The request for 10 does go out and is refused with code 58, so the page itself does not
        // compare the sum with the cash in the box.
        QTest::newRow("more than the box holds: the service refuses")
            << 100214u << true << "10" << 10.0 << "Ошибка" << QString::fromStdString(errorTextByCode(58));
    }
    // Sends one operation and checks three things in turn: the dialog, the record received and the
    // form afterwards. Refused rows pass through the same checks, so the form must keep its input
    // after an error as well.
    void sending()
    {
        QFETCH(uint, ofdId);
        QFETCH(bool, withdraw);
        QFETCH(QString, text);
        QFETCH(double, sent);
        QFETCH(QString, title);
        QFETCH(QString, message);
        pickCashBox(ofdId);
        QTest::mouseClick(withdraw ? withdrawal() : deposit(), Qt::LeftButton);
        QTest::keyClicks(sum(), text);
        QTest::mouseClick(confirm(), Qt::LeftButton);
        // Waits for the expected title itself, because the answer arrives some time after the
        // click.
        QTRY_COMPARE_WITH_TIMEOUT(dialogTitle(m_win.get()), title, 8000);
        QCOMPARE(dialogText(m_win.get()), message);
        QTRY_VERIFY(overlayGone(m_win.get()));
        const TSimpleMoneyPlacementRequest m = sentRecord();
        QCOMPARE(m.kkm_ofd_id, ofdId);
        // The radio button chosen on the page decides the operation in the record; the sum carries
        // no sign.
        QCOMPARE(m.operation, withdraw ? TMoneyPlacementEnum::MONEY_PLACEMENT_WITHDRAWAL
                                       : TMoneyPlacementEnum::MONEY_PLACEMENT_DEPOSIT);
        QCOMPARE(m.sum, sent);
        // The body is the record and nothing else: the PIN in its own field (masked by the service's record),
        // the other fields in order, no further member.
        QCOMPARE(QByteArray::fromStdString(m_dev.bodies("MoneyPlacement").front()),
                 QByteArray::fromStdString(
                     zj::toJson(TSimpleMoneyPlacementRequest{"****", m.kkm_ofd_id, m.operation, m.sum})));
        // Nothing is reset: the same operation can go again at once.
        pressDialogButton(m_win.get(), 0);
        QCOMPARE(cashBoxes()->currentData(TagRole).toUInt(), ofdId);
        QCOMPARE(withdrawal()->isChecked(), withdraw);
        QCOMPARE(sum()->text(), text);
        QVERIFY(confirm()->isEnabled());
    }

    // A cash box near its limits is named above the form when it is chosen, in the same words as its list line.
    void cashBoxNotice()
    {
        // The second time is when the box went offline: 50 * 60 + 20 is 3020 minutes ago, and the
        // notice shows whole hours, so the 20 minutes are dropped and it reads 50.
        QVERIFY(m_dev.service->setCashBoxClock(200455, std::nullopt, minutesBeforeNow(50 * 60 + 20)));
        // The first time is the start of the shift: 20 * 60 is 1200 minutes ago, shown as 20
        // hours.
        QVERIFY(m_dev.service->setCashBoxClock(100214, minutesBeforeNow(20 * 60), std::nullopt));
        // The page loaded its list in init(), before the clocks were changed. Leaving and entering
        // again makes it fetch the new state.
        clickNav("Кассы");
        QTRY_VERIFY(overlayGone(m_win.get()));
        enterPage();
        // Every page made ahead has a notice of its own: this page's.
        QWidget* page = find("tiMoneyPlacement");
        QWidget* notice = find("CashBoxNotice", page);
        // No cash box is chosen after entering, so there is nothing to warn about yet.
        QVERIFY(notice->isHidden());
        pickCashBox(200455);
        QVERIFY(notice->isVisible());
        QCOMPARE(find<QLabel>("lbCashBoxNotice", page)->text(), QString("Автономно 50 ч"));
        QCOMPARE(notice->property("styleLookup").toString(), QString("CashBoxWarningNoticeStyle"));
        QVERIFY(!find("btnCloseShift", page)->isVisible()); // offered on the ticket page only
        pickCashBox(100214);
        QCOMPARE(find<QLabel>("lbCashBoxNotice", page)->text(), QString("Смена открыта 20 ч"));
        // A box without a limit in sight must hide the notice left by the box chosen before it.
        pickCashBox(200456);
        QVERIFY(notice->isHidden());
        // The notice never stands in the way: the operation is sent as ever.
        pickCashBox(200455);
        deposit()->setChecked(true);
        sum()->setText("10");
        QTest::mouseClick(confirm(), Qt::LeftButton);
        QTRY_COMPARE(dialogTitle(m_win.get()), QString("Успешно!"));
    }

    // Entering the page again drops the chosen cash box but keeps the operation and the sum.
    // Confirm is disabled because one of its three conditions no longer holds.
    void reenteringClearsOnlyTheCashBox()
    {
        pickCashBox(200455);
        QTest::mouseClick(withdrawal(), Qt::LeftButton);
        QTest::keyClicks(sum(), "12.5");
        QVERIFY(confirm()->isEnabled());
        clickNav("Подключение");
        enterPage();
        QCOMPARE(cashBoxes()->currentIndex(), -1);
        QVERIFY(withdrawal()->isChecked());
        QCOMPARE(sum()->text(), QString("12.5"));
        QVERIFY(!confirm()->isEnabled());
    }

    // The port is changed only after the form is filled in, so the page loads normally and just
    // the deposit fails. The input has to survive, and confirm must be enabled again so the user
    // can retry.
    void noConnectionKeepsTheInput()
    {
        pickCashBox(100213);
        QTest::mouseClick(deposit(), Qt::LeftButton);
        QTest::keyClicks(sum(), "7");
        m_win->session().settings().setPort(1); // nobody listens there
        QTest::mouseClick(confirm(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dialogTitle(m_win.get()), QString("Ошибка соединения"), 8000);
        QCOMPARE(dialogText(m_win.get()), QString("Не удается установить соединение с сервером"));
        QTRY_VERIFY(overlayGone(m_win.get()));
        QCOMPARE(cashBoxes()->currentData(TagRole).toUInt(), 100213u);
        QVERIFY(deposit()->isChecked());
        QCOMPARE(sum()->text(), QString("7"));
        QVERIFY(confirm()->isEnabled());
    }

    // The veil may be clicked away while the deposit is on its way; pressing again must not deposit twice.
    void onePressOneDeposit()
    {
        // Delays the answer, which leaves time to dismiss the veil and press again while the first
        // request is still open.
        m_dev.server->setFault("MoneyPlacement", {200, {}, false, 1200, -1});
        pickCashBox(200455);
        QTest::mouseClick(deposit(), Qt::LeftButton);
        QTest::keyClicks(sum(), "5");
        QTest::mouseClick(confirm(), Qt::LeftButton);
        // Only direct children are searched, so this is the window's own overlay and not one
        // nested deeper.
        auto* wait = m_win->findChild<WaitOverlay*>("WaitLayout", Qt::FindDirectChildrenOnly);
        QVERIFY(wait && wait->isRevealed());
        clickVeil(wait, "WaitLayoutRect");
        QTRY_VERIFY(overlayGone(m_win.get()));
        QVERIFY(!confirm()->isEnabled()); // looks disabled until the answer
        // Mouse, direct call and keyboard are all tried, as each reaches the button by a different
        // way and none may start a second request.
        QTest::mouseClick(confirm(), Qt::LeftButton);
        confirm()->click();
        QTest::keyClick(confirm(), Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(dialogTitle(m_win.get()), QString("Успешно!"), 8000);
        // A second deposit could arrive just after the first answer, so the count is taken after a
        // short wait.
        QTest::qWait(200);
        QCOMPARE(m_dev.bodies("MoneyPlacement").size(), size_t(1));
        // The answer has come: the next press goes out.
        QTRY_VERIFY(confirm()->isEnabled());
        // The old dialog has the same title as the one expected next. It is closed here so that
        // the last check cannot be met by it.
        pressDialogButton(m_win.get(), 0);
        m_dev.server->clearFaults();
        QTest::mouseClick(confirm(), Qt::LeftButton);
        // The service has the second body before the window has its answer, so the count and the
        // dialog are awaited separately.
        QTRY_COMPARE_WITH_TIMEOUT(m_dev.bodies("MoneyPlacement").size(), size_t(2), 8000);
        QTRY_COMPARE(dialogTitle(m_win.get()), QString("Успешно!"));
    }
};

// Widgets need the application object that this main() creates before any test runs.
QTEST_MAIN(TestMoneyPlacement)
#include "tst_moneyplacement.moc"
