/*
 * Drives the cash-box page of a real main window against a development service in the same
 * process, and checks both what the widgets show and which request bodies the service received.
 * Except for warningTexts, init restarts the service and opens a connected window on the cash-box
 * list before a test, so one test may change or delete records without disturbing the next. Steps
 * click or set widgets and then wait for the overlay to go, because answers arrive through the
 * event loop. Answers that the demo records cannot give are put in place with setFault under the
 * command's name before the page asks.
 */
#include "WindowFixture.h"
#include "CashBoxPage.h"
#include "ConnectedSettings.h"
#include "DevServiceFixture.h"
#include "UiTestHelpers.h"
#include "AddCashBoxDialog.h"
#include "VendorIdDialog.h"
#include "SelectOfdDialog.h"
#include "MainWindow.h"
#include "Settings.h"
#include "Session.h"
#include "CashBoxChoiceList.h"
#include "CashBoxRecords.h"
#include "CashBoxNotice.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QtTest>

#include <rapidjson/document.h>

// QObject has to stay the first base class, as moc requires. The fixture is a protected base, so
// its service, window and look-up are used here as own members.
class TestCashBoxes : public QObject, protected WindowFixture
{
    Q_OBJECT

    QListView* list() { return find<QListView>("lbxCashBoxList"); }
    // The index is compared with the constants of CashBoxPage. Their order matters too:
    // eachViewIsAsTallAsItsContent takes everything up to tiCashBoxList as the empty or the list
    // view.
    int view() { return find<QStackedWidget>("tcCashBox")->currentIndex(); }
    QString text(const char* label) { return find<QLabel>(label)->text(); }

    // Polls the top-level widgets for up to 3 s and returns the first visible T, or nullptr. With
    // two visible forms of one type the result would depend on Qt's order, so a test closes its
    // form before it ends.
    template <class T>
    T* openForm()
    {
        // Modal forms are opened without blocking; wait for this one to show.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<T*>(w); f && f->isVisible())
                    return f;
            QTest::qWait(20);
        }
        return nullptr;
    }

    // Waits for the overlay of `form`, or of the main window when none is given. A failed check in
    // a helper returns from the helper alone: the failure is recorded, but the calling test goes
    // on with its next line.
    void waitIdle(QWidget* form = nullptr)
    {
        QTRY_VERIFY_WITH_TIMEOUT(overlayGone(form ? form : m_win.get()), 5000);
    }

    void openCashBoxes()
    {
        QListWidget* nav = find<QListWidget>("lbxNavBar");
        for (int i = 0; i < nav->count(); ++i)
            if (nav->item(i)->data(Qt::AccessibleTextRole).toString() == "Кассы")
                QTest::mouseClick(nav->viewport(), Qt::LeftButton, {}, nav->visualItemRect(nav->item(i)).center());
        // On a first load this waits for entries or for the empty view. On a reload the old
        // entries already satisfy it, so there the wait rests on the overlay alone.
        QTRY_VERIFY_WITH_TIMEOUT(entryCount(list()) > 0 || view() == CashBoxPage::tiCashBoxEmpty, 5000);
        waitIdle();
    }

    // Counts the entries of the model, including those the search hides, so the result is no row
    // of the view; entryIndex turns it into one.
    int row(const QString& name)
    {
        return entryRow(list(), name);
    }

    void openEntry(const QString& name)
    {
        const int r = row(name);
        QVERIFY(r >= 0);
        // Making the entry current first lets the view scroll to it before its rectangle is taken
        // for the click. The entry must not be hidden by the search: its index would be invalid
        // and its rectangle empty.
        list()->setCurrentIndex(entryIndex(list(), r));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, entryRect(list(), r).center());
        waitIdle();
    }

    // The add form, shown and with its OFD list loaded.
    AddCashBoxDialog* openAddForm()
    {
        // The slot is called by its name as text, so renaming it still compiles and shows up only
        // as openForm running into its timeout.
        QMetaObject::invokeMethod(find("tiCashBox"), "addExistingCashBox");
        auto* f = openForm<AddCashBoxDialog>();
        if (!f)
            return nullptr;
        auto* ofd = find<QComboBox>("cbOfdList", f);
        QElapsedTimer t;
        t.start();
        // The demo service offers three OFDs. The loop also waits for the overlay, but after 5 s
        // the count alone decides whether the form is returned.
        while (!(ofd->count() == 3 && overlayGone(f)) && t.elapsed() < 5000)
            QTest::qWait(20);
        return ofd->count() == 3 ? f : nullptr;
    }

    // The last body the service received for `command`, parsed.
    std::unique_ptr<rapidjson::Document> lastBody(const std::string& command)
    {
        // Without a recorded body the document stays JSON null, which has no members to look up,
        // so a test calls this only once the request has gone out.
        auto d = std::make_unique<rapidjson::Document>();
        const auto bodies = m_dev.bodies(command);
        if (!bodies.empty())
            d->Parse(bodies.back().c_str());
        return d;
    }

    // A "GetKKMList" answer holding the given records, for the views that need unusual cash boxes.
    void serveCashBoxes(const QStringList& records)
    {
        // The records are joined with commas and not escaped, so each must be a complete JSON
        // object. No records give an empty array, which leads to the empty view.
        m_dev.server->setFault("GetKKMList",
                               {200, QString(R"({"response_code":0,"response_data":[%1]})").arg(records.join(','))
                                         .toStdString(),
                                true, 0, -1});
    }
    // Clicks and returns without waiting, unlike openCashBoxes. An unknown text clicks nothing and
    // raises no failure, so the caller has to check which page is shown.
    void clickNav(const char* list, const QString& text)
    {
        auto* l = find<QListWidget>(list);
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->data(Qt::AccessibleTextRole).toString() == text)
                QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(i)).center());
    }
    // The page header shows its whole title and is no taller than the title needs.
    void verifyHeaderFitsTitle()
    {
        auto* title = find<QLabel>("lbCashBoxTabHeader");
        QWidget* header = find("layCashBoxTabHeader");
        // The layout follows a new title or window size only through the event loop, hence the
        // retry. The needed height is taken again afterwards, because the title's width may have
        // changed meanwhile.
        QTRY_VERIFY(header->height() >= title->heightForWidth(title->width()));
        const int need = title->heightForWidth(title->width());
        // The header may have 12 px to spare and is never held to less than 40 px: a title that
        // needs 20 px allows 40, one that needs 60 px allows 72.
        QVERIFY2(header->height() <= std::max(40, need + 12),
                 qPrintable(QString("header %1 for a title of %2").arg(header->height()).arg(need)));
    }

private slots:
    // The interface is set up once, before the first window exists. If the service cannot start,
    // the failed check here makes Qt Test skip all the tests instead of letting each one time out.
    void initTestCase()
    {
        initZimvaroUi();
        QVERIFY(m_dev.start());
    }
    void cleanupTestCase() { m_dev.stop(); }

    // Qt Test calls this before each data row as well, so the rows of one test do not share a
    // service state or a window either.
    void init()
    {
        // The warning texts need neither the service nor a window.
        if (QTest::currentTestFunction() == QByteArray("warningTexts"))
            return;
        // A fresh service state and a window connected as the administrator.
        m_dev.stop();
        // The service must be running before the window opens, because openConnectedWindow reads
        // its port. A failed check here keeps the test function from running.
        QVERIFY(m_dev.start());
        QVERIFY(openConnectedWindow());
        openCashBoxes();
    }
    void cleanup()
    {
        // Only the window goes here, while the service it talks to is still up. The service is
        // stopped by the next init or by cleanupTestCase.
        m_win.reset();
    }

    void listAndSearch()
    {
        QCOMPARE(view(), int(CashBoxPage::tiCashBoxList));
        QCOMPARE(entryCount(list()), 5);
        QCOMPARE(entryText(list(), 0), QString("Касса 1 — торговый зал"));
        QCOMPARE(entryData(list(), 0, DetailRole).toString(), QString("ID:100213 РНМ:010102365478"));
        // The entry carries its whole record as JSON in this role, and other tests read records
        // back from here. The record's ID of 1 is a separate number from the 100213 in the detail
        // line.
        const TKKMObject k = TKKMObject::fromJson(entryData(list(), 0, TagStringRole).toString().toStdString());
        QCOMPARE(k.ID, 1);
        QVERIFY(entryData(list(), 0, TagStringRole).toString().indexOf('\n') < 0); // compact
        // Listed under the factory number when it has no name; no detail without registration data.
        QVERIFY(entryText(list(), 3).startsWith("TMRKZ"));
        QCOMPARE(entryData(list(), 4, DetailRole).toString(), QString());
        QVERIFY(find("cbCashBoxAddPageHeader")->isVisible());

        auto* search = find<QLineEdit>("sbCashBoxList");
        // The blanks around the text and the capitals must not matter, for Cyrillic letters too:
        // this still finds "Кофейня".
        search->setText("  КОФЕЙНЯ ");
        QStringList visible;
        for (int i = 0; i < entryCount(list()); ++i)
            if (!entryHidden(list(), i))
                visible << entryText(list(), i);
        QCOMPARE(visible, QStringList{"Кофейня на Жибек Жолы"});
        QVERIFY(find("btnCashBoxListSearchClear")->isVisible());
        search->setText("рнм"); // the detail line is not searched
        QVERIFY(find("NotFoundLayout", find("tiCashBox"))->isVisible());
        search->clear();
        QVERIFY(!find("NotFoundLayout", find("tiCashBox"))->isVisible());
        QVERIFY(!entryHidden(list(), 2));
    }

    // What a cash box is warned of, at each boundary below, at and above it: a shift is warned of from 20 h and
    // past its limit from 24 h; offline work from 48 h and 72 h. Dates after now, or none, give nothing.
    void warningTexts_data()
    {
        QTest::addColumn<int>("shiftMinutes");   // minutes since the shift opened; -1: no open shift
        QTest::addColumn<int>("offlineMinutes"); // minutes offline; -1: online
        QTest::addColumn<QList<int>>("limits");  // shift warning, shift limit, offline warning, offline limit
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pastLimit");
        // Hours in the order of the `limits` column. The rows below count in minutes, so that a
        // row can lie exactly one minute under a boundary.
        const QList<int> standard{20, 24, 48, 72};
        const QString shiftOver = "Смена открыта более 24 ч — закройте смену";
        const QString offlineOver = "Автономно более 72 ч — восстановите связь с ОФД";
        QTest::newRow("nothing") << -1 << -1 << standard << "" << false;
        QTest::newRow("shift below the warning") << 20 * 60 - 1 << -1 << standard << "" << false;
        QTest::newRow("shift at the warning") << 20 * 60 << -1 << standard << "Смена открыта 20 ч" << false;
        // A shift is given in hours and minutes: 22 * 60 + 40 = 1360 minutes read "22 ч 40 мин".
        // At a whole hour the minutes are left out, as in the row above, where 1200 minutes read
        // "20 ч".
        QTest::newRow("shift above the warning") << 22 * 60 + 40 << -1 << standard << "Смена открыта 22 ч 40 мин"
                                                 << false;
        QTest::newRow("shift below the limit") << 24 * 60 - 1 << -1 << standard << "Смена открыта 23 ч 59 мин"
                                               << false;
        QTest::newRow("shift at the limit") << 24 * 60 << -1 << standard << shiftOver << true;
        QTest::newRow("shift above the limit") << 30 * 60 << -1 << standard << shiftOver << true;
        // A negative number puts the opening after `now`, here by five minutes. It cannot be -1,
        // which stands for no date at all.
        QTest::newRow("shift opened in the future") << -5 << -1 << standard << "" << false;
        QTest::newRow("offline below the warning") << -1 << 48 * 60 - 1 << standard << "" << false;
        QTest::newRow("offline at the warning") << -1 << 48 * 60 << standard << "Автономно 48 ч" << false;
        // Offline time is cut to whole hours, not rounded: 50 h 59 min still read "50 ч", and 4319
        // minutes, one short of 72 h, read "71 ч".
        QTest::newRow("offline above the warning") << -1 << 50 * 60 + 59 << standard << "Автономно 50 ч" << false;
        QTest::newRow("offline below the limit") << -1 << 72 * 60 - 1 << standard << "Автономно 71 ч" << false;
        QTest::newRow("offline at the limit") << -1 << 72 * 60 << standard << offlineOver << true;
        QTest::newRow("offline above the limit") << -1 << 100 * 60 << standard << offlineOver << true;
        // One warning past its limit is enough for the flag: the shift at 22 h 40 min is only near
        // its limit of 24 h, while 73 h offline are over 72 h.
        QTest::newRow("both, the shift first") << 22 * 60 + 40 << 73 * 60 << standard
                                              << "Смена открыта 22 ч 40 мин · " + offlineOver << true;
        // Under the standard limits neither time would be warned of. Here 665 minutes lie between
        // 10 h and 12 h and 1800 minutes between 24 h and 36 h, so both warnings appear and
        // neither is past its limit.
        QTest::newRow("limits of the settings file") << 11 * 60 + 5 << 30 * 60 << QList<int>{10, 12, 24, 36}
                                                     << "Смена открыта 11 ч 5 мин · Автономно 30 ч" << false;
        QTest::newRow("at a limit of the settings file") << 12 * 60 << -1 << QList<int>{10, 12, 24, 36}
                                                         << "Смена открыта более 12 ч — закройте смену" << true;
    }
    void warningTexts()
    {
        QFETCH(int, shiftMinutes);
        QFETCH(int, offlineMinutes);
        QFETCH(QList<int>, limits);
        QFETCH(QString, text);
        QFETCH(bool, pastLimit);
        DateTime now;
        // A fixed time keeps the rows exact, whatever the clock of the machine says.
        QVERIFY(tryEncodeDateTime({2026, 3, 2, 9, 15, 0, 0}, now));
        // As the service writes its dates: to the millisecond.
        auto before = [&](int minutes) {
            // The default value is what an unset date looks like to cashBoxWarnings, so -1 returns
            // it untouched.
            DateTime d;
            if (minutes == -1)
                return d;
            // The value counts days, so minutes are divided by 1440: 1200 minutes are 0.8333 of a
            // day. The way through the ISO text rounds to a millisecond, so the rows exactly at a
            // boundary also check that this rounding does not push a time below it.
            tryIsoToDateTime(dateTimeToIso(DateTime{now.value - minutes / 1440.0}, false), d);
            return d;
        };
        // Filled by position, so the order has to match the `limits` column: shift warning, shift
        // limit, offline warning, offline limit.
        const CashBoxLimits l{limits[0], limits[1], limits[2], limits[3]};
        const auto warnings = cashBoxWarnings(now, before(shiftMinutes), before(offlineMinutes), l);
        QCOMPARE(cashBoxWarningsText(warnings), text);
        QCOMPARE(anyPastLimit(warnings), pastLimit);
    }

    // A listed cash box near its limits says so in its detail line, and its details under the shift state. The
    // record decides what counts: a closed shift or a cash box back online warns of nothing, whatever its dates.
    void warningsInListAndDetails()
    {
        QVERIFY(m_dev.service->setCashBoxClock(200455, minutesBeforeNow(22 * 60 + 40), minutesBeforeNow(50 * 60)));
        // First 90 h offline, which is past the limit of 72 h, then an empty date that puts the
        // cash box back online. A warning left over from the first call would be caught by the
        // loop over the other entries below.
        QVERIFY(m_dev.service->setCashBoxClock(200456, std::nullopt, minutesBeforeNow(90 * 60)));
        QVERIFY(m_dev.service->setCashBoxClock(200456, std::nullopt, DateTime{}));
        // The list was loaded in init, before the clocks were set, so it has to be asked for
        // again.
        openCashBoxes();
        const int first = row("Касса 1 — торговый зал"), coffee = row("Кофейня на Жибек Жолы");
        // The demo's first cash box has had its shift open since the day before yesterday.
        QCOMPARE(entryData(list(), first, WarningRole).toString(), QString("Смена открыта более 24 ч — закройте смену"));
        QVERIFY(entryData(list(), first, WarningPastLimitRole).toBool());
        QCOMPARE(entryData(list(), first, DetailRole).toString(), QString("ID:100213 РНМ:010102365478"));
        QCOMPARE(entryData(list(), coffee, WarningRole).toString(), QString("Смена открыта 22 ч 40 мин · Автономно 50 ч"));
        QVERIFY(!entryData(list(), coffee, WarningPastLimitRole).toBool());
        // Covers the entries not named above, so a warning that spills over to another cash box
        // fails with that cash box's name in the message.
        for (int i = 0; i < entryCount(list()); ++i)
            if (i != first && i != coffee)
                QVERIFY2(entryData(list(), i, WarningRole).toString().isEmpty(), qPrintable(entryText(list(), i)));

        openEntry("Кофейня на Жибек Жолы");
        // The same label serves whichever cash box is opened, so the checks below also show that
        // its text and style are set anew each time and not kept from the cash box before.
        QLabel* warning = find<QLabel>("lbKKMShiftWarning");
        QVERIFY(warning->isVisible());
        QCOMPARE(warning->text(), QString("Смена открыта 22 ч 40 мин · Автономно 50 ч"));
        QCOMPARE(warning->property("styleLookup").toString(), QString("CashBoxWarningTextStyle"));
        QTest::mouseClick(find("btnNavBarBack"), Qt::LeftButton);
        openEntry("Касса 1 — торговый зал");
        QCOMPARE(warning->text(), QString("Смена открыта более 24 ч — закройте смену"));
        QCOMPARE(warning->property("styleLookup").toString(), QString("CashBoxLimitTextStyle"));
        QTest::mouseClick(find("btnNavBarBack"), Qt::LeftButton);
        openEntry("Касса 2 — экспресс");
        // isHidden asks for the label's own state. A check for not being visible would also pass
        // if the whole view were missing from the screen.
        QVERIFY(warning->isHidden());
    }

    void emptyList()
    {
        // The page already shows five entries from init, so this also checks the change from a
        // filled list to the empty view.
        m_dev.server->setFault("GetKKMList", {200, R"({"response_code":0,"response_data":[]})", true, 0, -1});
        openCashBoxes();
        QCOMPARE(view(), int(CashBoxPage::tiCashBoxEmpty));
        QCOMPARE(text("lbCashBoxEmpty"),
                 QString("Здесь вы увидите список касс.\nЧтобы добавить кассу, нажмите\nна кнопку «Добавить»"));
        QVERIFY(find("cbCashBoxAdd")->isVisible());
        // The empty view has an add button of its own, so the one in the page header gives way to
        // it.
        QVERIFY(!find("cbCashBoxAddPageHeader")->isVisible());
    }

    void failedReloadKeepsTheList()
    {
        // The five entries from init must outlast the error. Showing the empty view here would
        // tell the user that there are no cash boxes, when only the request failed.
        m_dev.server->setFault("GetKKMList", {500, "", true, 0, -1});
        openCashBoxes();
        QCOMPARE(dialogTitle(m_win.get()), QString("Ошибка"));
        QCOMPARE(entryCount(list()), 5);
        QCOMPARE(view(), int(CashBoxPage::tiCashBoxList));
    }

    void detailsOfAnOpenShift()
    {
        openEntry("Касса 1 — торговый зал");
        QCOMPARE(view(), int(CashBoxPage::tiCashBoxInfo));
        QCOMPARE(text("lbCashBoxTabHeader"), QString("Касса 1 — торговый зал"));
        // The state and the date are parted by a bare carriage return, not by a line feed, so the
        // comparison depends on this very character.
        QCOMPARE(text("lbKKMShiftState"), QString("Открыта\r2026-12-16 08:30:00"));
        QCOMPARE(text("lbKKMShiftNumber"), QString("57"));
        QCOMPARE(text("lbKKMCashSum"), QString("52340.50 ₸"));
        QCOMPARE(text("lbKKMRevenue"), QString("18750.25 ₸"));
        QCOMPARE(text("lbNonNullableSums0"), QString("0.00"));
        // The sums agree with each other: 1254300.75 at the start of the shift plus the revenue of
        // 18750.25 makes 1273051.00.
        QCOMPARE(text("lbNonNullableSums2"), QString("1273051.00"));
        QCOMPARE(text("lbStartShiftNonNullable2"), QString("1254300.75"));
        QCOMPARE(text("lbKKMManufactureYear"), QString("2023"));
        QCOMPARE(text("lbKKMId"), QString("100213"));
        QCOMPARE(text("lbFnsKkmId"), QString("010102365478"));
        QCOMPARE(text("lbKKMOrgID"), QString("190840012345"));
        // The name is not part of the cash box's record but comes with a GetOFDList request of its
        // own, after the view has opened, hence the retry.
        QTRY_COMPARE(text("lbKKMOfdName"), QString("ОФД «Дала Дата»"));
        auto ofdQuery = lastBody("GetOFDList");
        QCOMPARE((*ofdQuery)["uid"].GetString(), "76A41602F148468EA85FA0ECBA8B4BBB");
        // View adjustments: breadcrumb, settings button, the navigation's back button.
        QVERIFY(find("BreadcrumbCashBox")->isVisible());
        QVERIFY(!find("btnCashBoxInfo")->isEnabled());
        QVERIFY(find("btnCashBoxSettings")->isVisible());
        QVERIFY(find("NavBarHeader")->isVisible());
        // Copy buttons.
        QTest::mouseClick(find("Button2"), Qt::LeftButton);
        // Compared with the label and not with a fixed text, so the check holds for whatever
        // factory number the record has.
        QCOMPARE(QGuiApplication::clipboard()->text(), text("lbKKMVendorId"));
        QTest::mouseClick(find("Button5"), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("100213"));
        // Back to the list through the navigation header.
        QTest::mouseClick(find("btnNavBarBack"), Qt::LeftButton);
        QCOMPARE(view(), int(CashBoxPage::tiCashBoxList));
        QVERIFY(!find("NavBarHeader")->isVisible());
    }

    void aCashBoxWithoutRegistrationDataIsNotOpened()
    {
        openEntry("Новая касса (не зарегистрирована)");
        QCOMPARE(view(), int(CashBoxPage::tiCashBoxList));
        // The click still counts as a choice: the title and the labels change to this cash box
        // although the list stays in view. headerFollowsTitleAndWidth uses this to get a new title
        // without a change of view.
        QCOMPARE(text("lbCashBoxTabHeader"), QString("Новая касса (не зарегистрирована)"));
        QCOMPARE(text("lbFnsKkmId"), QString("Нет данных"));
        // The view that shows the OFD's name does not open, so its name must not be asked for.
        QVERIFY(m_dev.bodies("GetOFDList").empty());
    }

    void choiceLists_data()
    {
        QTest::addColumn<uint>("kkmID");
        QTest::addColumn<int>("selected");
        // The cash box is asked for by the number in TagRole, not by its place: 200455 is the
        // third entry, index 2. With 0 or an unknown number nothing is selected, rather than the
        // first entry, which the user might take for a choice.
        QTest::newRow("preselected") << 200455u << 2;
        QTest::newRow("none asked") << 0u << -1;
        QTest::newRow("unknown cash box") << 123u << -1;
    }
    void choiceLists()
    {
        QFETCH(uint, kkmID);
        QFETCH(int, selected);
        // The window owns the combo box, so it is freed even when a failed check leaves the test
        // before the delete at its end.
        auto* combo = new QComboBox(m_win.get());
        auto* choices = new CashBoxChoiceList(combo, "Выберите кассу");
        bool done = false;
        choices->refresh(kkmID, [&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QCOMPARE(combo->count(), 5);
        QCOMPARE(combo->currentIndex(), selected);
        QCOMPARE(combo->placeholderText(), QString("Выберите кассу"));
        QCOMPARE(combo->itemData(0, TagRole).toULongLong(), 100213ull);
        QCOMPARE(combo->itemData(0, DetailRole).toString(), QString("ID:100213 РНМ:010102365478"));
        // Unlike in the page's own list, this role holds the text from custom_data here and not
        // the record as JSON.
        QCOMPARE(combo->itemData(0, TagStringRole).toString(), QString("Спасибо за покупку!\r\nЖдём вас снова"));
        QVERIFY(!combo->itemData(1, TagStringRole).isValid()); // no custom_data: no tag string
        // The wheel never changes the choice.
        combo->setCurrentIndex(1);
        // A delta of -120 is one notch downwards and would move an ordinary combo box from entry 1
        // to 2. Starting in the middle of the list leaves room for a move either way.
        QWheelEvent wheel(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
        QCOMPARE(combo->currentIndex(), 1);
        delete combo;
    }

    // A second load replaces the entries (service order, not appended), drops the user's choice when no cash
    // box is asked for, and tells the page about it, whose enabling rule listens to the choice.
    void choiceListReload_data()
    {
        QTest::addColumn<uint>("kkmID");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("pickedWhileLoading");
        // The choice made before the reload, entry 4, must not survive: with no cash box asked
        // for, nothing stays selected.
        QTest::newRow("none asked") << 0u << -1 << -1;
        QTest::newRow("preselected again") << 200455u << 2 << -1;
        // The overlay of the load was dismissed and the user chose meanwhile: the choice stays.
        QTest::newRow("picked while loading") << 0u << 3 << 3;
        // The pick made during the load wins over the number passed to refresh: entry 1 stays,
        // although 200455 would select entry 2.
        QTest::newRow("picked while loading, another asked") << 200455u << 1 << 1;
    }
    void choiceListReload()
    {
        QFETCH(uint, kkmID);
        QFETCH(int, selected);
        QFETCH(int, pickedWhileLoading);
        auto* combo = new QComboBox(m_win.get());
        auto* choices = new CashBoxChoiceList(combo, "Выберите кассу");
        bool done = false;
        choices->refresh(200455u, [&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        const QStringList first = [&] {
            QStringList names;
            for (int i = 0; i < combo->count(); ++i)
                names << combo->itemText(i) + "|" + combo->itemData(i, DetailRole).toString();
            return names;
        }();
        // Entry 4 is none of the expected results (-1, 2, 3 and 1), so in each row the reload has
        // to change the index and the spy has something to record. It is set before the spy
        // exists, so this step is not counted itself.
        combo->setCurrentIndex(4);
        QSignalSpy changes(combo, &QComboBox::currentIndexChanged);
        done = false;
        choices->refresh(kkmID, [&] { done = true; });
        // No events are processed between refresh and this line, so the pick falls between the
        // request and the handling of its answer.
        if (pickedWhileLoading >= 0)
            combo->setCurrentIndex(pickedWhileLoading);
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QStringList again;
        for (int i = 0; i < combo->count(); ++i)
            again << combo->itemText(i) + "|" + combo->itemData(i, DetailRole).toString();
        QCOMPARE(again, first);
        QCOMPARE(combo->count(), 5);
        QCOMPARE(combo->currentIndex(), selected);
        QVERIFY(!changes.isEmpty());
        // The last signal counts, not the first: emptying and refilling the box may report other
        // indexes on the way, but what a listener hears at the end must match the final choice.
        QCOMPARE(changes.last().at(0).toInt(), selected);
        QCOMPARE(combo->itemData(2, TagRole).toULongLong(), 200455ull);
        delete combo;
    }

    // Opened, a long choice list drops down six entries high with a scroll bar, not as a list the height of the
    // screen (which also measured every entry before it opened).
    void choiceListDropsDownSixEntries()
    {
        auto* combo = new QComboBox(m_win.get());
        auto* choices = new CashBoxChoiceList(combo, "Выберите кассу");
        combo->setGeometry(20, 20, 300, 34);
        combo->show();
        ListEntries entries;
        for (int i = 0; i < 40; ++i) {
            ListEntry entry;
            entry.text = QString("Касса %1").arg(i);
            // Entries 0, 3, 6 and so on get no detail line, so entries 0 and 1 are one of each
            // kind for the comparison of heights below. The single argument fills both places:
            // entry 1 reads "ID:300001 РНМ:0101300001".
            if (i % 3)
                entry.detail = QString("ID:%1 РНМ:0101%1").arg(300000 + i);
            entry.tag = 300000 + i;
            entries.push_back(std::move(entry));
        }
        // The second argument is the number to select, given as a place in the list: place 10
        // holds the tag 300010.
        choices->fill(std::move(entries), 10);
        QCOMPARE(combo->count(), 40);
        QCOMPARE(combo->currentIndex(), 10);
        QCOMPARE(combo->currentData(TagRole).toInt(), 300010);
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        QTRY_VERIFY(view->isVisible());
        // The division drops a part of a row, so a list of six rows that loses a few pixels to its
        // margins counts as five: with rows of 50 px, a viewport of 295 px gives 5. Both results
        // pass, while a list as high as the screen does not.
        const int shown = view->viewport()->height() / view->sizeHintForRow(0);
        QVERIFY2(shown >= 5 && shown <= 6, qPrintable(QString("%1 entries shown").arg(shown)));
        QVERIFY(view->verticalScrollBar()->isVisible());
        // Entries with and without a detail line are equally tall in the open list.
        QCOMPARE(view->visualRect(combo->model()->index(0, 0)).height(),
                 view->visualRect(combo->model()->index(1, 0)).height());
        combo->hidePopup();
        delete combo;
    }

    void moneyFormats_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Two decimals and a dot are expected whatever the size: missing digits are filled up,
        // further ones are rounded away and thousands are not grouped.
        QTest::newRow("half") << 1234.5 << "1234.50";
        QTest::newRow("zero") << 0.0 << "0.00";
        QTest::newRow("no grouping") << 1234567.891 << "1234567.89";
        QTest::newRow("negative") << -0.5 << "-0.50";
    }
    void moneyFormats()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatDetailsMoney(value), text);
    }

    void settingsRoundTrip()
    {
        const QString name = entryText(list(), 3); // no name of its own, ID 4
        // The record as loaded, kept for the comparison with what is sent: printer, bindings,
        // registration data and shift date have no part in the edits below and must go back
        // unchanged.
        const TKKMObject before = TKKMObject::fromJson(entryData(list(), 3, TagStringRole).toString().toStdString());
        openEntry(name);
        QTest::mouseClick(find("btnCashBoxSettings"), Qt::LeftButton);
        QCOMPARE(view(), int(CashBoxPage::tiCashBoxSettings));
        QCOMPARE(text("lbCashBoxTabHeader"), QString("Настройки"));
        // Without a name of its own the cash box is offered one made from its ID, here 4. The test
        // never types it, yet it is sent and becomes the real name, as the last check shows.
        QCOMPARE(find<QLineEdit>("edKKMName")->text(), QString("Касса 4"));
        QCOMPARE(find<QLineEdit>("edKKMToken")->text(), QString("5550124"));
        // An emptied token is no error in the settings: it is sent as 0. In the add form an empty
        // token keeps the save button disabled.
        find<QLineEdit>("edKKMToken")->clear();
        find<QCheckBox>("cbAutoWithdraw")->setChecked(true);
        find<QLineEdit>("edVATSeries")->setText("62001");
        // The quotes check that the text is escaped in the JSON body, and the line break that it
        // is sent as a carriage return and line feed, though the memo itself holds a line feed
        // alone.
        find<QPlainTextEdit>("memAdvertisingText")->setPlainText("Акция \"Зима\"\nСкидка 10%");
        QTest::mouseClick(find("btnSaveCashBoxSettings"), Qt::LeftButton);
        waitIdle();
        QCOMPARE(dialogTitle(m_win.get()), QString("Сохранено"));
        QCOMPARE(dialogText(m_win.get()), QString("Настройки кассы успешно сохранены"));

        auto body = lastBody("SaveKKM");
        const TKKMObject sent = TKKMObject::fromJson(*body);
        QCOMPARE(sent.local_name, std::string("Касса 4"));
        QCOMPARE(sent.ofd_token, 0u);
        QVERIFY(sent.auto_withdraw_money);
        QCOMPARE(sent.vat_certificate.series, std::string("62001"));
        QVERIFY((*body)["custom_data"].IsObject());
        // One member only: the text must not bring other keys along in custom_data.
        QCOMPARE((*body)["custom_data"].MemberCount(), 1u);
        QCOMPARE((*body)["custom_data"]["AdvertisingText"].GetString(), "Акция \"Зима\"\r\nСкидка 10%");
        QVERIFY(sent.printer == before.printer);
        QVERIFY(sent.bindings == before.bindings);
        QVERIFY(sent.reg_info == before.reg_info);
        QCOMPARE(sent.ID, before.ID);
        QCOMPARE(sent.shift_open_date, before.shift_open_date);
        QCOMPARE((*body)["pin"].GetString(), "****"); // the PIN went along (masked by the service's record)

        pressDialogButton(m_win.get(), 0); // closing the dialog reloads the list
        waitIdle();
        QCOMPARE(view(), int(CashBoxPage::tiCashBoxList));
        // Place 3 was listed under its factory number before. The new name shows that the list was
        // loaded again after the save.
        QCOMPARE(entryText(list(), 3), QString("Касса 4"));
    }

    void anEmptyMemoSendsAnEmptyText()
    {
        openEntry("Касса 2 — экспресс");
        QTest::mouseClick(find("btnCashBoxSettings"), Qt::LeftButton);
        QCOMPARE(find<QPlainTextEdit>("memAdvertisingText")->toPlainText(), QString());
        QTest::mouseClick(find("btnSaveCashBoxSettings"), Qt::LeftButton);
        waitIdle();
        auto body = lastBody("SaveKKM");
        // Saving an existing cash box sends an empty string, so that a text stored earlier can be
        // cleared. The add form differs: its empty memo sends custom_data as null.
        QCOMPARE((*body)["custom_data"]["AdvertisingText"].GetString(), "");
    }

    void deleteCancelledThenConfirmed()
    {
        openEntry("Касса 2 — экспресс");
        QTest::mouseClick(find("btnDeleteCashBox"), Qt::LeftButton);
        QCOMPARE(dialogTitle(m_win.get()), QString("Удалить кассу"));
        QCOMPARE(dialogText(m_win.get()), QString("Вы действительно хотите удалить данную кассу из списка касс?"));
        pressDialogButton(m_win.get(), 0); // "Отмена"
        // A request that must not come gives nothing to wait for, so a wrong one gets 100 ms to
        // arrive before the check.
        QTest::qWait(100);
        QVERIFY(m_dev.bodies("DeleteKKM").empty());
        QVERIFY(overlayGone(m_win.get()));

        QTest::mouseClick(find("btnDeleteCashBox"), Qt::LeftButton);
        pressDialogButton(m_win.get(), 1); // "Удалить"
        // The entry must leave the list without a further click: the page loads the list again by
        // itself after the deletion.
        QTRY_COMPARE_WITH_TIMEOUT(entryCount(list()), 4, 5000);
        waitIdle();
        QCOMPARE(row("Касса 2 — экспресс"), -1);
        QCOMPARE(view(), int(CashBoxPage::tiCashBoxList));
        QVERIFY(dialogTitle(m_win.get()).isEmpty());
    }

    void deleteRefusedAndUnformableURL()
    {
        openEntry("Касса 1 — торговый зал"); // open shift: the service refuses
        QTest::mouseClick(find("btnDeleteCashBox"), Qt::LeftButton);
        pressDialogButton(m_win.get(), 1);
        waitIdle();
        // The message may appear a moment after the overlay has gone, so its text is retried.
        QTRY_COMPARE(dialogText(m_win.get()),
                     QString("В кассе открыта незакрытая смена. Закройте смену перед продолжением"));
        pressDialogButton(m_win.get(), 0);
        // Without a chosen scheme no URL can be formed: reported, nothing sent.
        find<QComboBox>("cbHTTPScheme")->setCurrentIndex(-1);
        // The refused attempt above has already been recorded, so the count has to stay as it is
        // rather than be zero.
        const size_t sent = m_dev.bodies("DeleteKKM").size();
        QTest::mouseClick(find("btnDeleteCashBox"), Qt::LeftButton);
        pressDialogButton(m_win.get(), 1);
        waitIdle();
        QCOMPARE(dialogTitle(m_win.get()), QString("Ошибка"));
        QVERIFY(dialogText(m_win.get()).contains("протокол"));
        QCOMPARE(m_dev.bodies("DeleteKKM").size(), sent);
    }

    void addExistingCashBox()
    {
        auto* f = openAddForm();
        QVERIFY(f);
        auto* ofd = find<QComboBox>("cbOfdList", f);
        // Nothing is selected at first, so the user has to choose an OFD; until then the VPN box
        // stays disabled.
        QCOMPARE(ofd->currentIndex(), -1);
        auto* save = find<QPushButton>("btnSaveKKM", f);
        auto* vpn = find<QCheckBox>("cbUseSoftwareVPN", f);
        QVERIFY(!save->isEnabled());
        QVERIFY(!vpn->isEnabled());
        ofd->setCurrentIndex(0); // the VPN-capable OFD
        QVERIFY(vpn->isEnabled());
        vpn->setChecked(true);
        ofd->setCurrentIndex(1);
        QVERIFY(!vpn->isEnabled());
        // Disabling the box is not enough: its mark has to go too, or the form would hold a VPN
        // choice for an OFD that does not offer it.
        QVERIFY(!vpn->isChecked());
        find<QLineEdit>("edKKMId", f)->setText("777001");
        // With the OFD chosen, the number and the token are both still required. Taking the token
        // away again must disable the button, so the rule is applied at each change and not only
        // once.
        QVERIFY(!save->isEnabled());
        find<QLineEdit>("edKKMToken", f)->setText("4242");
        QVERIFY(save->isEnabled());
        find<QLineEdit>("edKKMToken", f)->clear();
        QVERIFY(!save->isEnabled());
        find<QLineEdit>("edKKMToken", f)->setText("4242");

        // A 404 leaves the form open without a message.
        m_dev.server->setFault("SaveKKM", {404, "", true, 0, 1});
        QTest::mouseClick(save, Qt::LeftButton);
        waitIdle(f);
        // The form stays open with its fields filled in, so the same form is used for the two
        // further attempts below.
        QVERIFY(f->isVisible());
        QVERIFY(dialogTitle(f).isEmpty());

        // The service's refusal is shown on the form.
        find<QLineEdit>("edKKMName", f)->setText("Касса у входа");
        // Each of the two faults serves one request only: this one replaces the spent 404, and the
        // third save below reaches the service itself and succeeds.
        m_dev.server->setFault("SaveKKM", {500, R"({"response_code":7})", true, 0, 1});
        QTest::mouseClick(save, Qt::LeftButton);
        waitIdle(f);
        QCOMPARE(dialogText(f), QString("Не удалось сохранить настройки кассы. Попробуйте снова"));
        pressDialogButton(f, 0);

        // The pointer becomes null when the form is destroyed, so the wait below covers its
        // deletion and not just its closing. After that neither f nor the controls found in it may
        // be used.
        QPointer<AddCashBoxDialog> guard(f);
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!guard, 5000); // accepted and gone
        auto body = lastBody("SaveKKM");
        QCOMPARE((*body)["ofd_id"].GetUint(), 777001u);
        QCOMPARE((*body)["ofd_token"].GetUint(), 4242u);
        // The OFD at index 1, chosen before the number was typed: its uid is sent, not its place
        // in the list. factoryNumber expects the same uid for the same index.
        QCOMPARE((*body)["ofd_uid"].GetString(), "3C9E5B1A0D7F4E2C8B6A9F1E2D3C4B5A");
        QCOMPARE((*body)["local_name"].GetString(), "Касса у входа");
        QVERIFY((*body)["custom_data"].IsNull()); // empty memo
        // A new cash box has no shift yet. The empty date is written as day zero of a date counted
        // in days, not left out or sent as null.
        QCOMPARE((*body)["shift_open_date"].GetString(), "1899-12-30T00:00:00.000");
        QTRY_COMPARE_WITH_TIMEOUT(entryCount(list()), 6, 5000);
        QVERIFY(row("Касса у входа") >= 0);
    }

    void addFormMemoAndBadNumbers()
    {
        auto* f = openAddForm();
        QVERIFY(f);
        auto* ofd = find<QComboBox>("cbOfdList", f);
        ofd->setCurrentIndex(2);
        // The largest 32-bit number is 4294967295, so this one is too big. It still passes the
        // form's own rule for the button and is refused only by the service, which gets 0.
        find<QLineEdit>("edKKMId", f)->setText("99999999999"); // does not fit 32 bits: 0
        find<QLineEdit>("edKKMToken", f)->setText("1");
        find<QPlainTextEdit>("memAdvertisingText", f)->setPlainText("Строка 1\nСтрока 2");
        QTest::mouseClick(find<QPushButton>("btnSaveKKM", f), Qt::LeftButton);
        waitIdle(f);
        auto body = lastBody("SaveKKM");
        QCOMPARE((*body)["ofd_id"].GetUint(), 0u);
        QCOMPARE((*body)["custom_data"]["AdvertisingText"].GetString(), "Строка 1\r\nСтрока 2");
        QCOMPARE(dialogTitle(f), QString("Ошибка")); // the service refuses a cash box without an id
        // After a refusal the form stays open. Left visible, it could be found by the openForm of
        // a later test in place of that test's own form.
        f->close();
    }

    void factoryNumber()
    {
        QMetaObject::invokeMethod(find("tiCashBox"), "createNewCashBox");
        auto* sel = openForm<SelectOfdDialog>();
        QVERIFY(sel);
        auto* ofd = find<QComboBox>("cbOfdList", sel);
        QTRY_COMPARE(ofd->count(), 3);
        waitIdle(sel);
        auto* get = find<QPushButton>("btnGetVendorID", sel);
        QVERIFY(!get->isEnabled());
        ofd->setCurrentIndex(1);
        QVERIFY(get->isEnabled());
        // Taken before the form opens, so that its first request can be told apart from the one
        // that the button sends.
        const size_t before = m_dev.bodies("GetVendorId").size();
        QTest::mouseClick(get, Qt::LeftButton);
        auto* vf = openForm<VendorIdDialog>();
        QVERIFY(vf);
        // The form is shown before its number arrives, so an empty label is normal at first.
        QTRY_VERIFY_WITH_TIMEOUT(!find<QLabel>("lbVendorID", vf)->text().isEmpty(), 5000);
        waitIdle(vf);
        QCOMPARE(find<QLabel>("lbOfdName", vf)->text(), QString("ОФД «Тумар Транзит»"));
        const QString first = find<QLabel>("lbVendorID", vf)->text();
        QVERIFY(first.startsWith("TMRKZ"));
        QCOMPARE(find<QLabel>("lbYear", vf)->text(), QString::number(QDate::currentDate().year()));
        // Opening the form asks for a number by itself, exactly once; the button in it then adds
        // one more request.
        QCOMPARE(m_dev.bodies("GetVendorId").size(), before + 1);
        QTest::qWait(5); // the next number is made at a later millisecond
        QTest::mouseClick(find<QPushButton>("btnGetVendorID", vf), Qt::LeftButton);
        waitIdle(vf);
        QCOMPARE(m_dev.bodies("GetVendorId").size(), before + 2);
        QTRY_VERIFY(find<QLabel>("lbVendorID", vf)->text() != first);
        QTest::mouseClick(find("btnCopyYear", vf), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), find<QLabel>("lbYear", vf)->text());
        rapidjson::Document q;
        // This is the second request, so it also shows that asking again keeps the OFD chosen in
        // the first form.
        q.Parse(m_dev.bodies("GetVendorId").back().c_str());
        QCOMPARE(q["ofd_uid"].GetString(), "3C9E5B1A0D7F4E2C8B6A9F1E2D3C4B5A");
        vf->close();
        sel->close();
        // A factory number alone creates no cash box: closing both forms leaves the list at the
        // five demo entries.
        QCOMPARE(entryCount(list()), 5); // nothing was added
    }

    void eachViewIsAsTallAsItsContent_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("view");
        QTest::newRow("list of five") << 5 << int(CashBoxPage::tiCashBoxList);
        QTest::newRow("list of one") << 1 << int(CashBoxPage::tiCashBoxList);
        QTest::newRow("empty") << 0 << int(CashBoxPage::tiCashBoxEmpty);
        QTest::newRow("details") << 5 << int(CashBoxPage::tiCashBoxInfo);
        QTest::newRow("settings") << 5 << int(CashBoxPage::tiCashBoxSettings);
    }
    void eachViewIsAsTallAsItsContent()
    {
        // The number of entries that the service will list, with 5 meaning its own demo list. It
        // matters only for the two list views.
        QFETCH(int, entries);
        QFETCH(int, view);
        // Open the tallest views first: what they needed must not stay behind.
        const QString express = entryData(list(), row("Касса 2 — экспресс"), TagStringRole).toString();
        // The settings are opened in each row, the list rows too, since a stack that keeps the
        // height of its tallest page would show only afterwards.
        openEntry("Касса 2 — экспресс");
        QTest::mouseClick(find("btnCashBoxSettings"), Qt::LeftButton);
        if (view == CashBoxPage::tiCashBoxInfo)
            QTest::mouseClick(find("btnNavBarBack"), Qt::LeftButton);
        if (view <= CashBoxPage::tiCashBoxList) {
            // With five entries the service's own answer is right. Otherwise the record saved
            // above makes a list of one, or no record makes an empty one.
            if (entries < 5)
                serveCashBoxes(entries == 1 ? QStringList{express} : QStringList{});
            openCashBoxes();
            QCOMPARE(entryCount(list()), entries);
        }
        // The fetched value `view` hides the method of the same name, hence the explicit this.
        QCOMPARE(this->view(), view);

        auto* scroll = find<QScrollArea>("sbCashBox");
        QWidget* current = find<QStackedWidget>("tcCashBox")->currentWidget();
        // A layout that settles has no signal to wait for, so it gets 50 ms and the events still
        // pending.
        QTest::qWait(50);
        QApplication::processEvents();
        // The scroll range ends just below the view's last control (or there is none at all).
        int lastControl = 0;
        for (QWidget* w : current->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                lastControl = std::max(lastControl, w->mapTo(scroll->widget(), QPoint(0, w->height())).y());
        // The content may always fill the viewport, and otherwise ends at most 40 px below its
        // last control. In a viewport of 500 px, a last control ending at 300 allows 500, one
        // ending at 900 allows 940.
        const int contentHeight = std::max(scroll->viewport()->height(), lastControl + 40);
        QVERIFY2(scroll->widget()->height() <= contentHeight,
                 qPrintable(QString("scrolls over %1 px for %2 px of content")
                                .arg(scroll->widget()->height())
                                .arg(contentHeight)));
        if (view <= CashBoxPage::tiCashBoxList) {
            // A list view that fits the window must have no scroll range at all. The same holds
            // for the empty view.
            QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
            // The wheel over the page does not move it into blank space.
            QWheelEvent wheel(QPointF(5, 5), scroll->viewport()->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -360),
                              Qt::NoButton, {}, Qt::NoScrollPhase, false);
            // Three notches downwards, sent to the viewport as a real wheel turn would be; with a
            // range of 0 the position must not move.
            QApplication::sendEvent(scroll->viewport(), &wheel);
            QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        } else {
            QVERIFY(scroll->verticalScrollBar()->maximum() > 0); // these views are longer than the window
        }
    }

    void backButtonGoesOneStepUp()
    {
        openEntry("Касса 2 — экспресс");
        QVERIFY(find("NavBarHeader")->isVisible());
        QTest::mouseClick(find("btnCashBoxSettings"), Qt::LeftButton);
        QCOMPARE(view(), int(CashBoxPage::tiCashBoxSettings));
        QVERIFY(find("NavBarHeader")->isVisible());
        QTest::mouseClick(find("btnNavBarBack"), Qt::LeftButton);
        QCOMPARE(view(), int(CashBoxPage::tiCashBoxInfo));
        // In the settings the title reads "Настройки", so going back has to restore the name of
        // the cash box as well as the view.
        QCOMPARE(text("lbCashBoxTabHeader"), QString("Касса 2 — экспресс"));
        QVERIFY(find("NavBarHeader")->isVisible());
        QTest::mouseClick(find("btnNavBarBack"), Qt::LeftButton);
        QCOMPARE(view(), int(CashBoxPage::tiCashBoxList));
        QVERIFY(!find("NavBarHeader")->isVisible());
        // Through the breadcrumb into the settings and back by the header again.
        openEntry("Касса 2 — экспресс");
        QTest::mouseClick(find("btnCashBoxSettings"), Qt::LeftButton);
        QTest::mouseClick(find("btnCashBoxInfo"), Qt::LeftButton);
        // Switching between details and settings with the breadcrumb must not upset the back
        // button: one press from the settings still leads to the details.
        QTest::mouseClick(find("btnCashBoxSettings"), Qt::LeftButton);
        QTest::mouseClick(find("btnNavBarBack"), Qt::LeftButton);
        QCOMPARE(view(), int(CashBoxPage::tiCashBoxInfo));
    }

    void backButtonOnlyWhereItLeadsSomewhere()
    {
        // Leaving an opened cash box for another page takes the back button along: there it would do nothing.
        openEntry("Касса 2 — экспресс");
        QTest::mouseClick(find("btnCashBoxSettings"), Qt::LeftButton);
        clickNav("lbxNavBar", "Подключение");
        // The page is told by the name of its widget, so the test does not depend on the order of
        // the pages in the main window.
        QCOMPARE(find<QStackedWidget>("tcMain")->currentWidget()->objectName(), QString("tiConnection"));
        QVERIFY(!find("NavBarHeader")->isVisible());
        clickNav("lbxNavBarFooter", "О приложении");
        waitIdle();
        QVERIFY(!find("NavBarHeader")->isVisible());
        // Back on the cash-box page the list is loaded again and shown, still without it.
        openCashBoxes();
        // The settings were open when the page was left, yet coming back starts at the list, not
        // where the user had stopped.
        QCOMPARE(view(), int(CashBoxPage::tiCashBoxList));
        QVERIFY(!find("NavBarHeader")->isVisible());
    }

    // An entry without a detail line has its one line in the middle of its card, not low in it: the card ends
    // where the gap to the next entry begins, above the bottom of the entry's row.
    void oneLineEntryCentredInCard()
    {
        openCashBoxes();
        const int r = row("Новая касса (не зарегистрирована)");
        QVERIFY(r >= 0);
        QVERIFY(entryData(list(), r, DetailRole).toString().isEmpty());
        // The grab holds only what is scrolled into view, and the rectangle moves with the
        // scrolling, so it is taken after this line.
        list()->scrollTo(entryIndex(list(), r));
        const QRect entry = entryRect(list(), r);
        const QImage shot = list()->viewport()->grab().toImage();
        // The card: the rows of a column right of the text that are not the colour of the gap below the card.
        const int x = entry.right() - 20;
        // The lowest line of the row serves as the sample of the gap. The pixels above it in the
        // same column count as card when their colour differs.
        const QRgb gap = shot.pixel(x, entry.bottom());
        int cardTop = -1, cardBottom = -1, inkTop = -1, inkBottom = -1;
        // One pass from top to bottom notes the first and the last line of both the card and the
        // text; -1 means not found yet.
        for (int y = entry.top(); y <= entry.bottom(); ++y) {
            if (shot.pixel(x, y) != gap) {
                cardTop = cardTop < 0 ? y : cardTop;
                cardBottom = y;
            }
            // The text: dark pixels in the left part of the card (the list's background is transparent).
            for (int tx = entry.left() + 8; tx < entry.left() + 240; ++tx)
                if (qAlpha(shot.pixel(tx, y)) == 255 && qGray(shot.pixel(tx, y)) < 110) {
                    inkTop = inkTop < 0 ? y : inkTop;
                    inkBottom = y;
                    break;
                }
        }
        // Without this check a card or text that was not found would leave its -1 in the centres
        // below and could give a chance match.
        QVERIFY(cardTop >= 0 && inkTop >= 0);
        QVERIFY2(cardBottom < entry.bottom(), "the card fills its row: no gap below it");
        const double card = (cardTop + cardBottom) / 2.0, ink = (inkTop + inkBottom) / 2.0;
        QVERIFY2(std::abs(ink - card) <= 2.0, qPrintable(QString("text centred at %1, card at %2 (rows %3–%4)")
                                                              .arg(ink)
                                                              .arg(card)
                                                              .arg(cardTop)
                                                              .arg(cardBottom)));
    }

    void headerFollowsTitleAndWidth()
    {
        const QString longName = "Касса самообслуживания у центрального входа в торговый центр "
                                 "«Керуен», второй этаж, возле эскалатора";
        const QString unregistered = "Новая касса в зале ожидания, которая ещё не прошла регистрацию в ОФД";
        // Only the first record has registration data. A click on it opens the details, while a
        // click on the second changes nothing but the title.
        serveCashBoxes({QString(R"({"ofd_id":1,"ID":1,"local_name":"%1","reg_info":{"pos":{"title":"Т"}}})")
                            .arg(longName),
                        QString(R"({"ofd_id":2,"ID":2,"local_name":"%1"})").arg(unregistered)});
        openCashBoxes();
        QCOMPARE(entryCount(list()), 2);
        verifyHeaderFitsTitle();
        // The list's own title is short, so this is the height for one line, the measure for the
        // checks below.
        const int oneLine = find("layCashBoxTabHeader")->height();
        // A new title without a change of view.
        openEntry(unregistered);
        QCOMPARE(view(), int(CashBoxPage::tiCashBoxList));
        QCOMPARE(text("lbCashBoxTabHeader"), unregistered);
        verifyHeaderFitsTitle();
        // Fitting the title is not enough as a check if the title stayed on one line, so the
        // header must really have grown.
        QVERIFY(find("layCashBoxTabHeader")->height() > oneLine);
        openEntry(longName);
        QCOMPARE(view(), int(CashBoxPage::tiCashBoxInfo));
        verifyHeaderFitsTitle();
        // A wider page: the title takes fewer lines and the header follows.
        const int narrow = find("layCashBoxTabHeader")->height();
        // The window takes its new size at once, but the header follows with the layout, which the
        // retry in verifyHeaderFitsTitle waits for.
        m_win->setFixedSize(1400, 627);
        verifyHeaderFitsTitle();
        QVERIFY(find("layCashBoxTabHeader")->height() < narrow);
        QTest::mouseClick(find("btnCashBoxSettings"), Qt::LeftButton);
        verifyHeaderFitsTitle();
        // The title is now the short "Настройки", so the header must shrink back to one line
        // instead of keeping the height of the long name. That height does not depend on the
        // width, so the value from the narrow window still holds.
        QCOMPARE(find("layCashBoxTabHeader")->height(), oneLine);
    }

    void addFormFitsTheScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::newRow("big screen") << QRect(0, 0, 1920, 1040);
        QTest::newRow("1366 x 768 with a task bar") << QRect(0, 0, 1366, 728);
        // Sizes are in scaled pixels: 1366 / 1.25 = 1092.8 and 728 / 1.25 = 582.4, rounded to 1093
        // and 582.
        QTest::newRow("1366 x 768 at 125 %") << QRect(0, 0, 1093, 582);
        // The free area starts 40 px down, so here the form must not only become lower but also
        // stay clear of the top.
        QTest::newRow("task bar on top") << QRect(0, 40, 1366, 560);
    }
    void addFormFitsTheScreen()
    {
        QFETCH(QRect, available);
        auto* f = openAddForm();
        QVERIFY(f);
        // The screen the tests run on: the window fits it as shown.
        const QRect screen = f->screen()->availableGeometry();
        QVERIFY2(f->frameGeometry().height() <= screen.height(),
                 qPrintable(QString("%1 px tall on a screen of %2 px")
                                .arg(f->frameGeometry().height())
                                .arg(screen.height())));
        QVERIFY(screen.contains(f->frameGeometry()));

        // Called directly with the area of each row, so that screens of other sizes can be tried
        // on the one screen the test has.
        f->fitToScreen(available);
        QCOMPARE(f->width(), 480);
        // The full height is expected from 720 px upwards: areas of 1040 and 728 px get 660, while
        // 582 and 560 px make the form lower. There the frame counts too, since the title bar also
        // has to fit.
        if (available.height() >= 660 + 60)
            QCOMPARE(f->height(), 660); // as designed where there is room
        else
            QVERIFY(f->frameGeometry().height() <= available.height());
        // Checks the place as well as the size: a form that is small enough may still stick out at
        // an edge.
        QVERIFY(available.contains(f->frameGeometry()));
        // Everything stays reachable: the content (taller than the window even as designed) scrolls inside it,
        // down to the button.
        auto* scroll = find<QScrollArea>("sbAddCashBox", f);
        QApplication::processEvents();
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        auto* save = find<QPushButton>("btnSaveKKM", f);
        scroll->ensureWidgetVisible(save);
        QApplication::processEvents();
        // The button's lower edge in the coordinates of the viewport. If it lies within the
        // viewport's height, the scrolling has really reached the button.
        const QPoint bottom = save->mapTo(scroll->viewport(), QPoint(0, save->height()));
        QVERIFY(bottom.y() <= scroll->viewport()->height());
        f->close();
    }

    void sharedSettingsControls()
    {
        // The add form and the settings view show the same controls under the same names.
        const char* names[] = {"edKKMToken", "btnKKMTokenClear", "edKKMName", "btnKKMNameClear", "cbUseSoftwareVPN",
                               "cbAutoWithdraw", "cbVatCertIsPrintable", "edVATSeries", "btnVATSeriesClear",
                               "edVATNumber", "btnVATNumberClear", "memAdvertisingText"};
        auto* f = openAddForm();
        QVERIFY(f);
        for (const char* n : names) {
            // Exactly one match is asked for, because find returns the first of several and would
            // hide a doubled name.
            QVERIFY2(f->findChildren<QWidget*>(n).size() == 1, n);
            QVERIFY2(find<QWidget>("tiCashBoxSettings")->findChildren<QWidget*>(n).size() == 1, n);
        }
        // Required marks and help buttons as each window has them.
        QVERIFY(find("Button3", f));
        // Looked up directly, since findControl would print a warning for a control that is
        // rightly absent.
        QVERIFY(!f->findChild<QWidget*>("btnHelpKKMToken"));
        QVERIFY(find("lbKKMTokenReq", f)->isVisible());
        // The settings view is not the current page now, so isVisible would be false in any case.
        // isVisibleTo asks whether the mark would show if its page did.
        QVERIFY(!find("lbKKMTokenReq", find("tiCashBoxSettings"))->isVisibleTo(find("tiCashBoxSettings")));
        QTest::mouseClick(find("Button3", f), Qt::LeftButton);
        QCOMPARE(dialogTitle(f), QString("Токен"));
        pressDialogButton(f, 0);
        // Only digits go into the token, in either window.
        find<QLineEdit>("edKKMToken", f)->clear();
        // Typed key by key on purpose: a validator filters only what is typed, while setText would
        // put the letter in unchecked.
        QTest::keyClicks(find<QLineEdit>("edKKMToken", f), "12a3");
        QCOMPARE(find<QLineEdit>("edKKMToken", f)->text(), QString("123"));
        QVERIFY(find("btnKKMTokenClear", f)->isVisible());
        f->close();

        openEntry("Касса 2 — экспресс");
        QTest::mouseClick(find("btnCashBoxSettings"), Qt::LeftButton);
        auto* token = find<QLineEdit>("edKKMToken", find("tiCashBoxSettings"));
        token->clear();
        QTest::keyClicks(token, "4x5");
        QCOMPARE(token->text(), QString("45"));
        // Here the OFD is already settled by the cash box, so the box is usable at once, unlike in
        // the add form, where it waits for a choice.
        QVERIFY(find<QCheckBox>("cbUseSoftwareVPN", find("tiCashBoxSettings"))->isEnabled());
        QTest::mouseClick(find("btnHelpKKMToken"), Qt::LeftButton);
        QCOMPARE(dialogTitle(m_win.get()), QString("Токен"));
        QVERIFY(find<QWidget>("PrinterGroup")->isHidden());
    }
};

// Supplies a main function that creates the application object and runs the private slots. The
// class is declared in a source file, so the moc output has to be included after it.
QTEST_MAIN(TestCashBoxes)
#include "tst_cashboxes.moc"
