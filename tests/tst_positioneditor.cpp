/*
 * Drives the position editor dialog the way a user does, by filling or clicking its named
 * controls, and compares the labels, messages and the TSimpleItem it hands back. Table-driven
 * slots pair an X_data table with a test X. Widget tests look controls up with find and usually
 * fill them through fillEditor, while the rounding tests call the static money functions directly
 * with no window. Money is checked twice: as text with two decimals and as a raw integer in
 * ten-thousandths, so an error that display rounding hides still fails. The reuse test photographs
 * whole editors with editorState and compares a reset window with a new one.
 */
#include "PositionEditor.h"
#include "Session.h"
#include "Settings.h"
#include "TwoLineItemDelegate.h"
#include "UiTestHelpers.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTranslator>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

// Lets a whole TSimpleItem be a column of a test table: addColumn and QFETCH in editMode carry
// their values through Qt's meta-type system.
Q_DECLARE_METATYPE(TSimpleItem)

namespace {
// Searches the whole tree below w for a child that has both the object name and the type T. It
// never returns null: a missing or renamed control ends the run through qFatal with its name, so
// callers use the result unchecked.
template <class T> T* find(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("control %s not found", name);
    return c;
}

// The five inputs that decide whether the OK button is enabled. The defaults make a complete
// position, so {} is enough where the values do not matter. Tests fill it by position, as {name,
// section, price, measure, quantity}; reordering the fields would break those calls.
struct Fill
{
    QString name = "Хлеб";
    // An index into the section list, not a section number: index 2 is "Секция 3". -1 selects
    // nothing.
    int section = 0;
    // Kept as text, not as a number, so that tests can enter prices that cannot be read, such as
    // "." or "1..2".
    QString price = "150";
    // An index into the unit list: 0 is the piece with code 796, 1 the kilogram with code 116, and
    // -1 no choice.
    int measure = 0;
    double quantity = 2;
};

// Sets the values through the widgets' setters, not by key presses. QLineEdit::setText does not
// filter by validator, so unreadable prices get in too. VAT, modifier and the code fields are left
// alone, which lets a test set them beforehand.
void fillEditor(PositionEditor& e, const Fill& f)
{
    find<QLineEdit>(&e, "edItemName")->setText(f.name);
    find<QComboBox>(&e, "cbSectionCode")->setCurrentIndex(f.section);
    find<QLineEdit>(&e, "edPrice")->setText(f.price);
    find<QComboBox>(&e, "cbMeasure")->setCurrentIndex(f.measure);
    find<QDoubleSpinBox>(&e, "edQuantity")->setValue(f.quantity);
}

// The text as displayed, already rounded and formatted for the locale; exact amounts have to be
// read from commodity_sum() or the built item.
QString labelText(QWidget* e, const char* label) { return find<QLabel>(e, label)->text(); }

// Builds a stored position for edit mode. The sum is passed separately and not derived from price
// and quantity, so a test can store one that differs from the product and see whether it survives.
// The price must be a text that Currency::parse accepts. Taxes, discount and markup keep their
// defaults for the caller to fill.
TSimpleItem positionRecord(const char* section, const char* price, double quantity, int64_t sumRaw, const char* unit)
{
    TSimpleItem r;
    r.type = TItemTypeEnum::ITEM_TYPE_COMMODITY;
    // The quotes in the name show that it passes unchanged through the fields and into the
    // discount and markup names.
    r.commodity.name = "Сыр \"Российский\"";
    r.commodity.section_code = section;
    r.commodity.price = *Currency::parse(price);
    r.commodity.quantity = quantity;
    r.commodity.sum = Currency::fromRaw(sumRaw);
    r.commodity.measure_unit_code = unit;
    return r;
}

// What a user can see or get back of an editor: every field, every line, the mode, messages and results.
QMap<QString, QVariant> editorState(PositionEditor& e)
{
    // Keys are object names, with a suffix where one control gives several values. QMap keeps its
    // keys sorted, so the key lists of two editors can be compared directly.
    QMap<QString, QVariant> s;
    QWidget* content = find<QWidget>(&e, "sbPositionContent");
    for (QLineEdit* ed : content->findChildren<QLineEdit*>()) {
        // Edits without a name would all share the key "" and overwrite one another.
        if (ed->objectName().isEmpty())
            continue;
        s[ed->objectName()] = ed->text();
        // Ctrl+Z must not bring the position before back.
        s[ed->objectName() + ".undo"] = ed->isUndoAvailable();
    }
    // The count is recorded beside the index because a VAT rate outside the table gets an item of
    // its own. Left behind in a reused window, that item would change the count while the selected
    // index could still look right.
    for (QComboBox* c : content->findChildren<QComboBox*>()) {
        s[c->objectName()] = c->currentIndex();
        s[c->objectName() + ".count"] = c->count();
    }
    // The number, not the shown text, so the entry does not depend on how the locale writes
    // decimals.
    s["edQuantity"] = find<QDoubleSpinBox>(&e, "edQuantity")->value();
    for (QLabel* l : content->findChildren<QLabel*>())
        if (!l->objectName().isEmpty() && !l->objectName().startsWith("qt_"))
            s[l->objectName()] = l->text();
    // isVisibleTo asks whether the button would show if the editor did. An editor that has been
    // closed can therefore still be recorded, where isVisible would give false for every button.
    for (QToolButton* b : content->findChildren<QToolButton*>())
        if (b->objectName().endsWith("Clear"))
            s[b->objectName()] = b->isVisibleTo(&e);
    auto* ok = find<QPushButton>(&e, "btnAddTickect");
    s["btnAddTickect"] = ok->text();
    s["btnAddTickect.enabled"] = ok->isEnabled();
    s["windowTitle"] = e.windowTitle();
    // int64_t is long on some platforms, and QVariant has no constructor for long; the cast picks
    // one without ambiguity.
    s["commodity_sum"] = qlonglong(e.commodity_sum().raw);
    // Only whether there is a result is recorded. One left over from an earlier OK would make a
    // reused editor look accepted.
    s["position"] = e.position().has_value();
    // With no message open both parts are empty, so a message left standing over a reused window
    // shows up as a difference.
    s["message"] = dialogTitle(&e) + dialogText(&e);
    s["scrolled"] = find<QScrollArea>(&e, "sbPosition")->verticalScrollBar()->value();
    return s;
}
} // namespace

// Qt Test runs init and cleanup around each table row, not just around each slot, so rows share
// neither the settings folder nor a changed default locale.
class TestPositionEditor : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase() { initZimvaroUi(); }
    void init()
    {
        // The default locale decides the decimal separator in the labels. Without a fixed one the
        // expected "0.30 ₸" would be "0,30 ₸" on a machine set to Russian.
        QLocale::setDefault(QLocale::c());
        // Replacing the pointer deletes the folder of the row before, together with its settings
        // file, so a section stored in one row cannot preselect anything in the next.
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        // A failed QVERIFY or QCOMPARE returns from the test at once, so the locale is put back
        // here, where it happens after a failure too.
        QLocale::setDefault(QLocale::c());
    }

    // The expected index is the section number less one, as the list starts at "Секция 1": "Секция
    // 3" gives 2 and "Секция 32" gives 31. The list ends there, so "Секция 33" matches nothing and
    // gives -1, the same as nothing stored.
    void newEditor_data()
    {
        QTest::addColumn<QString>("storedSection");
        QTest::addColumn<int>("section");
        QTest::newRow("nothing stored") << QString() << -1;
        QTest::newRow("stored section preselected") << QString("Секция 3") << 2;
        QTest::newRow("last section") << QString("Секция 32") << 31;
        QTest::newRow("unknown text selects nothing") << QString("Секция 33") << -1;
    }
    void newEditor()
    {
        QFETCH(QString, storedSection);
        QFETCH(int, section);
        // The section last used comes from the session of the window the editor opens over.
        QWidget owner;
        Session session(std::make_unique<Settings>(m_dir->filePath("ZimvaroConfig.conf").toStdString()));
        session.attachTo(&owner);
        // Has to be stored before the editor is constructed, since the checks below expect the
        // choice to be made by the time the constructor returns.
        session.settings().defaultTicketFields().SectionCode = storedSection.toStdString();
        PositionEditor e(&owner);
        QCOMPARE(e.size(), QSize(480, 568));
        QCOMPARE(e.windowTitle(), QString("Добавить позицию"));
        QCOMPARE(labelText(&e, "lbTitleAddTicket"), QString("Добавить позицию"));
        QCOMPARE(find<QPushButton>(&e, "btnAddTickect")->text(), QString("Добавить позицию"));
        QCOMPARE(find<QComboBox>(&e, "cbSectionCode")->currentIndex(), section);
        QCOMPARE(find<QComboBox>(&e, "cbSectionCode")->count(), 32);
        auto* measure = find<QComboBox>(&e, "cbMeasure");
        // A unit is never preselected, unlike the section, so a new position cannot be confirmed
        // before the user has picked one.
        QCOMPARE(measure->currentIndex(), -1);
        QCOMPARE(measure->count(), 33);
        QCOMPARE(measure->itemText(0), QString("Штука"));
        // Each unit carries three texts: the full name as the item text, the short name under
        // DetailRole and the code under TagStringRole. The code is what ends up in
        // measure_unit_code.
        QCOMPARE(measure->itemData(0, DetailRole).toString(), QString("шт"));
        QCOMPARE(measure->itemData(0, TagStringRole).toString(), QString("796"));
        QCOMPARE(find<QComboBox>(&e, "cbTax")->currentText(), QString("Без НДС"));
        // The rates of the 2026 Tax Code after the three of old, all of them on screen when the list drops down.
        auto* tax = find<QComboBox>(&e, "cbTax");
        // The order matters beyond this test. The tables below select VAT by index: 0 is no VAT, 1
        // is 0%, 2 is 12%, 3 is 16%, 4 is 10% and 5 is 5%. Reordering the list changes what those
        // rows mean.
        QStringList rates;
        for (int i = 0; i < tax->count(); ++i)
            rates << tax->itemText(i);
        QCOMPARE(rates, (QStringList{"Без НДС", "НДС 0%", "НДС 12%", "НДС 16%", "НДС 10%", "НДС 5%"}));
        QVERIFY(tax->maxVisibleItems() >= tax->count());
        QCOMPARE(labelText(&e, "lbTaxTitle"), QString("Без НДС"));
        QCOMPARE(find<QComboBox>(&e, "cbModifier")->currentText(), QString("Скидка в тенге"));
        QCOMPARE(find<QDoubleSpinBox>(&e, "edQuantity")->value(), 0.0);
        // Even with a section preselected, the name, price, unit and quantity are still missing
        // here, so the button must be off.
        QVERIFY(!find<QPushButton>(&e, "btnAddTickect")->isEnabled());
    }

    // Starts from one complete position and then spoils a single input per row, so a failing row
    // points to the one condition that is not checked.
    void buttonRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("price");
        QTest::addColumn<int>("measure");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("complete") << "Хлеб" << 0 << "150" << 0 << 2.0 << true;
        // The rule only asks whether a price was typed, not whether it can be read. The same "."
        // is refused later, on the click, which outOfRange checks.
        QTest::newRow("lone point is not examined") << "Хлеб" << 0 << "." << 0 << 2.0 << true;
        QTest::newRow("blank name counts as typed") << " " << 0 << "150" << 0 << 2.0 << true;
        QTest::newRow("no name") << "" << 0 << "150" << 0 << 2.0 << false;
        QTest::newRow("no section") << "Хлеб" << -1 << "150" << 0 << 2.0 << false;
        QTest::newRow("no price") << "Хлеб" << 0 << "" << 0 << 2.0 << false;
        QTest::newRow("no measure unit") << "Хлеб" << 0 << "150" << -1 << 2.0 << false;
        QTest::newRow("quantity 0") << "Хлеб" << 0 << "150" << 0 << 0.0 << false;
    }
    void buttonRule()
    {
        QFETCH(QString, name);
        QFETCH(int, section);
        QFETCH(QString, price);
        QFETCH(int, measure);
        QFETCH(double, quantity);
        QFETCH(bool, enabled);
        PositionEditor e;
        fillEditor(e, {name, section, price, measure, quantity});
        QCOMPARE(find<QPushButton>(&e, "btnAddTickect")->isEnabled(), enabled);
        // Re-evaluated on every change: emptying the name always disables it again.
        find<QLineEdit>(&e, "edItemName")->clear();
        QVERIFY(!find<QPushButton>(&e, "btnAddTickect")->isEnabled());
    }

    // Each row gives the inputs and then everything derived from them. VAT is contained in the
    // sum, so at rate p it is sum × p / (100 + p). For 100 at 12%: 1000000 × 12 / 112 = 107142.86,
    // rounded to 107143 and shown as 10.71.
    void moneyLines_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<int>("tax");
        QTest::addColumn<int>("modifier");
        QTest::addColumn<QString>("modifierText");
        // In ten-thousandths: 0.1 is 1000, and three of them give 3000, where doubles would give
        // 0.30000000000000004.
        QTest::addColumn<qint64>("sumRaw");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("taxTitle");
        QTest::addColumn<QString>("taxLine");
        // Two values are markers, not amounts: -1 means the item must carry no tax record, and -2
        // means buildItem must return nothing.
        QTest::addColumn<qint64>("vatRaw");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("markup");
        QTest::newRow("0.1 x 3 is exactly 0.3") << "0.1" << 3.0 << 0 << 0 << "" << qint64(3000) << "0.30 ₸"
                                                << "3.00 x 0.10 ₸" << "Без НДС" << "0.00 ₸" << qint64(-1)
                                                << "0.00 ₸" << "0.00 ₸";
        // 333333 × 3 = 999999, which is 99.9999. The label rounds that to 100.00, so only the raw
        // value shows that the last digit was kept.
        QTest::newRow("33.3333 x 3 keeps the last digit")
            << "33.3333" << 3.0 << 0 << 0 << "" << qint64(999999) << "100.00 ₸" << "3.00 x 33.33 ₸" << "Без НДС"
            << "0.00 ₸" << qint64(-1) << "0.00 ₸" << "0.00 ₸";
        // 100 × 12 / 112 = 10.71, so the tax is 11 ten-thousandths. It is recorded as such
        // although its label reads 0.00.
        QTest::newRow("0.01 with VAT 12") << "0.01" << 1.0 << 2 << 0 << "" << qint64(100) << "0.01 ₸"
                                          << "1.00 x 0.01 ₸" << "НДС на позицию 12%" << "0.00 ₸" << qint64(11)
                                          << "0.00 ₸" << "0.00 ₸";
        QTest::newRow("VAT of 100") << "100" << 1.0 << 2 << 0 << "" << qint64(1000000) << "100.00 ₸"
                                    << "1.00 x 100.00 ₸" << "НДС на позицию 12%" << "10.71 ₸" << qint64(107143)
                                    << "0.00 ₸" << "0.00 ₸";
        QTest::newRow("VAT of 1000") << "1000" << 1.0 << 2 << 0 << "" << qint64(10000000) << "1000.00 ₸"
                                     << "1.00 x 1000.00 ₸" << "НДС на позицию 12%" << "107.14 ₸"
                                     << qint64(1071429) << "0.00 ₸" << "0.00 ₸";
        QTest::newRow("150 x 2 with VAT 12") << "150" << 2.0 << 2 << 0 << "" << qint64(3000000) << "300.00 ₸"
                                             << "2.00 x 150.00 ₸" << "НДС на позицию 12%" << "32.14 ₸"
                                             << qint64(321429) << "0.00 ₸" << "0.00 ₸";
        // 10000000 × 16 / 116 = 1379310.34, rounded to 1379310. The next three rows use sums that
        // divide evenly, such as 2320000 × 16 / 116 = 320000, so they test the rate without any
        // rounding.
        QTest::newRow("VAT 16 of 1000") << "1000" << 1.0 << 3 << 0 << "" << qint64(10000000) << "1000.00 ₸"
                                        << "1.00 x 1000.00 ₸" << "НДС на позицию 16%" << "137.93 ₸"
                                        << qint64(1379310) << "0.00 ₸" << "0.00 ₸";
        QTest::newRow("VAT 16 of 232") << "116" << 2.0 << 3 << 0 << "" << qint64(2320000) << "232.00 ₸"
                                       << "2.00 x 116.00 ₸" << "НДС на позицию 16%" << "32.00 ₸" << qint64(320000)
                                       << "0.00 ₸" << "0.00 ₸";
        QTest::newRow("VAT 10 of 110") << "110" << 1.0 << 4 << 0 << "" << qint64(1100000) << "110.00 ₸"
                                       << "1.00 x 110.00 ₸" << "НДС на позицию 10%" << "10.00 ₸" << qint64(100000)
                                       << "0.00 ₸" << "0.00 ₸";
        QTest::newRow("VAT 5 of 105") << "105" << 1.0 << 5 << 0 << "" << qint64(1050000) << "105.00 ₸"
                                      << "1.00 x 105.00 ₸" << "НДС на позицию 5%" << "5.00 ₸" << qint64(50000)
                                      << "0.00 ₸" << "0.00 ₸";
        // A 0% rate differs from no VAT: the amounts look alike, but here the item must hold a tax
        // record whose sum is 0.
        QTest::newRow("VAT 0") << "150" << 2.0 << 1 << 0 << "" << qint64(3000000) << "300.00 ₸"
                               << "2.00 x 150.00 ₸" << "НДС на позицию 0%" << "0.00 ₸" << qint64(0) << "0.00 ₸"
                               << "0.00 ₸";
        // The description shows two decimals, so the quantity reads 0.00 while the total, 10000000
        // × 0.001 = 10000 raw, is still right.
        QTest::newRow("quantity 0.001") << "1000" << 0.001 << 0 << 0 << "" << qint64(10000) << "1.00 ₸"
                                        << "0.00 x 1000.00 ₸" << "Без НДС" << "0.00 ₸" << qint64(-1) << "0.00 ₸"
                                        << "0.00 ₸";
        // 1 × 999999999 raw is 99999.9999, shown as 100000.00. The price of 0.0001 shows as 0.00,
        // so the label alone would look contradictory.
        QTest::newRow("quantity 999999999") << "0.0001" << 999999999.0 << 0 << 0 << "" << qint64(999999999)
                                            << "100000.00 ₸" << "999999999.00 x 0.00 ₸" << "Без НДС" << "0.00 ₸"
                                            << qint64(-1) << "0.00 ₸" << "0.00 ₸";
        // The modifier has its own line and its own record in the item. It is not taken off the
        // position's sum, so 300 stays 300 and cannot turn negative with a discount of 500.
        QTest::newRow("discount larger than the sum leaves the total alone")
            << "150" << 2.0 << 0 << 0 << "500" << qint64(3000000) << "300.00 ₸" << "2.00 x 150.00 ₸" << "Без НДС"
            << "0.00 ₸" << qint64(-1) << "500.00 ₸" << "0.00 ₸";
        QTest::newRow("markup") << "150" << 2.0 << 0 << 1 << "20.5" << qint64(3000000) << "300.00 ₸"
                                << "2.00 x 150.00 ₸" << "Без НДС" << "0.00 ₸" << qint64(-1) << "0.00 ₸"
                                << "20.50 ₸";
        // While typing, a price that cannot be read counts as 0 and the lines go on updating.
        // Building the item is stricter and refuses it, hence the -2.
        QTest::newRow("unreadable price counts as 0") << "1..2" << 2.0 << 2 << 0 << "." << qint64(0) << "0.00 ₸"
                                                       << "2.00 x 0.00 ₸" << "НДС на позицию 12%" << "0.00 ₸"
                                                       << qint64(-2) << "0.00 ₸" << "0.00 ₸";
    }
    void moneyLines()
    {
        QFETCH(QString, price);
        QFETCH(double, quantity);
        QFETCH(int, tax);
        QFETCH(int, modifier);
        QFETCH(QString, modifierText);
        QFETCH(qint64, sumRaw);
        QFETCH(QString, total);
        QFETCH(QString, description);
        QFETCH(QString, taxTitle);
        QFETCH(QString, taxLine);
        QFETCH(qint64, vatRaw);
        QFETCH(QString, discount);
        QFETCH(QString, markup);
        PositionEditor e;
        // VAT and modifier chosen first: the lines must follow later price and quantity changes.
        find<QComboBox>(&e, "cbTax")->setCurrentIndex(tax);
        find<QComboBox>(&e, "cbModifier")->setCurrentIndex(modifier);
        find<QLineEdit>(&e, "edModifier")->setText(modifierText);
        fillEditor(e, {"Товар", 0, price, 0, quantity});
        QCOMPARE(e.commodity_sum().raw, sumRaw);
        QCOMPARE(labelText(&e, "lbTicketTotalSum"), total);
        QCOMPARE(labelText(&e, "lbTicketTotalDescription"), description);
        QCOMPARE(labelText(&e, "lbTaxTitle"), taxTitle);
        QCOMPARE(labelText(&e, "lbTaskSum"), taxLine);
        QCOMPARE(labelText(&e, "lbDiscountSum"), discount);
        QCOMPARE(labelText(&e, "lbMarkupSum"), markup);

        const auto item = e.buildItem();
        // The unreadable price is the one row where nothing may be built. The early return after
        // this also keeps the parse of the price text below from being dereferenced for that row.
        QCOMPARE(item.has_value(), vatRaw != -2);
        if (!item)
            return;
        QCOMPARE(item->commodity.sum.raw, sumRaw);
        QCOMPARE(item->commodity.price, *Currency::parse(price.toStdString()));
        if (vatRaw == -1) {
            QVERIFY(item->commodity.taxes.empty());
        } else {
            QCOMPARE(item->commodity.taxes.size(), size_t(1));
            QCOMPARE(item->commodity.taxes[0].sum.raw, vatRaw);
            QCOMPARE(item->commodity.taxes[0].taxation_type, 101u);
            // The tax is marked as contained in the sum, which agrees with the division by 100 +
            // p; adding it on top would charge it twice.
            QVERIFY(item->commodity.taxes[0].is_in_total_sum);
        }
    }

    // price × quantity is rounded once, from the exact product. The sums near the top of the range once came
    // out one ten-thousandth off: the product was first rounded to a long double's 64 bits (and to 53 bits
    // where long double is a plain double, as with MSVC, which also lost the largest price).
    void totalIsExact_data()
    {
        // The quantity counts with the exact binary value of the double, not with its decimal
        // text. The first row shows it: with a decimal 1.7 the product would be
        // 5536152868906070751.3, but the double lies about 4.4e-17 below 1.7, which takes off
        // about 144.6 and gives 5536152868906070607 after rounding.
        QTest::addColumn<qint64>("priceRaw");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<bool>("inRange");
        QTest::addColumn<qint64>("sumRaw");
        const qint64 max = std::numeric_limits<qint64>::max();
        const qint64 min = std::numeric_limits<qint64>::min();
        QTest::newRow("325656051112121.8089 x 1.7") << qint64(3256560511121218089) << 1.7 << true
                                                    << qint64(5536152868906070607);
        QTest::newRow("289864272650490.4091 x 1.9") << qint64(2898642726504904091) << 1.9 << true
                                                    << qint64(5507421180359317515);
        // 2^63 - 1 has no exact double; the nearest is 2^63, which is out of range. The price
        // therefore has to stay an integer through the multiplication.
        QTest::newRow("largest price x 1") << max << 1.0 << true << max;
        QTest::newRow("largest price x 2") << max << 2.0 << false << qint64(0);
        QTest::newRow("smallest price x 1") << min << 1.0 << true << min;
        // The range is not symmetric: negating the smallest value gives 2^63, one more than the
        // largest.
        QTest::newRow("smallest price x -1") << min << -1.0 << false << qint64(0);
        // 1 × 0.5 is 0.5 and goes to the even 0. The next rows round 1.5 to 2 and -1.5 to -2, so
        // the sign does not change the rule.
        QTest::newRow("tie to even, down") << qint64(1) << 0.5 << true << qint64(0);
        QTest::newRow("tie to even, up") << qint64(3) << 0.5 << true << qint64(2);
        QTest::newRow("negative tie to even") << qint64(-3) << 0.5 << true << qint64(-2);
        QTest::newRow("12.50 x 1.5") << qint64(125000) << 1.5 << true << qint64(187500);
        // The quantity is 2^60, and 3 × 2^60 still fits into 63 bits. In the next row 8 × 2^60 is
        // 2^63, the first value that does not.
        QTest::newRow("whole quantity above 2^53") << qint64(3) << 1152921504606846976.0 << true
                                                   << qint64(3458764513820540928);
        QTest::newRow("whole quantity out of range") << qint64(8) << 1152921504606846976.0 << false << qint64(0);
        // The product, 5e-300, is far below half a unit and has to come out as a valid 0, not as a
        // failure.
        QTest::newRow("tiny quantity") << qint64(5) << 1e-300 << true << qint64(0);
        QTest::newRow("zero quantity") << max << 0.0 << true << qint64(0);
        // NaN has no product to round, so it must give an empty result and not some converted
        // integer.
        QTest::newRow("not a number") << qint64(1) << std::nan("") << false << qint64(0);
    }
    void totalIsExact()
    {
        QFETCH(qint64, priceRaw);
        QFETCH(double, quantity);
        QFETCH(bool, inRange);
        QFETCH(qint64, sumRaw);
        const std::optional<Currency> sum = PositionEditor::multiplyMoney(Currency::fromRaw(priceRaw), quantity);
        QCOMPARE(sum.has_value(), inRange);
        // In the rows out of range sumRaw is only a filler 0; there is no sum to compare with it.
        if (inRange)
            QCOMPARE(sum->raw, sumRaw);
    }

    // Tests sum × p / (100 + p), rounded half to even, without an editor. At 12% the fraction
    // reduces to 3/28, which makes exact ties easy to construct.
    void vatRounding_data()
    {
        QTest::addColumn<qint64>("sumRaw");
        QTest::addColumn<qint64>("vatRaw");
        QTest::addColumn<int>("percent");
        QTest::newRow("100") << qint64(1000000) << qint64(107143) << 12;
        QTest::newRow("1000") << qint64(10000000) << qint64(1071429) << 12;
        // 0.0014 × 3 / 28 = 0.00015 exactly: a tie, to the even 0.0002; 0.0042 gives 0.00045 → 0.0004.
        QTest::newRow("tie up to even") << qint64(14) << qint64(2) << 12;
        QTest::newRow("tie down to even") << qint64(42) << qint64(4) << 12;
        QTest::newRow("negative") << qint64(-1000000) << qint64(-107143) << 12;
        // Exactly this is 988218432520154550.75, rounded up to the expected value. Multiplying the
        // sum by the rate in 64 bits would overflow before the division could bring it back into
        // range.
        QTest::newRow("largest sum does not wrap")
            << std::numeric_limits<qint64>::max() << qint64(988218432520154551) << 12;
        QTest::newRow("1000 at 16") << qint64(10000000) << qint64(1379310) << 16;
        QTest::newRow("negative at 16") << qint64(-10000000) << qint64(-1379310) << 16;
    }
    void vatRounding()
    {
        QFETCH(qint64, sumRaw);
        QFETCH(qint64, vatRaw);
        QFETCH(int, percent);
        // The rate is passed as Currency too, so fractional rates such as 7.5 can be expressed as
        // exactly as whole ones.
        QCOMPARE(PositionEditor::vatOf(Currency::fromRaw(sumRaw), Currency::fromUnits(percent)).raw, vatRaw);
    }

    // These inputs all satisfy the button rule, so it is the click that has to find them out. The
    // message column holds only the start of the expected text, and the one accepted row leaves it
    // empty.
    void outOfRange_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("modifierText");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        // The largest raw value, 2^63 - 1, written with four decimals. The next row adds a single
        // ten-thousandth and must be refused as unreadable, not wrapped round to a negative price.
        QTest::newRow("largest price") << "922337203685477.5807" << 1.0 << "" << true << "";
        QTest::newRow("one beyond the largest price") << "922337203685477.5808" << 1.0 << "" << false
                                                      << "Цена за единицу указана неверно";
        QTest::newRow("lone point") << "." << 1.0 << "" << false << "Цена за единицу указана неверно";
        // The price can be read and the quantity is fine; only their product leaves the range, so
        // the message must be about the sum and not the price.
        QTest::newRow("total beyond the range") << "922337203685477.5807" << 2.0 << "" << false
                                                << "Сумма позиции";
        QTest::newRow("unreadable discount") << "150" << 1.0 << "1.2.3" << false
                                             << "Скидка или наценка указана неверно";
        QTest::newRow("discount beyond the range") << "150" << 1.0 << "99999999999999999999" << false
                                                   << "Скидка или наценка указана неверно";
    }
    void outOfRange()
    {
        QFETCH(QString, price);
        QFETCH(double, quantity);
        QFETCH(QString, modifierText);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        PositionEditor e;
        // Shown first because the test later tells a refusal from an acceptance partly by whether
        // the window is still visible.
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        fillEditor(e, {"Товар", 0, price, 0, quantity});
        find<QLineEdit>(&e, "edModifier")->setText(modifierText);
        QTest::mouseClick(find<QPushButton>(&e, "btnAddTickect"), Qt::LeftButton);
        if (accepted) {
            QCOMPARE(e.result(), int(QDialog::Accepted));
            QVERIFY(e.position());
            // Only the row with the largest price and quantity 1 is accepted, so its sum is that
            // price itself.
            QCOMPARE(e.position()->commodity.sum.raw, std::numeric_limits<int64_t>::max());
            return;
        }
        QCOMPARE(dialogTitle(&e), QString("Ошибка"));
        QVERIFY2(dialogText(&e).startsWith(message), qPrintable(dialogText(&e)));
        // A refusal must leave the dialog open without a result, so the user can correct the input
        // in place.
        QVERIFY(e.isVisible());
        QVERIFY(!e.position());
        // Nothing typed is lost.
        QCOMPARE(find<QLineEdit>(&e, "edPrice")->text(), price);
        QCOMPARE(find<QLineEdit>(&e, "edModifier")->text(), modifierText);
    }

    // Price and modifier are read as the ticket page reads its amounts: past four decimals rounded half to even.
    void fiveDecimalsRound_data()
    {
        // The text goes into both the price and the modifier, and both must give the same raw
        // value.
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("below half") << "1.00004" << qint64(10000);
        // 1.00005 is 10000.5 in raw units, halfway, and goes to the even 10000; 1.00015 is 10001.5
        // and goes to 10002.
        QTest::newRow("tie to even, down") << "1.00005" << qint64(10000);
        QTest::newRow("tie to even, up") << "1.00015" << qint64(10002);
        // 20000.51 is just over half, so it goes up to 20001. A parser that looked only at the
        // fifth decimal would take it for a tie and stop at the even 20000.
        QTest::newRow("above half") << "2.000051" << qint64(20001);
    }
    void fiveDecimalsRound()
    {
        QFETCH(QString, text);
        QFETCH(qint64, raw);
        PositionEditor e;
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        fillEditor(e, {"Товар", 0, text, 0, 1.0});
        find<QLineEdit>(&e, "edModifier")->setText(text);
        QTest::mouseClick(find<QPushButton>(&e, "btnAddTickect"), Qt::LeftButton);
        QCOMPARE(dialogTitle(&e), QString());
        QVERIFY(e.position());
        QCOMPARE(e.position()->commodity.price.raw, raw);
        // The modifier list stands at its first item, the discount, so the amount typed there
        // comes back as the discount's sum.
        QCOMPARE(e.position()->discount.sum.raw, raw);
    }

    // One position, 1.5 kg at 12.50 with 12% VAT, shown in two locales. The sum is 18.75 and the
    // VAT 187500 × 12 / 112 = 20089 raw, shown as 2.01. Only the separator in the labels may
    // differ between the rows.
    void locales_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("vat");
        QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << "18,75 ₸" << "1,50 x 12,50 ₸"
                                 << "2,01 ₸";
        QTest::newRow("C") << QLocale::c() << "18.75 ₸" << "1.50 x 12.50 ₸" << "2.01 ₸";
    }
    void locales()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, total);
        QFETCH(QString, description);
        QFETCH(QString, vat);
        // Has to come before the editor is constructed: widgets take the default locale when they
        // are created.
        QLocale::setDefault(locale);
        PositionEditor e;
        find<QLineEdit>(&e, "edItemName")->setText("Сыр");
        find<QComboBox>(&e, "cbSectionCode")->setCurrentIndex(0);
        find<QComboBox>(&e, "cbMeasure")->setCurrentIndex(1);
        find<QComboBox>(&e, "cbTax")->setCurrentIndex(2);
        // Typed as a person would: "." is the separator whatever the locale; other characters never get in.
        QTest::keyClicks(find<QLineEdit>(&e, "edPrice"), "1a2,5.-5");
        QCOMPARE(find<QLineEdit>(&e, "edPrice")->text(), QString("125.5"));
        find<QLineEdit>(&e, "edPrice")->setText("12.5");
        auto* quantity = find<QDoubleSpinBox>(&e, "edQuantity");
        // Selecting the present text makes the typed digits replace it instead of being inserted
        // into it.
        quantity->selectAll();
        QTest::keyClicks(quantity, "1.5");
        QCOMPARE(quantity->value(), 1.5);
        QCOMPARE(labelText(&e, "lbTicketTotalSum"), total);
        QCOMPARE(labelText(&e, "lbTicketTotalDescription"), description);
        QCOMPARE(labelText(&e, "lbTaskSum"), vat);
        QCOMPARE(e.measureShortName(), QString("кг"));
        // The record holds exact money, independent of the display.
        const auto item = e.buildItem();
        QVERIFY(item);
        QCOMPARE(item->commodity.price.raw, qint64(125000));
        QCOMPARE(item->commodity.sum.raw, qint64(187500));
        QCOMPARE(item->commodity.taxes.at(0).sum.raw, qint64(20089));
        QCOMPARE(item->commodity.measure_unit_code, std::string("116"));
    }

    // Each row is a stored position and the texts the controls must show for it. The records must
    // be consistent in themselves, with the VAT matching the sum and the modifier named as the
    // editor names it, because the test expects them back unchanged.
    void editMode_data()
    {
        QTest::addColumn<TSimpleItem>("record");
        QTest::addColumn<QString>("priceText");
        QTest::addColumn<QString>("tax");
        QTest::addColumn<QString>("modifier");
        QTest::addColumn<QString>("modifierText");

        TSimpleItem cheese = positionRecord("Секция 5", "12.5", 1.5, 187500, "116");
        cheese.commodity.taxes.push_back({101, Currency::fromUnits(12), Currency::fromRaw(20089), true});
        cheese.commodity.barcode = "4600000000001";
        cheese.commodity.excise_stamp = "010460000000000121";
        cheese.commodity.physical_label = "77";
        cheese.commodity.product_id = "P-1";
        // The editor builds this name from the position's name when the item is made. Any other
        // text here would fail the final comparison, even with every control loaded correctly.
        cheese.discount.name = "Скидка на позицию " + cheese.commodity.name;
        cheese.discount.sum = Currency::fromUnits(20);
        QTest::newRow("discount, VAT 12, all codes") << cheese << "12.5" << "НДС 12%" << "Скидка в тенге" << "20";

        TSimpleItem at16 = positionRecord("Секция 2", "1000", 1, 10000000, "796");
        at16.commodity.taxes.push_back({101, Currency::fromUnits(16), Currency::fromRaw(1379310), true});
        QTest::newRow("VAT 16") << at16 << "1000" << "НДС 16%" << "Скидка в тенге" << "";
        TSimpleItem at5 = positionRecord("Секция 2", "105", 1, 1050000, "796");
        at5.commodity.taxes.push_back({101, Currency::fromUnits(5), Currency::fromUnits(5), true});
        QTest::newRow("VAT 5") << at5 << "105" << "НДС 5%" << "Скидка в тенге" << "";
        // A rate the table does not have is shown by its own item and kept, never turned into 0 %.
        TSimpleItem at8 = positionRecord("Секция 2", "100", 1, 1000000, "796");
        // 1000000 × 8 / 108 = 74074.07, rounded to 74074.
        at8.commodity.taxes.push_back({101, Currency::fromUnits(8), Currency::fromRaw(74074), true});
        QTest::newRow("VAT 8, a rate outside the table") << at8 << "100" << "НДС 8%" << "Скидка в тенге" << "";
        TSimpleItem atFraction = positionRecord("Секция 2", "107.5", 1, 1075000, "796");
        atFraction.commodity.taxes.push_back({101, *Currency::parse("7.5"), *Currency::parse("7.5"), true});
        QTest::newRow("VAT 7.5, a fraction") << atFraction << "107.5" << "НДС 7.5%" << "Скидка в тенге" << "";

        TSimpleItem service = positionRecord("Секция 32", "1500", 1, 15000000, "5114");
        // A tax record with rate 0 and sum 0. It must load as "НДС 0%", while a record without
        // taxes loads as "Без НДС".
        service.commodity.taxes.push_back({101, Currency{}, Currency{}, true});
        service.markup.name = "Наценка на позицию " + service.commodity.name;
        service.markup.sum = Currency::fromUnits(5);
        QTest::newRow("markup 5, VAT 0") << service << "1500" << "НДС 0%" << "Наценка в тенге" << "5";

        // The stored total stays the stored one, not a recomputed double.
        TSimpleItem thirds = positionRecord("Секция 1", "33.3333", 3, 999999, "796");
        QTest::newRow("no taxes, no modifier") << thirds << "33.3333" << "Без НДС" << "Скидка в тенге" << "";
    }
    // A round trip: load a record, check what the window shows, press OK without touching anything
    // and get an equal record back. A field the editor does not carry over, such as the product id
    // or physical label, which have no check of their own here, fails at the end.
    void editMode()
    {
        QFETCH(TSimpleItem, record);
        QFETCH(QString, priceText);
        QFETCH(QString, tax);
        QFETCH(QString, modifier);
        QFETCH(QString, modifierText);
        PositionEditor e(record);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QCOMPARE(labelText(&e, "lbTitleAddTicket"), QString("Изменить позицию"));
        QCOMPARE(find<QPushButton>(&e, "btnAddTickect")->text(), QString("Сохранить"));
        QCOMPARE(find<QLineEdit>(&e, "edItemName")->text(), QString::fromStdString(record.commodity.name));
        QCOMPARE(find<QComboBox>(&e, "cbSectionCode")->currentText(),
                 QString::fromStdString(record.commodity.section_code));
        QCOMPARE(find<QLineEdit>(&e, "edPrice")->text(), priceText);
        QCOMPARE(find<QDoubleSpinBox>(&e, "edQuantity")->value(), record.commodity.quantity);
        QCOMPARE(find<QLineEdit>(&e, "edBarcode")->text(), QString::fromStdString(record.commodity.barcode));
        QCOMPARE(find<QLineEdit>(&e, "edExciseStamp")->text(),
                 QString::fromStdString(record.commodity.excise_stamp));
        QCOMPARE(find<QComboBox>(&e, "cbTax")->currentText(), tax);
        QCOMPARE(find<QComboBox>(&e, "cbModifier")->currentText(), modifier);
        QCOMPARE(find<QLineEdit>(&e, "edModifier")->text(), modifierText);
        QCOMPARE(e.commodity_sum(), record.commodity.sum);
        QCOMPARE(labelText(&e, "lbTicketTotalSum"), PositionEditor::formatMoney(record.commodity.sum));
        // The lines follow the loaded values as if they had been typed.
        if (!record.commodity.taxes.empty()) {
            QCOMPARE(labelText(&e, "lbTaskSum"), PositionEditor::formatMoney(record.commodity.taxes[0].sum));
            // mid(4) cuts the leading "НДС " off the list text, so "НДС 7.5%" leaves "7.5%" for
            // the heading.
            QCOMPARE(labelText(&e, "lbTaxTitle"), "НДС на позицию " + tax.mid(4));
        }
        // Every choice is visible at once, an extra one for a rate outside the table too.
        QVERIFY(find<QComboBox>(&e, "cbTax")->maxVisibleItems() >= find<QComboBox>(&e, "cbTax")->count());
        QCOMPARE(labelText(&e, "lbDiscountSum"), PositionEditor::formatMoney(record.discount.sum));
        QCOMPARE(labelText(&e, "lbMarkupSum"), PositionEditor::formatMoney(record.markup.sum));
        QVERIFY(find<QPushButton>(&e, "btnAddTickect")->isEnabled());

        QTest::mouseClick(find<QPushButton>(&e, "btnAddTickect"), Qt::LeftButton);
        QCOMPARE(e.result(), int(QDialog::Accepted));
        QVERIFY(e.position());
        QCOMPARE(zj::toJson(*e.position()), zj::toJson(record));
        QVERIFY(*e.position() == record);
    }

    // A section or unit the lists do not hold must not be replaced by some default. Both lists
    // stay unselected and the button stays off until the user has chosen each of them.
    void editModeUnknownSectionAndUnit()
    {
        PositionEditor e(positionRecord("Склад", "10", 1, 100000, "0000"));
        QCOMPARE(find<QComboBox>(&e, "cbSectionCode")->currentIndex(), -1);
        QCOMPARE(find<QComboBox>(&e, "cbMeasure")->currentIndex(), -1);
        QVERIFY(!find<QPushButton>(&e, "btnAddTickect")->isEnabled());
        find<QComboBox>(&e, "cbSectionCode")->setCurrentIndex(3);
        find<QComboBox>(&e, "cbMeasure")->setCurrentIndex(0);
        QVERIFY(find<QPushButton>(&e, "btnAddTickect")->isEnabled());
    }

    void closeButtonGivesNoResult()
    {
        PositionEditor e;
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // The default fill is a complete position, so the missing result can only come from
        // closing the window, not from incomplete input.
        fillEditor(e, {});
        e.close();
        QVERIFY(e.result() != QDialog::Accepted);
        QVERIFY(!e.position());
    }

    void wheelSwallowed_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("section") << "cbSectionCode";
        QTest::newRow("measure unit") << "cbMeasure";
        QTest::newRow("modifier") << "cbModifier";
        QTest::newRow("VAT") << "cbTax";
        QTest::newRow("quantity") << "edQuantity";
    }
    void wheelSwallowed()
    {
        QFETCH(QString, control);
        PositionEditor e;
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // Section, unit and quantity start away from their lower ends, so a wheel step in either
        // direction could move them. Modifier and VAT stay at their first item, where the downward
        // step is the one that would show.
        fillEditor(e, {"Товар", 1, "150", 1, 5});
        auto* w = e.findChild<QWidget*>(control);
        QVERIFY(w);
        // With focus a combo box or spin box would normally react to the wheel, so this is the
        // harder case for ignoring it.
        w->setFocus();
        auto state = [&] {
            if (auto* c = qobject_cast<QComboBox*>(w))
                return QString::number(c->currentIndex());
            return QString::number(qobject_cast<QDoubleSpinBox*>(w)->value());
        };
        const QString before = state();
        // 120 is one notch of an ordinary wheel. Both directions are sent because a control at the
        // end of its range moves in only one of them.
        for (const int delta : {120, -120}) {
            QWheelEvent wheel(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, delta), Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            // sendEvent hands the event straight to the control and returns once it is handled, so
            // the state can be compared right away.
            QApplication::sendEvent(w, &wheel);
            QCOMPARE(state(), before);
        }
    }

    void help_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("barcode") << "btnHelpBarcode" << "Баракод"
                                 << "Введите или отсканируйте баркод товара для его идентификации в системе";
        QTest::newRow("marking") << "btnHelpExciseStamp" << "Маркировка"
                                 << "Укажите код маркировки товара, если это требуется для учета маркированной "
                                    "продукции";
        // Here the object names do not tell which text belongs to a button: btnHelpPhysicalLabel
        // explains the excise stamp, while btnHelpExciseStamp explains the marking code. Each row
        // is tied to the button, so go by these pairs when changing the texts.
        QTest::newRow("excise stamp") << "btnHelpPhysicalLabel" << "Акцизная марка"
                                      << "Введите номер акцизной марки, если товар подлежит акцизному "
                                         "налогообложению";
        QTest::newRow("product id") << "btnHelpProductId" << "ID продукта"
                                    << "Укажите уникальный идентификатор товара в системе";
    }
    void help()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, text);
        PositionEditor e;
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        auto* b = e.findChild<QToolButton*>(button);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(dialogTitle(&e), title);
        QCOMPARE(dialogText(&e), text);
    }

    // One window serves every position of a ticket page: made ready again, it holds nothing of the position
    // before, whatever was done in it.
    void reusedEditorIsNew_data()
    {
        // The row's text selects the branch in the test below, so a new name here needs its branch
        // there.
        QTest::addColumn<QString>("done");
        for (const char* done : {"name", "price and quantity", "measure unit", "VAT 12 %", "rate outside the table",
                                 "markup", "discount", "other section", "codes", "edit mode", "bad price message",
                                 "help message", "closed with OK", "scrolled down"})
            QTest::newRow(done) << QString(done);
    }
    // Uses an editor in one way per row, calls startNew on it and compares its full state with
    // that of a newly constructed window. Afterwards it does the same for startEdit. State added
    // to the editor has to be reset by both, and recorded in editorState to be covered here.
    void reusedEditorIsNew()
    {
        QFETCH(QString, done);
        QWidget owner;
        Session session(std::make_unique<Settings>(m_dir->filePath("ZimvaroConfig.conf").toStdString()));
        session.attachTo(&owner);
        session.settings().defaultTicketFields().SectionCode = "Секция 3";
        PositionEditor e(&owner);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));

        // Built for every row, not only the edit ones, because the last part of the test opens it
        // in the reused window each time.
        TSimpleItem stored = positionRecord("Секция 7", "12.5", 1.5, 187500, "116");
        stored.commodity.barcode = "4600000000001";
        stored.commodity.excise_stamp = "mark";
        stored.commodity.physical_label = "label";
        stored.commodity.product_id = "p1";
        stored.markup.sum = Currency::fromUnits(5);
        stored.commodity.taxes.push_back({101, Currency::fromUnits(12), Currency::fromRaw(20089), true});
        if (done == "name") {
            QTest::keyClicks(find<QLineEdit>(&e, "edItemName"), "Bread");
        } else if (done == "price and quantity") {
            fillEditor(e, {"Хлеб", 0, "150", 0, 2});
        } else if (done == "measure unit") {
            find<QComboBox>(&e, "cbMeasure")->setCurrentIndex(4);
        } else if (done == "VAT 12 %") {
            fillEditor(e, {"Хлеб", 0, "150", 0, 2});
            find<QComboBox>(&e, "cbTax")->setCurrentIndex(2);
        } else if (done == "rate outside the table") {
            // Also changes the record used at the end, so this row then checks that the extra VAT
            // item appears again after startNew.
            stored.commodity.taxes[0].percent = *Currency::parse("7.5");
            e.startEdit(stored);
        } else if (done == "markup" || done == "discount") {
            find<QComboBox>(&e, "cbModifier")->setCurrentIndex(done == "markup" ? 1 : 0);
            QTest::keyClicks(find<QLineEdit>(&e, "edModifier"), "20");
        } else if (done == "other section") {
            find<QComboBox>(&e, "cbSectionCode")->setCurrentIndex(10);
        } else if (done == "codes") {
            for (const char* name : {"edBarcode", "edExciseStamp", "edPhysicalLabel", "edProductId"})
                QTest::keyClicks(find<QLineEdit>(&e, name), "123");
        } else if (done == "edit mode") {
            e.startEdit(stored);
        } else if (done == "bad price message") {
            // The price "." leaves the button enabled and is refused on the click, which opens the
            // error message that startNew must take away.
            fillEditor(e, {"Хлеб", 0, ".", 0, 2});
            QTest::mouseClick(find<QPushButton>(&e, "btnAddTickect"), Qt::LeftButton);
            QCOMPARE(dialogTitle(&e), QString("Ошибка"));
        } else if (done == "help message") {
            QTest::mouseClick(find<QToolButton>(&e, "btnHelpBarcode"), Qt::LeftButton);
            QCOMPARE(dialogTitle(&e), QString("Баракод"));
        } else if (done == "closed with OK") {
            fillEditor(e, {"Хлеб", 0, "150", 0, 2});
            QTest::mouseClick(find<QPushButton>(&e, "btnAddTickect"), Qt::LeftButton);
            // Makes sure the editor really holds a result and has hidden itself; otherwise the row
            // would not show that startNew clears them.
            QVERIFY(e.position());
            QVERIFY(!e.isVisible());
        } else if (done == "scrolled down") {
            auto* bar = find<QScrollArea>(&e, "sbPosition")->verticalScrollBar();
            bar->setValue(bar->maximum());
            // If the content fitted the window there would be nothing to scroll and the row would
            // prove nothing.
            QVERIFY(bar->value() > 0);
        }
        const auto used = editorState(e);
        // The section stored meanwhile is the one a new window would choose.
        session.settings().defaultTicketFields().SectionCode = "Секция 5";
        // Reset first, shown after, the order in which the row closed with OK needs it, as its
        // window is hidden by now.
        e.startNew();
        e.show();
        // Has the same owner, and so the same session and stored section; a difference between the
        // two windows can then only come from earlier use.
        PositionEditor fresh(&owner);
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        const auto again = editorState(e), expected = editorState(fresh);
        QVERIFY(used != expected); // the case did change something
        // Compared before the values, so that a control present in only one window is not mistaken
        // for one with an empty value.
        QCOMPARE(again.keys(), expected.keys());
        for (const QString& key : expected.keys())
            QVERIFY2(again[key] == expected[key],
                     qPrintable(
                         QString("%1: %2, a new window %3").arg(key, again[key].toString(), expected[key].toString())));
        QCOMPARE(find<QComboBox>(&e, "cbSectionCode")->currentText(), QString("Секция 5"));

        // And edit mode after it is what a window opened for that position shows.
        e.startEdit(stored);
        // The constructor that takes a position and startEdit on a used window are two ways into
        // edit mode and must end in the same state.
        PositionEditor freshEdit(stored, &owner);
        freshEdit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&freshEdit));
        QCOMPARE(editorState(e), editorState(freshEdit));
    }

    // A language switch gives every text of the window again, in the mode it is in, and keeps what is typed
    // and the sum as loaded.
    void languageChange()
    {
        // Every text of the contexts looked at, marked: what went through tr() shows it.
        struct Marked : QTranslator
        {
            // Qt sends no language change for a translator that says it is empty, and the base
            // class would say so because no file was loaded.
            bool isEmpty() const override { return false; }
            QString translate(const char* context, const char* source, const char*, int) const override
            {
                // A null string means that there is no translation here, so texts of other
                // contexts stay as they are. The "kk:" prefix keeps the source readable and shows
                // which texts went through tr().
                return QByteArray(context) == "PositionEditor" ? "kk:" + QString::fromUtf8(source) : QString();
            }
        };
        // 12.5 × 1.5 is 187500 raw; the stored sum is one unit more, so a recomputation during the
        // language switch would be noticed.
        TSimpleItem stored = positionRecord("Секция 7", "12.5", 1.5, 187501, "116");
        stored.markup.sum = Currency::fromUnits(5);
        PositionEditor e(stored);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        Marked kk;
        QCoreApplication::installTranslator(&kk);
        // The application passes the language change on to its windows as posted events, so they
        // have to be processed before the texts are read.
        QCoreApplication::processEvents();
        QCOMPARE(labelText(&e, "lbTitleAddTicket"), QString("kk:Изменить позицию"));
        QCOMPARE(find<QPushButton>(&e, "btnAddTickect")->text(), QString("kk:Сохранить"));
        // The window title names adding in edit mode too; only the heading and the button follow
        // the mode.
        QCOMPARE(e.windowTitle(), QString("kk:Добавить позицию"));
        QCOMPARE(find<QComboBox>(&e, "cbSectionCode")->currentText(), QString("kk:Секция 7"));
        QCOMPARE(find<QComboBox>(&e, "cbModifier")->currentText(), QString("kk:Наценка в тенге"));
        QCOMPARE(find<QComboBox>(&e, "cbSectionCode")->placeholderText(), QString("kk:Выберите секцию"));
        // Typed and loaded values stay; the stored sum is not computed again (1.5 × 12.5 would be 18.75).
        QCOMPARE(find<QLineEdit>(&e, "edPrice")->text(), QString("12.5"));
        QCOMPARE(find<QLineEdit>(&e, "edModifier")->text(), QString("5"));
        QCOMPARE(e.commodity_sum().raw, qint64(187501));
        QCOMPARE(labelText(&e, "lbTicketTotalSum"), PositionEditor::formatMoney(Currency::fromRaw(187501)));
        QCOMPARE(labelText(&e, "lbMarkupSum"), PositionEditor::formatMoney(Currency::fromUnits(5)));
        QCOMPARE(labelText(&e, "lbTicketTotalDescription"), QString("1.50 x 12.50 ₸"));
        // The section still goes out as the service knows it.
        const auto item = e.buildItem();
        QVERIFY(item);
        // The list shows the translated section, but the record must carry the original text:
        // sending the displayed "kk:Секция 7" would make the code depend on the interface
        // language.
        QCOMPARE(item->commodity.section_code, std::string("Секция 7"));
        // The markup's name, unlike the section code, is a text for people and follows the current
        // language; the position's own name inside it stays as stored.
        QCOMPARE(item->markup.name, std::string("kk:Наценка на позицию Сыр \"Российский\""));
        // Removing the translator is a second language change, which shows that the texts can also
        // be switched back and do not keep the prefix.
        QCoreApplication::removeTranslator(&kk);
        QCoreApplication::processEvents();
        QCOMPARE(labelText(&e, "lbTitleAddTicket"), QString("Изменить позицию"));
        QCOMPARE(find<QComboBox>(&e, "cbSectionCode")->currentText(), QString("Секция 7"));
    }
};

// Creates the application object and runs the slots of the class. As the Q_OBJECT class is
// declared in a .cpp file, its moc output has to be included after it, or the meta-object code
// would be missing at link time.
QTEST_MAIN(TestPositionEditor)
#include "tst_positioneditor.moc"
