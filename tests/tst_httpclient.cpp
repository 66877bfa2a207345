#include "TestCert.h"
#include "TestHttpServer.h"
#include "HttpClient.h"

#include <QtTest>

#include <openssl/ssl.h>
#include <rapidjson/document.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>

namespace {

struct Received
{
    std::mutex m;
    std::string method, body, query, contentType;
    std::multimap<std::string, std::string> params;
};

std::vector<std::string> MemberNames(const std::string& json)
{
    rapidjson::Document d;
    d.Parse(json.c_str());
    std::vector<std::string> out;
    if (d.IsObject())
        for (auto m = d.MemberBegin(); m != d.MemberEnd(); ++m)
            out.emplace_back(m->name.GetString());
    return out;
}

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT
    TestHttpServer m_http;
    Received m_got;
    QTemporaryDir m_dir;

    void record(const httplib::Request& req)
    {
        std::lock_guard lock(m_got.m);
        m_got.method = req.method;
        m_got.body = req.body;
        m_got.params = {req.params.begin(), req.params.end()};
        m_got.contentType = req.get_header_value("Content-Type");
    }

private slots:
    void initTestCase()
    {
        auto& s = m_http.server();
        s.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_header("X-Second", "2");
            res.set_header("X-First", "1");
            res.set_content(R"({"response_code":0})", "application/json");
        });
        s.Get("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content("{}", "application/json");
        });
        s.Post("/empty500", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        s.Post("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::seconds(4));
            res.set_content("{}", "application/json");
        });
        s.Post("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(3 * 1024 * 1024, 'x'), "application/octet-stream");
        });
        m_http.start();
    }

    void postBodies_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("pin");
        QTest::newRow("empty body") << "" << QStringList{"pin"} << "1234";
        QTest::newRow("not json") << "{oops" << QStringList{"pin"} << "1234";
        QTest::newRow("array") << "[1]" << QStringList{"pin"} << "1234";
        // An existing member is replaced where it stands; a new one goes after the others.
        QTest::newRow("replace in place") << R"({"a":1,"pin":"old","b":"Ж"})" << QStringList{"a", "pin", "b"}
                                          << "1234";
        QTest::newRow("append") << R"({"a":1})" << QStringList{"a", "pin"} << "1234";
    }
    void postBodies()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, keys);
        QFETCH(QString, pin);
        auto c = std::make_unique<HttpClient>(m_http.url("/echo"), HttpRequestMethod::rmPOST);
        c->RequestBody = body.toStdString();
        c->SetParam("pin", pin.toStdString());
        const HttpResponse r = HttpClient::Send(std::move(c));
        QCOMPARE(r.Status_Code, 200);
        QCOMPARE(r.Status_Text, std::string("OK"));
        QCOMPARE(r.Response_Body, std::string(R"({"response_code":0})"));
        std::lock_guard lock(m_got.m);
        QCOMPARE(m_got.method, std::string("POST"));
        QCOMPARE(m_got.contentType, std::string("application/json"));
        QStringList got;
        for (const auto& k : MemberNames(m_got.body))
            got << QString::fromStdString(k);
        QCOMPARE(got, keys);
        rapidjson::Document d;
        d.Parse(m_got.body.c_str());
        QCOMPARE(d["pin"].GetString(), pin.toStdString().c_str());
        // Response headers arrive as pairs in wire order.
        const auto& h = r.Headers;
        auto pos = [&](const char* n) {
            return std::find_if(h.begin(), h.end(), [&](const auto& p) { return p.first == n; }) - h.begin();
        };
        QVERIFY(pos("X-First") < static_cast<long>(h.size()));
        QVERIFY(pos("X-Second") < static_cast<long>(h.size()));
    }

    void numericParameter()
    {
        HttpClient c(m_http.url("/echo"), HttpRequestMethod::rmPOST);
        c.SetParam("ofd_uid", std::string("ABC"));
        c.SetParam("n", int64_t(42));
        QCOMPARE(c.Send().Status_Code, 200);
        std::lock_guard lock(m_got.m);
        rapidjson::Document d;
        d.Parse(m_got.body.c_str());
        QVERIFY(d["n"].IsInt());
        QCOMPARE(d["ofd_uid"].GetString(), "ABC");
    }

    void getSendsQueryOnly()
    {
        HttpClient c(m_http.url("/echo"), HttpRequestMethod::rmGET);
        c.RequestBody = R"({"uid":"a b&c","n":5,"z":null})";
        c.SetParam("pin", std::string("12 34"));
        const HttpResponse r = c.Send();
        QCOMPARE(r.Status_Code, 200);
        std::lock_guard lock(m_got.m);
        QCOMPARE(m_got.method, std::string("GET"));
        QVERIFY(m_got.body.empty());
        QCOMPARE(m_got.params.find("pin")->second, std::string("12 34"));
        QCOMPARE(m_got.params.find("uid")->second, std::string("a b&c"));
        QCOMPARE(m_got.params.find("n")->second, std::string("5"));
        QCOMPARE(m_got.params.find("z")->second, std::string(""));
    }

    void serverErrorWithEmptyBody()
    {
        const HttpResponse r =
            HttpClient::Send(std::make_unique<HttpClient>(m_http.url("/empty500"), HttpRequestMethod::rmPOST));
        QCOMPARE(r.Status_Code, 500);
        QCOMPARE(r.Status_Text, std::string("Internal Server Error"));
        QCOMPARE(r.Response_Body, std::string("{}"));
    }

    void transportFailures()
    {
        // Nothing listens on a port that was just released.
        int freePort;
        {
            httplib::Server probe;
            freePort = probe.bind_to_any_port("127.0.0.1");
        }
        HttpClient c("http://127.0.0.1:" + std::to_string(freePort) + "/GetKKMList", HttpRequestMethod::rmPOST);
        HttpResponse r = c.Send();
        QCOMPARE(r.Status_Code, 0);
        QVERIFY(!r.Status_Text.empty());
        QCOMPARE(r.Response_Body, std::string("{}"));

        HttpClient bad("not a url at all ::", HttpRequestMethod::rmGET);
        QCOMPARE(bad.Send().Status_Code, 0);
    }

    void responseTimeout()
    {
        HttpClient c(m_http.url("/slow"), HttpRequestMethod::rmPOST);
        c.setResponseTimeout(300);
        QElapsedTimer t;
        t.start();
        const HttpResponse r = c.Send();
        QCOMPARE(r.Status_Code, 0);
        QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!r.Status_Text.empty());
    }

    void progressAndSizeLimits()
    {
        // The progress callback can abort; the streaming form copies the whole body.
        HttpClient c(m_http.url("/big"), HttpRequestMethod::rmPOST);
        int calls = 0;
        const HttpResponse aborted = c.Send({}, [&](HttpClient* sender, int64_t, int64_t, bool& abort) {
            QCOMPARE(sender, &c);
            ++calls;
            abort = true;
        });
        QCOMPARE(aborted.Status_Code, 0);
        QVERIFY(calls > 0);

        std::ostringstream out;
        const HttpResponseHeaders h = c.Send(&out);
        QCOMPARE(h.Status_Code, 200);
        QCOMPARE(out.str().size(), size_t(3 * 1024 * 1024));

        c.MaxBodySize = 1024 * 1024;
        const HttpResponse tooBig = c.Send();
        QCOMPARE(tooBig.Status_Code, 0);
        QCOMPARE(tooBig.Response_Body, std::string("{}"));
    }

    void tlsCertificateChecks_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("status");
        QTest::newRow("rejected by default") << "" << 0;
        QTest::newRow("accepted by suffix") << ".zimvaro.local" << 200;
        QTest::newRow("suffix of other case") << ".Zimvaro.local" << 0;
        QTest::newRow("unrelated suffix") << ".example.org" << 0;
    }
    void tlsCertificateChecks()
    {
        QFETCH(QString, suffix);
        QFETCH(int, status);
        const std::string cert = m_dir.filePath("cert.pem").toStdString(), key = m_dir.filePath("key.pem").toStdString();
        if (!QFile::exists(QString::fromStdString(cert)))
            QVERIFY(MakeSelfSignedCert("dev.zimvaro.local", cert, key));
        TestHttpServer https(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));
        https.server().Post("/GetVersionInfo", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"response_code":0})", "application/json");
        });
        const int port = https.start();
        HttpClient c("https://dev.zimvaro.local:" + std::to_string(port) + "/GetVersionInfo",
                        HttpRequestMethod::rmPOST);
        c.Resolve = {"dev.zimvaro.local:" + std::to_string(port) + ":127.0.0.1"};
        c.TrustedCertSuffix = suffix.toStdString();
        const HttpResponse r = c.Send();
        QVERIFY2(r.Status_Code == status, r.Status_Text.c_str());
        if (status == 0)
            QVERIFY(!r.Status_Text.empty());
    }

    void oldTlsIsRefused()
    {
        const std::string cert = m_dir.filePath("old.pem").toStdString(), key = m_dir.filePath("oldkey.pem").toStdString();
        QVERIFY(MakeSelfSignedCert("old.zimvaro.local", cert, key));
        auto server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        SSL_CTX_set_min_proto_version(server->ssl_context(), TLS1_VERSION);
        SSL_CTX_set_max_proto_version(server->ssl_context(), TLS1_1_VERSION);
        TestHttpServer https(std::move(server));
        https.server().Post("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "a/b"); });
        const int port = https.start();
        HttpClient c("https://old.zimvaro.local:" + std::to_string(port) + "/x", HttpRequestMethod::rmPOST);
        c.Resolve = {"old.zimvaro.local:" + std::to_string(port) + ":127.0.0.1"};
        c.TrustedCertSuffix = ".zimvaro.local";
        QCOMPARE(c.Send().Status_Code, 0);
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
