/*
 * Drives a development cash register service through its HTTP server and compares the answers, the
 * stored sums and the printed documents with worked values. A fixture starts service and server
 * before every slot and data row and stops them afterwards, so a test may change cash boxes and
 * operators freely. Requests mostly go through post(), which turns a reply into an Answer, and
 * kkm() reads a cash box back to show what a command did. Some tests bypass HTTP and call the
 * service or server object directly, to set faults and clocks or to read documents and state.
 */
#include "DevServiceFixture.h"
#include "TestCert.h"
#include "HttpClient.h"

#include <httplib.h>

#include <QtTest>

#include <cmath>
#include <QImage>

#include <rapidjson/document.h>

#include <set>
#include <sstream>

namespace {

// One reply, both raw and parsed. A body that is not a JSON object with a response_code, such as a
// PNG picture, leaves code at -1, and documentCopies relies on that to tell a picture from a
// refusal.
struct Answer
{
    int status = 0;
    int code = -1;
    rapidjson::Document doc;
    std::string body;
    // Needs a parsed object that has response_data, since RapidJSON asserts on a missing member.
    // The reference points into doc and is valid as long as this Answer lives.
    const rapidjson::Value& data() const { return doc["response_data"]; }
};

} // namespace

class TestDevService : public QObject
{
    Q_OBJECT
    DevServiceFixture m_dev;
    // Borrowed from m_dev, which owns both objects. init() sets the pointers anew, and after
    // cleanup() they must not be used.
    DevService* m_service = nullptr;
    DevServer* m_server = nullptr;

    // Sends one command and waits for the reply. The default PIN belongs to the operator with id
    // 1, who may do everything the tests set up; an empty PIN leaves the parameter out, which is
    // not the same request as one with a wrong PIN.
    std::unique_ptr<Answer> post(const std::string& command, const std::string& body, const std::string& pin = "1111")
    {
        auto c = std::make_unique<HttpClient>(m_server->baseUrl() + command, HttpRequestMethod::Post);
        c->setRequestBody(body);
        if (!pin.empty())
            c->setParam("pin", pin);
        const HttpResponse r = HttpClient::send(std::move(c));
        auto a = std::make_unique<Answer>();
        a->status = r.statusCode;
        a->body = r.responseBody;
        // A parse error is kept in doc and not reported here, so tests can send for broken bodies
        // and look at HasParseError() or at the raw text.
        a->doc.Parse(r.responseBody.c_str());
        if (a->doc.IsObject() && a->doc.HasMember("response_code"))
            a->code = a->doc["response_code"].GetInt();
        return a;
    }

    // Fetches the list from the server on every call and returns a copy, so a value taken before a
    // command stays as it was and can be compared with a later one. An unknown number gives a
    // default object with ofd_id 0, which the deletion test looks for.
    TKKMObject kkm(uint32_t ofdId)
    {
        auto a = post("GetKKMList", "{}");
        std::vector<TKKMObject> list;
        zj::readValue(a->data(), list);
        for (const auto& k : list)
            if (k.ofd_id == ofdId)
                return k;
        return {};
    }

    // Builds a ticket of one position with a cash and a card payment, both present even when one
    // is 0. The position's sum is price times quantity, and the discount comes off the ticket
    // total alone: "450.5" and "2" give 901 for both, while "100", "1" and a discount of "150"
    // give a sum of 100 and a total of -50. It is static so that refusals_data can call it without
    // a running server.
    static std::string ticket(uint32_t kkm, const char* price, const char* qty, const char* cash, const char* card,
                              const char* discount = "0")
    {
        return std::string("{\"kkm_ofd_id\":") + std::to_string(kkm) +
               ",\"operation\":2,\"items\":[{\"type\":1,\"commodity\":{\"name\":\"Молоко 2,5%\",\"quantity\":" + qty +
               ",\"price\":" + price + ",\"sum\":" + std::to_string(std::atof(price) * std::atof(qty)) +
               ",\"section_code\":\"Секция 1\",\"measure_unit_code\":\"796\"}}],\"payments\":[{\"type\":0,\"sum\":" +
               cash + "},{\"type\":1,\"sum\":" + card + "}],\"amounts\":{\"total\":" +
               std::to_string(std::atof(price) * std::atof(qty) - std::atof(discount)) +
               ",\"discount\":{\"name\":\"\",\"sum\":" + discount + "}}}";
    }
    // One position of 100 with `commodity` fields added, paid 100 in cash; `ticket` adds ticket fields.
    static QString sale(const QString& commodity, const QString& ticket = {}, const QString& total = "100",
                        int operation = 2)
    {
        // The added fields come first: the first of two equal keys counts.
        return QString(R"({"kkm_ofd_id":100213,"operation":%1,"items":[{"type":1,"commodity":{"name":"Хлеб"%2,)"
                       R"("quantity":1,"price":100,"sum":100,"section_code":"Секция 1","measure_unit_code":"796"}}],)"
                       R"("payments":[{"type":0,"sum":100}],"amounts":{"total":%3}%4})")
            .arg(operation)
            .arg(commodity, total, ticket);
    }

private slots:
    // Qt Test calls this before each slot and again before each data row, but after the _data
    // function, so a _data function must not touch m_service or m_server. If the start fails, the
    // slot itself is not run.
    void init()
    {
        QVERIFY(m_dev.start());
        m_service = m_dev.service.get();
        m_server = m_dev.server.get();
    }
    void cleanup() { m_dev.stop(); }

    void readCommands()
    {
        // The version is answered without a PIN; the other commands are refused without one, as
        // the "no pin" row shows for GetKKMList.
        auto v = post("GetVersionInfo", "", "");
        QCOMPARE(v->code, 0);
        QVERIFY(QByteArray(v->data()["current"]["versionName"].GetString()).size() > 0);

        auto ops = post("GetOperatorList", "{}", "2222");
        QCOMPARE(ops->data().Size(), 1u); // a senior cashier sees only themself
        QCOMPARE(ops->data()[0]["role"].GetInt(), 2);
        auto all = post("GetOperatorList", "{}");
        QCOMPARE(all->data().Size(), 3u);
        QCOMPARE(all->data()[0]["id"].GetInt(), 1); // the caller first

        QCOMPARE(post("GetKKMList", "{}")->data().Size(), 5u);
        QCOMPARE(post("GetKKMList", "{}", "3333")->data().Size(), 1u); // only the bound cash box

        QCOMPARE(post("GetOFDList", "{}")->data().Size(), 3u);
        // With a uid in the body the list shrinks from three entries to the one that matches.
        auto one = post("GetOFDList", R"({"uid":"76A41602F148468EA85FA0ECBA8B4BBB"})");
        QCOMPARE(one->data().Size(), 1u);
        QCOMPARE(one->data()[0]["vendorIdPrefix"].GetString(), "DLDKZ");

        auto vid = post("GetVendorId", R"({"ofd_uid":"3C9E5B1A0D7F4E2C8B6A9F1E2D3C4B5A"})");
        QCOMPARE(vid->code, 0);
        const std::string vendorId = vid->data()["vendor_id"].GetString();
        // The identifier starts with the five-letter prefix of the chosen OFD and also encodes the
        // manufacture date, which is decoded from it and compared with the date sent beside it.
        QCOMPARE(vendorId.substr(0, 5), std::string("TMRKZ"));
        QVERIFY(decodeDateTime(manufactureDateFromVendorId(vendorId)).year >= 2026);
        DateTime made;
        QVERIFY(tryIsoToDateTime(vid->data()["manufacture_date"].GetString(), made));
        // The text form carries whole milliseconds; the day fraction may differ below that.
        QVERIFY(std::abs(made.value - manufactureDateFromVendorId(vendorId).value) * 86400000.0 < 1.0);
    }

    void cashBoxesAndOperators()
    {
        TKKMObject k = kkm(100214);
        k.local_name = "Экспресс-касса";
        k.custom_data = FreeObject::withString({}, "AdvertisingText", "Строка 1\r\nСтрока 2");
        // Sent to show that it is ignored: the sum read back below is still 0, while the name and
        // the two-line text are stored.
        k.cash_sum = *Currency::parse("999999"); // the service keeps its own sums
        QCOMPARE(post("SaveKKM", k.asJson(false, false))->code, 0);
        const TKKMObject saved = kkm(100214);
        QCOMPARE(saved.local_name, std::string("Экспресс-касса"));
        QCOMPARE(saved.custom_data.stringMember("AdvertisingText"), std::string("Строка 1\r\nСтрока 2"));
        QCOMPARE(saved.cash_sum.raw, 0);

        // A number that is not in the list creates a cash box, so the count goes from 5 to 6; a
        // known number updates the existing one.
        TKKMObject fresh;
        fresh.ofd_id = 555001;
        fresh.ofd_token = 42;
        fresh.ofd_uid = "A1B2C3D4E5F60718293A4B5C6D7E8F90";
        QCOMPARE(post("SaveKKM", fresh.asJson(false, false))->code, 0);
        QCOMPARE(kkm(555001).ofd_token, 42u);
        QCOMPARE(post("GetKKMList", "{}")->data().Size(), 6u);

        QCOMPARE(post("DeleteKKM", saved.asJson(false, false))->code, 0);
        // kkm() finds nothing and returns its default object, whose ofd_id is 0.
        QCOMPARE(kkm(100214).ofd_id, 0u);
        auto ops = post("GetOperatorList", "{}");
        for (const auto& o : ops->data().GetArray())
            for (const auto& b : o["bindings"].GetArray())
                QVERIFY(b.GetInt() != 2); // bindings to the deleted cash box are gone

        // Id 0 asks for a new operator. The service picks the id, which must lie above the three
        // operators already there.
        auto added = post("SaveOperator", R"({"id":0,"name":"Кассир Дана","access_pin":"4444","role":3,
            "bindings":[1,3]})");
        QCOMPARE(added->code, 0);
        const int id = added->data()["id"].GetInt();
        QVERIFY(id > 3);
        auto updated = post("SaveOperator", "{\"id\":" + std::to_string(id) +
                                                ",\"name\":\"Кассир Дана К.\",\"access_pin\":\"4445\",\"role\":2}");
        QCOMPARE(updated->code, 0);
        QCOMPARE(updated->data()["name"].GetString(), "Кассир Дана К.");
        // The new PIN works at once, and after the deletion the same PIN is answered with 403, as
        // an unknown one is.
        QCOMPARE(post("GetOperatorList", "{}", "4445")->code, 0);
        QCOMPARE(post("DeleteOperator", "{\"id\":" + std::to_string(id) + "}")->code, 0);
        QCOMPARE(post("GetOperatorList", "{}", "4445")->status, 403);
    }

    // An update stores the record as sent; e-mail, owner and custom data survive when they are sent back.
    void operatorKeepsEveryField()
    {
        auto list = post("GetOperatorList", "{}");
        std::vector<TKKMOperator> ops;
        zj::readValue(list->data(), ops);
        auto it = std::find_if(ops.begin(), ops.end(), [](const TKKMOperator& o) { return o.id == 2; });
        QVERIFY(it != ops.end());
        // A copy, because the list is read into ops again below, which invalidates the iterator.
        // The checks that follow make sure the fields are filled, since comparing empty ones would
        // prove nothing.
        TKKMOperator op = *it;
        QVERIFY(!op.email.empty());
        QVERIFY(op.owner_id != 0);
        QVERIFY(op.custom_data.isAssigned());
        QCOMPARE(op.bindings.size(), size_t(2));
        op.name = "Старший кассир Айгерим С.";
        QCOMPARE(post("SaveOperator", zj::toJson(op))->code, 0);
        zj::readValue(post("GetOperatorList", "{}")->data(), ops);
        it = std::find_if(ops.begin(), ops.end(), [](const TKKMOperator& o) { return o.id == 2; });
        QVERIFY(it != ops.end());
        // Comparing the JSON texts covers every field that is written out, including one added
        // later, without naming them here.
        QCOMPARE(zj::toJson(*it), zj::toJson(op));

        // A new operator is owned by whoever created it.
        auto added = post("SaveOperator", R"({"id":0,"name":"Кассир Дана","access_pin":"4444","role":3})");
        QCOMPARE(added->code, 0);
        QCOMPARE(added->data()["owner_id"].GetInt(), 1);
        // Deleting yourself is refused.
        QCOMPARE(post("DeleteOperator", R"({"id":1})")->code, 16);
    }

    // One refused request per row, with a few accepted ones beside them to mark the border. The
    // HTTP status is 403 for a PIN that is missing or unknown, 404 for an unknown command and 400
    // for a body that is not JSON; the other refusals here come with status 200 and are told apart
    // by the code.
    void refusals_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::newRow("unknown pin") << "GetKKMList" << "{}" << "0000" << 403 << 403;
        QTest::newRow("no pin") << "GetKKMList" << "{}" << "" << 403 << 403;
        QTest::newRow("cashier saves a cash box") << "SaveKKM" << R"({"ofd_id":100213})" << "3333" << 200 << 71;
        QTest::newRow("cashier adds an operator")
            << "SaveOperator" << R"({"name":"x","access_pin":"9","role":3})" << "3333" << 200 << 71;
        QTest::newRow("unknown ofd uid") << "SaveKKM" << R"({"ofd_id":1,"ofd_uid":"nope"})" << "1111" << 200 << 78;
        QTest::newRow("vendor id of unknown ofd") << "GetVendorId" << R"({"ofd_uid":"nope"})" << "1111" << 200 << 78;
        QTest::newRow("pin already used")
            << "SaveOperator" << R"({"id":0,"name":"Двойник","access_pin":"3333","role":3})" << "1111" << 200 << 12;
        // Operator 3 sends their own PIN 3333, which is no conflict, so the code 12 comes from the
        // e-mail alone.
        QTest::newRow("e-mail already used")
            << "SaveOperator"
            << R"({"id":3,"name":"Кассир Ерлан","access_pin":"3333","role":3,"email":"admin@astana-market.kz"})"
            << "1111" << 200 << 12;
        QTest::newRow("pin of another operator on update")
            << "SaveOperator" << R"({"id":3,"name":"Кассир Ерлан","access_pin":"2222","role":3})" << "1111" << 200
            << 12;
        QTest::newRow("save an operator that does not exist")
            << "SaveOperator" << R"({"id":999,"name":"Никто","access_pin":"9090","role":3})" << "1111" << 200 << 13;
        QTest::newRow("delete an operator that does not exist")
            << "DeleteOperator" << R"({"id":999})" << "1111" << 200 << 16;
        QTest::newRow("empty items") << "TradeOperation" << R"({"kkm_ofd_id":100213,"items":[]})" << "1111" << 200
                                     << 45;
        // 100 times 2 makes a total of 200, and 150 in cash plus 0 by card does not cover it.
        QTest::newRow("paid less than total")
            << "TradeOperation" << QString::fromStdString(ticket(100213, "100", "2", "150", "0")) << "1111" << 200
            << 57;
        // The total becomes 100 - 150 = -50.
        QTest::newRow("discount above total")
            << "TradeOperation" << QString::fromStdString(ticket(100213, "100", "1", "100", "0", "150")) << "1111"
            << 200 << 59;
        // VAT is contained in the price, so its sum is price * rate / (100 + rate): for 100 at 12
        // % that is 1200 / 112 = 10.7143. Four decimals count, which is why 10.71 is refused in
        // the next row but one.
        const QString vat12 = R"(,"taxes":[{"taxation_type":101,"percent":12,"sum":%1,"is_in_total_sum":true}])";
        QTest::newRow("ticket as the page sends it") << "TradeOperation" << sale(vat12.arg("10.7143")) << "1111" << 200
                                                     << 0;
        QTest::newRow("VAT sum that 12 % does not give")
            << "TradeOperation" << sale(vat12.arg("10.71")) << "1111" << 200 << 2;
        // The rates of the 2026 Tax Code, each with the VAT it includes in 100, and one sum that it does not give.
        const QString vat = R"(,"taxes":[{"taxation_type":101,"percent":%1,"sum":%2,"is_in_total_sum":true}])";
        QTest::newRow("VAT at 16 %") << "TradeOperation" << sale(vat.arg("16", "13.7931")) << "1111" << 200 << 0;
        QTest::newRow("VAT at 10 %") << "TradeOperation" << sale(vat.arg("10", "9.0909")) << "1111" << 200 << 0;
        QTest::newRow("VAT at 5 %") << "TradeOperation" << sale(vat.arg("5", "4.7619")) << "1111" << 200 << 0;
        // 1600 / 116 gives 13.7931, so a difference of 0.0001 is enough for a refusal.
        QTest::newRow("VAT sum that 16 % does not give")
            << "TradeOperation" << sale(vat.arg("16", "13.7930")) << "1111" << 200 << 2;
        // 10.7143 is right for 12 %, so this row fails if the sum is checked against a fixed rate
        // instead of the one sent.
        QTest::newRow("VAT at 12 % counted as 16 %")
            << "TradeOperation" << sale(vat.arg("16", "10.7143")) << "1111" << 200 << 2;
        // 800 / 108 is indeed 7.4074. The sum is correct and the rate alone is refused, hence code
        // 60 and not 2.
        QTest::newRow("VAT at a rate the Tax Code does not have")
            << "TradeOperation" << sale(vat.arg("8", "7.4074")) << "1111" << 200 << 60;
        // From here on some rows put the tax on the ticket instead of the position, by way of the
        // second parameter of sale(). It is checked against the ticket total of 100 by the same
        // formula.
        QTest::newRow("ticket VAT at 16 % of another total")
            << "TradeOperation" << sale({}, vat.arg("16", "13.7932")) << "1111" << 200 << 2;
        QTest::newRow("not VAT") << "TradeOperation"
                                 << sale(R"(,"taxes":[{"taxation_type":7,"percent":0,"sum":0,"is_in_total_sum":true}])")
                                 << "1111" << 200 << 60;
        // Both entries have the same taxation type, and with percent and sum at 0 there is no
        // arithmetic to object to, so the repetition is what gives code 89.
        QTest::newRow("ticket VAT twice")
            << "TradeOperation"
            << sale({}, R"(,"taxes":[{"taxation_type":101,"percent":0,"sum":0},{"taxation_type":101,"percent":0,"sum":0}])")
            << "1111" << 200 << 89;
        QTest::newRow("ticket VAT of another total")
            << "TradeOperation"
            << sale({}, R"(,"taxes":[{"taxation_type":101,"percent":12,"sum":10.7142,"is_in_total_sum":true}])")
            << "1111" << 200 << 2;
        // The position and the payment are both 100, so nothing but the stated total of 90 is
        // wrong.
        QTest::newRow("total that the positions do not give")
            << "TradeOperation" << sale({}, {}, "90") << "1111" << 200 << 2;
        QTest::newRow("operation type out of range") << "TradeOperation" << sale({}, {}, "100", 7) << "1111" << 200 << 2;
        // The empty code is inserted ahead of the "796" in the template. The first of the two keys
        // is read, so the position counts as having no unit; the next row does the same to the
        // section.
        QTest::newRow("no measure unit") << "TradeOperation" << sale(R"(,"measure_unit_code":"")") << "1111" << 200 << 81;
        QTest::newRow("no section") << "TradeOperation" << sale(R"(,"section_code":"")") << "1111" << 200 << 82;
        // The sum has to stay above the cash that the demo data gives this box, or the row would
        // be accepted. Code 58 is the catalogue's "not enough cash" text.
        QTest::newRow("withdrawal above cash")
            << "MoneyPlacement" << R"({"kkm_ofd_id":100213,"operation":1,"sum":52340.51})" << "1111" << 200 << 58;
        QTest::newRow("delete with open shift") << "DeleteKKM" << R"({"ofd_id":100213})" << "1111" << 200 << 76;
        // The operator with PIN 3333 is bound to 100213 alone; another box is refused with 71, the
        // code also given for commands above their role.
        QTest::newRow("cashier uses a foreign cash box")
            << "MoneyPlacement" << R"({"kkm_ofd_id":200455,"operation":0,"sum":1})" << "3333" << 200 << 71;
        QTest::newRow("unknown command") << "Format" << "{}" << "1111" << 404 << 3;
        QTest::newRow("body not json") << "GetKKMList" << "{oops" << "" << 400 << 73;
    }
    void refusals()
    {
        QFETCH(QString, command);
        QFETCH(QString, body);
        QFETCH(QString, pin);
        QFETCH(int, status);
        QFETCH(int, code);
        std::unique_ptr<Answer> a;
        if (body == "{oops") {
            // Sent raw: our client would normalise a broken body.
            httplib::Client cli("127.0.0.1", m_server->port());
            // No PIN is sent, and the answer is still 73 with status 400, so the broken body is
            // reported before the missing PIN.
            auto r = cli.Post("/GetKKMList", "{oops", "application/json");
            QVERIFY(r);
            QCOMPARE(r->status, status);
            QVERIFY(r->body.find("\"response_code\":73") != std::string::npos);
            return;
        }
        a = post(command.toStdString(), body.toStdString(), pin.toStdString());
        QCOMPARE(a->status, status);
        QCOMPARE(a->code, code);
    }

    // Follows one shift of a cash box from the ticket that opens it to the report that closes it,
    // then fetches the picture of that ticket. The steps build on each other: the ticket is
    // document 1 of the new shift, the report is document 2.
    void ticketReportAndImage()
    {
        const TKKMObject before = kkm(200455);
        QCOMPARE(before.shift_state, TShiftState::ssClosed);
        // 450.5 times 2 is 901, paid with 1000 in cash, so 99 goes back as change.
        auto t = post("TradeOperation", ticket(200455, "450.5", "2", "1000", "0"));
        QCOMPARE(t->code, 0);
        TExtendedTicketResponse tr;
        zj::readValue(t->data(), tr);
        QCOMPARE(tr.fr_shift_number, static_cast<int32_t>(before.fr_shift_number + 1)); // a new shift opened
        QCOMPARE(tr.shift_document_number, 1);
        // The reply carries the ticket as JSON text inside a field, so it needs a parse of its
        // own.
        rapidjson::Document body;
        body.Parse(tr.body.json.c_str());
        TMoney change;
        zj::readValue(body["amounts"]["change"], change);
        QCOMPARE(moneyToCurrency(change, false).toFixed(2), std::string("99.00"));
        const TKKMObject after = kkm(200455);
        QCOMPARE(after.shift_state, TShiftState::ssOpened);
        // The change leaves the drawer again: 1500 + 1000 - 99 = 2401.
        QCOMPARE(after.cash_sum.toString(), std::string("2401")); // 1500 + 901
        QCOMPARE(after.revenue.toString(), std::string("901"));
        // Index 2 is the same number as the ticket's operation. The sum grows by what was sold,
        // 901, and not by the 1000 handed over.
        QCOMPARE(after.non_nullable_sums[2], before.non_nullable_sums[2] + 901);

        auto z = post("ZXReport", R"({"kkm_ofd_id":200455,"report_type":0,"is_printable":true})");
        QCOMPARE(z->code, 0);
        TExtendedReportResponse zr;
        zj::readValue(z->data(), zr);
        QCOMPARE(zr.shift_document_number, 2);
        QCOMPARE(kkm(200455).shift_state, TShiftState::ssClosed);
        // The report before has closed the shift, so a second one finds none open and gets code
        // 29.
        QCOMPARE(post("ZXReport", R"({"kkm_ofd_id":200455,"report_type":0})")->code, 29); // nothing to close

        // Width 0 asks for the default of 576 pixels; another width is used as given. The picture
        // goes into a stream, which post() does not offer, so the request is built by hand.
        for (int width : {0, 400}) {
            auto c = std::make_unique<HttpClient>(m_server->baseUrl() + "GetDocumentImage",
                                                     HttpRequestMethod::Post);
            c->setRequestBody("{\"pin\":\"1111\",\"kkm_ofd_id\":200455,\"fr_shift_number\":" +
                             std::to_string(tr.fr_shift_number) + ",\"shift_document_number\":1,\"image_width\":" +
                             std::to_string(width) + ",\"is_original\":true}");
            std::ostringstream png;
            QCOMPARE(HttpClient::send(std::move(c), &png).statusCode, 200);
            QImage img;
            QVERIFY(img.loadFromData(QByteArray::fromStdString(png.str()), "PNG"));
            QCOMPARE(img.width(), width == 0 ? 576 : width);
            QVERIFY(img.height() > img.width());
        }
        auto missing = post("GetDocumentImage", R"({"kkm_ofd_id":200455,"fr_shift_number":1,"shift_document_number":9})");
        QCOMPARE(missing->status, 404);
        QCOMPARE(missing->code, 43);
    }

    // A copy is for those who may build reports and only of a document the cash box has made; a refusal is a
    // catalogue code, never a blank picture. The original stays open to every operator of the cash box.
    void documentCopies_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("original");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code"); // -1: a picture
        QTest::newRow("copy for the administrator") << "1111" << true << false << 200 << -1;
        QTest::newRow("copy for a senior cashier") << "2222" << true << false << 200 << -1;
        QTest::newRow("copy for a cashier") << "3333" << true << false << 403 << 71;
        QTest::newRow("original for a cashier") << "3333" << true << true << 200 << -1;
        QTest::newRow("copy of a missing document") << "1111" << false << false << 404 << 43;
        QTest::newRow("cashier asks about a missing document") << "3333" << false << false << 403 << 71;
    }
    void documentCopies()
    {
        QFETCH(QString, pin);
        QFETCH(bool, existing);
        QFETCH(bool, original);
        QFETCH(int, status);
        QFETCH(int, code);
        // An X report makes a document whose numbers are known, without closing the shift. It is
        // built as the administrator, whatever PIN the row then tests.
        auto x = post("ZXReport", R"({"kkm_ofd_id":100213,"report_type":1})");
        QCOMPARE(x->code, 0);
        TExtendedReportResponse report;
        zj::readValue(x->data(), report);
        // One past the newest document of the shift is a number that the cash box has not reached
        // yet.
        const int document = existing ? report.shift_document_number : report.shift_document_number + 1;
        const auto request = [&](bool asOriginal) {
            return "{\"kkm_ofd_id\":100213,\"fr_shift_number\":" + std::to_string(report.fr_shift_number) +
                   ",\"shift_document_number\":" + std::to_string(document) +
                   ",\"is_original\":" + (asOriginal ? "true" : "false") + "}";
        };
        auto a = post("GetDocumentImage", request(original), pin.toStdString());
        QCOMPARE(a->status, status);
        // A picture is not JSON, so post() leaves the code at -1 and the same comparison serves
        // pictures and refusals. For a cashier a missing document gives 71 and not 43: the right
        // to a copy is checked before the document is looked up.
        QCOMPARE(a->code, code);
        if (code >= 0)
            return;
        QImage picture;
        QVERIFY(picture.loadFromData(QByteArray::fromStdString(a->body), "PNG"));
        if (original)
            return;
        // The copy is the original with its mark on top: the same width, taller by that line.
        QImage originalPicture;
        // Fetched with the default PIN, so the comparison does not depend on the rights of the
        // row's operator.
        QVERIFY(originalPicture.loadFromData(QByteArray::fromStdString(post("GetDocumentImage", request(true))->body),
                                             "PNG"));
        QCOMPARE(picture.width(), originalPicture.width());
        QVERIFY(picture.height() > originalPicture.height());
    }

    // Eight threads deposit ten times each into one cash box. A lost update would show as a sum or
    // a document number that is too low.
    void parallelClientsLoseNothing()
    {
        constexpr int clients = 8, each = 10;
        const Currency start = kkm(100213).cash_sum;
        const uint32_t docsBefore = kkm(100213).shift_document_number;
        std::vector<std::thread> threads;
        // Qt Test macros are not meant for worker threads, since a failing one merely returns from
        // the function it is in. The threads count failures in an atomic, and the test thread
        // checks it after joining them.
        std::atomic<int> failures{0};
        for (int i = 0; i < clients; ++i)
            threads.emplace_back([&, i] {
                for (int n = 0; n < each; ++n) {
                    // A client of its own for each request, so the threads share nothing on this
                    // side but the server address and the counter.
                    HttpClient c(m_server->baseUrl() + "MoneyPlacement", HttpRequestMethod::Post);
                    c.setRequestBody(R"({"pin":"1111","kkm_ofd_id":100213,"operation":0,"sum":1.25})");
                    const HttpResponse r = c.send();
                    if (r.statusCode != 200 || r.responseBody != R"({"response_code":0})")
                        ++failures;
                    (void)i;
                }
            });
        for (auto& t : threads)
            t.join();
        QCOMPARE(failures.load(), 0);
        const TKKMObject k = kkm(100213);
        // raw counts ten-thousandths, so 1.25 is 12500. Eighty deposits add 1000000, which is 100
        // in money.
        QCOMPARE(k.cash_sum.raw, start.raw + clients * each * 12500);
        // Every deposit is a document, so the number must move by exactly 80.
        QCOMPARE(k.shift_document_number, docsBefore + clients * each);
    }

    // Makes the server misbehave on request: wrong status, foreign or cut-off body, late answer.
    // The order matters, because each step depends on the previous fault being used up, replaced
    // or cleared.
    void faultSwitches()
    {
        // Over HTTP, as a test of the program would set them.
        httplib::Client cli("127.0.0.1", m_server->port());
        QVERIFY(cli.Post("/_test/fault", R"({"command":"GetKKMList","status":500,"body":"","times":1})",
                         "application/json"));
        auto a = post("GetKKMList", "{}");
        QCOMPARE(a->status, 500);
        QCOMPARE(a->body, std::string("{}")); // empty body, as our client reports it
        QCOMPARE(post("GetKKMList", "{}")->status, 200); // used up after one request

        // With -1 the fault is not used up by a request; it stays until another one for the same
        // command replaces it or the clear hook removes it.
        m_server->setFault("GetOFDList", {200, "<html>proxy error</html>", true, 0, -1});
        QCOMPARE(post("GetOFDList", "{}")->body, std::string("<html>proxy error</html>"));
        m_server->setFault("GetOFDList", {200, "{\"response_code\":0,\"response_data\":[{\"na", true, 0, -1});
        // The body stops in the middle of a string. It has to arrive as sent and fail in the
        // parser here, not earlier.
        QVERIFY(post("GetOFDList", "{}")->doc.HasParseError());
        // The normal answer is kept and merely held back for 400 ms. The check asks for 390, which
        // leaves room for the coarseness of timers.
        m_server->setFault("GetVersionInfo", {200, {}, false, 400, 1});
        QElapsedTimer t;
        t.start();
        QCOMPARE(post("GetVersionInfo", "", "")->code, 0);
        QVERIFY(t.elapsed() >= 390);

        // Removes the fault still set for GetOFDList and empties the request record as well. The
        // count of 2 at the end depends on this: it covers GetOFDList and SaveOperator, while the
        // calls to the hooks themselves are not recorded.
        QVERIFY(cli.Post("/_test/clear", "{}", "application/json"));
        QCOMPARE(post("GetOFDList", "{}")->code, 0);
        post("SaveOperator", R"({"id":0,"name":"Тест","access_pin":"7777","role":3})");
        auto rec = cli.Get("/_test/requests");
        QVERIFY(rec && rec->status == 200);
        QVERIFY(rec->body.find("SaveOperator") != std::string::npos);
        QVERIFY(rec->body.find("7777") == std::string::npos); // PINs are masked
        QVERIFY(rec->body.find("1111") == std::string::npos);
        QCOMPARE(m_server->requests().size(), size_t(2));
    }

    // The rate is printed on the receipt: a position's line and the ticket's "в т.ч." line.
    void receiptNamesTheRate()
    {
        const QString vat = R"(,"taxes":[{"taxation_type":101,"percent":16,"sum":13.7931,"is_in_total_sum":true}])";
        // The same tax goes in twice, for the position and for the ticket, because each prints a
        // line of its own.
        auto t = post("TradeOperation", sale(vat, vat).toStdString());
        QCOMPARE(t->code, 0);
        TExtendedTicketResponse tr;
        zj::readValue(t->data(), tr);
        std::string lines;
        for (const auto& [key, doc] : m_service->documents())
            if (std::get<2>(key) == tr.shift_document_number && std::get<0>(key) == 100213u)
                for (const DocLine& l : doc.lines)
                    lines += l.left + "|" + l.right + "\n";
        // Both columns and the line end are part of the search, so 13.7931 must be printed as
        // 13.79 and no further. The three leading spaces keep the position's line apart from the
        // ticket's, which has other words before the tax.
        QVERIFY2(lines.find("   НДС 16%|13.79\n") != std::string::npos, lines.c_str());
        QVERIFY2(lines.find("в т.ч. НДС 16%|13.79\n") != std::string::npos, lines.c_str());
    }

    // The switches that put a cash box near its limits: in process and over the test hook.
    void cashBoxClocks()
    {
        // A closed shift is opened by the switch, as by a document.
        QCOMPARE(kkm(200455).shift_state, TShiftState::ssClosed);
        const DateTime opened = minutesBeforeNow(22 * 60 + 40);
        // std::nullopt leaves the other clock alone, which is why the box is still online below. A
        // cash box that does not exist gives false.
        QVERIFY(m_service->setCashBoxClock(200455, opened, std::nullopt));
        TKKMObject k = kkm(200455);
        QCOMPARE(k.shift_state, TShiftState::ssOpened);
        // The times are in days, so 1e-7 allows about 9 milliseconds for what is lost on the way
        // through the JSON text.
        QVERIFY(std::fabs(k.shift_open_date.value - opened.value) < 1e-7);
        QVERIFY(!k.is_offline);
        QVERIFY(!m_service->setCashBoxClock(4242, opened, std::nullopt));

        httplib::Client cli("127.0.0.1", m_server->port());
        auto r = cli.Post("/_test/cashbox", R"({"ofd_id":100213,"offline_minutes_ago":3000})", "application/json");
        QVERIFY(r && r->status == 200);
        k = kkm(100213);
        QVERIFY(k.is_offline);
        // 3000 minutes are 50 hours. The margin of 0.1 hour, or 6 minutes, covers the time the
        // test itself takes.
        const double hours = (nowLocal().value - k.offline_start_date.value) * 24;
        QVERIFY2(hours > 49.9 && hours < 50.1, qPrintable(QString::number(hours)));
        // The expected value goes through the same JSON reader as the answer, so both sides are
        // DateTime values made in the same way.
        QCOMPARE(kkm(100213).shift_open_date, TKKMObject::fromJson(R"({"shift_open_date":"2026-12-16T08:30:00"})")
                                                  .shift_open_date); // left as it was
        // A negative number of minutes ends the offline state; it is not taken as a time in the
        // future.
        r = cli.Post("/_test/cashbox", R"({"ofd_id":100213,"offline_minutes_ago":-1})", "application/json");
        QVERIFY(r && r->status == 200);
        QVERIFY(!kkm(100213).is_offline);
        r = cli.Post("/_test/cashbox", R"({"ofd_id":4242,"offline_minutes_ago":1})", "application/json");
        QVERIFY(r && r->status == 404);
        // Without ofd_id the request itself is faulty and gives 400, unlike the unknown number
        // above, which gives 404.
        r = cli.Post("/_test/cashbox", R"({"offline_minutes_ago":1})", "application/json");
        QVERIFY(r && r->status == 400);
    }

    void servesHttps()
    {
        // Declared first and therefore destroyed last, so the certificate files outlast the server
        // that was given them.
        QTemporaryDir dir;
        const std::string cert = dir.filePath("c.pem").toStdString(), key = dir.filePath("k.pem").toStdString();
        QVERIFY(makeSelfSignedCert("dev.zimvaro.local", cert, key));
        DevServer::Options o;
        o.port = 0;
        o.log = false;
        o.certFile = cert;
        o.keyFile = key;
        // A second server in front of the same service; the plain one from the fixture keeps
        // running. Port 0 lets the system choose a free port, which start() returns.
        DevServer tls(*m_service, o);
        std::string error;
        const int port = tls.start(error);
        QVERIFY2(port > 0, error.c_str());
        HttpClient c("https://dev.zimvaro.local:" + std::to_string(port) + "/GetVersionInfo",
                        HttpRequestMethod::Post);
        // Maps the certificate's host name to the local machine for this client, so the test needs
        // no name server. The port is part of the entry and must be the one the server was given.
        c.setResolve({"dev.zimvaro.local:" + std::to_string(port) + ":127.0.0.1"});
        c.setTrustedCertSuffix(".zimvaro.local");
        const HttpResponse r = c.send();
        QCOMPARE(r.statusCode, 200);
        QVERIFY(r.responseBody.find("versionName") != std::string::npos);
    }

    // The state file follows every change: a service started again from it lists the cash boxes as they were
    // listed, and no temporary file of a write stays behind.
    void stateFileKeepsEveryChange()
    {
        QTemporaryDir dir;
        const std::string path = dir.filePath("state.json").toStdString();
        // Set before the commands, so each of them has to reach the file. Together they cover a
        // sale, a deposit, a closed shift and a cash box added, renamed and deleted.
        m_service->setStateFile(path);
        QCOMPARE(post("TradeOperation", ticket(200455, "450.5", "2", "1000", "0"))->code, 0);
        QCOMPARE(post("MoneyPlacement", R"({"kkm_ofd_id":100213,"operation":0,"sum":5})")->code, 0);
        QCOMPARE(post("ZXReport", R"({"kkm_ofd_id":200455,"report_type":0})")->code, 0);
        TKKMObject fresh;
        fresh.ofd_id = 555002;
        fresh.ofd_uid = "A1B2C3D4E5F60718293A4B5C6D7E8F90";
        QCOMPARE(post("SaveKKM", fresh.asJson(false, false))->code, 0);
        TKKMObject renamed = kkm(100214);
        renamed.local_name = "Касса у входа";
        QCOMPARE(post("SaveKKM", renamed.asJson(false, false))->code, 0);
        QCOMPARE(post("DeleteKKM", renamed.asJson(false, false))->code, 0);
        const std::string listed = post("GetKKMList", "{}")->body;
        // Makes sure the list holds the new cash box before it serves as the expected value; two
        // lists that both lack it would also be equal.
        QVERIFY(listed.find("555002") != std::string::npos);
        QVERIFY(!QFile::exists(dir.filePath("state.json.tmp")));

        std::ifstream f(QT_TESTCASE_SOURCEDIR "/../devservice/demo_data.json");
        std::stringstream seed;
        seed << f.rdbuf();
        DevService again;
        std::string error;
        // The demo data comes first and the state file is read over it, the order in which the
        // second service must end up with the changed cash boxes and not the original ones.
        QVERIFY(again.loadSeed(seed.str(), error));
        again.setStateFile(path);
        QVERIFY2(again.loadStateFile(error), error.c_str());
        // Called without a server, so the PIN has to be in the body. The texts are compared whole,
        // which also fixes the order of the cash boxes.
        const std::string reloaded = again.handle("GetKKMList", R"({"pin":"1111"})").body;
        QCOMPARE(reloaded, listed);
        QCOMPARE(again.stateJson(), m_service->stateJson());
        // And what each command did is in it.
        rapidjson::Document d;
        d.Parse(reloaded.c_str());
        std::vector<TKKMObject> list;
        zj::readValue(d["response_data"], list);
        // Looks in the reloaded list rather than asking the running service, as kkm() would. A
        // missing box gives a default object, for which isAssigned() is false.
        auto find = [&](uint32_t ofdId) {
            auto it = std::find_if(list.begin(), list.end(), [&](const TKKMObject& k) { return k.ofd_id == ofdId; });
            return it == list.end() ? TKKMObject{} : *it;
        };
        QCOMPARE(find(200455).cash_sum.toString(), std::string("2401")); // 1500 + 901
        QCOMPARE(find(200455).shift_state, TShiftState::ssClosed);
        QCOMPARE(find(100213).cash_sum.raw, kkm(100213).cash_sum.raw);
        QVERIFY(find(555002).isAssigned());
        QVERIFY(!find(100214).isAssigned());
    }

    // The test hooks change cash boxes and faults without a PIN, so a server that has them enabled
    // must refuse to listen on all network interfaces. Port 0 rules out a busy port as the cause,
    // and the refusal has to come with a message.
    void hooksOnlyOnLoopback()
    {
        DevServer::Options o;
        o.host = "0.0.0.0";
        o.port = 0;
        o.testHooks = true;
        DevServer exposed(*m_service, o);
        std::string error;
        QCOMPARE(exposed.start(error), -1);
        QVERIFY(!error.empty());
    }
};

// The service runs inside this process and answers with pictures, and Qt needs a GUI application
// object to draw text. QTEST_GUILESS_MAIN, used for tests without pictures, does not create one.
QTEST_MAIN(TestDevService)
#include "tst_devservice.moc"
