/*
 * Tests the records library through its public functions: JSON reading and writing, four-decimal
 * money, date-times, VAT, and the judgement of whether a lost command reached the cash box. Most
 * checks are table-driven, with a slot ending in _data adding rows and its partner running once
 * per row. Text goes through zj::fromJson or a record's own fromJson, and the result is compared
 * by field, by raw integer or by the text written back. The one state the tests share is the
 * process time zone, which has to be set before any local time is converted.
 */
#include "CashBoxRecords.h"
#include "OperationCheck.h"
#include "OperatorRecords.h"
#include "ReportRecords.h"
#include "ResponseRecords.h"
#include "TicketRecords.h"
#include "VatRates.h"

#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <ctime>

// Field-level checks go through a parsed document so that they do not depend on our own writer's layout.
static rapidjson::Document parseJson(const std::string& s)
{
    // A failed parse is not reported here: the document then stays null, so callers check
    // IsObject() or a member before relying on it.
    rapidjson::Document d;
    d.Parse(s.c_str());
    return d;
}

// Qt Test finds the private slots through the meta-object and runs each as a test. It doesn't run
// a slot ending in _data as a test of its own but calls it first to fill the table for the slot of
// the same name, so both names must change together.
class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the slot of this name once, before the first test. The expected date texts
    // below are fixed for this zone, one hour ahead of UTC in March and two in July, so on a
    // machine's own zone they would not hold.
    void initTestCase()
    {
        // A zone with daylight saving, so that "the offset valid at that instant" matters.
#ifdef Q_OS_WIN
        qputenv("TZ", "CET-1CEST"); // the C runtime's own form; its daylight-saving rule agrees for March and July
        // The C runtime caches the zone, so the changed variable has to be read again before it
        // counts.
        _tzset();
#else
        // A zone name is looked up in the system's time zone database, so the offsets for March
        // and July come from there.
        qputenv("TZ", "Europe/Berlin");
        tzset();
#endif
    }

    // Empty input gives an unassigned record rather than an error, and that record is still
    // written whole, with its 31 keys in a fixed order. A new, renamed or moved field has to be
    // entered in the list below at its place.
    void emptyCashBoxWritesEveryKey()
    {
        // The typed fromJson returns the record itself, so input that holds nothing shows up as
        // isAssigned() being false, not as a return code.
        const TKKMObject k = TKKMObject::fromJson("");
        QVERIFY(!k.isAssigned());
        const std::string text = k.asJson(false, false);
        const auto d = parseJson(text);
        QVERIFY(d.IsObject());
        const char* keys[] = {"ofd_id", "ofd_token", "ofd_uid", "local_name", "use_software_vpn", "printer",
                              "auto_withdraw_money", "vat_certificate", "bindings", "custom_data", "ID", "is_offline",
                              "is_invalid_token", "is_blocked", "blocked_info", "ads_info", "shift_state",
                              "shift_open_date", "fr_shift_number", "shift_document_number", "owner_id",
                              "offline_start_date", "offline_end_date", "offline_ticket_number",
                              "start_shift_non_nullable_sums", "non_nullable_sums", "vendor_id", "req_num",
                              "cash_sum", "revenue", "reg_info"};
        // The count is compared first because a mismatch ends the test here. The loop below can
        // then index keys[] without running past its end.
        QCOMPARE(d.MemberCount(), std::size(keys));
        int i = 0;
        for (auto m = d.MemberBegin(); m != d.MemberEnd(); ++m, ++i)
            QCOMPARE(m->name.GetString(), keys[i]);
        // Two kinds of emptiness are told apart: a free-form object without content is written as
        // null, while an empty list is written as [].
        QVERIFY(d["custom_data"].IsNull());
        QVERIFY(d["bindings"].IsArray() && d["bindings"].Empty());
        QVERIFY(d["ads_info"].IsArray() && d["ads_info"].Empty());
        // The sums are a fixed set of four, so zeros are written even when nothing was read.
        QCOMPARE(d["non_nullable_sums"].Size(), 4u);
        QCOMPARE(d["start_shift_non_nullable_sums"][3].GetDouble(), 0.0);
        // The zero date-time is day 0 of the day count, 30 December 1899. It is written as an
        // ordinary date, not as null or an empty string.
        QCOMPARE(d["shift_open_date"].GetString(), "1899-12-30T00:00:00.000");
        // The parsed document can't show spacing, so the raw text is searched as well: the compact
        // form has no blank after the colon.
        QVERIFY(text.find("\"custom_data\":null") != std::string::npos);
        QVERIFY(text.find("\"bindings\":[]") != std::string::npos);
    }

    // One input holds many irregularities at once, so the test also shows that a bad member does
    // not stop the ones after it from being read.
    void readingRules()
    {
        // Keys match ignoring case, the first matching key counts, unknown keys are ignored,
        // a wrong type leaves the zero value and reading goes on.
        const TKKMObject k = TKKMObject::fromJson(R"({"id": 7, "ID": 9, "OFD_ID": 123, "shift_state": 1,
            "unknown": {"x": 1}, "ofd_token": "oops", "local_name": "Касса у окна",
            "non_nullable_sums": [1.5, 2], "cash_sum": 12.345678, "revenue": 3,
            "custom_data": {"AdvertisingText": "Спасибо!\r\nЖдём снова"}, "bindings": [1, 2, 3],
            "reg_info": {"kkm": {"fns_kkm_id": "010101"}}})");
        // Both "id" and "ID" match the field. The earlier one wins with 7, although the later one
        // has the exact spelling.
        QCOMPARE(k.ID, 7);
        QCOMPARE(k.ofd_id, 123u);
        QVERIFY(k.isAssigned());
        QCOMPARE(k.shift_state, TShiftState::ssOpened);
        // The text "oops" can't fill a number field, which therefore stays 0 while local_name
        // after it is still read.
        QCOMPARE(k.ofd_token, 0u);
        QCOMPARE(k.local_name, std::string("Касса у окна"));
        // A list shorter than the four sums fills them from the front, and the places it doesn't
        // reach stay zero.
        QCOMPARE(k.non_nullable_sums[0], 1.5);
        QCOMPARE(k.non_nullable_sums[1], 2.0);
        QCOMPARE(k.non_nullable_sums[2], 0.0);
        // Currency counts ten-thousandths in an integer: 12.345678 is 123456.78 steps and rounds
        // to 123457. The whole number 3 on the next line is accepted too and becomes 30000.
        QCOMPARE(k.cash_sum.raw, 123457);
        QCOMPARE(k.revenue.raw, 30000);
        // A free-form object keeps its own key spelling, yet its members are also looked up
        // ignoring case. The line break and the Cyrillic text come through unchanged.
        QCOMPARE(k.custom_data.stringMember("advertisingtext"), std::string("Спасибо!\r\nЖдём снова"));
        QCOMPARE(k.bindings, (std::vector<int64_t>{1, 2, 3}));
        QVERIFY(k.reg_info.isAssigned());

        // Whatever spelling was read, the record writes its own key names, so the "id" of the
        // input comes back as "ID".
        const auto d = parseJson(k.asJson(true, false));
        QVERIFY(d.HasMember("ID"));
        QVERIFY(!d.HasMember("id"));
        QCOMPARE(d["ID"].GetInt(), 7);

        // The same reading rules hold for a record read through zj::fromJson, which fills an
        // existing object and reports success as a bool. An out-of-range member does not make that
        // result false.
        TOfdRecord ofd;
        QVERIFY(zj::fromJson(R"({"Name": "Первый ОФД", "UID": "abc", "port": 70000})", ofd));
        QCOMPARE(ofd.name, std::string("Первый ОФД"));
        QCOMPARE(ofd.uid, std::string("abc"));
        QCOMPARE(ofd.port, uint16_t(0)); // out of range for 16 bits: stays zero

        TKKMOperator op;
        QVERIFY(zj::fromJson(R"({"role": 3, "bindings": [5]})", op));
        QCOMPARE(op.role, TKKMOperatorRole::lrCashier);
        // Text that is not JSON at all makes the call return false, unlike a member of the wrong
        // type, which leaves its field at zero and still returns true.
        QVERIFY(!zj::fromJson("not json", op));
    }

    // Writes filled records, reads them back and compares whole records, so a field left out of
    // either direction shows up once it holds a non-default value. The values are chosen to break
    // a careless conversion.
    void roundTrip()
    {
        TKKMObject k;
        k.ofd_id = 4001;
        k.ofd_token = 123456789;
        k.ofd_uid = "76A41602F148468EA85FA0ECBA8B4BBB";
        // Quotes and a tab need escaping in JSON, and the Cyrillic letters and the number sign
        // take several bytes each in UTF-8.
        k.local_name = "Касса \"главная\"\t№1";
        k.printer = {3, "Чековый", TPrinterType::ptBluetooth};
        k.vat_certificate = {"12345", "0012345", true};
        // 9007199254740993 is 2^53 + 1, which a double can't hold. It survives only if integers
        // are read and written as integers, without a detour through floating point.
        k.bindings = {-1, 9007199254740993LL};
        k.custom_data = FreeObject::withString({}, "AdvertisingText", "Line1\r\nLine2");
        k.ID = -5;
        // This id is 2^64 - 1, the largest unsigned 64-bit number, so reading it through a signed
        // type would change it.
        k.ads_info = {{{TTicketAdTypeEnum::TICKET_AD_INFO, 18446744073709551615ULL}, "Реклама"}};
        k.shift_state = TShiftState::ssOpened;
        tryEncodeDateTime({2024, 3, 5, 14, 7, 9, 120}, k.shift_open_date);
        k.non_nullable_sums = {0.1, 1e15, 123.4567, -2};
        k.vendor_id = "SWK0099999";
        // The raw value is -120000 - 5000 = -125000, that is -12.5, so a negative amount with a
        // fraction takes part in the round trip.
        k.cash_sum = Currency::fromRaw(-10000 * 12 - 5000);
        k.revenue = *Currency::parse("99999999999.9999");
        k.reg_info.org = {"ТОО \"Ромашка\"", "Алматы", "123456789012", 2, "47.11", -3};
        // Indentation and UTC dates are independent options, so the four combinations are tried.
        // With utc the local time is shifted when written and has to be shifted back to the same
        // value when read.
        for (bool indent : {false, true})
            for (bool utc : {false, true}) {
                const std::string text = k.asJson(indent, utc);
                // The line break inside custom_data is written as an escape sequence, so a real
                // newline character in the text can come only from the indentation.
                QCOMPARE(text.find('\n') != std::string::npos, indent);
                if (indent)
                    QVERIFY(text.find("\r\n") != std::string::npos);
                // The text is passed as the failure message, since a failed comparison of whole
                // records would not say which field differs.
                QVERIFY2(TKKMObject::fromJson(text) == k, text.c_str());
            }
        TSimpleTicketRequest t;
        t.pin = "1234";
        // 1.3f is really about 1.29999995. The writer has to treat it as a single and give its
        // short form 1.3, not the digits of the double it widens to.
        t.image_scale = 1.3f;
        t.operator_.name = "Айгерим";
        t.items.resize(1);
        t.items[0].type = TItemTypeEnum::ITEM_TYPE_COMMODITY;
        t.items[0].commodity.price = *Currency::parse("10.7143");
        t.items[0].commodity.quantity = 1.5;
        const std::string tt = zj::toJson(t);
        QVERIFY(tt.find("\"image_scale\":1.3,") != std::string::npos);
        QVERIFY(tt.find("\"price\":10.7143,") != std::string::npos);
        // The C++ field carries a trailing underscore because operator is a keyword, but the JSON
        // key has none.
        QVERIFY(tt.find("\"operator\":{\"id\":0,") != std::string::npos);
        TSimpleTicketRequest back;
        QVERIFY(zj::fromJson(tt, back));
        QVERIFY(back == t);
    }

    // The VAT included in a sum, sum × p / (100 + p), exact and rounded once to four decimals, ties to even.
    void includedVat_data()
    {
        // Rows are streamed in the order of these columns, and the types must match exactly. That
        // is why the whole numbers are wrapped in qint64: a plain int would not fit the column.
        QTest::addColumn<qint64>("sumRaw");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<bool>("defined");
        QTest::addColumn<qint64>("vatRaw");
        // 10000000 × 16 / 116 = 1379310.34, which rounds to 1379310, or 137.931 in units.
        QTest::newRow("1000 at 16 %") << qint64(10000000) << "16" << true << qint64(1379310);
        QTest::newRow("232 at 16 %") << qint64(2320000) << "16" << true << qint64(320000);
        QTest::newRow("110 at 10 %") << qint64(1100000) << "10" << true << qint64(100000);
        QTest::newRow("105 at 5 %") << qint64(1050000) << "5" << true << qint64(50000);
        // 1000000 × 12 / 112 = 107142.86, which rounds up to 107143.
        QTest::newRow("100 at 12 %, as before 2026") << qint64(1000000) << "12" << true << qint64(107143);
        QTest::newRow("at 0 %") << qint64(1000000) << "0" << true << qint64(0);
        QTest::newRow("a rate outside the table, 7.5 %") << qint64(1075000) << "7.5" << true << qint64(75000);
        // The rate 100 % halves the sum, since 100 / 200 = 1/2, so odd raw values land exactly on
        // a tie: 1 gives 0.5 and goes to 0, while 3 in the next row gives 1.5 and goes to 2.
        QTest::newRow("tie down to even (100 %)") << qint64(1) << "100" << true << qint64(0);
        QTest::newRow("tie up to even (100 %)") << qint64(3) << "100" << true << qint64(2);
        // The sum times 16 no longer fits in 64 bits although the result does, so the product
        // needs a wider intermediate. The exact quotient ends in ...697.52 and rounds up to
        // ...698.
        QTest::newRow("largest sum at 16 % does not wrap")
            << std::numeric_limits<qint64>::max() << "16" << true << qint64(1272189246462727698);
        // Half of the largest value is 4611686018427387903.5, a tie that goes up to the even
        // neighbour. A double could not tell these two neighbours apart.
        QTest::newRow("largest sum at 100 %")
            << std::numeric_limits<qint64>::max() << "100" << true << qint64(4611686018427387904);
        QTest::newRow("smallest sum at 5 %")
            << std::numeric_limits<qint64>::min() << "5" << true << qint64(-439208192231179800);
        // 100.0001 is the smallest step a Currency can make above 100, so this row pins the upper
        // limit exactly; 100 itself is still accepted above.
        QTest::newRow("above 100 %: none") << qint64(1000000) << "100.0001" << false << qint64(0);
        QTest::newRow("negative percent: none") << qint64(1000000) << "-1" << false << qint64(0);
    }
    void includedVat()
    {
        QFETCH(qint64, sumRaw);
        QFETCH(QString, percent);
        QFETCH(bool, defined);
        QFETCH(qint64, vatRaw);
        // The leading :: is needed because this slot has the same name as the library function and
        // would hide it. The percent is itself a Currency, which is how 7.5 is held exactly.
        const std::optional<Currency> vat =
            ::includedVat(Currency::fromRaw(sumRaw), *Currency::parse(percent.toStdString()));
        // A percent outside the range is reported by an empty optional, not by a zero sum, so that
        // it can't be mistaken for the valid 0 % result.
        QCOMPARE(vat.has_value(), defined);
        if (defined)
            QCOMPARE(vat->raw, vatRaw);
    }

    // The table's order is what a settings file's index means: the three rates of old at 0-2, the new after.
    void vatRates()
    {
        // The entry without VAT is noted as -1, because its percent alone would not set it apart
        // from the entry at 0 %.
        QList<int> percents;
        for (const VatRate& r : VatRates)
            percents << (r.withVat ? r.percent : -1);
        QCOMPARE(percents, (QList<int>{-1, 0, 12, 16, 10, 5}));
        QCOMPARE(vatRateIndex(Currency::fromUnits(16)), 3);
        QCOMPARE(vatRateIndex(Currency::fromUnits(0)), 1); // a VAT entry at 0 %, never "no VAT"
        // A rate the table lacks gives -1, so a caller has to test the result before using it as
        // an index.
        QCOMPARE(vatRateIndex(Currency::fromUnits(8)), -1);
        // Three choices give no tax line: 0 stands for no VAT, 6 is one past the last of the six
        // entries, and -1 is what vatRateIndex returns for an unknown rate.
        QVERIFY(vatTaxes(0, Currency::fromUnits(1000)).empty());
        QVERIFY(vatTaxes(6, Currency::fromUnits(1000)).empty());
        QVERIFY(vatTaxes(-1, Currency::fromUnits(1000)).empty());
        const std::vector<TSimpleTax> at16 = vatTaxes(3, Currency::fromUnits(1000));
        QCOMPARE(at16.size(), size_t(1));
        // 1000 × 16 / 116 is 137.9310 at four decimals, and the trailing zero is dropped in the
        // JSON number. Comparing the whole text also fixes the order of the keys.
        QCOMPARE(zj::toJson(at16.front()), std::string(R"({"taxation_type":101,"percent":16,"sum":137.931,)"
                                                       R"("is_in_total_sum":true})"));
        // A position's taxes as a choice: none, a rate of the table, or something the table cannot show.
        TSimpleTax other = at16.front();
        // 8 % is not in the table, so this tax can be carried by a position but not shown as one
        // of the choices.
        other.percent = Currency::fromUnits(8);
        QCOMPARE(vatChoiceOf({}), 0);
        QCOMPARE(vatChoiceOf(at16), 3);
        QCOMPARE(vatChoiceOf({other}), -1);
        // Two taxes on one position have no single choice, even when each of them is in the table.
        QCOMPARE(vatChoiceOf({at16.front(), at16.front()}), -1);
    }

    void currency_data()
    {
        // These amounts reach Currency as JSON numbers, that is through a double, and are rounded
        // half to even after scaling by 10000. Text read by Currency::parse or readTypedMoney
        // follows other rules and is tested separately.
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("written");
        QTest::newRow("half") << "12.5" << qint64(125000) << "12.5";
        QTest::newRow("four decimals") << "10.7143" << qint64(107143) << "10.7143";
        QTest::newRow("zero") << "0" << qint64(0) << "0";
        QTest::newRow("integer") << "100" << qint64(1000000) << "100";
        QTest::newRow("negative") << "-0.0001" << qint64(-1) << "-0.0001";
        QTest::newRow("tie to even down") << "0.00005" << qint64(0) << "0";
        // 0.00035 is 3.5 steps and goes to the even 4, while 0.00005 above is 0.5 steps and goes
        // to 0.
        QTest::newRow("tie to even up") << "0.00035" << qint64(4) << "0.0004";
        QTest::newRow("tie stays even") << "2.50005" << qint64(25000) << "2.5";
        // 0.00015 has no exact double and comes out just under 1.5 steps, so it rounds to 1. The
        // same digits typed by hand are read as decimals and give 2, as typedMoney() shows.
        QTest::newRow("no tie in binary") << "0.00015" << qint64(1) << "0.0001";
        QTest::newRow("above tie") << "0.000051" << qint64(1) << "0.0001";
        QTest::newRow("string is wrong type") << "\"5\"" << qint64(0) << "0";
    }
    void currency()
    {
        QFETCH(QString, json);
        QFETCH(qint64, raw);
        QFETCH(QString, written);
        TSimplePayment p;
        // The call succeeds even for the row with a string as the sum: a member of the wrong type
        // is not a failed read.
        QVERIFY(zj::fromJson(("{\"sum\":" + json + "}").toStdString(), p));
        QCOMPARE(p.sum.raw, raw);
        QCOMPARE(QString::fromStdString(zj::toJson(p)), "{\"type\":0,\"sum\":" + written + "}");
    }

    // Currency::parse is strict: a decimal comma, a fifth decimal, empty text and a number beyond
    // the range each give an empty optional, with no rounding.
    void currencyText()
    {
        QCOMPARE(Currency::parse("1234.56")->raw, 12345600);
        QVERIFY(!Currency::parse("1,5"));
        QVERIFY(!Currency::parse("1.23456"));
        QVERIFY(!Currency::parse(""));
        QVERIFY(!Currency::parse("99999999999999999"));
        QCOMPARE(Currency::fromRaw(5).toFixed(2), std::string("0.00"));
        // toFixed rounds half away from zero: raw 50 is 0.0050 and gives 0.01, where half to even
        // would give 0.00. Raw 5 is 0.0005 and lies well below the half.
        QCOMPARE(Currency::fromRaw(50).toFixed(2), std::string("0.01"));
        QCOMPARE(Currency::fromRaw(-125000).toFixed(2), std::string("-12.50"));
        // The smallest 64-bit number has no positive counterpart, so a conversion that first
        // negates the value would overflow here.
        QCOMPARE(Currency::fromRaw(INT64_MIN).toString(), std::string("-922337203685477.5808"));
        // Bills and coins combine as 12 + 50/100 = 12.50, raw 125000. The flag on the next line
        // turns the sign, so 5 coins become -0.05, raw -500.
        QCOMPARE(moneyToCurrency({12, 50}, false).raw, 125000);
        QCOMPARE(moneyToCurrency({0, 5}, true).raw, -500);
    }

    // JSON has no form for NaN or infinity: the writer gives no text rather than broken or altered text.
    void unwritableNumbers_data()
    {
        QTest::addColumn<int>("where");
        QTest::addColumn<double>("value");
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        // The order matters: unwritableNumbers() compares the column with the bare numbers 0, 1
        // and 2 and treats the rest as Date.
        enum { TopDouble, NestedDouble, Single, Date };
        QTest::newRow("NaN sum") << int(TopDouble) << nan;
        QTest::newRow("infinite sum") << int(TopDouble) << inf;
        QTest::newRow("minus infinite sum") << int(TopDouble) << -inf;
        // Two valid items stand before the bad one, so the failure turns up deep inside the
        // document and still has to discard the whole text.
        QTest::newRow("NaN quantity of the last item") << int(NestedDouble) << nan;
        QTest::newRow("infinite image scale") << int(Single) << inf;
        QTest::newRow("NaN date") << int(Date) << nan;
        // The finite rows go through the same four places, which shows that it is the value and
        // not the field that stops the writing.
        QTest::newRow("finite sum") << int(TopDouble) << 52340.51;
        QTest::newRow("finite quantity") << int(NestedDouble) << 1.5;
        QTest::newRow("finite scale") << int(Single) << 1.25;
        QTest::newRow("finite date") << int(Date) << 45000.5;
    }
    void unwritableNumbers()
    {
        QFETCH(int, where);
        QFETCH(double, value);
        const bool writable = std::isfinite(value);
        // Generic so that one check serves different record types. A failed QCOMPARE or QVERIFY
        // returns from this lambda only, not from the test slot, so nothing that depends on its
        // success should follow a call to it.
        auto check = [&](const auto& record) {
            for (const bool indent : {false, true}) {
                // The two writers report the same failure differently: tryToJson gives an empty
                // optional and toJson an empty string. The optional may be dereferenced only past
                // the branch that handles the unwritable case.
                const std::optional<std::string> text = zj::tryToJson(record, {indent, false});
                QCOMPARE(text.has_value(), writable);
                const std::string plain = zj::toJson(record, {indent, false});
                if (!writable) {
                    QVERIFY(plain.empty());
                    continue;
                }
                QCOMPARE(plain, *text);
                QVERIFY(parseJson(plain).IsObject());
            }
        };
        if (where == 0) {
            check(TSimpleMoneyPlacementRequest{"1111", 1, TMoneyPlacementEnum::MONEY_PLACEMENT_DEPOSIT, value});
        } else if (where == 1) {
            TSimpleTicketRequest t;
            t.items.resize(3);
            t.items[2].commodity.quantity = value;
            check(t);
        } else if (where == 2) {
            TSimpleReportRequest r;
            // Infinity stays infinity when narrowed to a single, and 1.25 is exact in both types,
            // so the cast doesn't change what a row means.
            r.image_scale = static_cast<float>(value);
            check(r);
        } else {
            TSimpleTicketRequest t;
            t.date_time = DateTime{value};
            check(t);
        }
    }

    void currencyTextRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("raw");
        // The raw range of a signed 64-bit integer at four decimals sets the limits:
        // 9223372036854775807 steps are 922337203685477.5807 units.
        const qint64 max = std::numeric_limits<qint64>::max(), min = std::numeric_limits<qint64>::min();
        QTest::newRow("largest") << "922337203685477.5807" << true << max;
        QTest::newRow("largest with plus") << "+922337203685477.5807" << true << max;
        QTest::newRow("one above largest") << "922337203685477.5808" << false << qint64(0);
        QTest::newRow("top fraction") << "922337203685477.9999" << false << qint64(0);
        QTest::newRow("largest whole units") << "922337203685477" << true << qint64(9223372036854770000);
        // 922337203685478 × 10000 = 9223372036854780000 is above the largest raw value, while one
        // unit less, in the row before, still fits.
        QTest::newRow("whole units above") << "922337203685478" << false << qint64(0);
        QTest::newRow("whole units above with fraction") << "922337203685478.0001" << false << qint64(0);
        // The negative side reaches one step further than the positive one, so ...5808 is valid
        // with a minus and refused without it.
        QTest::newRow("smallest") << "-922337203685477.5808" << true << min;
        QTest::newRow("one below smallest") << "-922337203685477.5809" << false << qint64(0);
        QTest::newRow("whole units below") << "-922337203685478" << false << qint64(0);
        QTest::newRow("int64 max as units") << "9223372036854775807" << false << qint64(0);
        // The whole part is 2^64. An unsigned 64-bit counter would wrap to 0 and leave a plausible
        // 0.5, so the overflow has to be caught while the digits are read.
        QTest::newRow("beyond uint64") << "18446744073709551616.5" << false << qint64(0);
        QTest::newRow("exponent") << "1e3" << false << qint64(0);
        QTest::newRow("big exponent") << "9.2E+30" << false << qint64(0);
        QTest::newRow("small") << "-0.0001" << true << qint64(-1);
    }
    void currencyTextRange()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, raw);
        const std::optional<Currency> c = Currency::parse(text.toStdString());
        QCOMPARE(c.has_value(), ok);
        // For refused text the raw column is a mere filler and is not compared.
        if (ok) {
            QCOMPARE(c->raw, raw);
            // The text has to come back unchanged apart from a leading plus, which is not written.
            // New rows must therefore be spelled without trailing zeros after the point.
            QCOMPARE(QString::fromStdString(c->toString()), text.startsWith('+') ? text.mid(1) : text);
        }
    }

    // The same local time is written with or without a shift to UTC. The Z marks only the shifted
    // form, and milliseconds are padded to three digits.
    void dateTimeWriting()
    {
        DateTime winter, summer;
        QVERIFY(tryEncodeDateTime({2024, 3, 5, 14, 7, 9, 120}, winter));
        QVERIFY(tryEncodeDateTime({2024, 7, 1, 0, 30, 0, 5}, summer));
        QCOMPARE(dateTimeToIso(winter, false), std::string("2024-03-05T14:07:09.120"));
        QCOMPARE(dateTimeToIso(winter, true), std::string("2024-03-05T13:07:09.120Z"));
        // In July the zone is two hours ahead, so 00:30 on 1 July becomes 22:30 on 30 June: the
        // shift carries through the day and the month. In March, one line up, it is one hour.
        QCOMPARE(dateTimeToIso(summer, true), std::string("2024-06-30T22:30:00.005Z"));
        QCOMPARE(dateTimeToIso(DateTime{}, false), std::string("1899-12-30T00:00:00.000"));
        QCOMPARE(decodeDateTime(DateTime{}).year, 1899);
    }

    void dateTimeReading_data()
    {
        // Accepted forms end up as local time whatever zone the text names, and refused ones leave
        // the field at the zero date-time without failing the read of the record.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("local"); // expected value in local mode, empty for the zero date-time
        QTest::newRow("local") << "\"2024-03-05T14:07:09.120\"" << "2024-03-05T14:07:09.120";
        QTest::newRow("utc winter") << "\"2024-03-05T13:07:09.120Z\"" << "2024-03-05T14:07:09.120";
        QTest::newRow("utc summer") << "\"2024-06-30T22:30:00Z\"" << "2024-07-01T00:30:00.000";
        // 19:07:09 at +05:00 is 14:07:09 UTC, which is 15:07:09 in the test's winter zone.
        QTest::newRow("offset") << "\"2024-03-05T19:07:09+05:00\"" << "2024-03-05T15:07:09.000";
        QTest::newRow("date only") << "\"2024-03-05\"" << "2024-03-05T00:00:00.000";
        QTest::newRow("one-digit fraction") << "\"2024-03-05T14:07:09.5\"" << "2024-03-05T14:07:09.500";
        // A bare number is a day count from 30 December 1899 and is taken as local time, with no
        // zone shift: 45356 is 5 March 2024 and .5 is noon.
        QTest::newRow("number") << "45356.5" << "2024-03-05T12:00:00.000";
        QTest::newRow("null") << "null" << "";
        QTest::newRow("not iso") << "\"05.03.2024 14:07\"" << "";
        // Milliseconds together with a numeric offset make 29 characters. This form is refused,
        // although each of the two is accepted without the other.
        QTest::newRow("too long") << "\"2024-03-05T19:07:09.120+05:00\"" << "";
        QTest::newRow("bad month") << "\"2024-13-05\"" << "";
        QTest::newRow("bool") << "true" << "";
        // Beyond the years 0001..9999 there is no text form to write the value back: the field stays zero.
        QTest::newRow("number before year 1") << "-2552225" << "";
        QTest::newRow("number just before year 1") << "-693594" << "";
        // Day -693593 is 1 January of year 1, the first that can be written, so the row above it
        // lies exactly one day outside.
        QTest::newRow("number on the first day") << "-693593" << "0001-01-01T00:00:00.000";
        // The text itself is in range, but five hours earlier is in the year before 1. The limit
        // therefore has to be tested after the shift; the next row does the same at the upper end.
        QTest::newRow("offset before year 1") << "\"0001-01-01T00:00:00+05:00\"" << "";
        QTest::newRow("offset after year 9999") << "\"9999-12-31T23:00:00-05:00\"" << "";
    }
    void dateTimeReading()
    {
        QFETCH(QString, json);
        QFETCH(QString, local);
        TKKMObject k = TKKMObject::fromJson(("{\"shift_open_date\":" + json + "}").toStdString());
        // An empty expectation stands for the zero date-time, which also has a text of its own and
        // is therefore tested with isZero().
        if (local.isEmpty())
            QVERIFY(k.shift_open_date.isZero());
        else
            QCOMPARE(QString::fromStdString(dateTimeToIso(k.shift_open_date, false)), local);
    }

    // Whatever the reader takes from an answer, the writer can send back: a cash box from the list is saved
    // whole, so one value without a JSON form would make the record unsendable.
    void readValuesAreWritable_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("date as a day count before year 1") << "{\"date_time\":-2552225}";
        QTest::newRow("date shifted before year 1") << "{\"date_time\":\"0001-01-01T00:30:00+05:00\"}";
        QTest::newRow("date shifted after year 9999") << "{\"date_time\":\"9999-12-31T23:59:59-00:01\"}";
        // 1e39 is a normal double but beyond the largest single, about 3.4028235e38. Narrowed
        // without a check it would become infinity, which JSON can't express.
        QTest::newRow("image scale beyond a single") << "{\"image_scale\":1e39}";
        QTest::newRow("negative image scale beyond a single") << "{\"image_scale\":-3.5e38}";
        QTest::newRow("largest single") << "{\"image_scale\":3.4028234e38}";
        // As a double this lies slightly above the largest single, yet it rounds to it. A plain
        // comparison with the limit would refuse a value that the writer itself produces.
        QTest::newRow("largest single as written") << "{\"image_scale\":3.4028235e+38}";
        // This one lies past the midpoint above the largest single, so narrowing would round it to
        // infinity.
        QTest::newRow("just beyond a single") << "{\"image_scale\":3.40282357e38}";
        // A 3 followed by 86 zeros: far too long for any integer type, but well within a double.
        QTest::newRow("quantity of 87 digits") << "{\"items\":[{\"commodity\":{\"quantity\":3" + QString(86, '0') + "}}]}";
    }
    void readValuesAreWritable()
    {
        QFETCH(QString, json);
        TSimpleTicketRequest t;
        QVERIFY(zj::fromJson(json.toStdString(), t));
        const std::optional<std::string> text = zj::tryToJson(t);
        QVERIFY(text.has_value());
        TSimpleTicketRequest back;
        QVERIFY(zj::fromJson(*text, back));
        // Writing what was read back has to give the same text again, so a record doesn't drift
        // when it is loaded and saved repeatedly.
        QCOMPARE(zj::tryToJson(back), text);
    }

    // A number of the answer reads to the double nearest to its text, as the C library reads it, however
    // many digits it has: a value a step off would be written back as another number.
    void numbersReadToNearest_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("87 digits") << "3" + QString(86, '0');
        QTest::newRow("money with 22 decimals") << "52340.5100000000000000000001";
        // 2^53 + 1 lies midway between the doubles ...992 and ...994, and the tie goes to ...992,
        // whose last bit is even.
        QTest::newRow("halfway between two doubles, 17 digits") << "9007199254740993";
        QTest::newRow("just below a half-way point") << "9007199254740992.9999999999999999999";
        QTest::newRow("smallest normal, long") << "2.2250738585072011e-308";
        QTest::newRow("3e86") << "3e86";
        QTest::newRow("0.1 in 60 digits") << "0.100000000000000005551115123125782702118158340454101562500000";
    }
    void numbersReadToNearest()
    {
        QFETCH(QString, number);
        const std::string text = number.toStdString();
        TSimpleMoneyPlacementRequest r;
        QVERIFY(zj::fromJson("{\"sum\":" + text + "}", r));
        // strtod serves as the reference because it rounds the whole text once, however many
        // digits it has.
        const double nearest = std::strtod(text.c_str(), nullptr);
        // Not QCOMPARE: it compares doubles with a tolerance.
        QVERIFY2(r.sum == nearest, qPrintable(QString::number(r.sum, 'g', 17) + " read, nearest is " +
                                              QString::number(nearest, 'g', 17)));
    }

    // The exact reading keeps what RapidJSON's own gives for everything but the last step of a double: the
    // kind of each integer, zero for numbers below the smallest double, and the refusals with their offsets.
    void documentLikeRapidJson_data()
    {
        // Covers zj::parseDocument, the parsing step itself, where the kind a number is stored as
        // matters as much as its value.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected"); // kind and value as read, or "error"
        QTest::newRow("int") << "-2147483648" << "int -2147483648";
        QTest::newRow("uint") << "4294967295" << "uint 4294967295";
        QTest::newRow("int64") << "-2147483649" << "int64 -2147483649";
        QTest::newRow("smallest int64") << "-9223372036854775808" << "int64 -9223372036854775808";
        QTest::newRow("uint64") << "18446744073709551615" << "uint64 18446744073709551615";
        // 2^64 is one more than the largest unsigned integer, so the number turns into a double
        // instead of being refused or wrapped.
        QTest::newRow("beyond 64 bits") << "18446744073709551616" << "double 1.8446744073709552e+19";
        QTest::newRow("below the smallest int64") << "-9223372036854775809" << "double -9.2233720368547758e+18";
        // Without a fraction or exponent, -0 is an integer, so the sign is lost.
        QTest::newRow("minus zero integer") << "-0" << "int 0";
        QTest::newRow("zero with a large exponent") << "0e39" << "double 0";
        QTest::newRow("zero with many decimals") << "0.000000000000000000000000e30" << "double 0";
        // Too small a number becomes 0, while too large a one (1e400 below) is an error: the two
        // ends are treated differently on purpose.
        QTest::newRow("below the smallest double") << "1e-400" << "double 0";
        QTest::newRow("small, long") << "0.00000000000000000000000000000000000000000000000000001e-300" << "double 0";
        QTest::newRow("beyond the largest double") << "1e400" << "error";
        QTest::newRow("largest double") << "1.7976931348623157e308" << "double 1.7976931348623157e+308";
        // The test adds a bracket on each side, giving [[1, 2], so the inner list is closed and
        // the outer one is not.
        QTest::newRow("not a number") << "[1, 2" << "error";
        QTest::newRow("leading zero") << "01" << "error";
    }
    void documentLikeRapidJson()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        // Wrapping the number in a list makes the parser meet it inside a larger document, with a
        // character following it, and gives a fixed place, d[0], to read it from.
        const std::string text = "[" + json.toStdString() + "]";
        rapidjson::Document d;
        const bool ok = zj::parseDocument(d, text);
        // The returned flag and the document's own error state must agree, because callers may
        // look at either.
        QCOMPARE(ok, !d.HasParseError());
        if (expected == "error") {
            QVERIFY(!ok);
            rapidjson::Document own;
            own.Parse(text.data(), text.size());
            // The error code and offset can be compared only when RapidJSON's own reading refuses
            // the text too; otherwise the refusal checked above is all that is required.
            if (own.HasParseError()) {
                QCOMPARE(d.GetParseError(), own.GetParseError());
                QCOMPARE(d.GetErrorOffset(), own.GetErrorOffset());
            }
            return;
        }
        QVERIFY(ok);
        const rapidjson::Value& v = d[0];
        QString got;
        // The order of these tests matters: RapidJSON answers yes to several kinds for one number,
        // and a small positive integer counts as int, uint, int64 and uint64 at once. Asking for
        // the narrowest first gives each value a single name.
        if (v.IsInt())
            got = "int " + QString::number(v.GetInt());
        else if (v.IsUint())
            got = "uint " + QString::number(v.GetUint());
        else if (v.IsInt64())
            got = "int64 " + QString::number(v.GetInt64());
        else if (v.IsUint64())
            got = "uint64 " + QString::number(v.GetUint64());
        else
            got = "double " + QString::number(v.GetDouble(), 'g', 17);
        QCOMPARE(got, expected);
    }

    void manufactureDate_data()
    {
        // The number after the first five characters counts milliseconds from the start of 2021. A
        // text without a usable number there gives the zero date-time.
        QTest::addColumn<QString>("vendorId");
        QTest::addColumn<QString>("expected"); // empty: the zero date-time
        // The prefix is SWK00 and the remaining 0 means no time passed, hence the very start of
        // 2021.
        QTest::newRow("start") << "SWK000" << "2021-01-01T00:00:00.000";
        // 86400000 ms is 24 × 60 × 60 × 1000, exactly one day.
        QTest::newRow("one day") << "ABCDE86400000" << "2021-01-02T00:00:00.000";
        // These five letters take ten bytes in UTF-8, so the prefix has to be skipped by
        // characters and not by bytes.
        QTest::newRow("cyrillic prefix") << "ЗНМКЗ86400000" << "2021-01-02T00:00:00.000";
        QTest::newRow("five chars") << "ABCDE" << "";
        QTest::newRow("short") << "ABC" << "";
        QTest::newRow("not a number") << "ABCDE12x" << "";
        // The digits fit a 64-bit integer, but the date they lead to is far beyond what a
        // date-time can hold.
        QTest::newRow("out of range") << "ABCDE9223372036854775807" << "";
        QTest::newRow("empty") << "" << "";
    }
    // The record's own vendor_id is used when no argument is given. The final check passes a
    // number instead: 31536000000 ms is 365 days, which leads to the start of 2022 for each row,
    // even those whose own number is unusable.
    void manufactureDate()
    {
        QFETCH(QString, vendorId);
        QFETCH(QString, expected);
        TKKMObject k;
        k.vendor_id = vendorId.toStdString();
        const DateTime d = k.manufactureDate();
        if (expected.isEmpty()) {
            QVERIFY(d.isZero());
            QCOMPARE(decodeDateTime(d).year, 1899);
        } else {
            QCOMPARE(QString::fromStdString(dateTimeToIso(d, false)), expected);
        }
        // An explicit value wins over the record's own factory number.
        QCOMPARE(decodeDateTime(k.manufactureDate("XXXXX31536000000")).year, 2022);
    }

    // A tenantId of zero or below does not make the registration count as filled in, but one real
    // value elsewhere does, be it a taxation type or just an address.
    void registrationData()
    {
        TRegInfoRecord r;
        QVERIFY(!r.isAssigned());
        r.org.tenantId = 0;
        QVERIFY(!r.isAssigned());
        r.org.tenantId = -4;
        QVERIFY(!r.isAssigned());
        r.org.taxation_type = 1;
        QVERIFY(r.isAssigned());
        TRegInfoRecord p;
        p.pos.address = "ул. Абая, 1";
        QVERIFY(p.isAssigned());
    }

    void extendedAnswers()
    {
        TExtendedTicketResponse t;
        // The trailing "BODY": null matches the body field as well, but the first match counts, so
        // the amounts read earlier are not wiped out.
        QVERIFY(zj::fromJson(R"({"command_type": 1, "fr_shift_number": 3, "body": {"amounts": {"change":
            {"bills": 12, "coins": 50}}}, "fiscal_id": "123", "BODY": null})", t));
        QCOMPARE(commandTypeName(t.command_type), std::string("COMMAND_TICKET"));
        // A number without a known command still gets a printable name, so the result can be shown
        // without a check.
        QCOMPARE(commandTypeName(99), std::string("UNKNOWN_COMMAND_TYPE"));
        QCOMPARE(t.fr_shift_number, 3);
        QCOMPARE(t.fiscal_id, std::string("123"));
        QVERIFY(t.body.isAssigned());
        TExtendedReportResponse r;
        // A number where the body object belongs leaves the body unassigned, while the totals
        // before it are kept.
        QVERIFY(zj::fromJson(R"({"report_type": 1, "total_payments": [1.5, 2], "body": 5})", r));
        QCOMPARE(r.total_payments.size(), size_t(2));
        QCOMPARE(r.total_payments[0].raw, 15000);
        QVERIFY(!r.body.isAssigned());
        const auto d = parseJson(zj::toJson(r, {true, false}));
        // An unassigned body keeps its key and is written as null, so the set of keys doesn't
        // depend on the content.
        QVERIFY(d["body"].IsNull());
        QVERIFY(d.HasMember("ads_info") && d.HasMember("total_payments"));
    }

    // Typed amounts: "." only, past four decimals half to even, beyond the range flagged and never wrapped.
    void typedMoney_data()
    {
        // Three outcomes are told apart: unreadable text, a readable amount that is too large, and
        // a value. In the first two the value is 0, so the flags have to be looked at before it.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("outOfRange");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("whole") << "1500" << true << false << qint64(15000000);
        QTest::newRow("four decimals") << "0.0001" << true << false << qint64(1);
        QTest::newRow("tie to even, down") << "0.00005" << true << false << qint64(0);
        // 1.5 steps go to the even 2. The digits are rounded as decimals here, so the tie is
        // exact, unlike the JSON number 0.00015 in currency_data().
        QTest::newRow("tie to even, up") << "0.00015" << true << false << qint64(2);
        // Digits beyond the fifth decimal still count: the trailing 1 lifts the value above the
        // tie, so it rounds up.
        QTest::newRow("above the tie") << "0.000050001" << true << false << qint64(1);
        QTest::newRow("leading point") << ".5" << true << false << qint64(5000);
        QTest::newRow("trailing point") << "7." << true << false << qint64(70000);
        QTest::newRow("largest") << "922337203685477.5807" << true << false << std::numeric_limits<qint64>::max();
        // The digits give 5807.5 steps in the fraction, and the tie goes up to 5808, one more than
        // fits. The range has to be checked after rounding, not before.
        QTest::newRow("rounds past the largest") << "922337203685477.58075" << true << true << qint64(0);
        QTest::newRow("beyond the range") << "99999999999999999999" << true << true << qint64(0);
        QTest::newRow("empty") << "" << false << false << qint64(0);
        QTest::newRow("lone point") << "." << false << false << qint64(0);
        QTest::newRow("two points") << "1.2.3" << false << false << qint64(0);
        QTest::newRow("comma") << "1,5" << false << false << qint64(0);
        QTest::newRow("sign") << "-1" << false << false << qint64(0);
    }
    void typedMoney()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(bool, outOfRange);
        QFETCH(qint64, raw);
        const TypedMoney m = readTypedMoney(text.toStdString());
        QCOMPARE(m.readable, readable);
        QCOMPARE(m.outOfRange, outOfRange);
        QCOMPARE(m.value.raw, raw);
    }

    // The rest of the money rules, all in the records library: price × quantity, formatting, ticket totals.
    void moneyRules()
    {
        // price × quantity is rounded once, half to even, and refuses what leaves the range.
        QCOMPARE(multiplyMoney(*Currency::parse("2450"), 1.25)->raw, qint64(30625000));
        // One step times 0.5 is half a step and goes to 0; three steps, in the next line, give 1.5
        // and go to 2.
        QCOMPARE(multiplyMoney(*Currency::parse("0.0001"), 0.5)->raw, qint64(0));   // a tie, to even
        QCOMPARE(multiplyMoney(*Currency::parse("0.0003"), 0.5)->raw, qint64(2));   // a tie, to even
        // Both an overflow and a quantity that is not a number give an empty result, so the caller
        // has to test it before use.
        QVERIFY(!multiplyMoney(*Currency::parse("922337203685477.5807"), 2.0));
        QVERIFY(!multiplyMoney(*Currency::parse("1"), std::nan("")));
        // Two decimals, half away from zero, with the separator asked for.
        QCOMPARE(formatMoney(*Currency::parse("1500.505")), std::string("1500.51"));
        // -0.004 rounds to zero, and the minus sign is dropped with it, so no "-0,00" is shown.
        QCOMPARE(formatMoney(*Currency::parse("-0.004"), ","), std::string("0,00"));
        QCOMPARE(formatMoney(*Currency::parse("107.1429"), ","), std::string("107,14"));

        // Totals: the positions' sums less their discounts plus their markups, then the ticket's modifier.
        auto item = [](const char* sum, const char* discount, const char* markup) {
            TSimpleItem i;
            i.commodity.sum = *Currency::parse(sum);
            i.discount.sum = *Currency::parse(discount);
            i.markup.sum = *Currency::parse(markup);
            return i;
        };
        // Order of use: addItem() once per position, then finish() once with the ticket's own
        // modifier. The amount to pay is read after that.
        TicketTotals t;
        t.addItem(item("100", "20", "0"));
        t.addItem(item("50", "0", "5.5"));
        t.finish(0, *Currency::parse("30"));
        QVERIFY(t.inRange);
        // itemsSum is 100 + 50 and leaves out the positions' discounts and markups; they enter
        // toPay only.
        QCOMPARE(t.itemsSum.raw, qint64(1500000));
        QCOMPARE(t.toPay.raw, qint64(1055000)); // 150 − 20 + 5.5 − 30
        TicketTotals low;
        low.addItem(item("100", "0", "0"));
        // 100 - 250 would be -150, and the amount is held at zero.
        low.finish(0, *Currency::parse("250"));
        QCOMPARE(low.toPay.raw, qint64(0)); // never below zero
        TicketTotals huge;
        huge.addItem(item("922337203685477.5807", "0", "0"));
        huge.addItem(item("1", "0", "0"));
        huge.finish(1, Currency{});
        QVERIFY(!huge.inRange); // flagged, never wrapped
        // On overflow the sum stays at the largest value, which looks like an ordinary amount, so
        // inRange has to be checked before it is used.
        QCOMPARE(huge.itemsSum.raw, std::numeric_limits<qint64>::max());
    }

    // Whether a command whose answer was lost went through, judged from the cash box before and after.
    void operationCheck_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("verdict");
        using K = ExpectedChange::Kind;
        // The verdicts travel through the table as int, which spares registering the enum with
        // Qt's meta-type system.
        const int yes = int(CheckVerdict::Registered), no = int(CheckVerdict::NotRegistered),
                  unknown = int(CheckVerdict::Unknown);
        // `change` names what moved: doc (next document), sale+N (sale sum), cash+N, closed, shift (a new shift's
        // first document), doc2 (two documents).
        QTest::newRow("ticket registered") << int(K::Ticket) << qint64(1500) << "doc sale+1500" << yes;
        // Counters that are readable and wholly unchanged are the one sign that the command did
        // not go through. Any movement that doesn't fit gives Unknown instead, since something
        // else may have caused it.
        QTest::newRow("ticket, nothing moved") << int(K::Ticket) << qint64(1500) << "" << no;
        QTest::newRow("ticket, another sum") << int(K::Ticket) << qint64(1500) << "doc sale+700" << unknown;
        // The sale sum fits, but two documents were made. Either could be the ticket, so its
        // registration is not confirmed.
        QTest::newRow("ticket and another document") << int(K::Ticket) << qint64(1500) << "doc2 sale+1500"
                                                     << unknown;
        QTest::newRow("ticket, sum without document") << int(K::Ticket) << qint64(1500) << "sale+1500" << unknown;
        QTest::newRow("deposit") << int(K::MoneyPlacement) << qint64(300) << "doc cash+300" << yes;
        QTest::newRow("withdrawal") << int(K::MoneyPlacement) << qint64(-300) << "doc cash-300" << yes;
        QTest::newRow("deposit of another sum") << int(K::MoneyPlacement) << qint64(300) << "doc cash+200" << unknown;
        QTest::newRow("money with a sale beside") << int(K::MoneyPlacement) << qint64(300) << "doc cash+300 sale+1"
                                                  << unknown;
        // A shift report makes a document and leaves the sums alone, so a change in cash beside it
        // points to something else.
        QTest::newRow("X report") << int(K::ShiftReport) << qint64(0) << "doc" << yes;
        QTest::newRow("X report, cash moved") << int(K::ShiftReport) << qint64(0) << "doc cash+5" << unknown;
        QTest::newRow("Z report") << int(K::ClosingReport) << qint64(0) << "doc closed" << yes;
        // The document alone is not enough for a closing report: the shift must also be closed
        // afterwards.
        QTest::newRow("Z report, shift still open") << int(K::ClosingReport) << qint64(0) << "doc" << unknown;
        QTest::newRow("Z report, nothing moved") << int(K::ClosingReport) << qint64(0) << "" << no;
    }
    void operationCheck()
    {
        QFETCH(int, kind);
        QFETCH(qint64, amount);
        QFETCH(QString, change);
        QFETCH(int, verdict);
        CashBoxCounters before;
        before.shift = 4;
        before.document = 17;
        before.shiftOpen = true;
        before.cash = Currency::fromUnits(1000);
        // The four sums start from different values, so a mix-up between them would show.
        before.nonNullable = {Currency::fromUnits(10), Currency::fromUnits(20), Currency::fromUnits(30),
                              Currency::fromUnits(40)};
        CashBoxCounters after = before;
        // Each word changes one counter. For the sums, the part after the four letters is the
        // signed number: cash-300 gives -300, and sale+1500 gives 1500, as the conversion accepts
        // a leading plus.
        for (const QString& part : change.split(' ', Qt::SkipEmptyParts)) {
            if (part == "doc")
                after.document += 1;
            else if (part == "doc2")
                after.document += 2;
            else if (part == "closed")
                after.shiftOpen = false;
            else if (part.startsWith("sale"))
                after.nonNullable[2] += Currency::fromUnits(part.mid(4).toLongLong());
            else if (part.startsWith("cash"))
                after.cash += Currency::fromUnits(part.mid(4).toLongLong());
        }
        ExpectedChange e;
        e.kind = static_cast<ExpectedChange::Kind>(kind);
        // The operation is also the index of its sum, which is why the word sale moves
        // nonNullable[2] above.
        e.operation = 2; // a sale
        e.amount = Currency::fromUnits(amount);
        QCOMPARE(int(judgeChange(before, after, e)), verdict);
    }

    // A command sent in a closed shift opens a new one: its document is the first of the next shift.
    void operationCheckOpensShift()
    {
        // Document numbers start again with each shift, so the expected step is from shift 4,
        // document 9, to shift 5, document 1, and not to document 10.
        CashBoxCounters before;
        before.shift = 4;
        before.document = 9;
        before.shiftOpen = false;
        CashBoxCounters after = before;
        after.shift = 5;
        after.document = 1;
        after.shiftOpen = true;
        after.cash = Currency::fromUnits(50);
        ExpectedChange e{ExpectedChange::Kind::MoneyPlacement, 0, Currency::fromUnits(50), {}};
        QCOMPARE(judgeChange(before, after, e), CheckVerdict::Registered);
        // A second document in the new shift means that something else was registered too, and the
        // deposit can no longer be told from it.
        after.document = 2;
        QCOMPARE(judgeChange(before, after, e), CheckVerdict::Unknown);
    }

    // A ticket moves its operation's sum by its total and the cash by its cash part less the change, into the
    // drawer for a sale or a purchase return, out of it for a purchase or a sale return.
    void operationCheckTicketCash_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("cashPaid");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("cashMoved");
        QTest::addColumn<int>("verdict");
        const int yes = int(CheckVerdict::Registered), unknown = int(CheckVerdict::Unknown);
        // A total of 1500 throughout.
        QTest::newRow("sale in cash with change") << 2 << "2000" << "2000" << "1500" << yes;
        // The document and the sale sum fit, yet the cash did not move although cash was paid. One
        // counter that contradicts the ticket is enough for Unknown.
        QTest::newRow("sale in cash, cash unmoved") << 2 << "2000" << "2000" << "0" << unknown;
        QTest::newRow("sale in cash, the cash paid kept whole") << 2 << "2000" << "2000" << "2000" << unknown;
        QTest::newRow("sale by card") << 2 << "0" << "1500" << "0" << yes;
        QTest::newRow("sale by card, cash came in") << 2 << "0" << "1500" << "1500" << unknown;
        QTest::newRow("sale in part in cash") << 2 << "700" << "1500" << "700" << yes;
        // Paid 1800 for 1500 leaves 300 in change. Of the 1000 in cash, 700 stays in the drawer.
        QTest::newRow("sale in part in cash, with change") << 2 << "1000" << "1800" << "700" << yes;
        QTest::newRow("sale return in cash") << 3 << "1500" << "1500" << "-1500" << yes;
        QTest::newRow("sale return, cash in instead of out") << 3 << "1500" << "1500" << "1500" << unknown;
        QTest::newRow("purchase in cash") << 0 << "1500" << "1500" << "-1500" << yes;
        QTest::newRow("purchase return in cash") << 1 << "1500" << "1500" << "1500" << yes;
    }
    void operationCheckTicketCash()
    {
        QFETCH(int, operation);
        QFETCH(QString, cashPaid);
        QFETCH(QString, paid);
        QFETCH(QString, cashMoved);
        QFETCH(int, verdict);
        CashBoxCounters before;
        before.shift = 4;
        before.document = 17;
        before.shiftOpen = true;
        before.cash = Currency::fromUnits(5000);
        CashBoxCounters after = before;
        after.document += 1;
        // The operation's own sum grows by the total even for returns; the direction shows only in
        // the cash.
        after.nonNullable[static_cast<size_t>(operation)] += Currency::fromUnits(1500);
        after.cash += *Currency::parse(cashMoved.toStdString());
        // ticketChange works out the expected cash from these amounts: the cash paid less the
        // change, which is the sum paid less the total. For a cash sale, 2000 - (2000 - 1500) =
        // 1500.
        const ExpectedChange e = ticketChange(operation, Currency::fromUnits(1500),
                                              *Currency::parse(cashPaid.toStdString()),
                                              *Currency::parse(paid.toStdString()));
        QCOMPARE(int(judgeChange(before, after, e)), verdict);
        QVERIFY(confirmedBySumsAlone(e)); // another till's ticket of these sums looks the same
    }

    // Counters that could not be read never say "not registered", nor "registered".
    void operationCheckUnreadable_data()
    {
        QTest::addColumn<bool>("beforeReadable");
        QTest::addColumn<bool>("afterReadable");
        QTest::addColumn<bool>("moved");
        // Counters that failed to read are equal on both sides, which looks just like nothing
        // having moved. The readable flag has to be asked first.
        QTest::newRow("unreadable before and after, alike") << false << false << false;
        QTest::newRow("unreadable before, the change after") << false << true << true;
        QTest::newRow("readable before, unreadable after") << true << false << false;
    }
    void operationCheckUnreadable()
    {
        QFETCH(bool, beforeReadable);
        QFETCH(bool, afterReadable);
        QFETCH(bool, moved);
        CashBoxCounters before;
        before.shiftOpen = true;
        before.readable = beforeReadable;
        CashBoxCounters after = before;
        after.readable = afterReadable;
        // The change made here is exactly the expected deposit, so nothing but the readable flag
        // keeps the verdict from being Registered.
        if (moved) {
            after.document += 1;
            after.cash += Currency::fromUnits(300);
        }
        const ExpectedChange e{ExpectedChange::Kind::MoneyPlacement, 0, Currency::fromUnits(300), {}};
        QCOMPARE(judgeChange(before, after, e), CheckVerdict::Unknown);
    }

    // The counters of one cash box in a GetKKMList answer, read strictly.
    void findCounters_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("readable");
        // A complete, valid entry. The %1 before the closing brace is a slot for further members,
        // filled through QString::arg, so each use of the entry has to call arg, if only with
        // empty text.
        const QString entry = R"({"ofd_id":7,"shift_state":1,"fr_shift_number":57,"shift_document_number":14,)"
                              R"("non_nullable_sums":[1,2.5,3,4],"cash_sum":52340.5%1})";
        const int found = int(CounterReading::Status::Found), missing = int(CounterReading::Status::Missing),
                  twice = int(CounterReading::Status::Duplicated);
        auto one = [&](const QString& extra) { return "[" + entry.arg(extra) + "]"; };
        QTest::newRow("found") << one("") << found << true;
        // The last entry holds the id as the text "7". It is not counted as the cash box looked
        // for, otherwise the box would be listed twice.
        QTest::newRow("among others") << "[{\"ofd_id\":8}," + entry.arg("") + ",{\"ofd_id\":\"7\"}]" << found << true;
        QTest::newRow("not listed") << R"([{"ofd_id":8}])" << missing << false;
        QTest::newRow("empty list") << "[]" << missing << false;
        // Two entries for one box are refused even when they are identical, so no choice is made
        // between them.
        QTest::newRow("listed twice") << "[" + entry.arg("") + "," + entry.arg("") + "]" << twice << false;
        QTest::newRow("listed twice, the second stale")
            << "[" + entry.arg("") + R"(,{"ofd_id":7,"fr_shift_number":56}])" << twice << false;
        // Record reading would turn this string into 0, which looks like a real document number.
        // Here the entry is found, but its counters are marked unreadable, so judgeChange() won't
        // draw a conclusion from them.
        QTest::newRow("document number as a string")
            << R"([{"ofd_id":7,"shift_state":1,"fr_shift_number":57,"shift_document_number":"14",)"
               R"("non_nullable_sums":[1,2,3,4],"cash_sum":5}])"
            << found << false;
        QTest::newRow("cash as a string")
            << R"([{"ofd_id":7,"shift_state":1,"fr_shift_number":57,"shift_document_number":14,)"
               R"("non_nullable_sums":[1,2,3,4],"cash_sum":"5"}])"
            << found << false;
        QTest::newRow("a sum null")
            << R"([{"ofd_id":7,"shift_state":1,"fr_shift_number":57,"shift_document_number":14,)"
               R"("non_nullable_sums":[1,null,3,4],"cash_sum":5}])"
            << found << false;
        // The four sums are needed in full; a shorter list is not padded with zeros as it is when
        // a cash box record is read.
        QTest::newRow("three sums")
            << R"([{"ofd_id":7,"shift_state":1,"fr_shift_number":57,"shift_document_number":14,)"
               R"("non_nullable_sums":[1,2,3],"cash_sum":5}])"
            << found << false;
        QTest::newRow("shift number negative")
            << R"([{"ofd_id":7,"shift_state":1,"fr_shift_number":-1,"shift_document_number":14,)"
               R"("non_nullable_sums":[1,2,3,4],"cash_sum":5}])"
            << found << false;
        QTest::newRow("shift state missing")
            << R"([{"ofd_id":7,"fr_shift_number":57,"shift_document_number":14,)"
               R"("non_nullable_sums":[1,2,3,4],"cash_sum":5}])"
            << found << false;
        // Being listed and being readable are separate answers: the box is there, but nothing can
        // be judged from it.
        QTest::newRow("nothing but the id") << R"([{"ofd_id":7}])" << found << false;
    }
    void findCounters()
    {
        QFETCH(QString, list);
        QFETCH(int, status);
        QFETCH(bool, readable);
        rapidjson::Document d;
        d.Parse(list.toStdString().c_str());
        // Makes sure the row itself is well-formed JSON, so that a typing slip in the table isn't
        // taken for a result of the search.
        QVERIFY(!d.HasParseError());
        // The :: reaches the library function that this slot's name hides. The rows are written
        // for the cash box with id 7.
        const CounterReading r = ::findCounters(d, 7);
        QCOMPARE(int(r.status), status);
        QCOMPARE(r.counters.readable, readable);
        // The values are compared only for readable rows, all of which contain the common entry,
        // so one set of expected numbers serves them.
        if (readable) {
            QCOMPARE(r.counters.shift, 57u);
            QCOMPARE(r.counters.document, 14u);
            QVERIFY(r.counters.shiftOpen);
            QCOMPARE(r.counters.cash, *Currency::parse("52340.5"));
            QCOMPARE(r.counters.nonNullable[1], *Currency::parse("2.5"));
        }
    }
    // A single object is refused with an exception even though its id matches. An answer of the
    // wrong shape must not pass for a list without the box, which would give Missing.
    void findCountersNotAList()
    {
        rapidjson::Document d;
        d.Parse(R"({"ofd_id":7})");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ::findCounters(d, 7));
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
