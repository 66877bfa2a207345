/*
 * Drives the real cashier window against an in-process development service and checks the ticket
 * page from both ends: what the labels and items show, and what request bodies the service
 * recorded. One service runs for the whole suite, while a fresh window is connected and opened on
 * the ticket page before a test function or data row and destroyed after it. The tests build a
 * draft through the position editor, pick a cash box, operation type and payments, then press the
 * complete button. Waiting checks are used where the service or a window has to react, and plain
 * comparisons where the page must be right at once. Settings, locale and service faults are shared
 * state, so a test that changes them relies on the setup and cleanup around it.
 */
#include "WindowFixture.h"
#include "DevServiceFixture.h"
#include "UiTestHelpers.h"
#include "CashierWindow.h"
#include "Session.h"
#include "DocumentImageWindow.h"
#include "ErrorCatalogue.h"
#include "MainWindow.h"
#include "PositionEditor.h"
#include "Settings.h"
#include "TicketPage.h"
#include "TicketPositionItem.h"
#include "TwoLineItemDelegate.h"
#include "ReportsPage.h"

#include <QRadioButton>
#include <QTranslator>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

// One position as typed into the editor.
struct Position
{
    // Not explicit, so a braced list such as {"Сыр", "1000"} or an empty {} can be passed where a
    // position is wanted. The defaults give one unit at 100 with no VAT and no modifier, which
    // totals 100.
    Position(QString n = "Хлеб", QString p = "100", double q = 1, int t = 0, int m = 0, QString mt = {})
        : name(std::move(n)), price(std::move(p)), quantity(q), tax(t), modifier(m), modifierText(std::move(mt))
    {
    }
    QString name;
    // Kept as text and typed as such, so that a price like "0.1" reaches the page's own money
    // parsing without passing through a double here.
    QString price;
    double quantity;
    // Index into the editor's VAT list, not a rate: 2 is 12 % and 3 is 16 %, but 4 is 10 % and 5
    // is 5 %. The ticket's own VAT list uses the same order.
    int tax;      // "Без НДС", "НДС 0%", "НДС 12%", "НДС 16%", "НДС 10%", "НДС 5%"
    // Index 0 is a discount, index 1 a markup. With an empty modifierText neither has any effect.
    int modifier; // "Скидка в тенге", "Наценка в тенге"
    QString modifierText;
};
// Test data columns travel as QVariant, so the type must be registered before QList<Position> can
// be used with addColumn and QFETCH.
Q_DECLARE_METATYPE(Position)

// The ticket page against the development service, as the administrator: the draft, its totals, and the
// ticket sent from it.
class TestTicket : public QObject, protected WindowFixture
{
    Q_OBJECT

    TicketPage* page() { return m_win->findChild<TicketPage*>(); }
    QComboBox* combo(const char* name) { return find<QComboBox>(name); }
    QLineEdit* edit(const char* name) { return find<QLineEdit>(name); }
    // The label is dereferenced without a check, so the name must exist in the window. The same
    // holds for the other short accessors when their result is used.
    QString text(const char* label) { return find<QLabel>(label)->text(); }
    QPushButton* complete() { return find<QPushButton>("btnCompleteTIcket"); }
    QWidget* list() { return find<QWidget>("lbxTicketsList"); }
    int count() { return page()->positionCount(); }
    // May return null for an existing row: in a long ticket, rows far outside the visible area
    // have no item. Use positionRecord() when the data is wanted rather than the widget.
    TicketPositionItem* item(int row) { return page()->positionItem(row); }
    static QString itemText(TicketPositionItem* item, const char* label)
    {
        return item->findChild<QLabel*>(label)->text();
    }
    // Receipts are looked up as descendants of the main window. The size of this list going from 0
    // to 1 is how the tests see that a ticket was accepted.
    QList<DocumentImageWindow*> documentWindows() { return m_win->findChildren<DocumentImageWindow*>(); }

    // Connected as the administrator, on the ticket page with its cash-box list loaded.
    void openPage()
    {
        // A failed QVERIFY returns from this helper alone. As it runs inside init(), Qt Test sees
        // the failure and does not run the test function.
        QVERIFY(openCashierWindow(QSize(1100, 760)));
        enterPage();
    }
    // Split from openPage() so that a test can leave the page and come back in the same window,
    // which is what makes the page reset itself and read the stored choices again.
    void enterPage()
    {
        QVERIFY(navigateTo("Пробить чек"));
        QCOMPARE(find<QStackedWidget>("tcMain")->currentWidget()->objectName(), QString("tiTicket"));
        // The list arrives from the service after the page is shown. Without this wait
        // pickCashBox() could search a list that is still empty.
        QTRY_COMPARE(combo("cbTicketCashBoxList")->count(), 5);
    }
    void pickCashBox(uint32_t ofdId)
    {
        // Looks the cash box up by the number stored under TagRole, so the tests depend neither on
        // the row order nor on the titles the service gives. findData() returns -1 for an unknown
        // number, which fails the check.
        QComboBox* c = combo("cbTicketCashBoxList");
        const int i = c->findData(static_cast<qulonglong>(ofdId), TagRole);
        QVERIFY(i >= 0);
        c->setCurrentIndex(i);
    }

    PositionEditor* openEditor()
    {
        PositionEditor* e = nullptr;
        // QTRY_VERIFY leaves its function with a plain return on failure, which does not compile
        // in a function returning a pointer. The lambda takes that return. After a timeout the
        // failure is recorded and e may be null or a hidden editor, so callers that go on using it
        // check it first.
        [&] { QTRY_VERIFY((e = m_win->findChild<PositionEditor*>()) && e->isVisible()); }();
        return e;
    }
    // Sets the widgets directly instead of typing, so input filters that act on key presses are
    // not exercised here. It overwrites each field it names, so it works on an empty editor as
    // well as on a filled one.
    static void fill(PositionEditor* e, const Position& p)
    {
        e->findChild<QLineEdit*>("edItemName")->setText(p.name);
        e->findChild<QComboBox*>("cbSectionCode")->setCurrentIndex(0);
        e->findChild<QLineEdit*>("edPrice")->setText(p.price);
        // A new position opens with no measure chosen (index -1), so one has to be picked. Index 0
        // is the unit shown as "шт".
        e->findChild<QComboBox*>("cbMeasure")->setCurrentIndex(0);
        e->findChild<QDoubleSpinBox*>("edQuantity")->setValue(p.quantity);
        e->findChild<QComboBox*>("cbTax")->setCurrentIndex(p.tax);
        e->findChild<QComboBox*>("cbModifier")->setCurrentIndex(p.modifier);
        e->findChild<QLineEdit*>("edModifier")->setText(p.modifierText);
    }
    // Adds a position through "Добавить позицию" and the editor, as a user would.
    void add(const Position& p)
    {
        // The count before the click is kept so that the wait below works for a draft of any
        // length: with two positions already there it waits for three.
        const int n = count();
        QTest::mouseClick(find<QPushButton>("btnAddItem"), Qt::LeftButton);
        PositionEditor* e = openEditor();
        QVERIFY(e);
        fill(e, p);
        QTest::mouseClick(e->findChild<QPushButton*>("btnAddTickect"), Qt::LeftButton);
        QTRY_COMPARE(count(), n + 1);
        // The editor is hidden, not destroyed, after use, so the object can still be found here.
        // Waiting for it to hide keeps the next openEditor() from picking up the window of the
        // position just added.
        QTRY_VERIFY(!m_win->findChild<PositionEditor*>()->isVisible());
    }
    // Setting the text is enough to make the page recompute its state. No key press or focus
    // change is needed for the complete button to follow.
    void payCash(const QString& s) { edit("edCash")->setText(s); }
    // The TradeOperation bodies the service received.
    std::vector<std::string> tickets() { return m_dev.bodies("TradeOperation"); }

private slots:
    // Runs once. If the service does not start, the failure here makes Qt Test skip the test
    // functions, none of which could connect.
    void initTestCase()
    {
        initZimvaroUi();
        QVERIFY(m_dev.start());
    }
    void cleanupTestCase() { m_dev.stop(); }
    void init()
    {
        // Set before the window is made, because the expected amounts are written with a point.
        // Only the locale test changes it, once the page is open.
        QLocale::setDefault(QLocale::c());
        // The recorded requests belong to the shared service. Clearing them lets a test expect
        // exactly one ticket, whatever the tests before it sent.
        m_dev.server->clearRequests();
        openPage();
    }
    void cleanup()
    {
        // Runs after a failed test too, so a fault left in place, such as a refusing answer for
        // TradeOperation, cannot reach the next test.
        m_dev.server->clearFaults();
        m_win.reset();
        // Undoes the locale test even when it stopped half way. Otherwise "100,00" would appear in
        // tests that expect "100.00".
        QLocale::setDefault(QLocale::c());
    }

    // The state of an untouched page. The choices without a stored value show their placeholder at
    // index -1, while the ticket modifier starts on index 0, the discount, which does nothing
    // until a sum is typed.
    void firstLook()
    {
        QCOMPARE(text("lbTicketTabHeader"), QString("Оформление чека"));
        QCOMPARE(combo("cbTicketCashBoxList")->currentIndex(), -1);
        QCOMPARE(combo("cbTicketCashBoxList")->placeholderText(), QString("Выберите кассу"));
        QCOMPARE(combo("cbOperationType")->currentIndex(), -1);
        QCOMPARE(combo("cbOperationType")->placeholderText(), QString("Выберите тип операции"));
        QCOMPARE(combo("cbOperationType")->itemText(2), QString("Продажа"));
        QCOMPARE(combo("cbTaxationType")->currentIndex(), -1); // nothing stored: -1 selects nothing
        QCOMPARE(combo("cbModifier")->currentIndex(), 0);
        QCOMPARE(list()->height(), 0);
        QVERIFY(!complete()->isEnabled());
        for (const char* l : {"lbDiscountSum", "lbMarkupSum", "lbTaskSum", "lbChangeSum"})
            QCOMPARE(text(l), QString("0.00 ₸"));
        // The sum to pay is bare in this label, while the four sums checked above carry the
        // currency sign. The difference matters to the expected texts in the tests below.
        QCOMPARE(text("lbSumToPay"), QString("0.00"));
        // Filters: digits and the point for money, twelve digits for the buyer.
        QTest::keyClicks(edit("edCash"), "1a2,3.-4 5");
        // Sent as key presses because setText() does not go through a line edit's validator. The
        // letter, comma, minus and space are dropped one by one, and the remaining keys still
        // land: "1a2,3.-4 5" becomes "123.45".
        QCOMPARE(edit("edCash")->text(), QString("123.45"));
        QTest::keyClicks(edit("edClientID"), "12345678901234.5");
        // The first twelve digits are kept and the rest is ignored, so "12345678901234.5" ends at
        // "…012" and the point never gets in.
        QCOMPARE(edit("edClientID")->text(), QString("123456789012"));
    }

    // The totals of a draft: positions (price, quantity, VAT, own modifier), the whole-ticket modifier and
    // VAT choice.
    void totals_data()
    {
        // The modifier and tax columns are indexes into the ticket's own lists and are independent
        // of the positions' values. The sums are label texts, so the currency sign and the two
        // decimals are part of what is compared.
        QTest::addColumn<QList<Position>>("positions");
        QTest::addColumn<int>("modifier");
        QTest::addColumn<QString>("modifierText");
        QTest::addColumn<int>("tax");
        QTest::addColumn<QString>("sumToPay");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("taxTitle");
        QTest::addColumn<QString>("taxSum");

        Position p100{"Хлеб", "100"}, p50{"Молоко", "50"};
        Position p100d20 = p100;
        p100d20.modifierText = "20";
        // 100 less its own 20, plus 50, less the ticket discount of 30 gives 100.00. The discount
        // label shows 30, not 50.
        QTest::newRow("own discount stays out of the ticket discount label")
            << QList<Position>{p100d20, p50} << 0 << "30" << 0 << "100.00" << "30.00 ₸" << "0.00 ₸" << "Без НДС"
            << "0.00 ₸";
        // 100 less 250 is clamped to 0.00, while the discount label keeps the 250 as entered.
        QTest::newRow("ticket discount above the sum: nothing to pay, never negative")
            << QList<Position>{p100} << 0 << "250" << 0 << "0.00" << "250.00 ₸" << "0.00 ₸" << "Без НДС"
            << "0.00 ₸";
        // The VAT is contained in the price, so it is sum × rate / (100 + rate): 1000 × 12 / 112 =
        // 107.142…, shown as 107.14. The position itself has no VAT here, which shows that the
        // ticket's VAT follows from the ticket's choice and sum alone.
        QTest::newRow("VAT 12 % of 1000") << QList<Position>{{"Сыр", "1000"}} << 0 << "" << 2 << "1000.00" << "0.00 ₸"
                                          << "0.00 ₸" << "В том числе НДС 12%" << "107.14 ₸";
        QTest::newRow("VAT 16 % of 1000") << QList<Position>{{"Сыр", "1000"}} << 0 << "" << 3 << "1000.00" << "0.00 ₸"
                                          << "0.00 ₸" << "В том числе НДС 16%" << "137.93 ₸";
        // A case without rounding: 232 × 16 / 116 is exactly 32.
        QTest::newRow("VAT 16 % of 232") << QList<Position>{{"Сыр", "232"}} << 0 << "" << 3 << "232.00" << "0.00 ₸"
                                         << "0.00 ₸" << "В том числе НДС 16%" << "32.00 ₸";
        QTest::newRow("VAT 10 % of 110") << QList<Position>{{"Журнал", "110"}} << 0 << "" << 4 << "110.00"
                                         << "0.00 ₸" << "0.00 ₸" << "В том числе НДС 10%" << "10.00 ₸";
        // The ticket's VAT is taken after the ticket discount: 125 less 20 is 105, and 105 × 5 /
        // 105 is 5. Taken before the discount it would be 5.95.
        QTest::newRow("VAT 5 % of 105 after a discount")
            << QList<Position>{{"Лекарство", "125"}} << 0 << "20" << 5 << "105.00" << "20.00 ₸" << "0.00 ₸"
            << "В том числе НДС 5%" << "5.00 ₸";
        // A rate of 0 % and no VAT both give 0.00, but they are different choices with different
        // titles.
        QTest::newRow("VAT 0 %") << QList<Position>{p100} << 0 << "" << 1 << "100.00" << "0.00 ₸" << "0.00 ₸"
                                 << "В том числе НДС 0%" << "0.00 ₸";
        // An empty text and a lone point both count as zero, so half-typed input leaves the totals
        // as they are.
        QTest::newRow("empty markup adds nothing") << QList<Position>{p100} << 1 << "" << 0 << "100.00" << "0.00 ₸"
                                                   << "0.00 ₸" << "Без НДС" << "0.00 ₸";
        QTest::newRow("lone point adds nothing") << QList<Position>{p100} << 1 << "." << 0 << "100.00" << "0.00 ₸"
                                                 << "0.00 ₸" << "Без НДС" << "0.00 ₸";
        QTest::newRow("markup") << QList<Position>{p100} << 1 << "12.5" << 0 << "112.50" << "0.00 ₸" << "12.50 ₸"
                                << "Без НДС" << "0.00 ₸";
        // In binary floating point 0.1 × 3 is slightly more than 0.3. The row guards the decimal
        // arithmetic of the sums.
        QTest::newRow("0.1 x 3 is exactly 0.30") << QList<Position>{{"Гвоздь", "0.1", 3}} << 0 << "" << 0 << "0.30"
                                                 << "0.00 ₸" << "0.00 ₸" << "Без НДС" << "0.00 ₸";
        // The sum is 99.9999 and only its display is rounded to 100.00. The VAT, 99.9999 × 12 /
        // 112 = 10.7142…, shows as 10.71.
        QTest::newRow("three positions of 33.3333") << QList<Position>{{"А", "33.3333"}, {"Б", "33.3333"}, {"В", "33.3333"}}
                                                     << 0 << "" << 2 << "100.00" << "0.00 ₸" << "0.00 ₸"
                                                     << "В том числе НДС 12%" << "10.71 ₸";
        // 0.01 × 12 / 112 is about 0.001, which disappears in two decimals. The title still names
        // the rate.
        QTest::newRow("0.01 with VAT 12 %") << QList<Position>{{"Спичка", "0.01"}} << 0 << "" << 2 << "0.01"
                                             << "0.00 ₸" << "0.00 ₸" << "В том числе НДС 12%" << "0.00 ₸";
        QTest::newRow("five decimals round to four, ties to even")
            << QList<Position>{p100} << 0 << "0.00005" << 0 << "100.00" << "0.00 ₸" << "0.00 ₸" << "Без НДС"
            << "0.00 ₸";
        Position own = p100;
        own.modifier = 1;
        own.modifierText = "5";
        // 100 plus the position's own markup of 5 gives 105.00. The markup label stays at zero
        // because it covers the ticket's markup alone, just as the discount label does for
        // discounts.
        QTest::newRow("own markup enters the sum to pay only") << QList<Position>{own} << 0 << "" << 0 << "105.00"
                                                               << "0.00 ₸" << "0.00 ₸" << "Без НДС" << "0.00 ₸";
    }
    // The positions go in first, then the ticket's modifier and VAT. The labels are compared
    // without waiting, so the page has to recompute synchronously on each of these changes.
    void totals()
    {
        QFETCH(QList<Position>, positions);
        QFETCH(int, modifier);
        QFETCH(QString, modifierText);
        QFETCH(int, tax);
        for (const Position& p : positions)
            add(p);
        combo("cbModifier")->setCurrentIndex(modifier);
        edit("edModifier")->setText(modifierText);
        combo("cbTaxationType")->setCurrentIndex(tax);
        QTEST(text("lbSumToPay"), "sumToPay");
        QTEST(text("lbDiscountSum"), "discount");
        QTEST(text("lbMarkupSum"), "markup");
        QTEST(text("lbTaxTitle"), "taxTitle");
        QTEST(text("lbTaskSum"), "taxSum");
        // No payment was entered in any row, so the change must stay untouched by positions,
        // modifiers and VAT.
        QCOMPARE(text("lbChangeSum"), QString("0.00 ₸"));
    }

    // Exact amounts whatever the system's decimal separator; the wire never sees it.
    void localeShowsItsSeparator_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("totalTitle");
        QTest::addColumn<QString>("taxValue");
        QTest::addColumn<QString>("sumToPay");
        // The VAT of one unit at 100 is 100 × 12 / 112 = 10.714…, shown as 10.71 with the
        // separator of the locale.
        QTest::newRow("C") << "C" << 1.0 << "1.00 x 100.00 ₸" << "10.71 ₸" << "100.00";
        QTest::newRow("Russian") << "ru_RU" << 1.0 << "1,00 x 100,00 ₸" << "10,71 ₸" << "100,00";
        // The quantity is not grouped, like every amount.
        QTest::newRow("Russian, a large quantity") << "ru_RU" << 1500.0 << "1500,00 x 100,00 ₸" << "16071,43 ₸"
                                                   << "150000,00";
    }
    void localeShowsItsSeparator()
    {
        QFETCH(QString, locale);
        QFETCH(double, quantity);
        // Changed after the page was opened and before the position is added, so the item and the
        // totals must take the locale when they format, not when the window is made.
        QLocale::setDefault(QLocale(locale));
        add({"Хлеб", "100", quantity, 2});
        TicketPositionItem* first = item(0);
        QCOMPARE(itemText(first, "PositionName"), QString("Хлеб"));
        QCOMPARE(itemText(first, "MeasureName"), QString("шт"));
        QTEST(itemText(first, "TotalTitle"), "totalTitle");
        // For a single unit the total equals the unit price, so the part after " x " in the title
        // must be the same text as the total. For 1500 units the two differ.
        if (quantity == 1.0)
            QCOMPARE(itemText(first, "TotalValue"), itemText(first, "TotalTitle").section(" x ", 1));
        QCOMPARE(itemText(first, "TaxTitle"), QString("НДС на позицию 12%"));
        QTEST(itemText(first, "TaxValue"), "taxValue");
        QTEST(text("lbSumToPay"), "sumToPay");
        // The record keeps four decimals where the label shows two: 100 × 12 / 112 is stored as
        // 10.7143, and 150000 × 12 / 112 as 16071.4286.
        const QString vat = quantity == 1.0 ? "10.7143" : "16071.4286";
        QCOMPARE(QString::fromStdString(page()->positionRecord(0).commodity.taxes.at(0).sum.toString()), vat);
        // The tag string is the record's compact JSON, with "." whatever the locale.
        QCOMPARE(first->tagString(), page()->positionTagString(0));
        // Under ru_RU the label reads "10,71 ₸", yet the JSON must hold 10.7143 with a point,
        // since a comma would end the number there.
        QVERIFY(first->tagString().contains("\"sum\":" + vat));
        QVERIFY(first->tagString().startsWith("{\"type\":"));
    }

    // Items keep their order, separators and height; edit changes one in place; delete asks first.
    void addEditDelete()
    {
        add({"Хлеб", "100"});
        add({"Молоко", "50", 2});
        add({"Сыр", "10"});
        // An item is 150 pixels high and the list is exactly as tall as its items: 3 × 150 = 450.
        QCOMPARE(list()->height(), 450);
        // The separator is a line above an item, so the first one hides it. isHidden() asks for
        // the item's own flag and does not depend on whether the row is scrolled into view.
        QVERIFY(item(0)->findChild<QWidget*>("separator")->isHidden());
        QVERIFY(!item(1)->findChild<QWidget*>("separator")->isHidden());
        QCOMPARE(itemText(item(1), "TotalValue"), QString("100.00 ₸"));
        QCOMPARE(text("lbSumToPay"), QString("210.00"));

        // Edit the second: the editor comes filled; the item keeps its place.
        QTest::mouseClick(item(1)->findChild<QToolButton*>("btnEdit"), Qt::LeftButton);
        PositionEditor* e = openEditor();
        QVERIFY(e);
        QCOMPARE(e->findChild<QLineEdit*>("edItemName")->text(), QString("Молоко"));
        // Only the price is changed. The quantity of 2 has to come from the filled editor, so the
        // total becomes 2 × 60 = 120 and the sum to pay goes from 210 to 230.
        e->findChild<QLineEdit*>("edPrice")->setText("60");
        QTest::mouseClick(e->findChild<QPushButton*>("btnAddTickect"), Qt::LeftButton);
        QTRY_VERIFY(!m_win->findChild<PositionEditor*>()->isVisible());
        QCOMPARE(count(), (int)(3));
        QCOMPARE(itemText(item(1), "PositionName"), QString("Молоко"));
        QCOMPARE(itemText(item(1), "TotalValue"), QString("120.00 ₸"));
        QCOMPARE(text("lbSumToPay"), QString("230.00"));

        // An edit closed with the window button changes nothing.
        QTest::mouseClick(item(0)->findChild<QToolButton*>("btnEdit"), Qt::LeftButton);
        e = openEditor();
        e->findChild<QLineEdit*>("edPrice")->setText("1");
        // Closing the window discards the changed price of 1, and the item keeps its 100.00.
        e->close();
        QTRY_VERIFY(!m_win->findChild<PositionEditor*>()->isVisible());
        QCOMPARE(itemText(item(0), "TotalValue"), QString("100.00 ₸"));

        // Delete asks; "Отмена" keeps, "Удалить" removes. The new first item loses its separator.
        QTest::mouseClick(item(0)->findChild<QToolButton*>("btnDelete"), Qt::LeftButton);
        QCOMPARE(dialogTitle(m_win.get()), QString("Удалить позицию"));
        QCOMPARE(dialogText(m_win.get()), QString("Вы действительно хотите удалить данную позицию из чека?"));
        // Button 0 cancels and button 1 confirms, in this dialog and in the one for clearing the
        // ticket.
        pressDialogButton(m_win.get(), 0);
        QCOMPARE(count(), (int)(3));
        QTest::mouseClick(item(0)->findChild<QToolButton*>("btnDelete"), Qt::LeftButton);
        pressDialogButton(m_win.get(), 1);
        QCOMPARE(count(), (int)(2));
        QCOMPARE(list()->height(), 300);
        QCOMPARE(itemText(item(0), "PositionName"), QString("Молоко"));
        QVERIFY(item(0)->findChild<QWidget*>("separator")->isHidden());
        // Without the 100 of the first position, 120 + 10 remains.
        QCOMPARE(text("lbSumToPay"), QString("130.00"));
    }

    // One position editor for the page: the window of the position before comes back, empty for a new
    // position and filled for a change.
    void oneEditorForThePage()
    {
        // Uses values that differ from the editor's empty state in tax, modifier and quantity, so
        // anything left over from this position would show in the checks that follow.
        add({"Сыр", "2450", 1.25, 2, 1, "150"});
        QTest::mouseClick(find<QPushButton>("btnAddItem"), Qt::LeftButton);
        // A QPointer turns null when its object is deleted, which lets the test tell a hidden
        // editor from a destroyed one after it is closed.
        QPointer<PositionEditor> first = openEditor();
        QVERIFY(first);
        for (const char* name : {"edItemName", "edPrice", "edModifier", "edBarcode"})
            QCOMPARE(first->findChild<QLineEdit*>(name)->text(), QString());
        QCOMPARE(first->findChild<QComboBox*>("cbTax")->currentIndex(), 0);
        QCOMPARE(first->findChild<QComboBox*>("cbModifier")->currentIndex(), 0);
        // The measure and quantity are emptied too, so a new position cannot silently take those
        // of the one before. The section is the one field that carries over.
        QCOMPARE(first->findChild<QComboBox*>("cbMeasure")->currentIndex(), -1);
        QCOMPARE(first->findChild<QDoubleSpinBox*>("edQuantity")->value(), 0.0);
        // The section of the position before is the stored one.
        QCOMPARE(first->findChild<QComboBox*>("cbSectionCode")->currentText(), QString("Секция 1"));
        QCOMPARE(first->findChild<QLabel*>("lbTitleAddTicket")->text(), QString("Добавить позицию"));
        first->close();
        QTRY_VERIFY(!m_win->findChild<PositionEditor*>()->isVisible());
        QVERIFY(first); // kept, hidden, for the next position

        QTest::mouseClick(item(0)->findChild<QToolButton*>("btnEdit"), Qt::LeftButton);
        PositionEditor* e = openEditor();
        // The same object serves both adding and changing. Its title and contents are set again on
        // each opening, so they must not be assumed to survive from the last use.
        QCOMPARE(e, first.data());
        QCOMPARE(e->findChild<QLabel*>("lbTitleAddTicket")->text(), QString("Изменить позицию"));
        QCOMPARE(e->findChild<QLineEdit*>("edItemName")->text(), QString("Сыр"));
        QCOMPARE(e->findChild<QComboBox*>("cbModifier")->currentIndex(), 1);
        QCOMPARE(e->findChild<QLineEdit*>("edModifier")->text(), QString("150"));
        e->close();
        QTRY_VERIFY(!m_win->findChild<PositionEditor*>()->isVisible());

        add({"Хлеб", "100"});
        QCOMPARE(count(), 2);
        QCOMPARE(page()->positionRecord(1).commodity.name, std::string("Хлеб"));
        // Nothing of the cheese came along: no markup, no VAT, the new price.
        QCOMPARE(page()->positionRecord(1).markup.sum, Currency{});
        QVERIFY(page()->positionRecord(1).commodity.taxes.empty());
        QCOMPARE(itemText(item(1), "TotalValue"), QString("100.00 ₸"));
        // Four openings in this test and still one editor. A second one would also make the
        // findChild() lookups in the helpers ambiguous.
        QCOMPARE(m_win->findChildren<PositionEditor*>().size(), 1);
    }

    // A language switch gives the page's texts again and keeps the draft: positions, choices, payments, sums.
    void languageChangeKeepsTheDraft()
    {
        // Every text of the contexts looked at, marked: what went through tr() shows it.
        struct Marked : QTranslator
        {
            // A QTranslator without a loaded file counts as empty, and Qt sends no language change
            // event for an empty one. Without this override the page would not be told to
            // translate again.
            bool isEmpty() const override { return false; }
            QString translate(const char* context, const char* source, const char*, int) const override
            {
                const QByteArray c(context);
                // A null string means "no translation", so Qt falls back to the source text. Texts
                // of other contexts therefore stay as they are, and the "kk:" mark appears only on
                // texts of the two classes named here.
                return c == "TicketPage" || c == "TicketPositionItem" ? "kk:" + QString::fromUtf8(source) : QString();
            }
        };
        pickCashBox(100213);
        combo("cbOperationType")->setCurrentIndex(2);
        combo("cbTaxationType")->setCurrentIndex(2);
        add({"Хлеб", "100", 1, 2});
        add({"Молоко", "50", 2});
        combo("cbModifier")->setCurrentIndex(1);
        edit("edModifier")->setText("10");
        payCash("500");
        edit("edClientID")->setText("123456789012");
        const QString toPay = text("lbSumToPay"), vat = text("lbTaskSum"), markup = text("lbMarkupSum");
        // 100 + 2 × 50 plus the ticket markup of 10. The VAT and markup texts are remembered
        // rather than written out, because the test is about their not changing.
        QCOMPARE(toPay, QString("210.00"));
        const QString tag = page()->positionTagString(0);

        Marked kk;
        QCoreApplication::installTranslator(&kk);
        // The language change reaches the widgets through posted events, so the event loop has to
        // turn once before the texts are read. The same goes for the removal further down.
        QCoreApplication::processEvents();
        QCOMPARE(text("lbTicketTabHeader"), QString("kk:Оформление чека"));
        QCOMPARE(combo("cbOperationType")->itemText(2), QString("kk:Продажа"));
        QCOMPARE(combo("cbModifier")->currentText(), QString("kk:Наценка в тенге"));
        QCOMPARE(combo("cbOperationType")->placeholderText(), QString("kk:Выберите тип операции"));
        QCOMPARE(itemText(item(0), "DiscountTitle"), QString("kk:Скидка"));
        QCOMPARE(item(0)->findChild<QToolButton*>("btnEdit")->toolTip(), QString("kk:Изменить позицию"));
        // The draft as it was, the sums shown again (not the design texts of the labels).
        QCOMPARE(count(), 2);
        QCOMPARE(page()->positionTagString(0), tag);
        // Giving list entries their texts again can disturb the selection if the list is refilled.
        // The index must be the same as before the switch.
        QCOMPARE(combo("cbOperationType")->currentIndex(), 2);
        QCOMPARE(combo("cbTaxationType")->currentIndex(), 2);
        QCOMPARE(edit("edModifier")->text(), QString("10"));
        QCOMPARE(edit("edCash")->text(), QString("500"));
        QCOMPARE(edit("edClientID")->text(), QString("123456789012"));
        QCOMPARE(text("lbSumToPay"), toPay);
        QCOMPARE(text("lbTaskSum"), vat);
        QCOMPARE(text("lbMarkupSum"), markup);
        QCOMPARE(itemText(item(0), "TotalValue"), QString("100.00 ₸"));
        QVERIFY(complete()->isEnabled());
        // Puts the source texts back, which also shows that a second switch works on the same
        // draft.
        QCoreApplication::removeTranslator(&kk);
        QCoreApplication::processEvents();
        QCOMPARE(text("lbTicketTabHeader"), QString("Оформление чека"));
        QCOMPARE(itemText(item(0), "DiscountTitle"), QString("Скидка"));

        // And it goes out as it would have.
        QTest::mouseClick(complete(), Qt::LeftButton);
        // The draft is sent after two language switches. The buyer's number in the body shows that
        // the entered fields, not just the labels, came through.
        QTRY_COMPARE(tickets().size(), size_t(1));
        QVERIFY(tickets()[0].find("\"customer_iin_or_bin\":\"123456789012\"") != std::string::npos);
    }

    void editorClosedAddsNothing()
    {
        QTest::mouseClick(find<QPushButton>("btnAddItem"), Qt::LeftButton);
        PositionEditor* e = openEditor();
        // Filled completely but not confirmed, so the test fails if closing the window is ever
        // treated as accepting the position.
        fill(e, {"Хлеб", "100"});
        e->close();
        QTRY_VERIFY(!m_win->findChild<PositionEditor*>()->isVisible());
        QVERIFY(count() == 0);
        QCOMPARE(list()->height(), 0);
    }

    // The complete button: cash box, operation type, a position and a payment text; values play no part.
    void completeButtonRule()
    {
        add({});
        pickCashBox(100213);
        // Walks through the conditions one at a time: position and cash box are there, then a
        // payment, then the operation type, and only with the last one does the button turn on.
        QVERIFY(!complete()->isEnabled());
        // "0" satisfies the payment condition because the rule looks for text, not for an amount.
        // The operation type is then the only thing still missing.
        payCash("0");
        QVERIFY(!complete()->isEnabled()); // no operation type yet
        combo("cbOperationType")->setCurrentIndex(2);
        QVERIFY(complete()->isEnabled());
        payCash("");
        QVERIFY(!complete()->isEnabled());
        // Any of the payment fields will do, and a lone point is text enough. Such a payment is
        // dropped later, when the request is built.
        edit("edMobile")->setText(".");
        QVERIFY(complete()->isEnabled());
        // Deleting the only position: list height 0, button off.
        QTest::mouseClick(item(0)->findChild<QToolButton*>("btnDelete"), Qt::LeftButton);
        pressDialogButton(m_win.get(), 1);
        QCOMPARE(list()->height(), 0);
        QVERIFY(!complete()->isEnabled());
    }

    // "Очистить весь чек" restores the stored choices, keeps the cash box and empties the rest.
    void clearTicket()
    {
        // Stored values that differ from what is chosen on the page below (3 against 0), so the
        // test can tell a restored choice from one that was simply left alone.
        m_win->session().settings().defaultTicketFields().OperationType = 3;
        m_win->session().settings().defaultTicketFields().TaxationType = 2;
        pickCashBox(100213);
        combo("cbOperationType")->setCurrentIndex(0);
        add({});
        payCash("500");
        edit("edClientID")->setText("123456789012");
        edit("edModifier")->setText("3");
        QTest::mouseClick(find<QPushButton>("btnClearTicket"), Qt::LeftButton);
        QCOMPARE(dialogTitle(m_win.get()), QString("Очистка чека"));
        // Cancelling must leave the draft whole; the second press then confirms with button 1.
        pressDialogButton(m_win.get(), 0); // "Отмена"
        QCOMPARE(count(), (int)(1));
        QTest::mouseClick(find<QPushButton>("btnClearTicket"), Qt::LeftButton);
        pressDialogButton(m_win.get(), 1);
        QVERIFY(count() == 0);
        QCOMPARE(combo("cbOperationType")->currentIndex(), 3);
        QCOMPARE(combo("cbTaxationType")->currentIndex(), 2);
        // No cash box was stored in this test, so the number found here can only be the choice
        // made on the page.
        QCOMPARE(combo("cbTicketCashBoxList")->currentData(TagRole).toULongLong(), qulonglong(100213));
        for (const char* e : {"edCash", "edCard", "edMobile", "edClientID", "edModifier"})
            QVERIFY2(edit(e)->text().isEmpty(), e);
        QCOMPARE(text("lbSumToPay"), QString("0.00"));
    }

    // Entering again resets; choosing the item while shown keeps the draft; the stored cash box is chosen.
    void entering()
    {
        add({});
        // A click on the navigation entry of the page already shown is not an entry, so the
        // position stays.
        clickNavItem(m_win.get(), "Пробить чек");
        QCOMPARE(count(), (int)(1));
        m_win->session().settings().defaultTicketFields().KKMId = 100213;
        clickNavItem(m_win.get(), "Кассы");
        // The cash-box page loads behind an overlay. It has to be gone before the next navigation
        // click can reach the window.
        QTRY_VERIFY(overlayGone(m_win.get()));
        enterPage();
        QVERIFY(count() == 0);
        QCOMPARE(combo("cbTicketCashBoxList")->currentData(TagRole).toULongLong(), qulonglong(100213));
        // A stored cash box the service no longer lists leaves the choice empty.
        m_win->session().settings().defaultTicketFields().KKMId = 42;
        clickNavItem(m_win.get(), "Кассы");
        QTRY_VERIFY(overlayGone(m_win.get()));
        enterPage();
        // An unknown number must not fall back to the first cash box, where the ticket would be
        // made out on the wrong one.
        QCOMPARE(combo("cbTicketCashBoxList")->currentIndex(), -1);
    }

    // One mixed ticket, its request body compared whole.
    void requestBody()
    {
        pickCashBox(100213);
        combo("cbOperationType")->setCurrentIndex(2);
        // The position's VAT is taken from its sum before its own discount: 1000 × 12 / 112 =
        // 107.1429, not 96.4286 from 900.
        add({"Сыр", "1000", 1, 2, 0, "100"});   // VAT 12 %, position discount 100
        add({"Хлеб", "0.1", 3, 0});             // no VAT
        combo("cbModifier")->setCurrentIndex(1);
        edit("edModifier")->setText("10");
        combo("cbTaxationType")->setCurrentIndex(2);
        payCash("500");
        edit("edCard")->setText("410.3");
        // A payment of "0" is left out of the body, so only cash and card appear under "payments".
        edit("edMobile")->setText("0");
        edit("edClientID")->setText("870412300415");
        // 1000 − 100 + 0.3 + 10 = 910.30, which the two payments of 500 and 410.3 cover exactly.
        QCOMPARE(text("lbSumToPay"), QString("910.30"));
        QTest::mouseClick(complete(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(documentWindows().size(), int(1), 8000);
        const auto sent = tickets();
        QCOMPARE(sent.size(), size_t(1));
        // Compared byte for byte, so the order of the fields and the form of the numbers count: a
        // quantity is written as 1.0, a sum as 1000 or 0.3. A new field in the request has to be
        // added here at its place. The ticket's VAT is that of the final sum, 910.3 × 12 / 112 =
        // 97.5321.
        const QByteArray expected =
            R"({"pin":"****","kkm_ofd_id":100213,"is_printable":false,"image_width":0,"image_scale":0,)"
            R"("image_pixel_draw_threshold":0,"operation":2,"date_time":"1899-12-30T00:00:00.000",)"
            R"("operator":{"id":0,"name":"","access_pin":"****","role":0,"email":"","owner_id":0,"bindings":[],)"
            R"("custom_data":null},)"
            R"("domain":{"type":0},"items":[)"
            R"({"type":1,"commodity":{"name":"Сыр","section_code":"Секция 1","quantity":1.0,"price":1000,"sum":1000,)"
            R"("taxes":[{"taxation_type":101,"percent":12,"sum":107.1429,"is_in_total_sum":true}],"excise_stamp":"",)"
            R"("physical_label":"","product_id":"","barcode":"","measure_unit_code":"796","auxiliary":[]},)"
            R"("markup":{"name":"","sum":0,"taxes":[],"auxiliary":[]},)"
            R"("discount":{"name":"Скидка на позицию Сыр","sum":100,"taxes":[],"auxiliary":[]}},)"
            R"({"type":1,"commodity":{"name":"Хлеб","section_code":"Секция 1","quantity":3.0,"price":0.1,"sum":0.3,)"
            R"("taxes":[],"excise_stamp":"","physical_label":"","product_id":"","barcode":"","measure_unit_code":"796",)"
            R"("auxiliary":[]},"markup":{"name":"","sum":0,"taxes":[],"auxiliary":[]},)"
            R"("discount":{"name":"","sum":0,"taxes":[],"auxiliary":[]}}],)"
            R"("payments":[{"type":0,"sum":500},{"type":1,"sum":410.3}],)"
            R"("taxes":[{"taxation_type":101,"percent":12,"sum":97.5321,"is_in_total_sum":true}],)"
            R"("amounts":{"total":910.3,"taken":0,"change":0,"markup":{"name":"Сумма общей наценки","sum":10,)"
            R"("taxes":[],"auxiliary":[]},"discount":{"name":"","sum":0,"taxes":[],"auxiliary":[]}},)"
            R"("customer_iin_or_bin":"870412300415","auxiliary":[]})";
        QCOMPARE(QByteArray::fromStdString(sent.front()), expected);
    }

    // Every rate travels through the page to the service and back as a receipt: the position's VAT and the
    // ticket's, each the VAT its rate includes.
    void everyRateTravels_data()
    {
        QTest::addColumn<int>("tax");
        QTest::addColumn<QString>("taxes"); // the position's and the ticket's, for a position of 1000
        QTest::addColumn<QString>("title");
        // Sums are written without trailing zeros, so 1000 × 16 / 116 = 137.9310 appears as
        // 137.931. No VAT gives an empty array, while 0 % gives an entry with the sum 0.
        const QString entry = R"([{"taxation_type":101,"percent":%1,"sum":%2,"is_in_total_sum":true}])";
        QTest::newRow("no VAT") << 0 << "[]" << "Без НДС";
        QTest::newRow("0 %") << 1 << entry.arg("0", "0") << "НДС на позицию 0%";
        QTest::newRow("12 %, returns of 2025") << 2 << entry.arg("12", "107.1429") << "НДС на позицию 12%";
        QTest::newRow("16 %") << 3 << entry.arg("16", "137.931") << "НДС на позицию 16%";
        QTest::newRow("10 %") << 4 << entry.arg("10", "90.9091") << "НДС на позицию 10%";
        QTest::newRow("5 %") << 5 << entry.arg("5", "47.619") << "НДС на позицию 5%";
    }
    void everyRateTravels()
    {
        QFETCH(int, tax);
        QFETCH(QString, taxes);
        QFETCH(QString, title);
        pickCashBox(200455);
        combo("cbOperationType")->setCurrentIndex(2);
        add({"Товар", "1000", 1, tax});
        QCOMPARE(itemText(item(0), "TaxTitle"), title);
        combo("cbTaxationType")->setCurrentIndex(tax);
        payCash("1000");
        QTest::mouseClick(complete(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(documentWindows().size(), int(1), 8000); // accepted: the receipt opens
        const QString sent = QString::fromStdString(tickets().front());
        // The same array occurs twice in the body. The field that follows tells them apart:
        // "excise_stamp" comes after the position's taxes, "amounts" after the ticket's.
        QVERIFY2(sent.contains(R"("taxes":)" + taxes + R"(,"excise_stamp")"), qPrintable(sent));
        QVERIFY2(sent.contains(R"("taxes":)" + taxes + R"(,"amounts")"), qPrintable(sent));
        // Stored as the index of the choice, which a later start reads back as the same rate.
        documentWindows().front()->close();
        // The page is emptied after the receipt closes and takes its choices from the settings
        // again, so the comparison below covers the way into the settings and back.
        QTRY_VERIFY(count() == 0);
        QCOMPARE(m_win->session().settings().defaultTicketFields().TaxationType, tax);
        QCOMPARE(combo("cbTaxationType")->currentIndex(), tax);
    }

    // A settings file of an older version keeps its VAT choice: its index means the same rate.
    void storedVatChoice_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("title");
        QTest::newRow("12 % of an older file") << 2 << "НДС 12%" << "В том числе НДС 12%";
        QTest::newRow("0 % of an older file") << 1 << "НДС 0%" << "В том числе НДС 0%";
        QTest::newRow("16 %") << 3 << "НДС 16%" << "В том числе НДС 16%";
        // The list has six entries, 0 to 5, so 6 is the first index outside it. It selects nothing
        // and the ticket counts as having no VAT.
        QTest::newRow("an index beyond the table: nothing chosen") << 6 << "" << "Без НДС";
    }
    void storedVatChoice()
    {
        QFETCH(int, stored);
        QFile f(Settings::FileName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file holds the connection data as well, so the port must be that of the running
        // service or the window could not fetch its lists after loading it.
        f.write(QString(R"({"host":"127.0.0.1","port":%1,"HTTPScheme":"http://","ShowCashierPages":true,)"
                        R"("DefaultTicketFieldsValue":{"KKMId":100213,"OperationType":2,"TaxationType":%2,)"
                        R"("SectionCode":"Секция 1"}})")
                    .arg(m_dev.port())
                    .arg(stored)
                    .toUtf8());
        f.close();
        m_win->session().settings().load();
        // Loading the settings does not touch the page that is open. Leaving and entering again
        // makes it take the stored choices.
        clickNavItem(m_win.get(), "Кассы");
        QTRY_VERIFY(overlayGone(m_win.get()));
        enterPage();
        QTEST(combo("cbTaxationType")->currentText(), "choice");
        QTEST(text("lbTaxTitle"), "title");
    }

    // The notice above the form: the chosen cash box's warnings, and past the shift limit the way to close it.
    void cashBoxNotice()
    {
        // 22 × 60 + 40 minutes is 22 h 40 min, still below the limit of 24 h, so it warns without
        // offering to close the shift. The other two are past their limits: 73 h offline against
        // 72 h, and a shift of 25 h against 24 h.
        QVERIFY(m_dev.service->setCashBoxClock(200455, minutesBeforeNow(22 * 60 + 40), std::nullopt));
        QVERIFY(m_dev.service->setCashBoxClock(100214, std::nullopt, minutesBeforeNow(73 * 60)));
        QVERIFY(m_dev.service->setCashBoxClock(100213, minutesBeforeNow(25 * 60), std::nullopt));
        // The list loaded during setup predates the clocks set above. Entering again fetches the
        // cash boxes with the new times.
        clickNavItem(m_win.get(), "Кассы");
        QTRY_VERIFY(overlayGone(m_win.get()));
        enterPage();
        // Every page made ahead has a notice of its own: this page's.
        QWidget* notice = find("CashBoxNotice", find("tiTicket"));
        auto* closeShift = find<QPushButton>("btnCloseShift", notice);
        auto* noticeText = find<QLabel>("lbCashBoxNotice", notice);
        QVERIFY(notice->isHidden());
        pickCashBox(200455);
        QVERIFY(notice->isVisible());
        QCOMPARE(noticeText->text(), QString("Смена открыта 22 ч 40 мин"));
        QVERIFY(!closeShift->isVisible());
        pickCashBox(100214);
        QCOMPARE(noticeText->text(), QString("Автономно более 72 ч — восстановите связь с ОФД"));
        QVERIFY(!closeShift->isVisible()); // the shift is not what blocks this one
        pickCashBox(200456); // nothing to warn of
        QVERIFY(notice->isHidden());
        pickCashBox(100213);
        QCOMPARE(noticeText->text(), QString("Смена открыта более 24 ч — закройте смену"));
        QVERIFY(closeShift->isVisible());
        QCOMPARE(closeShift->text(), QString("Закрыть смену"));
        // The reports page with this cash box and the Z report chosen; nothing is sent without the usual press.
        QTest::mouseClick(closeShift, Qt::LeftButton);
        QCOMPARE(find<QStackedWidget>("tcMain")->currentWidget()->objectName(), QString("tiReports"));
        // The reports page loads its own list, so the cash box can be selected only once that has
        // arrived, hence the wait.
        QTRY_COMPARE(combo("cbReportCashBoxList")->currentData(TagRole).toULongLong(), qulonglong(100213));
        QVERIFY(find<QRadioButton>("rbReportTypeZ")->isChecked());
        QVERIFY(find<QPushButton>("btnBuildReport")->isEnabled());
        QTRY_VERIFY(overlayGone(m_win.get()));
        QCOMPARE(find<QWidget>("lbCashBoxNotice", find("tiReports"))->property("text").toString(),
                 QString("Смена открыта более 24 ч — закройте смену"));
        // Gives a request sent by mistake time to arrive. Without the pause the empty list would
        // prove nothing.
        QTest::qWait(100);
        QVERIFY(m_dev.bodies("ZXReport").empty());
        // The page was changed by the button and not by the navigation bar, so the bar has to be
        // moved along with it.
        QCOMPARE(find<QListWidget>("lbxNavBar")->currentItem()->data(Qt::AccessibleTextRole).toString(),
                 QString("Отчеты по кассе"));
    }

    // Payment texts that are empty, "0" or a lone point add no payment.
    void paymentsSkipped_data()
    {
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("payments");
        // Cash travels as type 0, card as 1 and mobile as 4.
        QTest::newRow("cash only") << "5000" << "" << "" << R"("payments":[{"type":0,"sum":5000}])";
        QTest::newRow("cash 0, card") << "0" << "1000" << "" << R"("payments":[{"type":1,"sum":1000}])";
        QTest::newRow("point, mobile") << "." << "" << "1000" << R"("payments":[{"type":4,"sum":1000}])";
        // All three fields hold text, so the button is enabled and the ticket is sent, but with an
        // empty list of payments.
        QTest::newRow("none readable") << "0" << "." << "0.0" << R"("payments":[])";
    }
    void paymentsSkipped()
    {
        QFETCH(QString, cash);
        QFETCH(QString, card);
        QFETCH(QString, mobile);
        QFETCH(QString, payments);
        // The service answers with an error, so the test ends at a dialog instead of a receipt.
        // The request is recorded all the same, and the body is what the test is after.
        m_dev.server->setFault("TradeOperation", {200, R"({"response_code":57})", true, 0, -1});
        pickCashBox(100213);
        combo("cbOperationType")->setCurrentIndex(2);
        add({"Хлеб", "1000"});
        payCash(cash);
        edit("edCard")->setText(card);
        edit("edMobile")->setText(mobile);
        QTest::mouseClick(complete(), Qt::LeftButton);
        QTRY_COMPARE(dialogTitle(m_win.get()), QString("Ошибка"));
        QCOMPARE(tickets().size(), size_t(1));
        QVERIFY2(QString::fromStdString(tickets().front()).contains(payments), tickets().front().c_str());
        // No VAT was chosen for the ticket (index -1), which is sent as an empty array just like
        // the explicit choice "Без НДС".
        QVERIFY(QString::fromStdString(tickets().front()).contains(R"("taxes":[],"amounts")"));
    }

    // Refused by the service: the draft stays, the choices were stored and saved first.
    void refusedTicketKeepsDraft()
    {
        // The error code is turned into the text of the dialog by the same catalogue function the
        // check calls, so rewording that text does not break the test.
        m_dev.server->setFault("TradeOperation", {200, R"({"response_code":5})", true, 0, -1});
        pickCashBox(100213);
        combo("cbOperationType")->setCurrentIndex(3);
        combo("cbTaxationType")->setCurrentIndex(1);
        add({});
        payCash("100");
        QTest::mouseClick(complete(), Qt::LeftButton);
        QTRY_COMPARE(dialogTitle(m_win.get()), QString("Ошибка"));
        QCOMPARE(dialogText(m_win.get()), QString::fromStdString(errorTextByCode(5)));
        QCOMPARE(count(), (int)(1));
        QCOMPARE(edit("edCash")->text(), QString("100"));
        // Read from disk rather than from the session, because the choices must already be saved
        // although the ticket was refused.
        QFile f(Settings::FileName);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        // Accepts both compact and indented JSON, so the test depends on the stored values and not
        // on the layout of the file.
        QVERIFY2(saved.contains("\"KKMId\": 100213") || saved.contains("\"KKMId\":100213"), saved.constData());
        QVERIFY2(saved.contains("\"OperationType\": 3") || saved.contains("\"OperationType\":3"), saved.constData());
        QVERIFY2(saved.contains("\"TaxationType\": 1") || saved.contains("\"TaxationType\":1"), saved.constData());
        QVERIFY(!saved.contains("1111"));
        QCOMPARE(documentWindows().size(), int(0));
    }

    // Accepted: the change shows behind the receipt, and the page is emptied once the receipt is closed.
    void acceptedTicket()
    {
        pickCashBox(100213);
        combo("cbOperationType")->setCurrentIndex(2);
        add({"Сыр", "4849.5"});
        payCash("5000");
        QTest::mouseClick(complete(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(documentWindows().size(), int(1), 8000);
        DocumentImageWindow* receipt = documentWindows().front();
        QCOMPARE(receipt->windowTitle(), QString("Чек"));
        // 5000 − 4849.5 = 150.50. After an answer the change stands without the currency sign, and
        // clearing the page brings back "0.00 ₸".
        QCOMPARE(text("lbChangeSum"), QString("150.50"));
        QCOMPARE(count(), (int)(1)); // not before the receipt is closed
        QVERIFY(receipt->reprintRequest().is_original);
        QCOMPARE(receipt->reprintRequest().kkm_ofd_id, uint32_t(100213));
        // The number comes from the service's answer. The receipt window puts it into its image
        // request, which is compared with it below.
        QVERIFY(receipt->reprintRequest().shift_document_number > 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_dev.bodies("GetDocumentImage").size(), size_t(1), 8000);
        const QString asked = QString::fromStdString(m_dev.bodies("GetDocumentImage").front());
        QVERIFY2(asked.contains(QString("\"shift_document_number\":%1").arg(receipt->reprintRequest().shift_document_number)),
                 qPrintable(asked));
        receipt->close();
        QTRY_VERIFY(count() == 0);
        // Closing the receipt is what resets the page. The cash box stays, and the operation type
        // returns through the settings stored with the ticket.
        QCOMPARE(text("lbChangeSum"), QString("0.00 ₸"));
        QVERIFY(edit("edCash")->text().isEmpty());
        QCOMPARE(combo("cbTicketCashBoxList")->currentData(TagRole).toULongLong(), qulonglong(100213));
        QCOMPARE(m_win->session().settings().defaultTicketFields().OperationType, 2);
        QCOMPARE(combo("cbOperationType")->currentIndex(), 2);
    }

    // A successful answer without the change: "0.00", and the receipt still comes.
    void acceptedWithoutChange()
    {
        // The answer reports success and the two document numbers but leaves out the change. The
        // numbers 3 and 7 must still reach the receipt window.
        m_dev.server->setFault("TradeOperation",
                               {200, R"({"response_code":0,"response_data":{"fr_shift_number":3,"shift_document_number":7}})",
                                true, 0, -1});
        pickCashBox(100213);
        combo("cbOperationType")->setCurrentIndex(2);
        add({});
        payCash("100");
        QTest::mouseClick(complete(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(documentWindows().size(), int(1), 8000);
        QCOMPARE(text("lbChangeSum"), QString("0.00"));
        QCOMPARE(documentWindows().front()->reprintRequest().fr_shift_number, 3);
        QCOMPARE(documentWindows().front()->reprintRequest().shift_document_number, 7);
    }

    // The veil may be clicked away while the ticket is on its way; a second press must not send it again.
    void onePressOneTicket()
    {
        // The answer has to be outstanding while the veil is clicked away, otherwise the receipt
        // would already be there and the second press would test nothing.
        m_dev.server->setFault("TradeOperation", {200, {}, false, 1200, -1});
        pickCashBox(100213);
        combo("cbOperationType")->setCurrentIndex(2);
        add({});
        payCash("100");
        QTest::mouseClick(complete(), Qt::LeftButton);
        auto* wait = m_win->findChild<WaitOverlay*>("WaitLayout", Qt::FindDirectChildrenOnly);
        QVERIFY(wait && wait->isRevealed());
        clickVeil(wait, "WaitLayoutRect");
        QTRY_VERIFY(overlayGone(m_win.get()));
        // With the veil gone, the disabled button is the only thing that holds back a second
        // ticket. It has to stay off until the answer arrives.
        QVERIFY(!complete()->isEnabled());
        QTest::mouseClick(complete(), Qt::LeftButton);
        // Tries the button without the mouse as well. A disabled button ignores click() too.
        complete()->click();
        QTRY_COMPARE_WITH_TIMEOUT(documentWindows().size(), int(1), 8000);
        // Leaves time for a second request to arrive before they are counted.
        QTest::qWait(200);
        QCOMPARE(tickets().size(), size_t(1));
    }

    // Amounts beyond the money range are refused, never wrapped; nothing is sent and nothing is lost.
    void outOfRangeRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("cash") << "edCash" << "99999999999999999999";
        // This is 2^63 ten-thousandths, one more than a signed 64-bit number can count in steps of
        // 0.0001. The largest such amount ends in .5807, so the row sits right at the edge, while
        // the cash row is far beyond it.
        QTest::newRow("ticket markup") << "edModifier" << "922337203685477.5808";
    }
    void outOfRangeRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        pickCashBox(100213);
        combo("cbOperationType")->setCurrentIndex(2);
        combo("cbModifier")->setCurrentIndex(1);
        add({});
        payCash("100");
        // Comes after the valid payment of 100. In the cash row it replaces that payment, in the
        // markup row the payment stays and only the modifier is out of range.
        edit(qPrintable(field))->setText(value);
        QTest::mouseClick(complete(), Qt::LeftButton);
        // No waiting here: the amount is refused while the click is handled, before anything goes
        // to the service.
        QCOMPARE(dialogTitle(m_win.get()), QString("Ошибка"));
        QVERIFY2(dialogText(m_win.get()).contains("слишком велика"), qPrintable(dialogText(m_win.get())));
        QTest::qWait(100);
        QCOMPARE(tickets().size(), size_t(0));
        QCOMPARE(edit(qPrintable(field))->text(), value);
        QCOMPARE(count(), (int)(1));
    }

    // The page scrolls, not the list: a long ticket makes the page's scroll box scroll.
    void pageScrollsNotTheList()
    {
        for (int i = 0; i < 6; ++i)
            page()->addPosition(count() == 0 ? TSimpleItem{} : page()->positionRecord(0), "шт");
        QCOMPARE(list()->height(), 900);
        auto* scroll = find<QScrollArea>("sbTicket");
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
    }

    // A long ticket keeps items only near what can be seen; scrolling brings the others, with their texts.
    void longTicketScrolls()
    {
        for (int i = 0; i < 200; ++i) {
            TSimpleItem r;
            r.type = TItemTypeEnum::ITEM_TYPE_COMMODITY;
            r.commodity.name = "Товар " + std::to_string(i);
            r.commodity.quantity = 1;
            // Prices run from 1 to 200, so the total is 200 × 201 / 2 = 20100. A total built from
            // the visible items alone would come out smaller.
            r.commodity.price = r.commodity.sum = Currency::fromUnits(i + 1);
            page()->addPosition(r, "шт");
        }
        // The list has its full height although few items exist, so the scroll bar covers the
        // whole ticket from the start.
        QCOMPARE(list()->height(), 200 * 150);
        QCOMPARE(text("lbSumToPay"), QString("20100.00"));
        // Row 199 has a record but no item yet. Code that asks for an item has to expect null.
        QVERIFY(item(0) && !item(199));
        auto* bar = find<QScrollArea>("sbTicket")->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 199 * 150);
        bar->setValue(bar->maximum());
        // Items are made for the new position after the scroll, so the test waits for the row to
        // appear.
        QTRY_VERIFY(item(199));
        QCOMPARE(itemText(item(199), "PositionName"), QString("Товар 199"));
        // An item made late has to sit at its row's place, 199 × 150 = 29850, not below the last
        // item that happened to exist.
        QCOMPARE(item(199)->geometry().top(), 199 * 150);
        QVERIFY(!item(0));
        // Removing a row above shifts the texts of the items below into its place.
        page()->removePosition(0);
        QTRY_VERIFY(item(198));
        // Row 198 now shows what row 199 showed before. Items belong to a row and take their texts
        // from the record at that row.
        QCOMPARE(itemText(item(198), "PositionName"), QString("Товар 199"));
        QCOMPARE(count(), 199);
    }
};

// Supplies main() with an application object and runs the private slots. The class is declared in
// this source file, so its generated moc code has to be included after it.
QTEST_MAIN(TestTicket)
#include "tst_ticket.moc"
