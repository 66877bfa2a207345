/*
 * Fills a fresh TicketDraft for each case and compares what it computes with figures worked out by
 * hand. The totals and request tests take their rows from the matching _data function, whose
 * column names and types must agree with the QFETCH lines; the other three build their case in
 * place. Position amounts become sale items through the helpers at the top, while modifiers and
 * payments go in as raw text, because reading such text is part of what is tested. No state passes
 * from one row to the next, so rows can run alone or in another order.
 */
#include "JsonMapping.h"
#include "TicketDraft.h"

#include <QtTest>

// One position as the draft's totals see it: its sum, its own discount and markup.
struct Amounts
{
    // Order matters in the rows below: {"100", "0", "5"} is a sum of 100 with a markup of 5. The
    // pointers are not owned, so use string literals.
    const char* sum;
    const char* discount = "0";
    const char* markup = "0";
};
// Lets addColumn and QFETCH carry the vector inside a QVariant. The macro has to stand outside any
// namespace, which is why Amounts is not in the anonymous one below.
Q_DECLARE_METATYPE(std::vector<Amounts>)

namespace {
// Needs text that parse accepts, as the result is dereferenced at once. Amounts beyond the range
// therefore go to the draft as text and not through here.
Currency Money(const char* text) { return *Currency::parse(text); }
// Comparing as text also pins the format: 100 has to print as "100", without trailing zeros.
QString moneyText(Currency v) { return QString::fromStdString(v.toString()); }

// The sum is the one before the item's own discount and markup; the draft applies those. With
// {"100", "20"} the record says 100 and the position counts as 80.
TSimpleItem simpleItem(const Amounts& a, const char* name = "Хлеб")
{
    TSimpleItem r;
    r.type = TItemTypeEnum::ITEM_TYPE_COMMODITY;
    r.commodity.name = name;
    r.commodity.price = Money(a.sum);
    r.commodity.quantity = 1;
    r.commodity.sum = Money(a.sum);
    r.discount.sum = Money(a.discount);
    r.markup.sum = Money(a.markup);
    return r;
}

void fill(TicketDraft& d, const std::vector<Amounts>& positions)
{
    for (const Amounts& a : positions)
        d.addPosition(simpleItem(a), "шт");
}
} // namespace

// The ticket draft without a page: totals, the request, the positions' identities.
class TestTicketDraft : public QObject
{
    Q_OBJECT

private slots:
    void totals_data()
    {
        QTest::addColumn<std::vector<Amounts>>("positions");
        QTest::addColumn<int>("vat");          // the table's rate of the whole ticket; 0 none, 2 = 12 %
        // A kind of -1 stands for no choice.
        QTest::addColumn<int>("modifierKind"); // 0 discount, 1 markup
        QTest::addColumn<QString>("modifier");
        QTest::addColumn<QString>("toPay");
        QTest::addColumn<QString>("ticketDiscount");
        QTest::addColumn<QString>("ticketMarkup");
        QTest::addColumn<QString>("vatSum"); // empty: no VAT entry
        QTest::addColumn<bool>("inRange");
        // clang-format off
        QTest::newRow("empty") << std::vector<Amounts>{} << 0 << 0 << "" << "0" << "0" << "0" << "" << true;
        // The position's own discount enters the sum to pay only; the label shows the ticket's.
        QTest::newRow("position and ticket discount")
            << std::vector<Amounts>{{"100", "20"}, {"50"}} << 0 << 0 << "30" << "100" << "30" << "0" << "" << true;
        // 100 + 5 + 2.5 = 107.5, while the ticket's markup label leaves out the position's 5.
        QTest::newRow("position markup and ticket markup")
            << std::vector<Amounts>{{"100", "0", "5"}} << 0 << 1 << "2.5" << "107.5" << "0" << "2.5" << "" << true;
        // The sum to pay stops at zero, yet the discount is still reported as entered, 250.
        QTest::newRow("discount beyond the sum gives 0")
            << std::vector<Amounts>{{"100"}} << 0 << 0 << "250" << "0" << "250" << "0" << "" << true;
        // The tax is contained in the price, not added to it: 1000 × 12 / 112 = 107.142857,
        // rounded to four decimals.
        QTest::newRow("VAT 12 % of 1000") << std::vector<Amounts>{{"1000"}} << 2 << 0 << "" << "1000" << "0" << "0"
                                          << "107.1429" << true;
        // A zero rate still yields a tax entry, with sum 0; no rate yields no entry at all.
        QTest::newRow("VAT 0 %") << std::vector<Amounts>{{"1000"}} << 1 << 0 << "" << "1000" << "0" << "0" << "0"
                                 << true;
        // Taxing the 1030 before the discount would give 110.3571 instead.
        QTest::newRow("VAT of the sum after the discount")
            << std::vector<Amounts>{{"1030"}} << 2 << 0 << "30" << "1000" << "30" << "0" << "107.1429" << true;
        QTest::newRow("VAT not chosen") << std::vector<Amounts>{{"1000"}} << -1 << 0 << "" << "1000" << "0" << "0"
                                        << "" << true;
        QTest::newRow("empty markup adds nothing")
            << std::vector<Amounts>{{"100"}} << 0 << 1 << "" << "100" << "0" << "0" << "" << true;
        QTest::newRow("lone point adds nothing")
            << std::vector<Amounts>{{"100"}} << 0 << 1 << "." << "100" << "0" << "0" << "" << true;
        // Without a kind the typed 30 counts neither as discount nor as markup.
        QTest::newRow("no modifier kind") << std::vector<Amounts>{{"100"}} << -1 << -1 << "30" << "100" << "0" << "0"
                                          << "" << true;
        // Each position fits, their total of 1800000000000000 does not; the sum to pay then shows
        // 900000000000000 and only the range flag tells that it is incomplete.
        QTest::newRow("positions beyond the money range")
            << std::vector<Amounts>{{"900000000000000"}, {"900000000000000"}} << 0 << 0 << "" << "900000000000000"
            << "0" << "0" << "" << false;
        // An unusable modifier counts as 0, so the other totals stay as they were.
        QTest::newRow("modifier beyond the money range")
            << std::vector<Amounts>{{"100"}} << 0 << 0 << "99999999999999999999" << "100" << "0" << "0" << "" << false;
        // clang-format on
    }
    void totals()
    {
        QFETCH(std::vector<Amounts>, positions);
        QFETCH(int, vat);
        QFETCH(int, modifierKind);
        QFETCH(QString, modifier);
        QFETCH(QString, toPay);
        QFETCH(QString, ticketDiscount);
        QFETCH(QString, ticketMarkup);
        QFETCH(QString, vatSum);
        QFETCH(bool, inRange);
        TicketDraft d;
        // The ticket's choices first and the positions after, as a cashier may do it: the totals follow either way.
        d.setTicketVat(vat);
        d.setTicketModifier(modifierKind, modifier.toStdString());
        fill(d, positions);
        QCOMPARE(moneyText(d.sumToPay()), toPay);
        QCOMPARE(moneyText(d.ticketDiscount()), ticketDiscount);
        QCOMPARE(moneyText(d.ticketMarkup()), ticketMarkup);
        const std::vector<TSimpleTax> taxes = d.ticketTaxes();
        QCOMPARE(taxes.empty(), vatSum.isEmpty());
        if (!taxes.empty()) {
            QCOMPARE(moneyText(taxes[0].sum), vatSum);
            QCOMPARE(taxes[0].taxation_type, 101);
            QVERIFY(taxes[0].is_in_total_sum);
        }
        // Has to be asked before the positions are removed, since the overflow may come from them.
        QCOMPARE(d.totalsInRange(), inRange);
        // Removing every position leaves only the ticket's own modifier to count.
        while (d.positionCount())
            QVERIFY(d.removePosition(0));
        // A markup of 2.5 remains payable on an empty ticket, whereas a discount of 30 has nothing
        // to reduce and leaves 0. Both out-of-range rows use a discount, so they expect 0 too.
        QCOMPARE(d.sumToPay(), modifierKind == 1 && inRange ? d.modifierValue() : Currency{});
    }

    void request_data()
    {
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QStringList>("payments"); // "type:sum"
        QTest::addColumn<int>("refusal");          // TicketDraft::Refusal::Kind
        // clang-format off
        QTest::newRow("cash only") << "5000" << "" << "" << QStringList{"0:5000"} << 0;
        QTest::newRow("cash 0 is no payment") << "0" << "1000" << "" << QStringList{"1:1000"} << 0;
        // A ticket without payments is still built: the draft does not require them to match the
        // total of 1000, as the 5000 in cash above shows too.
        QTest::newRow("lone point is no payment") << "." << "" << "" << QStringList{} << 0;
        // The types sent are 0, 1 and 4, not consecutive, so they cannot be taken from a payment's
        // place in the list.
        QTest::newRow("all three in order") << "1" << "2.5" << "3" << QStringList{"0:1", "1:2.5", "4:3"} << 0;
        QTest::newRow("payment beyond the money range")
            << "" << "" << "99999999999999999999" << QStringList{} << int(TicketDraft::Refusal::Kind::PaymentOutOfRange);
        // clang-format on
    }
    void request()
    {
        QFETCH(QString, cash);
        QFETCH(QString, card);
        QFETCH(QString, mobile);
        QFETCH(QStringList, payments);
        QFETCH(int, refusal);
        TicketDraft d;
        d.addPosition(simpleItem({"100"}, "Хлеб"), "шт");
        d.addPosition(simpleItem({"1030", "30"}, "Сыр"), "кг");
        d.setTicketVat(2);
        d.setTicketModifier(0, "100");
        d.setPayment(TicketDraft::Payment::Cash, cash.toStdString());
        d.setPayment(TicketDraft::Payment::Card, card.toStdString());
        d.setPayment(TicketDraft::Payment::Mobile, mobile.toStdString());
        d.setBuyerId("123456789012");
        // This looks at the typed text, not its value: "0" and "." count as text although neither
        // becomes a payment.
        QVERIFY(d.hasPaymentText() == !(cash + card + mobile).isEmpty());

        TicketDraft::Refusal why;
        const auto t = d.buildRequest("1111", 2, 100213, {"Сумма общей скидки", "Сумма общей наценки"}, &why);
        QCOMPARE(int(why.kind), refusal);
        QCOMPARE(t.has_value(), refusal == 0);
        if (!t) {
            // Holds because the only refused row fails on the mobile payment; a row failing on
            // another one would need its own column.
            QCOMPARE(why.payment, TicketDraft::Payment::Mobile);
            return;
        }
        QCOMPARE(t->pin, std::string("1111"));
        QCOMPARE(int(t->operation), 2);
        QCOMPARE(t->kkm_ofd_id, 100213u);
        QVERIFY(!t->is_printable);
        QCOMPARE(t->customer_iin_or_bin, std::string("123456789012"));
        QCOMPARE(t->items.size(), size_t(2));
        QVERIFY(t->items[0] == d.position(0).record);
        QVERIFY(t->items[1] == d.position(1).record);
        // 100 + 1030 − 30 (the position's) − 100 (the ticket's).
        QCOMPARE(moneyText(t->amounts.total), QString("1000"));
        QCOMPARE(t->amounts.discount.name, std::string("Сумма общей скидки"));
        QCOMPARE(moneyText(t->amounts.discount.sum), QString("100"));
        // With a discount chosen, the markup keeps no name and a zero sum, even though both names
        // were handed in.
        QVERIFY(t->amounts.markup.name.empty());
        QCOMPARE(t->amounts.markup.sum, Currency{});
        QCOMPARE(t->taxes.size(), size_t(1));
        QCOMPARE(moneyText(t->taxes[0].sum), QString("107.1429"));
        QStringList sent;
        for (const TSimplePayment& p : t->payments)
            sent << QString("%1:%2").arg(int(p.type)).arg(moneyText(p.sum));
        // Compares order as well as content: cash, card, mobile.
        QCOMPARE(sent, payments);
    }

    void refusedTotal()
    {
        TicketDraft d;
        fill(d, {{"900000000000000"}, {"900000000000000"}});
        // A valid payment, so that the total is the only reason left to refuse.
        d.setPayment(TicketDraft::Payment::Cash, "1");
        TicketDraft::Refusal why;
        QVERIFY(!d.buildRequest("1", 2, 1, {}, &why));
        QCOMPARE(why.kind, TicketDraft::Refusal::Kind::TotalOutOfRange);
    }

    // A position is followed by its identity while rows above it come and go; a change gives it a new one, so
    // that a view writes it again.
    void identities()
    {
        TicketDraft d;
        const uint64_t a = d.addPosition(simpleItem({"1"}, "А"), "шт");
        const uint64_t b = d.addPosition(simpleItem({"2"}, "Б"), "кг");
        const uint64_t c = d.addPosition(simpleItem({"3"}, "В"), "л");
        QVERIFY(a != b && b != c && a != c);
        QCOMPARE(d.rowOf(c), 2);
        QVERIFY(d.removePosition(0));
        QCOMPARE(d.rowOf(a), -1);
        QCOMPARE(d.rowOf(c), 1);
        // The unit moves up together with its position.
        QCOMPARE(d.position(0).measureName, std::string("кг"));
        QVERIFY(d.changePosition(0, simpleItem({"20"}, "Б2"), "г"));
        QCOMPARE(d.rowOf(b), -1);
        QVERIFY(d.position(0).id != b);
        // The tag is the JSON of the current record, so a change must rebuild it.
        QCOMPARE(d.position(0).tagString, zj::toJson(d.position(0).record));
        QCOMPARE(d.position(0).measureName, std::string("г"));
        QCOMPARE(moneyText(d.sumToPay()), QString("23"));
        // Rows that are not there change nothing.
        QVERIFY(!d.changePosition(2, simpleItem({"5"}), "шт"));
        // -1 is also what rowOf gives for an unknown identity, so such a result does no harm when
        // passed on.
        QVERIFY(!d.removePosition(-1));
        QVERIFY(!d.removePosition(2));
        QCOMPARE(d.positionCount(), 2);
    }

    // Emptied: positions, modifier, payments and buyer go; the ticket's VAT is the page's to restore.
    void clear()
    {
        TicketDraft d;
        fill(d, {{"100"}});
        // Rate 2 and kind 1 differ from the values expected of a reset, which makes visible what
        // is kept and what goes back to 0.
        d.setTicketVat(2);
        d.setTicketModifier(1, "5");
        d.setPayment(TicketDraft::Payment::Card, "105");
        d.setBuyerId("1");
        d.clear();
        QCOMPARE(d.positionCount(), 0);
        QCOMPARE(d.sumToPay(), Currency{});
        QCOMPARE(d.modifierKind(), 0);
        QVERIFY(d.modifierText().empty());
        QVERIFY(!d.hasPaymentText());
        QVERIFY(d.buyerId().empty());
        QCOMPARE(d.ticketVat(), 2);
    }
};

// No application object is created, so these tests cannot rely on an event loop. The .moc include
// below is needed because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestTicketDraft)
#include "tst_ticketdraft.moc"
