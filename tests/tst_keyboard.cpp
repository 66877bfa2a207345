/*
 * Works the application's windows through key events and checks where focus goes, against a
 * service that DevServiceFixture runs for the tests. The static helpers send keys to whatever
 * control focused() finds, so a window has to be active and its loading finished before they are
 * used. The service starts once and goes on recording requests through the whole run, whereas the
 * settings directory is new for each test and data row. focusMarks compares pictures of single
 * controls, the two TabOrder tests compare rounds of object names, and wholeSessionByKeys joins
 * the steps into one piece of work.
 */
#include "DevServiceFixture.h"
#include "UiTestHelpers.h"
#include "CashierWindow.h"
#include "AddCashBoxDialog.h"
#include "CashBoxPage.h"
#include "ChoiceList.h"
#include "AddOperatorDialog.h"
#include "BindingCheckList.h"
#include "Session.h"
#include "DocumentImageWindow.h"
#include "MainWindow.h"
#include "OperatorPage.h"
#include "PositionEditor.h"
#include "SelectOfdDialog.h"
#include "Settings.h"
#include "TicketPage.h"
#include "VendorIdDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

// The program driven by keys alone: the order in which Tab visits the controls of every page and window, the
// mark that shows which control has focus, and one whole session of work without the mouse.
class TestKeyboard : public QObject
{
    Q_OBJECT
    DevServiceFixture m_dev;
    // Holds the settings of the current test; init() replaces it each time.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Null until openMainWindow() is called, and again after cleanup(). focusMarks and
    // windowTabOrder build their own windows and leave it null.
    std::unique_ptr<MainWindow> m_win;

    // Where a key typed now arrives: the focused control of the active window, or that window itself.
    static QWidget* focused()
    {
        // The focus widget of the window is preferred to that of the application, so keys stay
        // with the active window. The result is null only when there is no active window and no
        // focused widget either.
        QWidget* w = QApplication::activeWindow();
        return !w ? QApplication::focusWidget() : w->focusWidget() ? w->focusWidget() : w;
    }
    static QString focusName() { return focused() ? focused()->objectName() : QString("<none>"); }
    // Looks up the focused control at the time of the call, since the key before may have moved
    // focus or opened a window. As in the other void helpers, a failed check marks the test as
    // failed but by default returns from the helper only; the caller goes on.
    static void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QVERIFY2(focused(), "no window takes keys");
        QTest::keyClick(focused(), k, m);
    }
    // Sends the text to the focused control and clears nothing first. To replace existing text,
    // select it beforehand with Ctrl+A.
    static void type(const QString& text)
    {
        QVERIFY2(focused(), "nothing has focus");
        // One key event a character; letters beyond ASCII travel as the event's text, as a keyboard layout sends them.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, focused(), c.unicode() < 128 ? QTest::asciiToKey(char(c.unicode())) : Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
    }
    // Tab until `name` has focus; fails when Tab never reaches it.
    static bool tabTo(const QString& name, Qt::Key k = Qt::Key_Tab)
    {
        // Compares before it presses, so no key is sent when the control already has focus. The
        // limit of 60 presses ends the search for a name that is absent, hidden or disabled, all
        // of which Tab passes over. The result is returned, not checked here, so that a caller's
        // QVERIFY can stop the test.
        for (int i = 0; i < 60 && focused() && focusName() != name; ++i)
            QTest::keyClick(focused(), k);
        if (focusName() != name)
            qWarning("Tab does not reach %s", qPrintable(name));
        return focusName() == name;
    }
    // The names of the controls that Tab visits, once round, starting from `first`. A control that has focus
    // while no part of it can be seen (scrolled away, squeezed to nothing) is marked so.
    static QStringList tabCycle(const QString& first)
    {
        QStringList seen;
        // Widgets are compared by address, as object names may be empty or occur twice.
        QList<QWidget*> visited;
        for (int i = 0; i < 80; ++i) {
            QWidget* f = focused();
            // The round ends at the first control met a second time; 80 steps are the limit if
            // that does not happen.
            if (!f || visited.contains(f))
                break;
            visited << f;
            seen << f->objectName() + (f->visibleRegion().isEmpty() ? " (out of sight)" : "");
            QTest::keyClick(f, Qt::Key_Tab);
            // Posted events run before the next control is looked at, so that its visible region
            // is up to date.
            settlePostedEvents();
        }
        // The walk may begin anywhere in the round. With focus on C in a round A B C D, `seen` is
        // C D A B; for first = A, `at` is 2, and the two parts are joined as A B and C D. If
        // `first` was not visited the list is returned as walked, and the caller's comparison
        // shows it.
        const qsizetype at = seen.indexOf(first);
        return at < 0 ? seen : seen.mid(at) + seen.mid(0, at);
    }

    void writeSettings()
    {
        // The new directory is created before the old one is deleted, so nothing saved by an
        // earlier test is carried over.
        m_dir = std::make_unique<QTemporaryDir>();
        // The settings name the port of the service, which must therefore be running already;
        // initTestCase sees to that.
        QVERIFY(useCashierSettings(m_dir->path(), m_dev.port()));
    }
    void openMainWindow()
    {
        m_win = std::make_unique<MainWindow>();
        m_win->show();
        m_win->activateWindow();
        // Without an active window focused() would have no place to start from.
        QVERIFY(QTest::qWaitForWindowActive(m_win.get()));
    }
    // Call this after a step that loads data and before keys are sent or a round is walked. It
    // waits up to 8 s for the overlay of `form` to go and then lets posted events run.
    void idle(QWidget* form)
    {
        QTRY_VERIFY_WITH_TIMEOUT(overlayGone(form), 8000);
        settlePostedEvents();
    }
    QWidget* page() { return m_win->findChild<QStackedWidget*>("tcMain")->currentWidget(); }
    template <class T>
    static T* shownForm()
    {
        T* form = nullptr;
        // The waiting macro contains a bare return, which does not compile in a function with a
        // result, so it sits in a lambda called on the spot. On a time-out `form` stays null, and
        // the caller has to check for that.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                         // Takes the first visible top-level window of type T; one
                                         // that exists but is hidden is skipped.
                                         for (QWidget* w : QApplication::topLevelWidgets())
                                             if (auto* f = qobject_cast<T*>(w); f && f->isVisible())
                                                 return (form = f) != nullptr;
                                         return false;
                                     }()),
                                     5000);
        }();
        return form;
    }
    // Moves the current row of the focused navigation list with the arrow keys to `text` and opens it.
    static void openByKeys(const QString& text)
    {
        QVERIFY(tabTo("lbxNavBar"));
        auto* list = static_cast<QListWidget*>(focused());
        // Only Down is pressed, so the entry has to be at or below the current row. The loop ends
        // after as many presses as there are entries, and the comparison below then reports a text
        // that was not found.
        for (int i = 0; i < list->count() && list->currentItem() &&
                        list->currentItem()->data(Qt::AccessibleTextRole).toString() != text;
             ++i)
            key(Qt::Key_Down);
        // The next line uses the item, which is null when the list has no current row.
        QVERIFY(list->currentItem());
        QCOMPARE(list->currentItem()->data(Qt::AccessibleTextRole).toString(), text);
        key(Qt::Key_Return);
    }
    // Steps the focused combo box with the arrow keys until its item carries `tag`.
    static void chooseByKeys(const QVariant& tag, int role)
    {
        // The combo box must already have focus; for any other control the cast gives null and the
        // helper ends here.
        auto* combo = qobject_cast<QComboBox*>(focused());
        QVERIFY(combo);
        // Each step goes towards the item: from index 0 to a tag at index 3, three times Down.
        // From -1, nothing chosen, the last item takes count() presses, which the limit allows.
        // For a tag that is not in the list findData gives -1, so Up is pressed until the limit is
        // reached and the comparison fails.
        for (int i = 0; i <= combo->count() && combo->currentData(role) != tag; ++i)
            key(combo->currentIndex() < combo->findData(tag, role) ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(combo->currentData(role), tag);
    }

private slots:
    void initTestCase()
    {
        // The look is set up before the first widget is made, and the service runs before init()
        // asks for its port.
        initZimvaroUi();
        QVERIFY(m_dev.start());
    }
    // Qt Test calls this before each test function and also before each data row.
    void init() { writeSettings(); }
    // Runs after failed tests too. A window left open could become the active one and take the
    // keys of the next test, so after the main window the remaining visible ones are closed.
    void cleanup()
    {
        m_win.reset();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
    }

    // Each kind of button looks different while it has focus: the user sees where Space and Enter act.
    void focusMarks_data()
    {
        // `kind` selects the widget that is built, and `lookup` is the value of its styleLookup
        // property, by which variants of one class are told apart.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("lookup");
        QTest::newRow("main button") << "QPushButton" << "";
        QTest::newRow("secondary button") << "QPushButton" << "ButtonstyleSecondary";
        QTest::newRow("destructive button") << "QPushButton" << "ButtonstyleDestructive";
        QTest::newRow("breadcrumb") << "QPushButton" << "BreadcrumbButtonStyle";
        QTest::newRow("help button") << "QToolButton" << "HelpButtonStyle";
        QTest::newRow("copy button") << "QToolButton" << "CopyButtonStyle";
        QTest::newRow("add button") << "QToolButton" << "AddButtonStyle";
        QTest::newRow("ticket item button") << "QToolButton" << "TicketItemButtonStyle";
        QTest::newRow("radio button") << "QRadioButton" << "";
        QTest::newRow("check box") << "QCheckBox" << "";
        QTest::newRow("navigation list") << "QListWidget" << "NavBarListStyle";
        QTest::newRow("page list") << "QListWidget" << "PageListStyle";
        QTest::newRow("back button") << "NavBarBack" << "";
        QTest::newRow("binding check list") << "BindingCheckList" << "PageListStyle";
    }
    void focusMarks()
    {
        QFETCH(QString, kind);
        QFETCH(QString, lookup);
        QWidget host;
        auto* lay = new QVBoxLayout(&host);
        // Takes focus first. It gives Tab a place to come from, and `w` can be pictured without
        // focus.
        auto* other = new QLineEdit(&host);
        lay->addWidget(other);
        QWidget* w = nullptr;
        if (kind == "QPushButton")
            w = new QPushButton("Сохранить", &host);
        else if (kind == "QToolButton")
            w = new QToolButton(&host), static_cast<QToolButton*>(w)->setText("?");
        else if (kind == "QRadioButton")
            w = new QRadioButton("Наличные", &host);
        else if (kind == "QCheckBox")
            w = new QCheckBox("Печатать", &host);
        else if (kind == "NavBarBack") { // "Назад" takes its look from the header of the navigation column
            auto* header = new QWidget(&host);
            header->setObjectName("NavBarHeader");
            lay->addWidget(header);
            w = new QPushButton("← Назад", header);
            (new QVBoxLayout(header))->addWidget(w);
        } else if (kind == "BindingCheckList") {
            auto* list = new BindingCheckList(&host);
            rapidjson::Document kkms;
            kkms.Parse(R"([{"ID":100213,"local_name":"Касса 1"},{"ID":100214,"local_name":"Касса 2"}])");
            list->fill(kkms, {100214});
            // The current row is set before either picture is taken, so the pictures differ by
            // focus and not by selection.
            list->setCurrentIndex(list->model()->index(0, 0));
            w = list;
        } else {
            auto* list = new QListWidget(&host);
            list->addItems({"Кассы", "Операторы ККМ"});
            list->setCurrentRow(0);
            w = list;
        }
        // Set before the window is shown: Qt reads properties used in a style sheet when it
        // polishes the widget, and a later change would need another polish.
        w->setProperty("styleLookup", lookup);
        // Makes each kind reachable by Tab whatever focus policy its class starts with.
        w->setFocusPolicy(Qt::StrongFocus);
        // The back button is already in the layout of its header and must not be moved out of it,
        // as its look depends on that parent.
        if (w->parentWidget() == &host)
            lay->addWidget(w);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        other->setFocus(Qt::TabFocusReason);
        const QImage plain = w->grab().toImage();
        QTest::keyClick(other, Qt::Key_Tab);
        // Makes sure that Tab went to the control under test; otherwise the second picture would
        // show it without focus again.
        QCOMPARE(focused(), w);
        const QImage marked = w->grab().toImage();
        QCOMPARE(marked.size(), plain.size()); // the mark does not move the control
        QVERIFY2(marked != plain, "a focused control looks the same as one without focus");
    }

    // Tab walks the controls of each page in the order they are seen, top to bottom and left to right; the
    // navigation column comes first and is reachable too.
    void pageTabOrder_data()
    {
        QTest::addColumn<QString>("nav");
        QTest::addColumn<int>("depth"); // 0: the page as opened; 1: its first entry opened; 2: that entry's settings
        QTest::addColumn<QStringList>("order");
        // Both navigation lists are in the round on each page, even on "О приложении", which adds
        // no control of its own.
        const QStringList navs = {"lbxNavBar", "lbxNavBarFooter"};
        const QStringList back = QStringList{"btnNavBarBack"} + navs; // an opened entry puts "Назад" above the list
        QTest::newRow("connection") << "Подключение" << 0 << navs + QStringList{"btnHelpConnectionSettings",
                                                                                "cbHTTPScheme",
                                                                                "edZimvaroHost",
                                                                                "edZimvaroPort",
                                                                                "btnHelpAccessPin",
                                                                                "edAccessPin",
                                                                                "btnCheckConnectionToZimvaro"};
        QTest::newRow("cash-box list") << "Кассы" << 0
                                       << navs +
                                              QStringList{"cbCashBoxAddPageHeader", "sbCashBoxList", "lbxCashBoxList"};
        QTest::newRow("operator list") << "Операторы ККМ" << 0
                                       << navs + QStringList{"cbOperatorAddPageHeader", "sbOperatorList",
                                                             "lbxOperatorList"};
        // Within an exclusive group of radio buttons Qt lets Tab stop at the checked one only, so
        // a group counts as one name here.
        QTest::newRow("reports") << "Отчеты по кассе" << 0
                                 << navs + QStringList{"cbReportCashBoxList", "rbReportTypeOperators",
                                                       "edCopyShiftNumber", "edCopyDocumentNumber"};
        QTest::newRow("money placement") << "Внесение / Изъятие" << 0
                                         << navs + QStringList{"cbMoneyPlacementCashBoxList", "rbMoneyPlacementDeposit",
                                                               "btnHelpMoneyPlacementSum", "edMoneyPlacementSum"};
        // This is the round of an empty ticket. btnCompleteTIcket is not in it, though
        // wholeSessionByKeys reaches that button by Tab once a position and a sum are entered.
        QTest::newRow("ticket")
            << "Пробить чек" << 0
            << navs +
                   QStringList{"cbTicketCashBoxList", "cbOperationType", "cbTaxationType", "cbModifier", "edModifier",
                               "btnClearTicket",      "btnAddItem",      "edCash",         "edCard",     "edMobile",
                               "edClientID"};
        QTest::newRow("about") << "О приложении" << 0 << navs;
        QTest::newRow("cash-box settings")
            << "Кассы" << 2 << back + QStringList{"btnCashBoxList",        "btnCashBoxInfo", "btnBreadCashBoxSettings",
                                                  "btnHelpKKMToken",       "edKKMToken",     "edKKMName",
                                                  "cbUseSoftwareVPN",      "cbAutoWithdraw", "cbVatCertIsPrintable",
                                                  "edVATSeries",           "edVATNumber",    "memAdvertisingText",
                                                  "btnSaveCashBoxSettings"};
        // The order follows the layout and not the numbers in the names: Button5 is visited before
        // Button4. The breadcrumb offers btnCashBoxSettings here, whereas the settings view has
        // btnCashBoxInfo in the same stretch.
        QTest::newRow("cash-box details")
            << "Кассы" << 1
            << back + QStringList{"btnCashBoxList", "btnCashBoxSettings", "Button2", "Button3", "Button5",
                                  "Button4",        "btnDeleteCashBox"};
        QTest::newRow("operator details")
            << "Операторы ККМ" << 1
            << back + QStringList{"btnOperatorList", "btnOperatorSettings", "btnDeleteOperator"};
        QTest::newRow("operator settings") << "Операторы ККМ" << 2
                                           << back + QStringList{"btnOperatorList",
                                                                 "btnOperatorInfo",
                                                                 "edOperatorName",
                                                                 "Button6",
                                                                 "cbOperatorRole",
                                                                 "Button9",
                                                                 "edOperatorPinCode",
                                                                 "edSearchCashBoxForOperator",
                                                                 "lbxCheckCashBoxForOperator",
                                                                 "btnSaveOperator"};
    }
    void pageTabOrder()
    {
        QFETCH(QString, nav);
        QFETCH(int, depth);
        QFETCH(QStringList, order);
        openMainWindow();
        // The way to the page is taken by direct calls and the mouse. Only the round at the end is
        // the subject here; work by keys alone is tested in wholeSessionByKeys.
        m_win->findChild<QLineEdit*>("edAccessPin")->setText("1111");
        QTest::mouseClick(m_win->findChild<QPushButton*>("btnCheckConnectionToZimvaro"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dialogTitle(m_win.get()), QString("Соединение установлено"), 8000);
        // The dialog has to go before the page below it can be used.
        pressDialogButton(m_win.get(), 0);
        clickNavItem(m_win.get(), nav);
        idle(m_win.get());
        // The entry list, the button to its settings and the views of the page.
        const bool cashBoxes = nav == "Кассы";
        const QString listName = cashBoxes ? "lbxCashBoxList" : "lbxOperatorList";
        const QString settingsButton = cashBoxes ? "btnCashBoxSettings" : "btnOperatorSettings";
        // Any page other than "Кассы" is treated as the operator page. That is harmless at depth
        // 0, where these names are not used, but a row with a greater depth must be for one of
        // these two pages.
        auto* views = m_win->findChild<QStackedWidget*>(cashBoxes ? "tcCashBox" : "tsOperators");
        if (depth >= 1) {
            auto* list = m_win->findChild<QListView*>(listName);
            QTRY_VERIFY_WITH_TIMEOUT(entryCount(list) > 0, 8000);
            // Item views get their mouse events through the viewport, and entryRect is used for a
            // point inside it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entryRect(list, 0).center());
            QTRY_COMPARE_WITH_TIMEOUT(views->currentIndex(),
                                      cashBoxes ? int(CashBoxPage::tiCashBoxInfo) : int(OperatorPage::tiOperatorInfo),
                                      8000);
            idle(m_win.get());
        }
        if (depth >= 2) {
            QTest::mouseClick(m_win->findChild<QPushButton*>(settingsButton), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(
                views->currentIndex(),
                cashBoxes ? int(CashBoxPage::tiCashBoxSettings) : int(OperatorPage::tiOperatorSettings), 8000);
            idle(m_win.get());
        }
        // The list gets focus even where the expected round begins with btnNavBarBack; tabCycle
        // turns its result to begin at order.first().
        m_win->findChild<QWidget*>("lbxNavBar")->setFocus(Qt::TabFocusReason);
        QCOMPARE(tabCycle(order.first()).join(", "), order.join(", ")); // joined: a failure shows both rounds
    }

    // The same for the separate windows.
    void windowTabOrder_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");
        // Where two fields stand side by side, both help buttons are visited before both fields:
        // btnHelpBarcode, btnHelpExciseStamp, then edBarcode, edExciseStamp.
        QTest::newRow("position editor")
            << "PositionEditor"
            << QStringList{"edItemName",     "cbSectionCode", "btnHelpBarcode",  "btnHelpExciseStamp",
                           "edBarcode",      "edExciseStamp", "btnHelpPhysicalLabel", "btnHelpProductId",
                           "edPhysicalLabel", "edProductId",  "edPrice",          "edQuantity",
                           "cbMeasure",      "cbModifier",    "edModifier",       "cbTax"};
        QTest::newRow("vendor id") << "VendorIdDialog"
                                   << QStringList{"btnGetVendorID", "btnMoreInfo", "btnCopyVendorID", "btnCopyYear"};
        QTest::newRow("document window") << "DocumentImageWindow" << QStringList{"VertScrollBox1", "cbPrinterId"};
        // The add forms are filled in, so that their main buttons are enabled and in the round too.
        QTest::newRow("add cash box") << "AddCashBoxDialog"
                                      << QStringList{"Button1",     "cbOfdList",      "Button2",
                                                     "edKKMId",     "Button3",        "edKKMToken",
                                                     "edKKMName",   "cbAutoWithdraw", "cbVatCertIsPrintable",
                                                     "edVATSeries", "edVATNumber",    "memAdvertisingText",
                                                     "btnSaveKKM"};
        QTest::newRow("select ofd") << "SelectOfdDialog"
                                    << QStringList{"btnHelpPinCode", "cbOfdList", "btnGetVendorID"};
        QTest::newRow("add operator") << "AddOperatorDialog" << QStringList{"edOperatorName",
                                                                            "Button6",
                                                                            "cbOperatorRole",
                                                                            "Button9",
                                                                            "edOperatorPin",
                                                                            "sbCashBox",
                                                                            "lbxCheckCashBoxForOperator",
                                                                            "btnSaveOperator"};
    }
    void windowTabOrder()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        // Each window on its own, over a window whose session is connected.
        Session session;
        // Reads the settings that init() has just written; the PIN is added on top, so that the
        // session can be used without the connection page.
        session.settings().load();
        session.settings().setPinCode("1111");
        QWidget host;
        session.attachTo(&host);
        // Declared after `session` and `host`, so it is destroyed before them. The form is also a
        // child of `host`, and deleting it first takes it off the parent's list, so it is not
        // deleted twice.
        std::unique_ptr<QDialog> form;
        if (window == "PositionEditor")
            form = std::make_unique<PositionEditor>(&host);
        else if (window == "VendorIdDialog")
            form = std::make_unique<VendorIdDialog>(&host);
        else if (window == "DocumentImageWindow") {
            // Kept under its own type until the request is set, because `form` knows it only as a
            // QDialog.
            auto w = std::make_unique<DocumentImageWindow>(&host);
            // An original: a copy that cannot be had says so in a dialog, which would take the focus.
            TSimpleReprintRequest original = w->reprintRequest();
            original.is_original = true;
            w->setReprintRequest(original);
            form = std::move(w);
        }
        else if (window == "AddCashBoxDialog")
            form = std::make_unique<AddCashBoxDialog>(&host);
        else if (window == "SelectOfdDialog")
            form = std::make_unique<SelectOfdDialog>(&host);
        else if (window == "AddOperatorDialog")
            form = std::make_unique<AddOperatorDialog>(&host);
        // A window name without a branch above would leave `form` null here, so a new row in the
        // data function needs a new branch as well.
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        idle(form.get());
        // Once loaded, the window has a control in focus: keys act at once, without a Tab first.
        QVERIFY2(order.contains(focusName()), qPrintable("focus on open: " + focusName()));
        // What the add forms need before their main buttons are enabled: the choices loaded and the required fields.
        auto fill = [&](const char* choices, int count, std::initializer_list<std::pair<const char*, QString>> edits) {
            // The choices are in a combo box in some forms and in a list view in others. One of
            // the two lookups gives null, and the count is taken from the other.
            auto* combo = form->findChild<QComboBox*>(choices);
            auto* list = form->findChild<QListView*>(choices);
            // Waits for the full number of choices, since a selection made earlier could be lost
            // or fail while they are still arriving.
            QTRY_COMPARE_WITH_TIMEOUT(combo ? combo->count() : entryCount(list), count, 8000);
            idle(form.get());
            for (auto [name, text] : edits)
                form->findChild<QLineEdit*>(name)->setText(text);
        };
        if (window == "AddCashBoxDialog") {
            fill("cbOfdList", 3, {{"edKKMId", "100300"}, {"edKKMToken", "7"}});
            form->findChild<QComboBox*>("cbOfdList")->setCurrentIndex(1);
            // Tab skips a disabled button. This check tells a form that was not filled in properly
            // from one whose order is wrong.
            QVERIFY(form->findChild<QPushButton*>("btnSaveKKM")->isEnabled());
        } else if (window == "SelectOfdDialog") {
            fill("cbOfdList", 3, {});
            form->findChild<QComboBox*>("cbOfdList")->setCurrentIndex(1);
            QVERIFY(form->findChild<QPushButton*>("btnGetVendorID")->isEnabled());
        } else if (window == "AddOperatorDialog") {
            fill("lbxCheckCashBoxForOperator", 5, {{"edOperatorName", "Иванов Иван"}, {"edOperatorPin", "1234"}});
            // Index 3 is the fourth entry; the form needs a role to be chosen besides the name,
            // the PIN and the loaded cash boxes.
            form->findChild<QComboBox*>("cbOperatorRole")->setCurrentIndex(3);
            QVERIFY(form->findChild<QPushButton*>("btnSaveOperator")->isEnabled());
        }
        QCOMPARE(tabCycle(order.first()).join(", "), order.join(", ")); // joined: a failure shows both rounds
    }
    // One whole session by keys alone: connect, open a cash box, rename it and save, compose a ticket and send it,
    // confirming and dismissing the dialogs on the way.
    void wholeSessionByKeys()
    {
        openMainWindow();
        QVERIFY(tabTo("edAccessPin"));
        type("1111");
        QVERIFY(tabTo("btnCheckConnectionToZimvaro"));
        // Space presses the focused button; Return is used further down to confirm a dialog or
        // open a list entry.
        key(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(dialogTitle(m_win.get()), QString("Соединение установлено"), 8000);
        key(Qt::Key_Return);
        // The dialog must be gone before the next Tab, or the keys would still go to it.
        QTRY_VERIFY(dialogTitle(m_win.get()).isEmpty());

        // The cash box: opened from the list, renamed in its settings, saved.
        openByKeys("Кассы");
        QCOMPARE(page()->objectName(), QString("tiCashBox"));
        auto* list = m_win->findChild<QListView*>("lbxCashBoxList");
        QTRY_VERIFY_WITH_TIMEOUT(entryCount(list) > 0, 8000);
        idle(m_win.get());
        QVERIFY(tabTo("lbxCashBoxList"));
        // The list may already have a current entry when focus arrives. Down is pressed only if it
        // has none, so that the first entry is not passed over.
        if (!list->currentIndex().isValid())
            key(Qt::Key_Down);
        QVERIFY(list->currentIndex().isValid());
        key(Qt::Key_Return);
        auto* views = m_win->findChild<QStackedWidget*>("tcCashBox");
        QTRY_COMPARE_WITH_TIMEOUT(views->currentIndex(), int(CashBoxPage::tiCashBoxInfo), 8000);
        idle(m_win.get());
        QVERIFY(tabTo("btnCashBoxSettings"));
        key(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(views->currentIndex(), int(CashBoxPage::tiCashBoxSettings), 8000);
        idle(m_win.get());
        QVERIFY(tabTo("edKKMName"));
        // Selects the old name, so that the typed one replaces it and is not added to it.
        key(Qt::Key_A, Qt::ControlModifier);
        type("Касса у окна");
        // The service keeps the requests of the whole run, so the test counts from here: exactly
        // one more SaveKKM shows that the key press saved once.
        const size_t saves = m_dev.bodies("SaveKKM").size();
        QVERIFY(tabTo("btnSaveCashBoxSettings"));
        key(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(dialogTitle(m_win.get()), QString("Сохранено"), 8000);
        QCOMPARE(m_dev.bodies("SaveKKM").size(), saves + 1);
        QVERIFY(QString::fromStdString(m_dev.bodies("SaveKKM").back()).contains("Касса у окна"));
        key(Qt::Key_Return);
        QTRY_VERIFY(dialogTitle(m_win.get()).isEmpty());

        // The ticket: a cash box chosen, one position entered in the editor, a dialog dismissed, paid, sent.
        idle(m_win.get());
        openByKeys("Пробить чек");
        QCOMPARE(page()->objectName(), QString("tiTicket"));
        QTRY_COMPARE_WITH_TIMEOUT(m_win->findChild<QComboBox*>("cbTicketCashBoxList")->count(), 5, 8000);
        idle(m_win.get());
        QVERIFY(tabTo("cbTicketCashBoxList"));
        // The cash box is found by its tag, so its place among the five entries does not matter.
        chooseByKeys(qulonglong(100213), TagRole);
        QVERIFY(tabTo("cbOperationType"));
        key(Qt::Key_Down);
        QVERIFY(m_win->findChild<QComboBox*>("cbOperationType")->currentIndex() >= 0);
        QVERIFY(tabTo("btnAddItem"));
        key(Qt::Key_Space);
        auto* editor = shownForm<PositionEditor>();
        QVERIFY(editor);
        editor->activateWindow(); // what the window manager does with a new modal window; offscreen has none
        QTRY_COMPARE(QApplication::activeWindow(), editor);
        QVERIFY(tabTo("edItemName"));
        type("Хлеб");
        QVERIFY(tabTo("cbSectionCode"));
        key(Qt::Key_Down);
        QVERIFY(tabTo("edPrice"));
        type("250");
        QVERIFY(tabTo("edQuantity"));
        // The text typed next replaces whatever the quantity field holds.
        key(Qt::Key_A, Qt::ControlModifier);
        type("2");
        QVERIFY(tabTo("cbMeasure"));
        key(Qt::Key_Down);
        key(Qt::Key_Return); // the editor's main button
        QTRY_VERIFY(!m_win->findChild<PositionEditor*>()->isVisible());
        m_win->activateWindow(); // the window manager's part again
        QTRY_VERIFY(m_win->isActiveWindow());
        auto* ticket = m_win->findChild<TicketPage*>();
        // The editor's Return key must have added exactly one position to the ticket.
        QCOMPARE(ticket->positionCount(), 1);

        QVERIFY(tabTo("btnClearTicket"));
        key(Qt::Key_Space);
        QTRY_COMPARE(dialogTitle(m_win.get()), QString("Очистка чека"));
        // Escape declines the question, so the position must still be there afterwards.
        key(Qt::Key_Escape);
        QTRY_VERIFY(dialogTitle(m_win.get()).isEmpty());
        QCOMPARE(ticket->positionCount(), 1);

        QVERIFY(tabTo("edCash"));
        // Pays the ticket in full: 2 pieces at 250 make 500.
        type("500");
        const size_t sent = m_dev.bodies("TradeOperation").size();
        QVERIFY(tabTo("btnCompleteTIcket"));
        key(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(m_dev.bodies("TradeOperation").size(), sent + 1, 8000);
        auto* receipt = shownForm<DocumentImageWindow>();
        QVERIFY(receipt);
        receipt->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), receipt);
        // The window may be deleted when it closes. The guard then turns null, and the wait below
        // accepts that as well as a window that is merely hidden.
        QPointer<DocumentImageWindow> guard(receipt);
        key(Qt::Key_Escape);
        QTRY_VERIFY(!guard || !guard->isVisible());
        QTRY_COMPARE(ticket->positionCount(), 0); // an accepted ticket starts the next one
    }
};

// Starts a full QApplication, which the widgets of these tests need.
QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
