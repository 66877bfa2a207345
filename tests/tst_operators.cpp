/*
 * Drives the operator pages and the add-operator window with simulated clicks and typed text, then
 * checks both what the widgets show and what JSON the service received. Before each test the
 * service is restarted and a new connected window is opened. Most tests then call openOperators,
 * openOperator and openSettings in that order, as each helper starts from the page the one before
 * it leaves open. The inherited m_dev gives the request bodies received per command and can be
 * told to return a prepared answer, while m_win holds the window. Requests are asynchronous, so
 * tests wait for a body, a dialog or a vanished overlay before comparing.
 */
#include "WindowFixture.h"
#include "OperatorPage.h"
#include "AddOperatorDialog.h"
#include "BindingCheckList.h"
#include "ConnectedSettings.h"
#include "DevServiceFixture.h"
#include "UiTestHelpers.h"
#include "MainWindow.h"
#include "Settings.h"
#include "Session.h"
#include "ErrorCatalogue.h"
#include "TwoLineItemDelegate.h"
#include "OperatorRecords.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <rapidjson/document.h>

// QObject has to stay the first base, because moc requires it. Qt Test runs the private slots as
// tests and pairs each with the slot of the same name ending in _data; the helpers above them are
// plain methods so that they are not run as tests.
class TestOperators : public QObject, protected WindowFixture
{
    Q_OBJECT

    QListView* list() { return find<QListView>("lbxOperatorList"); }
    // The settings page and the add form each have a list with this name, so pass the form to
    // reach its own list; without an argument the page's list is meant.
    QListView* checks(QWidget* in = nullptr) { return find<QListView>("lbxCheckCashBoxForOperator", in); }
    int subPage() { return find<QStackedWidget>("tsOperators")->currentIndex(); }
    QString text(const char* label) { return find<QLabel>(label)->text(); }

    // Waits up to five seconds for the waiting overlay to go, on the given form or else on the
    // main window. A request body can reach the service well before its answer is shown, so tests
    // call this before looking at the result.
    void waitIdle(QWidget* form = nullptr)
    {
        QTRY_VERIFY_WITH_TIMEOUT(overlayGone(form ? form : m_win.get()), 5000);
    }

    // Opens the operators page from the navigation bar and returns once a new list request was
    // received and the overlay has gone.
    void openOperators()
    {
        QListWidget* nav = find<QListWidget>("lbxNavBar");
        // Taken before the click, so the wait below looks for one request more than before and is
        // not satisfied by an earlier load.
        const size_t before = m_dev.bodies("GetOperatorList").size();
        // The entry is recognised by its accessible text, not by its row, so the order of the
        // navigation bar does not matter.
        for (int i = 0; i < nav->count(); ++i)
            if (nav->item(i)->data(Qt::AccessibleTextRole).toString() == "Операторы ККМ")
                QTest::mouseClick(nav->viewport(), Qt::LeftButton, {}, nav->visualItemRect(nav->item(i)).center());
        QTRY_VERIFY_WITH_TIMEOUT(m_dev.bodies("GetOperatorList").size() > before, 5000);
        waitIdle();
    }

    // Gives -1 when no entry has that name, which is how tests assert that an operator is gone.
    int row(const QString& name, QListView* l) { return entryRow(l, name); }

    void click(QListView* l, int r)
    {
        QVERIFY(r >= 0);
        // A mouse click is sent to a point in the viewport, so an entry further down must be
        // scrolled into view before its rectangle is taken.
        l->scrollTo(entryIndex(l, r));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, entryRect(l, r).center());
    }

    // Needs the operator list to be showing and leaves the info page open.
    void openOperator(const QString& name)
    {
        const int r = row(name, list());
        QVERIFY(r >= 0);
        list()->setCurrentIndex(entryIndex(list(), r));
        click(list(), r);
        // Compared without waiting: the click itself must switch the page, no answer from the
        // service is involved.
        QCOMPARE(subPage(), int(OperatorPage::tiOperatorInfo));
    }

    // Starts from an operator's info page. The final wait matters because the settings show the
    // cash-box list, which comes from the service.
    void openSettings()
    {
        QTest::mouseClick(find<QPushButton>("btnOperatorSettings"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(subPage(), int(OperatorPage::tiOperatorSettings), 5000);
        waitIdle();
    }

    // Names in row order with a ✓ after each checked one, so a single comparison covers order and
    // check state together, for example "A✓", "B".
    QStringList texts(QListView* l)
    {
        QStringList out;
        for (int i = 0; i < entryCount(l); ++i)
            out << entryText(l, i) + (entryChecked(l, i) ? "✓" : "");
        return out;
    }

    // The last body the service received for `command`, parsed.
    std::unique_ptr<rapidjson::Document> lastBody(const std::string& command)
    {
        // Held by pointer because a rapidjson document cannot be copied. With no body received it
        // stays a null value, and looking up a member in that asserts, so callers first wait until
        // the service has a body for the command.
        auto d = std::make_unique<rapidjson::Document>();
        const auto bodies = m_dev.bodies(command);
        if (!bodies.empty())
            d->Parse(bodies.back().c_str());
        return d;
    }

    // Reads the operator from the service's own state rather than from the window, which shows
    // what was really stored. An unknown id gives a default-constructed record.
    TKKMOperator serviceOperator(uint32_t id)
    {
        rapidjson::Document d;
        d.Parse(m_dev.service->stateJson().c_str());
        std::vector<TKKMOperator> ops;
        zj::readValue(d["operators"], ops);
        for (const auto& o : ops)
            if (o.id == id)
                return o;
        return {};
    }

    // Polls the top-level widgets for a visible one of type T for up to three seconds, since the
    // form may appear only after further events. Returns null on timeout, so callers check the
    // result. It polls by hand because the QTRY macros use a plain return, which does not compile
    // in a function that returns a value.
    template <class T>
    T* openForm()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<T*>(w); f && f->isVisible())
                    return f;
            // qWait runs the event loop while it waits; a plain sleep would keep the form from
            // ever being shown.
            QTest::qWait(20);
        }
        return nullptr;
    }

    // The add form, shown, with its cash-box list loaded.
    AddOperatorDialog* openAddForm()
    {
        QTest::mouseClick(find<QToolButton>("cbOperatorAddPageHeader"), Qt::LeftButton);
        auto* f = openForm<AddOperatorDialog>();
        if (!f)
            return nullptr;
        QElapsedTimer t;
        t.start();
        // Five is the number of cash boxes the service starts with. A test that replaces the
        // cash-box answer with another count can't use this helper, as it would time out and get
        // null.
        while (!(entryCount(checks(f)) == 5 && overlayGone(f)) && t.elapsed() < 5000)
            QTest::qWait(20);
        return entryCount(checks(f)) == 5 ? f : nullptr;
    }

private slots:
    void initTestCase()
    {
        initZimvaroUi();
        QVERIFY(m_dev.start());
    }
    void cleanupTestCase() { m_dev.stop(); }

    // Runs before every test row, so operators saved or deleted by one row are not there for the
    // next, and tests can expect exact request counts.
    void init()
    {
        // A fresh service state and a window connected as the administrator.
        m_dev.stop();
        QVERIFY(m_dev.start());
        QVERIFY(openConnectedWindow());
    }
    void cleanup()
    {
        m_win.reset(); // open forms go with it
    }

    // A revealed PIN is masked again when another operator's settings are filled and when the page is left.
    void revealedPinIsMaskedAgain()
    {
        // The same two widgets serve both operators, so the pointers taken here stay valid while
        // the page is refilled, and the second half of the test sees any state left over from the
        // first.
        openOperators();
        openOperator("Старший кассир Айгерим");
        openSettings();
        auto* pin = find<QLineEdit>("edOperatorPinCode");
        auto* reveal = find<QToolButton>("btnOperatorPinCodeShow");
        QTest::mouseClick(reveal, Qt::LeftButton);
        QCOMPARE(pin->echoMode(), QLineEdit::Normal);
        // The first press goes from settings to info, the second from info to the list.
        QTest::mouseClick(find<QPushButton>("btnNavBarBack"), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>("btnNavBarBack"), Qt::LeftButton);
        openOperator("Кассир Ерлан");
        openSettings();
        QCOMPARE(pin->echoMode(), QLineEdit::Password);
        QVERIFY(!reveal->isChecked());

        QTest::mouseClick(reveal, Qt::LeftButton);
        QCOMPARE(pin->echoMode(), QLineEdit::Normal);
        // Leaving for another page must mask the PIN at once, with the operator's settings still
        // filled in.
        clickNavItem(m_win.get(), "О приложении");
        QCOMPARE(pin->echoMode(), QLineEdit::Password);
        QVERIFY(!reveal->isChecked());
    }

    void listEntries_data()
    {
        // `answer` is the JSON put into response_data. The "empty" row sends an empty array, the
        // "absent" row a body with no response_data member; both must end on the empty page.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("details");
        // Roles 1 to 3 have a name in the detail line. Role 0 and the unknown role 7 leave the
        // part after the dot blank, and neither entry is dropped from the list.
        QTest::newRow("every role and one out of range")
            << R"([{"id":5,"name":"Без роли","role":0},{"id":6,"name":"Админ","role":1},
                  {"id":7,"name":"Старший","role":2},{"id":8,"name":"Касса","role":3},
                  {"id":9,"name":"Чужой","role":7}])"
            << QStringList{"Без роли", "Админ", "Старший", "Касса", "Чужой"}
            << QStringList{"Код:5·", "Код:6·Администратор", "Код:7·Старший кассир", "Код:8·Кассир", "Код:9·"};
        QTest::newRow("empty") << "[]" << QStringList{} << QStringList{};
        QTest::newRow("absent") << "" << QStringList{} << QStringList{};
    }
    void listEntries()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, names);
        QFETCH(QStringList, details);
        const QString body = answer.isEmpty() ? R"({"response_code":0})"
                                              : R"({"response_code":0,"response_data":)" + answer + "}";
        // Set before the page is opened, because opening it is what requests the list.
        m_dev.server->setFault("GetOperatorList", {200, body.toStdString(), true, 0, -1});
        openOperators();
        QStringList gotNames, gotDetails;
        for (int i = 0; i < entryCount(list()); ++i) {
            gotNames << entryText(list(), i);
            gotDetails << entryData(list(), i, DetailRole).toString();
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotDetails, details);
        // Without operators the add button moves: the one in the page header is hidden and the one
        // on the empty page takes over.
        if (names.isEmpty()) {
            QCOMPARE(subPage(), int(OperatorPage::tiOperatorsEmpty));
            QVERIFY(!find("cbOperatorAddPageHeader")->isVisible());
            QVERIFY(find("btnAddOperator")->isVisible());
            return;
        }
        QCOMPARE(subPage(), int(OperatorPage::tiOperatorList));
        QVERIFY(find("cbOperatorAddPageHeader")->isVisible());
        // The tag string is the parsed record written compactly: the record's fields only.
        const QString tag = entryData(list(), 0, TagStringRole).toString();
        // Only id and name are set. The rest stays at its defaults, so the tag also has to match
        // how default members are written.
        TKKMOperator op;
        op.id = 5;
        op.name = "Без роли";
        QCOMPARE(tag, QString::fromStdString(zj::toJson(op)));
        // An operator without a role opens with an empty role.
        openOperator("Без роли");
        QCOMPARE(text("lbOperatorRole"), QString());
        QCOMPARE(text("lbOperatorCode"), QString("5"));
        QCOMPARE(text("lbOperatorTabHeader"), QString("Без роли"));
        QVERIFY(find("btnOperatorSettings")->isVisible());
        QVERIFY(!find("cbOperatorAddPageHeader")->isVisible());
    }

    void emptyPageStillAdds()
    {
        m_dev.server->setFault("GetOperatorList", {200, R"({"response_code":0,"response_data":[]})", true, 0, 1});
        openOperators();
        QCOMPARE(subPage(), int(OperatorPage::tiOperatorsEmpty));
        // The empty page has its own button for the add form, which must open the same window as
        // the header's button.
        QTest::mouseClick(find<QToolButton>("btnAddOperator"), Qt::LeftButton);
        auto* f = openForm<AddOperatorDialog>();
        QVERIFY(f);
        f->reject();
    }

    void navigationAndSearch()
    {
        openOperators();
        QCOMPARE(entryCount(list()), 3);
        auto* search = find<QLineEdit>("sbOperatorList");
        // Typed in lower case against "Кассир Ерлан", so the match must ignore case. Rows are
        // hidden and not removed: the operator keeps row 2 while rows 0 and 1 disappear.
        search->setText("ерлан");
        QVERIFY(find("btnOperatorListSearchClear")->isVisible());
        QVERIFY(entryHidden(list(), 0) && entryHidden(list(), 1) && !entryHidden(list(), 2));
        search->setText("никого");
        QVERIFY(find("NotFoundLayout", find("tiOperators"))->isVisible());
        search->clear();
        QVERIFY(!find("btnOperatorListSearchClear")->isVisible());

        openOperator("Старший кассир Айгерим");
        QCOMPARE(text("lbOperatorRole"), QString("Старший кассир"));
        QVERIFY(find("BreadcrumbOperator")->isVisible());
        // The breadcrumb button of the page being shown is disabled; it becomes enabled once the
        // settings are open, where it leads back to the info.
        QVERIFY(!find("btnOperatorInfo")->isEnabled());
        QVERIFY(find("NavBarHeader")->isVisible());
        openSettings();
        QCOMPARE(text("lbOperatorTabHeader"), QString("Настройки"));
        QVERIFY(find("OperatorSettingsLayout")->isVisible());
        QVERIFY(find("btnOperatorInfo")->isEnabled());
        QCOMPARE(find<QLineEdit>("edOperatorName")->text(), QString("Старший кассир Айгерим"));
        // The index in the role box equals the role number: 2 is the senior cashier.
        QCOMPARE(find<QComboBox>("cbOperatorRole")->currentIndex(), 2);
        QCOMPARE(find<QLineEdit>("edOperatorCode")->text(), QString("2"));
        QCOMPARE(find<QLineEdit>("edOperatorPinCode")->text(), QString("2222"));
        QCOMPARE(find<QLineEdit>("edOperatorPinCode")->echoMode(), QLineEdit::Password);
        QVERIFY(find("btnOperatorPinCodeShow")->isVisible());

        // The wheel over the role never changes it.
        auto* role = find<QComboBox>("cbOperatorRole");
        // A delta of -120 is one notch down, which a plain combo box would take as a move to the
        // next entry. sendEvent delivers it before returning, so the index can be compared
        // straight away.
        QWheelEvent wheel(QPointF(10, 10), role->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(role, &wheel);
        QCOMPARE(role->currentIndex(), 2);

        // A help dialog belongs to the window whose button was pressed, so it is looked up in the
        // main window here; button 0 closes it.
        QTest::mouseClick(find<QToolButton>("Button6"), Qt::LeftButton);
        QCOMPARE(dialogTitle(m_win.get()), QString("Роль оператора"));
        QVERIFY(dialogText(m_win.get()).startsWith("Кассир может работать  с чеками"));
        pressDialogButton(m_win.get(), 0);

        // Back one step at a time: settings, info, list.
        QTest::mouseClick(find<QPushButton>("btnNavBarBack"), Qt::LeftButton);
        QCOMPARE(subPage(), int(OperatorPage::tiOperatorInfo));
        QTest::mouseClick(find<QPushButton>("btnNavBarBack"), Qt::LeftButton);
        QCOMPARE(subPage(), int(OperatorPage::tiOperatorList));
        QVERIFY(!find("NavBarHeader")->isVisible());
    }

    // Each window words the help of its role, code and PIN buttons its own way; on the page the PIN's button
    // explains the PIN (the add window's text), not the code.
    void helpTexts_data()
    {
        QTest::addColumn<bool>("addWindow");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("page, role") << false << "Button6" << "Роль оператора"
                                    << "Кассир может работать  с чеками, внесением и изъятием средств. Старший "
                                       "кассир дополнительно формирует отчеты. У Администратора имеется полный доступ";
        QTest::newRow("page, code") << false << "Button8" << "Код оператора"
                                    << "Введите уникальный код, который используется для идентификации оператора";
        QTest::newRow("page, PIN") << false << "Button9" << "ПИН-код"
                                   << "Введите ПИН-код для подтверждения выполнения текущей операции";
        QTest::newRow("add window, role") << true << "Button6" << "Роль оператора"
                                          << "Выберите роль оператора кассы, определяющую его доступ и полномочия";
        QTest::newRow("add window, code")
            << true << "Button8" << "Код оператора"
            << "Введите уникальный код оператора, который используется для его идентификации в системе";
        QTest::newRow("add window, PIN") << true << "Button9" << "ПИН-код"
                                         << "Введите ПИН-код для подтверждения выполнения текущей операции";
    }
    void helpTexts()
    {
        QFETCH(bool, addWindow);
        QFETCH(QString, button);
        QFETCH(QString, title);
        // Hides the text() helper inside this test; labels would have to be read another way here.
        QFETCH(QString, text);
        openOperators();
        // The form that holds both the help button and the dialog it opens. Button names repeat in
        // the two windows, so every lookup below must be limited to it.
        QWidget* form = m_win.get();
        if (addWindow) {
            form = openAddForm();
            QVERIFY(form);
        } else {
            openOperator("Старший кассир Айгерим");
            openSettings();
        }
        // The code's button sits in a column of no width: clicked for what it does, not where it is seen.
        find<QToolButton>(qPrintable(button), form)->click();
        QCOMPARE(dialogTitle(form), title);
        QCOMPARE(dialogText(form), text);
        pressDialogButton(form, 0);
        // The cast holds because with addWindow set the form came from openAddForm.
        if (addWindow)
            static_cast<QDialog*>(form)->reject();
    }

    void checkListHeightTwice()
    {
        openOperators();
        openOperator("Старший кассир Айгерим");
        // The second round refills the same list. Heights that were added up instead of computed
        // anew, or entries appended to the old ones, would show only then.
        for (int round = 0; round < 2; ++round) {
            openSettings();
            QCOMPARE(entryCount(checks()), 5);
            // A fixed 66 plus 56 per entry: five cash boxes give 346. The stacked widget adds 389
            // for the rest of the settings, which makes 735.
            QCOMPARE(checks()->height(), 66 + 56 * 5);
            QCOMPARE(find("tsOperators")->height(), 66 + 56 * 5 + 389);
            // The fourth name is taken from the list itself, so for that row only the missing ✓ is
            // compared. The unregistered cash box in the last row has an empty detail line.
            QCOMPARE(texts(checks()).join(","), QString("Касса 1 — торговый зал✓,Касса 2 — экспресс✓,"
                                                         "Кофейня на Жибек Жолы,%1,Новая касса (не зарегистрирована)")
                                                     .arg(entryText(checks(), 3)));
            QCOMPARE(entryData(checks(), 0, DetailRole).toString(), QString("ID:100213·РНМ:010102365478"));
            QCOMPARE(entryData(checks(), 4, DetailRole).toString(), QString());
            // The tag holds the cash box's ID, the number that is sent in the bindings when the
            // operator is saved.
            QCOMPARE(entryData(checks(), 2, TagRole).toLongLong(), 3LL);
            QTest::mouseClick(find<QPushButton>("btnOperatorInfo"), Qt::LeftButton);
            QCOMPARE(subPage(), int(OperatorPage::tiOperatorInfo));
        }
    }

    void checkedEntriesStayOnTop()
    {
        // Four cash boxes with one-letter names and an operator bound to 1 and 3, so that every
        // change of order is easy to read.
        const char* kkms = R"({"response_code":0,"response_data":[{"ID":1,"local_name":"A"},{"ID":2,"local_name":"B"},
                               {"ID":3,"local_name":"C"},{"ID":4,"local_name":"D"}]})";
        const char* ops = R"({"response_code":0,"response_data":[{"id":1,"name":"Оператор","role":1,
                              "bindings":[1,3]}]})";
        m_dev.server->setFault("GetKKMList", {200, kkms, true, 0, -1});
        m_dev.server->setFault("GetOperatorList", {200, ops, true, 0, -1});
        openOperators();
        openOperator("Оператор");
        openSettings();
        // Filling the list keeps the service's order even though C is checked and B is not.
        // Sorting starts with the first change of a box.
        QCOMPARE(texts(checks()), (QStringList{"A✓", "B", "C✓", "D"}));
        // A click on the entry turns its box over.
        click(checks(), row("A", checks()));
        // A was unchecked, so the only checked entry, C, goes to the top and the others follow in
        // their former order.
        QCOMPARE(texts(checks()), (QStringList{"C✓", "A", "B", "D"}));
        // So does a click on the box itself, once.
        QListView* l = checks();
        // Asks the style where it draws the check box in D's row. Without HasCheckIndicator the
        // style sees an entry with no box and gives no usable rectangle.
        QStyleOptionViewItem opt;
        opt.initFrom(l);
        opt.rect = entryRect(l, row("D", l));
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = l->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, l);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, box.center());
        // If both the box and the entry reacted to the click, D would be turned over twice and end
        // up unchecked.
        QCOMPARE(texts(checks()), (QStringList{"C✓", "D✓", "A", "B"}));
        QTest::mouseClick(find<QPushButton>("btnSaveOperator"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dev.bodies("SaveOperator").empty(), 5000);
        // C and D have the IDs 3 and 4, so the saved bindings follow the entries checked now, not
        // the [1,3] that was loaded.
        QCOMPARE(QString::fromStdString(m_dev.bodies("SaveOperator").back()).contains("\"bindings\":[3,4]"), true);
    }

    // The check list's search finds a cash box by its name in any case or by the ID in its detail line; a click on
    // a found entry turns it over while the others stay hidden, and the save sends every checked cash box, the
    // hidden ones included.
    void checkListSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("bindings");
        // The operator starts with cash boxes 1 and 2 checked. Finding the third and clicking it
        // checks it, giving [1,2,3]; the blank before the ID must not spoil the match. In the
        // other row the click unchecks the second, which leaves [1].
        QTest::newRow("by ID") << " 200455" << "Кофейня на Жибек Жолы" << "[1,2,3]";
        QTest::newRow("by name, any case") << "КАССА 2" << "Касса 2 — экспресс" << "[1]";
    }
    void checkListSearch()
    {
        QFETCH(QString, search);
        QFETCH(QString, found);
        QFETCH(QString, bindings);
        openOperators();
        openOperator("Старший кассир Айгерим");
        openSettings();
        find<QLineEdit>("edSearchCashBoxForOperator")->setText(search);
        // Reads the list anew on every call, because a click can move entries to other rows.
        auto shown = [&] {
            QStringList out;
            for (int i = 0; i < entryCount(checks()); ++i)
                if (!entryHidden(checks(), i))
                    out << entryText(checks(), i);
            return out;
        };
        QCOMPARE(shown(), QStringList{found});
        click(checks(), row(found, checks()));
        // The click may reorder the list, and the hidden state has to follow the entries and not
        // the row numbers. All five must still be in the list, since the save reads the hidden
        // ones too.
        QCOMPARE(shown(), QStringList{found});
        QCOMPARE(entryCount(checks()), 5);
        QTest::mouseClick(find<QPushButton>("btnSaveOperator"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dev.bodies("SaveOperator").empty(), 5000);
        QVERIFY(QString::fromStdString(m_dev.bodies("SaveOperator").back()).contains("\"bindings\":" + bindings));
    }

    void saving_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("uncheckAll");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("bindings");
        // `id` is what the code field must turn into in the request and `bindings` the number of
        // cash boxes sent. The text "1x" is not read as 1 but becomes 0.
        QTest::newRow("code 12") << "12" << false << 12 << 2;
        QTest::newRow("code not a number") << "1x" << false << 0 << 2;
        QTest::newRow("no cash box checked") << "2" << true << 2 << 0;
    }
    void saving()
    {
        QFETCH(QString, code);
        QFETCH(bool, uncheckAll);
        QFETCH(int, id);
        QFETCH(int, bindings);
        openOperators();
        openOperator("Старший кассир Айгерим");
        openSettings();
        find<QLineEdit>("edOperatorCode")->setText(code);
        // Checked entries stay at the top, so unchecking row 0 brings the next checked one there.
        // With two checked, two clicks end the loop.
        if (uncheckAll)
            while (entryChecked(checks(), 0))
                click(checks(), 0);
        QTest::mouseClick(find<QPushButton>("btnSaveOperator"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dev.bodies("SaveOperator").empty(), 5000);
        waitIdle();
        auto body = lastBody("SaveOperator");
        QCOMPARE((*body)["id"].GetInt(), id);
        // With nothing checked the request must still carry an empty array; leaving the member out
        // would fail here.
        QVERIFY((*body)["bindings"].IsArray());
        QCOMPARE(int((*body)["bindings"].Size()), bindings);
        QCOMPARE(QString((*body)["name"].GetString()), QString("Старший кассир Айгерим"));
        QCOMPARE((*body)["role"].GetInt(), 2);
        if (id == 12) {
            // Another operator's code with this PIN: the service's refusal, and the page keeps the user's input.
            QTRY_COMPARE_WITH_TIMEOUT(dialogTitle(m_win.get()), QString("Ошибка"), 5000);
            // This 12 is the service's response code for the refusal, not the operator code 12
            // typed above; the two merely have the same value.
            QCOMPARE(dialogText(m_win.get()), QString::fromStdString(errorTextByCode(12)));
            QCOMPARE(subPage(), int(OperatorPage::tiOperatorSettings));
        }
    }

    // Renaming an operator keeps the e-mail, owner and custom data it has at the service.
    void savingKeepsWhatThePageDoesNotShow()
    {
        const TKKMOperator before = serviceOperator(2);
        // Checks the starting data first: if these members were empty at the service, the
        // comparisons after the save would pass even if the page had dropped them.
        QVERIFY(!before.email.empty() && before.owner_id != 0 && before.custom_data.isAssigned());
        openOperators();
        openOperator("Старший кассир Айгерим");
        openSettings();
        find<QLineEdit>("edOperatorName")->setText("Айгерим Сейтова");
        QTest::mouseClick(find<QPushButton>("btnSaveOperator"), Qt::LeftButton);
        // The message comes only after the service has answered, so its state can be read right
        // afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(dialogTitle(m_win.get()), QString("Сохранено"), 5000);
        QCOMPARE(dialogText(m_win.get()), QString("Настройки успешно сохранены"));
        const TKKMOperator after = serviceOperator(2);
        QCOMPARE(after.name, std::string("Айгерим Сейтова"));
        QCOMPARE(after.email, before.email);
        QCOMPARE(after.owner_id, before.owner_id);
        // Compared as JSON text, which covers everything inside the custom data.
        QCOMPARE(zj::toJson(after.custom_data), zj::toJson(before.custom_data));
        QCOMPARE(after.bindings, before.bindings);
        // Dismissing the message reloads the list.
        pressDialogButton(m_win.get(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(subPage(), int(OperatorPage::tiOperatorList), 5000);
        waitIdle();
        QVERIFY(row("Айгерим Сейтова", list()) >= 0);
    }

    void deleting_data()
    {
        // `button` is the index in the confirmation dialog, 0 to cancel and 1 to delete. In the
        // cancelled row no request is made, so its status of 0 has no use.
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("status");
        QTest::newRow("cancelled") << 0 << 0;
        QTest::newRow("deleted") << 1 << 200;
        QTest::newRow("answered 404") << 1 << 404;
    }
    void deleting()
    {
        QFETCH(int, button);
        QFETCH(int, status);
        if (status == 404)
            m_dev.server->setFault("DeleteOperator", {404, R"({"response_code":16})", true, 0, 1});
        openOperators();
        openOperator("Кассир Ерлан");
        QTest::mouseClick(find<QPushButton>("btnDeleteOperator"), Qt::LeftButton);
        QCOMPARE(dialogTitle(m_win.get()), QString("Удалить оператора ККМ"));
        QCOMPARE(dialogText(m_win.get()), QString("Вы действительно хотите удалить данного оператора ККМ?"));
        pressDialogButton(m_win.get(), button);
        if (button == 0) {
            // Gives a request sent by mistake time to arrive; checking at once would pass too
            // early.
            QTest::qWait(300);
            QVERIFY(m_dev.bodies("DeleteOperator").empty());
            QVERIFY(overlayGone(m_win.get()));
            QCOMPARE(subPage(), int(OperatorPage::tiOperatorInfo));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_dev.bodies("DeleteOperator").empty(), 5000);
        auto body = lastBody("DeleteOperator");
        // 3 is the id of "Кассир Ерлан" in the service's starting data.
        QCOMPARE((*body)["id"].GetInt(), 3);
        if (status == 404) {
            QTRY_COMPARE_WITH_TIMEOUT(dialogTitle(m_win.get()), QString("Ошибка"), 5000);
            // The overlay went with the answer, not after a fade.
            QVERIFY(overlayGone(m_win.get()));
            QCOMPARE(dialogText(m_win.get()), QString::fromStdString(errorTextByCode(16)));
            // A failed delete leaves the user on the operator's info page and does not go back to
            // the list.
            QCOMPARE(subPage(), int(OperatorPage::tiOperatorInfo));
            return;
        }
        // Exactly two list requests: one from opening the page and one reload after the delete.
        // This relies on the service being restarted before each test.
        QTRY_VERIFY_WITH_TIMEOUT(m_dev.bodies("GetOperatorList").size() == 2, 5000);
        waitIdle();
        QCOMPARE(row("Кассир Ерлан", list()), -1);
        QCOMPARE(subPage(), int(OperatorPage::tiOperatorList));
        // An empty title means no dialog is open: a successful delete reports nothing.
        QCOMPARE(dialogTitle(m_win.get()), QString());
    }

    void addButtonRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("enabled");
        // The rule under test: saving needs a name, a PIN and some chosen role entry. Index 0, the
        // entry without a role, counts as chosen, while -1 means nothing is selected. A single
        // blank is enough for name and PIN.
        QTest::newRow("all given") << "Иван" << 3 << "1234" << true;
        QTest::newRow("empty role entry counts") << "Иван" << 0 << "1234" << true;
        QTest::newRow("no role at all") << "Иван" << -1 << "1234" << false;
        QTest::newRow("no name") << "" << 3 << "1234" << false;
        QTest::newRow("no pin") << "Иван" << 3 << "" << false;
        QTest::newRow("blanks are not trimmed") << " " << 1 << " " << true;
    }
    void addButtonRule()
    {
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QString, pin);
        QFETCH(bool, enabled);
        openOperators();
        AddOperatorDialog* f = openAddForm();
        QVERIFY(f);
        QCOMPARE(f->size(), QSize(480, 600));
        auto* save = find<QPushButton>("btnSaveOperator", f);
        QVERIFY(!save->isEnabled());
        find<QLineEdit>("edOperatorName", f)->insert(name);
        find<QLineEdit>("edOperatorPin", f)->insert(pin);
        find<QComboBox>("cbOperatorRole", f)->setCurrentIndex(role);
        QCOMPARE(save->isEnabled(), enabled);
        // The clear button and the PIN's show button are visible only while their field has text.
        QCOMPARE(find("btnOperatorNameClear", f)->isVisible(), !name.isEmpty());
        QCOMPARE(find("btnOperatorPinShow", f)->isVisible(), !pin.isEmpty());
        if (enabled) {
            // Clearing the name disables at once; typing it again enables.
            find<QLineEdit>("edOperatorName", f)->clear();
            QVERIFY(!save->isEnabled());
            find<QLineEdit>("edOperatorName", f)->insert("А");
            QVERIFY(save->isEnabled());
        }
        f->reject();
    }

    void addOperator()
    {
        openOperators();
        // Counted after the page has loaded, so that any reload caused by the two saves below can
        // be told from it.
        const size_t lists = m_dev.bodies("GetOperatorList").size();
        AddOperatorDialog* f = openAddForm();
        QVERIFY(f);
        find<QLineEdit>("edOperatorName", f)->insert("Кассир Дана");
        find<QLineEdit>("edOperatorPin", f)->insert("4444");
        find<QLineEdit>("edOperatorCode_", f)->setText("77");
        QListView* l = checks(f);
        QCOMPARE(l->height(), 66 + 56 * 5);
        // The third, then the second: the checked entries are sent in list order.
        const QString second = entryText(l, 1), third = entryText(l, 2);
        click(l, 2);
        // The first click moved the third entry to the top and pushed the second from row 1 to row
        // 2, so it has to be found again by name.
        click(l, row(second, l));
        QCOMPARE(entryText(l, 0), third);
        QTest::mouseClick(find<QPushButton>("btnSaveOperator", f), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dev.bodies("SaveOperator").empty(), 5000);
        auto body = lastBody("SaveOperator");
        // A new operator goes out with id 0; the 77 typed into the code field does not appear
        // there. The role is 0 because the role box was left as it opened.
        QCOMPARE((*body)["id"].GetInt(), 0);
        QCOMPARE((*body)["role"].GetInt(), 0);
        QCOMPARE(QString((*body)["email"].GetString()), QString());
        QCOMPARE((*body)["owner_id"].GetInt(), 0);
        QVERIFY(!body->HasMember("custom_data") || (*body)["custom_data"].IsNull());
        QCOMPARE((*body)["bindings"].Size(), 2u);
        // Entries stand in the order they were checked, 3 before 2, and are sent that way without
        // being sorted by ID.
        QCOMPARE((*body)["bindings"][0].GetInt(), 3);
        QCOMPARE((*body)["bindings"][1].GetInt(), 2);
        // The service refuses role 0: the form stays open with its input and reloads nothing.
        QTRY_COMPARE_WITH_TIMEOUT(dialogTitle(f), QString("Ошибка"), 5000);
        QVERIFY(f->isVisible());
        pressDialogButton(f, 0);
        find<QComboBox>("cbOperatorRole", f)->setCurrentIndex(3);
        // Recorded through the signal because the form may already be deleted when the wait below
        // ends, and then it could no longer be asked for its result.
        int result = -1;
        connect(f, &QDialog::finished, this, [&result](int r) { result = r; });
        QPointer<AddOperatorDialog> form(f); // freed once closed
        QTest::mouseClick(find<QPushButton>("btnSaveOperator", f), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form || !form->isVisible(), 5000);
        QCOMPARE(result, int(QDialog::Accepted));
        // One more than at the start, over both saves: the refused one must not have reloaded the
        // list, the accepted one must do so once.
        QTRY_VERIFY_WITH_TIMEOUT(m_dev.bodies("GetOperatorList").size() == lists + 1, 5000);
        waitIdle();
        QVERIFY(row("Кассир Дана", list()) >= 0);
    }

    void addSavedAnswered404StaysOpen()
    {
        openOperators();
        AddOperatorDialog* f = openAddForm();
        QVERIFY(f);
        // Unlike the refusal in addOperator, this answer has the HTTP status 404. The form then
        // stays open with its input and shows no error dialog.
        m_dev.server->setFault("SaveOperator", {404, R"({"response_code":12})", true, 0, 1});
        find<QLineEdit>("edOperatorName", f)->insert("Кассир Дана");
        find<QLineEdit>("edOperatorPin", f)->insert("4444");
        QTest::mouseClick(find<QPushButton>("btnSaveOperator", f), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_dev.bodies("SaveOperator").empty(), 5000);
        waitIdle(f);
        // Leaves time for a dialog to appear or the form to close, so the checks below do not pass
        // merely by being early.
        QTest::qWait(100);
        QVERIFY(f->isVisible());
        QCOMPARE(dialogTitle(f), QString());
        QCOMPARE(find<QLineEdit>("edOperatorName", f)->text(), QString("Кассир Дана"));
        f->reject();
    }

    // A veil click during a slow save, then typing: the button stays disabled and a second press sends nothing.
    void addSaveInFlightKeepsButtonOff()
    {
        openOperators();
        AddOperatorDialog* f = openAddForm();
        QVERIFY(f);
        // The answer is held back for 1200 ms, long enough to dismiss the overlay, type and press
        // the button again before it arrives.
        m_dev.server->setFault("SaveOperator", {404, R"({"response_code":12})", true, 1200, 1});
        auto* name = find<QLineEdit>("edOperatorName", f);
        auto* save = find<QPushButton>("btnSaveOperator", f);
        name->insert("Кассир Дана");
        find<QLineEdit>("edOperatorPin", f)->insert("4444");
        QTest::mouseClick(save, Qt::LeftButton);
        // Searched among the form's direct children only, so that this is the overlay covering the
        // form itself.
        auto* wait = f->findChild<WaitOverlay*>("WaitLayout", Qt::FindDirectChildrenOnly);
        QVERIFY(wait && wait->isRevealed());
        // Clicking the veil hides the overlay but does not end the request, so the form can be
        // used again while the first save is still under way.
        clickVeil(wait, "WaitLayoutRect");
        QTRY_VERIFY(overlayGone(f));
        name->insert(" М."); // the window's own rule would enable the button again
        QVERIFY(!save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(save->isEnabled(), 5000); // the answer has come
        // Counted after the answer has come, so a second request from the extra click would be
        // included.
        QCOMPARE(m_dev.bodies("SaveOperator").size(), size_t(1));
        f->reject();
    }

    void addClosedWithoutSaving()
    {
        openOperators();
        const size_t lists = m_dev.bodies("GetOperatorList").size();
        AddOperatorDialog* f = openAddForm();
        QVERIFY(f);
        find<QLineEdit>("edOperatorName", f)->insert("Кассир Дана");
        f->close();
        // Time for a stray save or reload to reach the service before the counts are compared.
        QTest::qWait(300);
        QVERIFY(m_dev.bodies("SaveOperator").empty());
        QCOMPARE(m_dev.bodies("GetOperatorList").size(), lists);
    }

    void addClosedWhileLoading()
    {
        openOperators();
        // Delays the cash-box list by 600 ms. openAddForm can't be used here, as it waits for the
        // very list that must still be loading when the form is closed.
        m_dev.server->setFault("GetKKMList", {200, R"({"response_code":0,"response_data":[{"ID":1}]})", true, 600, 1});
        QTest::mouseClick(find<QToolButton>("cbOperatorAddPageHeader"), Qt::LeftButton);
        QPointer<AddOperatorDialog> f = openForm<AddOperatorDialog>();
        QVERIFY(f);
        f->close(); // deleted on close, with its request still in flight
        // Deletion happens in the event loop after close() returns, and the QPointer turns null at
        // that moment.
        QTRY_VERIFY(!f);
        // 900 ms outlasts the delay of 600, so the answer arrives when its form no longer exists.
        // Getting past this line without a crash is the main check.
        QTest::qWait(900);
        QVERIFY(m_win->isVisible());
    }
};

// Supplies main() and runs the slots of the class. The .moc include after it brings in the
// meta-object code, which a Q_OBJECT class defined in a .cpp file needs in order to link.
QTEST_MAIN(TestOperators)
#include "tst_operators.moc"
