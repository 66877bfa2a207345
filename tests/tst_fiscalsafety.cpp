#include "WindowFixture.h"
#include "CashierWindow.h"
#include "DevServiceFixture.h"
#include "DocumentImageWindow.h"
#include "OperationGuard.h"
#include "PositionEditor.h"
#include "Settings.h"
#include "TicketPage.h"
#include "TwoLineItemDelegate.h"
#include "UiTestHelpers.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QtTest>

#include <rapidjson/document.h>

// One sale, one receipt: the ticket, the money placement and the shift report against the development service
// when their answer is lost, accepted without the usual data, or arrives while the page has moved on.
class TestFiscalSafety : public QObject, protected WindowFixture
{
    Q_OBJECT

    static constexpr uint32_t CashBox = 100213; // shift 57 open, 14 documents, 52340.50 in cash
    static constexpr const char* XReportBody = R"({"pin":"1111","kkm_ofd_id":100213,"report_type":1})";


    void enter(const QString& item) { QVERIFY(navigateTo(item)); }
    void pick(const char* comboName)
    {
        auto* c = find<QComboBox>(comboName);
        QTRY_VERIFY(c->count() > 0);
        c->setCurrentIndex(c->findData(qulonglong(CashBox), TagRole));
        QVERIFY(c->currentIndex() >= 0);
    }
    void addPosition(const QString& price)
    {
        QTest::mouseClick(find<QPushButton>("btnAddItem"), Qt::LeftButton);
        PositionEditor* e = nullptr;
        QTRY_VERIFY((e = m_win->findChild<PositionEditor*>()) && e->isVisible());
        e->findChild<QLineEdit*>("edItemName")->setText("Хлеб");
        e->findChild<QComboBox*>("cbSectionCode")->setCurrentIndex(0);
        e->findChild<QLineEdit*>("edPrice")->setText(price);
        e->findChild<QComboBox*>("cbMeasure")->setCurrentIndex(0);
        e->findChild<QDoubleSpinBox*>("edQuantity")->setValue(1);
        QTest::mouseClick(e->findChild<QPushButton*>("btnAddTickect"), Qt::LeftButton);
        QTRY_VERIFY(!m_win->findChild<PositionEditor*>());
    }

    // Brings `command`'s page to one press from sending it; returns the button.
    QPushButton* prepare(const QString& command)
    {
        if (command == "TradeOperation") {
            enter("Пробить чек");
            pick("cbTicketCashBoxList");
            find<QComboBox>("cbOperationType")->setCurrentIndex(2); // "Продажа"
            addPosition("1500");
            find<QLineEdit>("edCash")->setText("2000");
            return find<QPushButton>("btnCompleteTIcket");
        }
        if (command == "MoneyPlacement") {
            enter("Внесение / Изъятие");
            pick("cbMoneyPlacementCashBoxList");
            find<QRadioButton>("rbMoneyPlacementDeposit")->setChecked(true);
            find<QLineEdit>("edMoneyPlacementSum")->setText("250.25");
            return find<QPushButton>("btnMoneyPlacement");
        }
        enter("Отчеты по кассе");
        pick("cbReportCashBoxList");
        find<QRadioButton>("rbReportTypeZ")->setChecked(true);
        return find<QPushButton>("btnBuildReport");
    }
    void press(QPushButton* button, const QString& command)
    {
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        if (command == "ZXReport") {
            QTRY_COMPARE(DialogTitle(win()), QString("Закрыть смену"));
            PressDialogButton(win(), 1);
        }
    }
    QList<DocumentImageWindow*> documents() { return m_win->findChildren<DocumentImageWindow*>(); }
    int positions() { return m_win->findChild<TicketPage*>()->positionCount(); }

private slots:
    void initTestCase()
    {
        initZimvaroUi();
        OperationGuard::setCheckDelays({0, 150, 150});
    }
    void init()
    {
        QLocale::setDefault(QLocale::c());
        QVERIFY(m_dev.start()); // a fresh service state for every case
        QVERIFY(openCashierWindow(QSize(1100, 760)));
    }
    void cleanup()
    {
        m_win.reset();
        m_dev.stop();
    }

    // The answer never comes: the cash box tells what happened, and the cashier is told that, never a guess.
    void lostAnswer_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("path");
        for (const char* c : {"TradeOperation", "MoneyPlacement", "ZXReport"})
            for (const char* p : {"registered", "not registered", "another document meanwhile"})
                QTest::newRow(qPrintable(QString("%1, %2").arg(c, p))) << QString(c) << QString(p);
    }
    void lostAnswer()
    {
        QFETCH(QString, command);
        QFETCH(QString, path);
        QPushButton* button = prepare(command);
        DevFault f;
        f.times = 1;
        f.kind = path == "not registered" ? "close-unhandled" : "close";
        if (path == "another document meanwhile") {
            f.alsoCommand = "ZXReport";
            f.alsoBody = XReportBody;
        }
        m_dev.server->SetFault(command.toStdString(), f);
        press(button, command);
        QTRY_VERIFY(!DialogTitle(win()).isEmpty() && OverlayGone(win()));
        QCOMPARE(m_dev.bodies(command.toStdString()).size(), size_t(1));
        // The check was announced while it ran.
        QCOMPARE(win()->findChild<QLabel*>("WaitLayoutLabel")->text(), QString("Проверяем, прошла ли операция…"));

        if (path == "registered") {
            QVERIFY(DialogText(win()).contains(ConfirmedByCashBoxText));
            if (command == "MoneyPlacement") {
                QCOMPARE(DialogTitle(win()), QString("Успешно!"));
                QVERIFY(documents().isEmpty());
                return;
            }
            // The document of the new numbers, as after an answer: shift 57, document 15.
            QTRY_COMPARE(documents().size(), 1);
            DocumentImageWindow* doc = documents().first();
            QCOMPARE(doc->windowTitle(), QString(command == "TradeOperation" ? "Чек" : "Z-отчет (закрытие смены)"));
            QCOMPARE(doc->SimpleReprintRequest.kkm_ofd_id, CashBox);
            QCOMPARE(doc->SimpleReprintRequest.fr_shift_number, 57);
            QCOMPARE(doc->SimpleReprintRequest.shift_document_number, 15);
            QVERIFY(doc->SimpleReprintRequest.is_original);
            if (command == "TradeOperation") {
                QCOMPARE(find<QLabel>("lbChangeSum")->text(), QString("500.00"));
                doc->close();
                QTRY_COMPARE(positions(), 0); // the draft goes once the receipt is closed
            }
            return;
        }
        if (path == "not registered") {
            QCOMPARE(DialogTitle(win()), NotRegisteredTitle);
            QCOMPARE(DialogText(win()), NotRegisteredText);
            QVERIFY(documents().isEmpty());
            PressDialogButton(win(), 0);
            // Free to send again, and this time it goes through once.
            if (command == "TradeOperation")
                QCOMPARE(positions(), 1);
            QTRY_VERIFY(button->isEnabled());
            press(button, command);
            QTRY_COMPARE(m_dev.bodies(command.toStdString()).size(), size_t(2));
            QTRY_VERIFY(OverlayGone(win()) && (command == "MoneyPlacement" ? DialogTitle(win()) == "Успешно!"
                                                                          : documents().size() == 1));
            return;
        }
        // Two documents appeared: which is ours cannot be told. The last one is shown, and the next press of the
        // same command checks the cash box before anything is sent.
        QCOMPARE(DialogTitle(win()), UnknownResultTitle);
        QTRY_COMPARE(documents().size(), 1);
        QCOMPARE(documents().first()->windowTitle(), QString("Последний документ кассы №16 (смена 57)"));
        QVERIFY(!documents().first()->SimpleReprintRequest.is_original);
        documents().first()->close();
        QTRY_VERIFY(documents().isEmpty());
        PressDialogButton(win(), 0);
        if (command == "TradeOperation")
            QCOMPARE(positions(), 1); // the draft stays
        QTRY_VERIFY(button->isEnabled());
        const size_t reads = m_dev.bodies("GetKKMList").size();
        QTest::mouseClick(button, Qt::LeftButton);
        if (command == "ZXReport")
            PressDialogButton(win(), 1);
        QTRY_COMPARE(DialogTitle(win()), UnknownResultTitle);
        QVERIFY(DialogText(win()).contains("Отправить операцию ещё раз?"));
        QCOMPARE(m_dev.bodies("GetKKMList").size(), reads + 1);
        PressDialogButton(win(), 0); // "Отмена": nothing goes out
        QTest::qWait(100);
        QCOMPARE(m_dev.bodies(command.toStdString()).size(), size_t(1));
        QVERIFY(button->isEnabled());
    }

    // A read of the cash box that fails before the command: nothing is sent, the usual connection error shows.
    void noReadNoSend()
    {
        QPushButton* button = prepare("TradeOperation");
        m_dev.server->SetFault("GetKKMList", [] {
            DevFault f;
            f.kind = "close";
            f.times = 1;
            return f;
        }());
        press(button, "TradeOperation");
        QTRY_COMPARE(DialogTitle(win()), QString("Ошибка соединения"));
        QVERIFY(m_dev.bodies("TradeOperation").empty());
        QCOMPARE(positions(), 1);
    }

    // Code 0 is success whatever else the answer holds: the draft goes, and the cashier learns where the copy is.
    void acceptedWithoutData_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("title");
        QTest::newRow("ticket, no response_data") << "TradeOperation" << R"({"response_code":0})"
                                                  << "Чек зарегистрирован";
        QTest::newRow("ticket, response_data not an object") << "TradeOperation"
                                                             << R"({"response_code":0,"response_data":[1]})"
                                                             << "Чек зарегистрирован";
        QTest::newRow("Z report, no response_data") << "ZXReport" << R"({"response_code":0})" << "Отчет сформирован";
    }
    void acceptedWithoutData()
    {
        QFETCH(QString, command);
        QFETCH(QString, body);
        QFETCH(QString, title);
        QPushButton* button = prepare(command);
        m_dev.server->SetFault(command.toStdString(), DevFault(200, body.toStdString(), true, 0, 1));
        press(button, command);
        QTRY_COMPARE(DialogTitle(win()), title);
        QVERIFY(DialogText(win()).contains("«Копия документа»"));
        QVERIFY(documents().isEmpty());
        if (command == "TradeOperation") {
            QCOMPARE(positions(), 0);
            QCOMPARE(find<QLabel>("lbChangeSum")->text(), QString("0.00"));
        }
    }

    // The answer belongs to the ticket that was sent: choices made meanwhile (the overlay clicked away) neither
    // reach the stored defaults nor the receipt, and the draft cannot be changed until the answer.
    void answerUsesWhatWasSent()
    {
        QPushButton* button = prepare("TradeOperation");
        m_dev.server->SetFault("TradeOperation", DevFault(200, {}, false, 800, 1));
        press(button, "TradeOperation");
        QTRY_COMPARE(m_dev.bodies("TradeOperation").size(), size_t(1));
        ClickVeil(win()->findChild<QWidget*>("WaitLayout"), "WaitLayoutRect");
        QTRY_VERIFY(OverlayGone(win()));
        for (const char* name : {"btnAddItem", "btnClearTicket", "cbTicketCashBoxList", "cbOperationType",
                                 "cbTaxationType", "btnCompleteTIcket"})
            QVERIFY2(!find(name)->isEnabled(), name);
        QVERIFY(find<QLineEdit>("edCash")->isReadOnly());
        // Changed behind the lock's back: the answer must not care.
        auto* boxes = find<QComboBox>("cbTicketCashBoxList");
        boxes->setCurrentIndex(boxes->findData(qulonglong(200455), TagRole));
        find<QComboBox>("cbOperationType")->setCurrentIndex(0);
        QTRY_COMPARE(documents().size(), 1);
        QCOMPARE(documents().first()->SimpleReprintRequest.kkm_ofd_id, CashBox);
        QCOMPARE(m_win->session().settings().defaultTicketFields().KKMId, CashBox);
        QCOMPARE(m_win->session().settings().defaultTicketFields().OperationType, 2);
        QVERIFY(find("btnAddItem")->isEnabled());
    }

    // Pages are held apart: an operator is saved while a report of the reports page is still on its way, and
    // the reports page's own button stays disabled until its answer.
    void pagesAreHeldApart()
    {
        enter("Отчеты по кассе");
        pick("cbReportCashBoxList");
        find<QRadioButton>("rbReportTypeX")->setChecked(true);
        m_dev.server->SetFault("ZXReport", DevFault(200, {}, false, 1500, 1));
        QTest::mouseClick(find<QPushButton>("btnBuildReport"), Qt::LeftButton);
        QTRY_COMPARE(m_dev.bodies("ZXReport").size(), size_t(1));
        ClickVeil(win()->findChild<QWidget*>("WaitLayout"), "WaitLayoutRect");
        QTRY_VERIFY(OverlayGone(win()));

        const size_t lists = m_dev.bodies("GetOperatorList").size();
        ClickNavItem(win(), "Операторы ККМ");
        QTRY_VERIFY(m_dev.bodies("GetOperatorList").size() > lists);
        QTRY_VERIFY(OverlayGone(win()));
        auto* list = find<QListView>("lbxOperatorList");
        int row = -1;
        QTRY_VERIFY((row = EntryRow(list, "Кассир Ерлан")) >= 0);
        list->setCurrentIndex(EntryIndex(list, row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, EntryRect(list, row).center());
        QTest::mouseClick(find<QPushButton>("btnOperatorSettings"), Qt::LeftButton);
        QTRY_VERIFY(OverlayGone(win()) && find("btnSaveOperator")->isVisible());
        QTest::mouseClick(find<QPushButton>("btnSaveOperator"), Qt::LeftButton);
        QTRY_COMPARE(m_dev.bodies("SaveOperator").size(), size_t(1));
        QCOMPARE(m_dev.bodies("ZXReport").size(), size_t(1));
        QVERIFY(!find("btnBuildReport")->isEnabled()); // the report is still on its way
        QTRY_COMPARE_WITH_TIMEOUT(documents().size(), 1, 5000);
        QTRY_VERIFY(find("btnBuildReport")->isEnabled());
    }
};

QTEST_MAIN(TestFiscalSafety)
#include "tst_fiscalsafety.moc"
