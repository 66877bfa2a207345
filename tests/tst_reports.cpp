#include "WindowFixture.h"
#include "DevServiceFixture.h"
#include "UiTestHelpers.h"
#include "CashierWindow.h"
#include "MainWindow.h"
#include "CommandRoad.h"
#include "Session.h"
#include "DocumentImageWindow.h"
#include "ErrorCatalogue.h"
#include "ReportRecords.h"
#include "ResponseRecords.h"
#include "Settings.h"
#include "TwoLineItemDelegate.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QtTest>

Q_DECLARE_METATYPE(TReportTypeEnum)

// The "Отчеты по кассе" page against the development service, as the administrator.
class TestReports : public QObject, protected WindowFixture
{
    Q_OBJECT

    QComboBox* cashBoxes() { return find<QComboBox>("cbReportCashBoxList"); }
    QPushButton* build() { return find<QPushButton>("btnBuildReport"); }
    QRadioButton* radio(const QString& name) { return find<QRadioButton>(qPrintable(name)); }
    QList<DocumentImageWindow*> documentWindows() { return m_win->findChildren<DocumentImageWindow*>(); }
    QLineEdit* copyShift() { return find<QLineEdit>("edCopyShiftNumber"); }
    QLineEdit* copyDocument() { return find<QLineEdit>("edCopyDocumentNumber"); }
    QPushButton* copyButton() { return find<QPushButton>("btnDocumentCopy"); }
    static void retype(QLineEdit* e, const QString& text)
    {
        e->clear();
        QTest::keyClicks(e, text);
    }

    void clickNav(const QString& text) { clickNavItem(m_win.get(), text); }

    // Window connected as the administrator, the page entered and its cash-box list loaded.
    void openPage()
    {
        QVERIFY(openCashierWindow());
        enterPage();
    }
    void enterPage()
    {
        QVERIFY(navigateTo("Отчеты по кассе"));
        QCOMPARE(find<QStackedWidget>("tcMain")->currentWidget()->objectName(), QString("tiReports"));
        QTRY_COMPARE(cashBoxes()->count(), 5);
    }
    void pickCashBox(uint32_t ofdId)
    {
        const int i = cashBoxes()->findData(static_cast<qulonglong>(ofdId), TagRole);
        QVERIFY(i >= 0);
        cashBoxes()->setCurrentIndex(i);
    }
    // The one ZXReport body the service received, read back as a record.
    TSimpleReportRequest sentRecord()
    {
        const auto bodies = m_dev.bodies("ZXReport");
        TSimpleReportRequest r;
        if (bodies.size() != 1) {
            qWarning("%d ZXReport bodies", int(bodies.size()));
            return r;
        }
        zj::fromJson(bodies.front(), r);
        return r;
    }

private slots:
    void initTestCase() { initZimvaroUi(); }
    void init()
    {
        // A fresh service each time: a Z report closes its shift for good.
        QVERIFY(m_dev.start());
        openPage();
    }
    void cleanup()
    {
        for (DocumentImageWindow* w : documentWindows())
            delete w;
        m_win.reset();
        m_dev.stop();
    }

    void firstLook()
    {
        QCOMPARE(find<QLabel>("lbReportTabHeader")->text(), QString("Отчеты по кассе"));
        QCOMPARE(find<QLabel>("lbReportCashBoxList")->text(), QString("Касса"));
        QCOMPARE(find<QLabel>("lbReportType")->text(), QString("Тип отчета"));
        QCOMPARE(cashBoxes()->currentIndex(), -1);
        QCOMPARE(cashBoxes()->placeholderText(), QString("Выберите кассу"));
        QCOMPARE(cashBoxes()->maxVisibleItems(), 6);
        QCOMPARE(cashBoxes()->itemText(0), QString("Касса 1 — торговый зал"));
        const QStringList names = {"rbReportTypeOperators", "rbReportTypeSections", "rbReportTypeX",
                                   "rbReportTypeZ"};
        const QStringList texts = {"Отчет по кассирам", "Отчет по секциям", "X-отчет (промежуточный отчет)",
                                   "Z-отчет (закрытие смены)"};
        int lastY = -1;
        for (int i = 0; i < names.size(); ++i) {
            QRadioButton* rb = radio(names[i]);
            QCOMPARE(rb->text(), texts[i]);
            QVERIFY(!rb->isChecked());
            QVERIFY(rb->y() > lastY); // top to bottom in this order
            lastY = rb->y();
        }
        QCOMPARE(build()->text(), QString("Сформировать отчет"));
        QVERIFY(!build()->isEnabled());
        // The copy section, below the report's button.
        QCOMPARE(find<QLabel>("lbCopyShiftNumber")->text(), QString("Номер смены"));
        QCOMPARE(find<QLabel>("lbCopyDocumentNumber")->text(), QString("Номер документа"));
        QCOMPARE(copyButton()->text(), QString("Показать копию"));
        QVERIFY(find<QLabel>("lbDocumentCopy")->y() > build()->y());
        QVERIFY(copyShift()->y() < copyButton()->y());
    }

    void typesExcludeEachOtherOnly()
    {
        QTest::mouseClick(radio("rbReportTypeX"), Qt::LeftButton);
        QTest::mouseClick(radio("rbReportTypeSections"), Qt::LeftButton);
        QVERIFY(radio("rbReportTypeSections")->isChecked() && !radio("rbReportTypeX")->isChecked());
        QTest::mouseClick(radio("rbReportTypeSections"), Qt::LeftButton);
        QVERIFY(radio("rbReportTypeSections")->isChecked());
        // A choice on another page leaves the report type alone.
        clickNav("Внесение / Изъятие");
        QTRY_VERIFY(overlayGone(m_win.get()));
        QTest::mouseClick(find<QRadioButton>("rbMoneyPlacementDeposit"), Qt::LeftButton);
        QVERIFY(find<QRadioButton>("rbMoneyPlacementDeposit")->isChecked());
        QVERIFY(radio("rbReportTypeSections")->isChecked());
    }

    void buildRule_data()
    {
        QTest::addColumn<bool>("pickBox");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("cash box and cashiers") << true << "rbReportTypeOperators" << true;
        QTest::newRow("cash box and sections") << true << "rbReportTypeSections" << true;
        QTest::newRow("cash box and X") << true << "rbReportTypeX" << true;
        QTest::newRow("cash box and Z") << true << "rbReportTypeZ" << true;
        QTest::newRow("no report type") << true << "" << false;
        QTest::newRow("no cash box") << false << "rbReportTypeZ" << false;
        QTest::newRow("nothing") << false << "" << false;
    }
    void buildRule()
    {
        QFETCH(bool, pickBox);
        QFETCH(QString, type);
        QFETCH(bool, enabled);
        // Either order of choosing counts.
        if (!type.isEmpty())
            QTest::mouseClick(radio(type), Qt::LeftButton);
        if (pickBox)
            pickCashBox(200455);
        QCOMPARE(build()->isEnabled(), enabled);
    }

    // A cash box near its limits is named above the form when it is chosen; past a limit in the error look.
    void cashBoxNotice()
    {
        QVERIFY(m_dev.service->setCashBoxClock(200455, std::nullopt, minutesBeforeNow(72 * 60)));
        clickNav("Кассы");
        QTRY_VERIFY(overlayGone(m_win.get()));
        enterPage();
        // Every page made ahead has a notice of its own: this page's.
        QWidget* page = find("tiReports");
        QWidget* notice = find("CashBoxNotice", page);
        QVERIFY(notice->isHidden());
        pickCashBox(200455);
        QVERIFY(notice->isVisible());
        QCOMPARE(find<QLabel>("lbCashBoxNotice", page)->text(), QString("Автономно более 72 ч — восстановите связь с ОФД"));
        QCOMPARE(notice->property("styleLookup").toString(), QString("CashBoxLimitNoticeStyle"));
        // The demo's first cash box has had its shift open since the day before yesterday.
        pickCashBox(100213);
        QCOMPARE(find<QLabel>("lbCashBoxNotice", page)->text(), QString("Смена открыта более 24 ч — закройте смену"));
        QVERIFY(!find("btnCloseShift", page)->isVisible()); // this page closes shifts itself
        pickCashBox(100214);
        QVERIFY(notice->isHidden());
    }

    void reenteringClearsOnlyTheCashBox()
    {
        pickCashBox(100213);
        QTest::mouseClick(radio("rbReportTypeSections"), Qt::LeftButton);
        QVERIFY(build()->isEnabled());
        clickNav("Подключение");
        enterPage();
        QCOMPARE(cashBoxes()->currentIndex(), -1);
        QVERIFY(radio("rbReportTypeSections")->isChecked());
        QVERIFY(!build()->isEnabled());
    }

    // Each report type goes out with its own code; only Z asks first. The document window opens captioned
    // with the chosen type and asks for the document the answer names.
    void building_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<TReportTypeEnum>("sent");
        QTest::newRow("cashiers") << "rbReportTypeOperators" << TReportTypeEnum::REPORT_OPERATORS;
        QTest::newRow("sections") << "rbReportTypeSections" << TReportTypeEnum::REPORT_SECTIONS;
        QTest::newRow("X") << "rbReportTypeX" << TReportTypeEnum::REPORT_X;
        QTest::newRow("Z after Закрыть") << "rbReportTypeZ" << TReportTypeEnum::REPORT_Z;
    }
    void building()
    {
        QFETCH(QString, type);
        QFETCH(TReportTypeEnum, sent);
        pickCashBox(100213);
        QTest::mouseClick(radio(type), Qt::LeftButton);
        QTest::mouseClick(build(), Qt::LeftButton);
        if (sent == TReportTypeEnum::REPORT_Z) {
            QCOMPARE(dialogTitle(m_win.get()), QString("Закрыть смену"));
            QCOMPARE(dialogText(m_win.get()), QString("Вы действительно хотите закрыть смену?"));
            QTest::qWait(100);
            QVERIFY(m_dev.bodies("ZXReport").empty()); // nothing before the answer
            pressDialogButton(m_win.get(), 1);
        } else {
            QCOMPARE(dialogTitle(m_win.get()), QString()); // no question
        }
        QTRY_COMPARE_WITH_TIMEOUT(documentWindows().size(), qsizetype(1), 8000);
        const TSimpleReportRequest r = sentRecord();
        QCOMPARE(r.kkm_ofd_id, 100213u);
        QCOMPARE(r.report_type, sent);
        // The body is the record and nothing else: printable, the three image fields 0.
        QCOMPARE(QByteArray::fromStdString(m_dev.bodies("ZXReport").front()),
                 QByteArray::fromStdString(
                     zj::toJson(TSimpleReportRequest{"****", 100213u, true, 0, 0.0f, 0, sent})));

        DocumentImageWindow* w = documentWindows().front();
        QCOMPARE(w->windowTitle(), radio(type)->text());
        QVERIFY(w->isVisible());
        QVERIFY(w->isModal());
        const TSimpleReprintRequest& q = w->reprintRequest();
        QCOMPARE(q.kkm_ofd_id, 100213u);
        QCOMPARE(q.fr_shift_number, 57); // the open shift of the demo cash box
        QVERIFY(q.shift_document_number > 0);
        QVERIFY(q.is_original);
        QVERIFY(!q.is_printable);
        // The service found the document the window asked for: its picture arrives.
        QTRY_VERIFY_WITH_TIMEOUT(!w->bitmap().isNull(), 8000);
        QPointer<DocumentImageWindow> freed = w;
        w->close();
        QTRY_VERIFY(freed.isNull());
        // The selections stay.
        QCOMPARE(cashBoxes()->currentData(TagRole).toUInt(), 100213u);
        QVERIFY(radio(type)->isChecked());
        QVERIFY(build()->isEnabled());
    }

    // The reprint request takes the shift and the document number from the answer, not from anywhere else.
    void reprintRequestFromTheAnswer()
    {
        TExtendedReportResponse answer;
        answer.fr_shift_number = 77;
        answer.shift_document_number = 9;
        answer.report_type = 1;
        m_dev.server->setFault(
            "ZXReport", {200, "{\"response_code\":0,\"response_data\":" + zj::toJson(answer) + "}", true, 0, -1});
        pickCashBox(200455);
        QTest::mouseClick(radio("rbReportTypeX"), Qt::LeftButton);
        QTest::mouseClick(build(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(documentWindows().size(), qsizetype(1), 8000);
        DocumentImageWindow* w = documentWindows().front();
        QCOMPARE(w->windowTitle(), QString("X-отчет (промежуточный отчет)"));
        TSimpleReprintRequest q = w->reprintRequest();
        // The window sets the image fields of its own request; the rest is the page's.
        q.image_width = 0;
        q.image_scale = 0;
        q.image_pixel_draw_threshold = 0;
        QCOMPARE(q, (TSimpleReprintRequest{m_win->session().pin(), 200455u, false, 0, 0.0f, 0, 77, 9, true}));
    }

    void cancellingZSendsNothing()
    {
        pickCashBox(100213);
        QTest::mouseClick(radio("rbReportTypeZ"), Qt::LeftButton);
        QTest::mouseClick(build(), Qt::LeftButton);
        QCOMPARE(dialogTitle(m_win.get()), QString("Закрыть смену"));
        pressDialogButton(m_win.get(), 0);
        QTest::qWait(300);
        QVERIFY(m_dev.bodies("ZXReport").empty());
        QVERIFY(documentWindows().isEmpty());
        QVERIFY(overlayGone(m_win.get()));
        QVERIFY(build()->isEnabled());
    }

    void failuresOpenNoWindow_data()
    {
        QTest::addColumn<uint>("ofdId");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // A Z report in a closed shift is refused by the service.
        QTest::newRow("refused") << 100214u << false << "Ошибка"
                                 << QString::fromStdString(errorTextByCode(29));
        QTest::newRow("no connection") << 100213u << true << "Ошибка соединения"
                                       << "Не удается установить соединение с сервером";
    }
    void failuresOpenNoWindow()
    {
        QFETCH(uint, ofdId);
        QFETCH(bool, offline);
        QFETCH(QString, title);
        QFETCH(QString, text);
        pickCashBox(ofdId);
        QTest::mouseClick(radio("rbReportTypeZ"), Qt::LeftButton);
        if (offline)
            m_win->session().settings().setPort(1); // nobody listens there
        QTest::mouseClick(build(), Qt::LeftButton);
        pressDialogButton(m_win.get(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(dialogTitle(m_win.get()), title, 8000);
        QCOMPARE(dialogText(m_win.get()), text);
        QTRY_VERIFY(overlayGone(m_win.get()));
        QTest::qWait(100);
        QVERIFY(documentWindows().isEmpty());
        QCOMPARE(cashBoxes()->currentData(TagRole).toUInt(), ofdId);
        QVERIFY(radio("rbReportTypeZ")->isChecked());
        QVERIFY(build()->isEnabled());
    }

    // The copy fields name the last document of the chosen cash box's record, replacing whatever was typed.
    void copyFieldsFollowTheChosenCashBox_data()
    {
        QTest::addColumn<uint>("ofdId");
        QTest::addColumn<QString>("shift");
        QTest::addColumn<QString>("document");
        QTest::newRow("open shift with documents") << 100213u << "57" << "14";
        QTest::newRow("no document in the shift yet") << 100214u << "41" << "";
        QTest::newRow("never opened") << 300017u << "" << "";
    }
    void copyFieldsFollowTheChosenCashBox()
    {
        QFETCH(uint, ofdId);
        QFETCH(QString, shift);
        QFETCH(QString, document);
        QCOMPARE(find<QLabel>("lbDocumentCopy")->text(), QString("Копия документа"));
        QVERIFY(copyShift()->text().isEmpty() && copyDocument()->text().isEmpty());
        QVERIFY(!copyButton()->isEnabled());
        pickCashBox(200455);
        retype(copyShift(), "5");
        retype(copyDocument(), "6");
        QVERIFY(copyButton()->isEnabled());
        pickCashBox(ofdId);
        QCOMPARE(copyShift()->text(), shift);
        QCOMPARE(copyDocument()->text(), document);
        QCOMPARE(copyButton()->isEnabled(), !shift.isEmpty() && !document.isEmpty());
        // Coming back leaves no cash box chosen, and so no document named.
        clickNav("Подключение");
        enterPage();
        QVERIFY(copyShift()->text().isEmpty() && copyDocument()->text().isEmpty());
        QVERIFY(!copyButton()->isEnabled());
    }

    void copyButtonRule_data()
    {
        QTest::addColumn<bool>("pickBox");
        QTest::addColumn<QString>("typedShift");
        QTest::addColumn<QString>("typedDocument");
        QTest::addColumn<QString>("shift");
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both numbers") << true << "3" << "7" << "3" << "7" << true;
        QTest::newRow("digits only") << true << "1a-2.5" << "+9 9" << "125" << "99" << true;
        QTest::newRow("at most nine digits") << true << "12345678901" << "1" << "123456789" << "1" << true;
        QTest::newRow("shift 0") << true << "0" << "7" << "0" << "7" << false;
        QTest::newRow("document 0") << true << "3" << "00" << "3" << "00" << false;
        QTest::newRow("no document") << true << "3" << "" << "3" << "" << false;
        QTest::newRow("no cash box") << false << "3" << "7" << "3" << "7" << false;
    }
    void copyButtonRule()
    {
        QFETCH(bool, pickBox);
        QFETCH(QString, typedShift);
        QFETCH(QString, typedDocument);
        QFETCH(QString, shift);
        QFETCH(QString, document);
        QFETCH(bool, enabled);
        if (pickBox)
            pickCashBox(100213);
        retype(copyShift(), typedShift);
        retype(copyDocument(), typedDocument);
        QCOMPARE(copyShift()->text(), shift);
        QCOMPARE(copyDocument()->text(), document);
        QCOMPARE(copyButton()->isEnabled(), enabled);
    }

    // A copy of the cash box's last document, as its record names it: the window asks for it with
    // is_original false and is captioned with both numbers; the service has it and sends its picture.
    void documentCopy()
    {
        const DevReply made = m_dev.service->handle("ZXReport", R"({"pin":"1111","kkm_ofd_id":100213,"report_type":1})");
        QCOMPARE(made.responseCode, 0);
        clickNav("Подключение");
        enterPage(); // the list now names the X report as the last document
        pickCashBox(100213);
        QCOMPARE(copyShift()->text(), QString("57"));
        QCOMPARE(copyDocument()->text(), QString("15"));
        QTest::mouseClick(copyButton(), Qt::LeftButton);
        QTRY_COMPARE(documentWindows().size(), qsizetype(1));
        DocumentImageWindow* w = documentWindows().front();
        QCOMPARE(w->windowTitle(), QString("Копия документа №15 (смена 57)"));
        QVERIFY(w->isModal());
        TSimpleReprintRequest q = w->reprintRequest();
        q.image_width = 0;
        q.image_scale = 0;
        QCOMPARE(q, (TSimpleReprintRequest{m_win->session().pin(), 100213u, false, 0, 0.0f, 0, 57, 15, false}));
        QTRY_COMPARE(m_dev.bodies("GetDocumentImage").size(), size_t(1));
        TSimpleReprintRequest sent;
        QVERIFY(zj::fromJson(m_dev.bodies("GetDocumentImage").front(), sent));
        QCOMPARE(sent.kkm_ofd_id, 100213u);
        QCOMPARE(sent.fr_shift_number, 57);
        QCOMPARE(sent.shift_document_number, 15);
        QVERIFY(!sent.is_original);
        QTRY_VERIFY_WITH_TIMEOUT(!w->bitmap().isNull(), 8000);
        QCOMPARE(dialogTitle(w), QString());
        // Nothing at the service changed: no report went out.
        QVERIFY(m_dev.bodies("ZXReport").empty());
    }

    // A refused copy is said in the document window; it does not stay silently blank.
    void copyRefusalIsSaid_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("no such document") << false << "Ошибка" << QString::fromStdString(errorTextByCode(43));
        QTest::newRow("no connection") << true << "Ошибка соединения"
                                       << "Не удается установить соединение с сервером";
    }
    void copyRefusalIsSaid()
    {
        QFETCH(bool, offline);
        QFETCH(QString, title);
        QFETCH(QString, text);
        pickCashBox(100213);
        retype(copyDocument(), "99");
        if (offline)
            m_win->session().settings().setPort(1); // nobody listens there
        QTest::mouseClick(copyButton(), Qt::LeftButton);
        QTRY_COMPARE(documentWindows().size(), qsizetype(1));
        DocumentImageWindow* w = documentWindows().front();
        QCOMPARE(w->windowTitle(), QString("Копия документа №99 (смена 57)"));
        QTRY_COMPARE_WITH_TIMEOUT(dialogTitle(w), title, 8000);
        QCOMPARE(dialogText(w), text);
        QVERIFY(w->bitmap().isNull());
        // The main window says nothing of it; the page keeps its numbers for another try.
        QCOMPARE(dialogTitle(m_win.get()), QString());
        QCOMPARE(copyDocument()->text(), QString("99"));
    }

    // The veil may be clicked away while the Z report is on its way; pressing again must not send it twice.
    void onePressOneReport()
    {
        m_dev.server->setFault("ZXReport", {200, {}, false, 1200, -1});
        pickCashBox(100213);
        QTest::mouseClick(radio("rbReportTypeZ"), Qt::LeftButton);
        QTest::mouseClick(build(), Qt::LeftButton);
        pressDialogButton(m_win.get(), 1);
        auto* wait = m_win->findChild<WaitOverlay*>("WaitLayout", Qt::FindDirectChildrenOnly);
        QVERIFY(wait && wait->isRevealed());
        clickVeil(wait, "WaitLayoutRect");
        QTRY_VERIFY(overlayGone(m_win.get()));
        QVERIFY(!build()->isEnabled());
        QTest::mouseClick(build(), Qt::LeftButton);
        build()->click();
        QCOMPARE(dialogTitle(m_win.get()), QString()); // not even the question
        QTRY_COMPARE_WITH_TIMEOUT(documentWindows().size(), qsizetype(1), 8000);
        QTest::qWait(200);
        QCOMPARE(m_dev.bodies("ZXReport").size(), size_t(1));
        QCOMPARE(documentWindows().size(), qsizetype(1));
    }
};

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
