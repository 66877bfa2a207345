/*
 * Checks HttpClient against httplib servers that run inside the test process: a plain one shared
 * by the whole class, and a TLS one built afresh for each certificate case. Handlers run on server
 * threads; those on /echo store the request in m_got before they answer, so a test that has its
 * response can lock m_got and compare what was sent. Other routes delay, trickle, stall or send a
 * large body, and the tests measure how the client ends such an exchange. A status code of 0 means
 * that no usable HTTP answer came, and statusText then says why.
 */
#include "TestCert.h"
#include "TestHttpServer.h"
#include "HttpClient.h"

#include <QtTest>

#include <openssl/ssl.h>
#include <rapidjson/document.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>

namespace {

// The last request that reached /echo. A new request overwrites it, so a test must read it before
// it sends the next one.
struct Received
{
    // Guards the fields below: they are written on a server thread and read on the test's thread.
    std::mutex m;
    std::string method, body, query, contentType;
    std::multimap<std::string, std::string> params;
};

// Lists the member names of a JSON object in the order they have in the text, which is what
// rapidjson keeps; a repeated name is listed twice. Text that does not parse, or parses to
// something other than an object, gives an empty list. The names are copied because they point
// into `d`, which ends with the call.
std::vector<std::string> memberNames(const std::string& json)
{
    rapidjson::Document d;
    d.Parse(json.c_str());
    std::vector<std::string> out;
    if (d.IsObject())
        for (auto m = d.MemberBegin(); m != d.MemberEnd(); ++m)
            out.emplace_back(m->name.GetString());
    return out;
}

#ifdef _WIN32
using SocketHandle = SOCKET;
// SOCKET is an unsigned type, so a failed call cannot be told by a negative value as it can on
// POSIX.
bool isSocket(SocketHandle s) { return s != INVALID_SOCKET; }
void closeSocket(SocketHandle s) { closesocket(s); }
#else
using SocketHandle = int;
bool isSocket(SocketHandle s) { return s >= 0; }
void closeSocket(SocketHandle s) { ::close(s); }
#endif

} // namespace

// One object serves the whole run: the server, the directory and the last request outlive a single
// test and a single data row. A test therefore resets what it depends on, as
// responseTimeoutCountsSilence does with m_stopStalling.
class TestHttpClient : public QObject
{
    Q_OBJECT
    TestHttpServer m_http;
    Received m_got;
    // Holds the PEM files until the object is destroyed. The TLS tests use different file names
    // here, so none picks up a certificate made for another.
    QTemporaryDir m_dir;
    // Set on the test's thread and polled by the /stalls handler on a server thread, hence atomic.
    std::atomic<bool> m_stopStalling{false};

    // Called first in both /echo handlers. The response leaves only after the handler returns, so
    // the record is complete by the time the client's send() is done.
    void record(const httplib::Request& req)
    {
        std::lock_guard lock(m_got.m);
        m_got.method = req.method;
        m_got.body = req.body;
        // Filled through iterators, so it does not matter which kind of map httplib keeps its
        // parameters in.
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
        // Sets a status and no content, which leaves the client to supply the "{}" that
        // serverErrorWithEmptyBody expects.
        s.Post("/empty500", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        s.Post("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::seconds(4));
            res.set_content("{}", "application/json");
        });
        // 16 pieces, 150 ms apart: a 2.4 s answer that is never silent for long.
        s.Post("/trickle", [](const httplib::Request&, httplib::Response& res) {
            // httplib calls the provider again and again, with `offset` as the number of bytes
            // written so far. As each call writes one byte, offset also counts the pieces: 0 gives
            // "[", 1 to 14 give spaces, 15 gives "]", and 16 ends the answer.
            res.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink& sink) {
                if (offset >= 16) {
                    sink.done();
                    // Returning true means the provider has not failed; false would make httplib
                    // drop the connection.
                    return true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                sink.write(offset == 0 ? "[" : offset == 15 ? "]" : " ", 1);
                return true;
            });
        });
        // Headers and a first piece, then silence until the test is over.
        s.Post("/stalls", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [this](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) {
                    sink.write("[", 1);
                    return true;
                }
                // Waits at most 200 x 25 ms = 5 s, well past the 3.5 s that the test allows. The
                // flag cuts the wait short, so that the server is not kept busy after the client
                // has left.
                for (int i = 0; i < 200 && !m_stopStalling; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(25));
                sink.done();
                return true;
            });
        });
        s.Post("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(3 * 1024 * 1024, 'x'), "application/octet-stream");
        });
        // Started last, so that the routes are in place before a server thread looks them up.
        m_http.start();
    }

    void postBodies_data()
    {
        // `keys` is the expected member order of the body that the server receives. In the first
        // three rows the given body is not a JSON object; it is dropped, and an object with
        // nothing but the parameter is sent.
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
        auto c = std::make_unique<HttpClient>(m_http.url("/echo"), HttpRequestMethod::Post);
        c->setRequestBody(body.toStdString());
        c->setParam("pin", pin.toStdString());
        // The static form takes over the client, so `c` must not be used afterwards; the response
        // is a value of its own.
        const HttpResponse r = HttpClient::send(std::move(c));
        QCOMPARE(r.statusCode, 200);
        QCOMPARE(r.statusText, std::string("OK"));
        QCOMPARE(r.responseBody, std::string(R"({"response_code":0})"));
        // Held to the end of the test. A further request to /echo from here would hang, because
        // its handler waits for the same lock in record().
        std::lock_guard lock(m_got.m);
        QCOMPARE(m_got.method, std::string("POST"));
        QCOMPARE(m_got.contentType, std::string("application/json"));
        QStringList got;
        for (const auto& k : memberNames(m_got.body))
            got << QString::fromStdString(k);
        // Compares the whole list, so a "pin" that was added a second time instead of replaced
        // would show up as a fourth key.
        QCOMPARE(got, keys);
        rapidjson::Document d;
        d.Parse(m_got.body.c_str());
        // Comes after the check of the keys because rapidjson's operator[] asserts when the member
        // is missing.
        QCOMPARE(d["pin"].GetString(), pin.toStdString().c_str());
        // Response headers arrive as pairs in wire order.
        const auto& h = r.headers;
        // Gives the index of the header, or h.size() when there is none of that name. A result
        // below the size thus means that the header arrived.
        auto pos = [&](const char* n) {
            return std::find_if(h.begin(), h.end(), [&](const auto& p) { return p.first == n; }) - h.begin();
        };
        QVERIFY(pos("X-First") < static_cast<long>(h.size()));
        QVERIFY(pos("X-Second") < static_cast<long>(h.size()));
    }

    void numericParameter()
    {
        HttpClient c(m_http.url("/echo"), HttpRequestMethod::Post);
        c.setParam("ofd_uid", std::string("ABC"));
        // The int64_t argument selects the numeric form of setParam: the server must see 42 as a
        // JSON number, while the string parameter stays a string.
        c.setParam("n", int64_t(42));
        QCOMPARE(c.send().statusCode, 200);
        std::lock_guard lock(m_got.m);
        rapidjson::Document d;
        d.Parse(m_got.body.c_str());
        QVERIFY(d["n"].IsInt());
        QCOMPARE(d["ofd_uid"].GetString(), "ABC");
    }

    void getSendsQueryOnly()
    {
        // For a GET the members of the body and the parameters all become query parameters, and no
        // body goes out. The space and the "&" in the values show that they are escaped on the
        // way: unescaped, "a b&c" would end at the "&". A number is sent as its digits and null as
        // an empty value.
        HttpClient c(m_http.url("/echo"), HttpRequestMethod::Get);
        c.setRequestBody(R"({"uid":"a b&c","n":5,"z":null})");
        c.setParam("pin", std::string("12 34"));
        const HttpResponse r = c.send();
        QCOMPARE(r.statusCode, 200);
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
            HttpClient::send(std::make_unique<HttpClient>(m_http.url("/empty500"), HttpRequestMethod::Post));
        QCOMPARE(r.statusCode, 500);
        QCOMPARE(r.statusText, std::string("Internal Server Error"));
        QCOMPARE(r.responseBody, std::string("{}"));
    }

    void transportFailures()
    {
        // Nothing listens on a port that was just released. (A bound httplib::Server keeps its socket
        // listening until it has run, so the connection would be accepted and then wait for an answer.)
        int freePort = 0;
        {
            // The socket is bound but never listens. That is enough to have the system pick a port
            // that is free at this moment.
            const SocketHandle fd = ::socket(AF_INET, SOCK_STREAM, 0);
            QVERIFY(isSocket(fd));
            // Zeroed, so sin_port is 0, which asks bind() for any free port; getsockname() then
            // tells which one it was, in network byte order.
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof a;
            QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0);
            QVERIFY(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0);
            freePort = ntohs(a.sin_port);
            closeSocket(fd);
        }
        HttpClient c("http://127.0.0.1:" + std::to_string(freePort) + "/GetKKMList", HttpRequestMethod::Post);
        QElapsedTimer t;
        t.start();
        HttpResponse r = c.send();
        QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed()))); // refused, not timed out
        QCOMPARE(r.statusCode, 0);
        QVERIFY(!r.statusText.empty());
        QCOMPARE(r.responseBody, std::string("{}"));

        // A URL that cannot be parsed is reported through the response like a failed connection,
        // not by an exception.
        HttpClient bad("not a url at all ::", HttpRequestMethod::Get);
        QCOMPARE(bad.send().statusCode, 0);
    }

    void responseTimeout()
    {
        HttpClient c(m_http.url("/slow"), HttpRequestMethod::Post);
        // /slow says nothing for 4 s. An elapsed time under 3 s therefore shows that the client
        // ended the wait and not the server.
        c.setResponseTimeout(300);
        QElapsedTimer t;
        t.start();
        const HttpResponse r = c.send();
        QCOMPARE(r.statusCode, 0);
        QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!r.statusText.empty());
    }

    void responseTimeoutCountsSilence_data()
    {
        // `totalCap` is passed to setTotalTimeout, except that -1 leaves the client's default in
        // place. `status` is the expected code and `maxMs` the upper bound for the elapsed time.
        // With a 800 ms time-out the 150 ms gaps of /trickle pass, though its 2.4 s in all are
        // three times as long; a cap of 1000 ms cuts the same answer off.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("totalCap");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("maxMs");
        // Longer in all than the time-out, but never silent for it: the answer arrives whole.
        QTest::newRow("trickling answer") << "/trickle" << 0 << 200 << 8000;
        QTest::newRow("trickling answer, default cap") << "/trickle" << -1 << 200 << 8000;
        // Silent after the first piece: ended after about the time-out, not after the peer gives up.
        QTest::newRow("stalled answer") << "/stalls" << 0 << 0 << 3500;
        // The overall cap still ends an answer that keeps trickling.
        QTest::newRow("trickling past the cap") << "/trickle" << 1000 << 0 << 3500;
    }
    void responseTimeoutCountsSilence()
    {
        QFETCH(QString, path);
        QFETCH(int, totalCap);
        QFETCH(int, status);
        QFETCH(int, maxMs);
        // The previous row left the flag set, and /stalls would then end its answer at once
        // instead of falling silent.
        m_stopStalling = false;
        HttpClient c(m_http.url(path.toStdString()), HttpRequestMethod::Post);
        c.setResponseTimeout(800);
        if (totalCap >= 0)
            c.setTotalTimeout(totalCap);
        else
            QVERIFY(c.totalTimeout() >= 60000); // generous by default
        QElapsedTimer t;
        t.start();
        const HttpResponse r = c.send();
        const qint64 elapsed = t.elapsed();
        // Set before the checks, because a failed check returns from the function and would leave
        // the handler waiting.
        m_stopStalling = true;
        QVERIFY2(r.statusCode == status, r.statusText.c_str());
        QVERIFY2(elapsed < maxMs, qPrintable(QString::number(elapsed)));
        if (status == 200) {
            QCOMPARE(r.responseBody, std::string("[") + std::string(14, ' ') + "]");
            QVERIFY(elapsed > 2000); // longer than the time-out
        } else {
            // The "[" that had already arrived is not handed out: a broken answer yields the same
            // "{}" as one that never began.
            QCOMPARE(r.responseBody, std::string("{}"));
            QVERIFY(!r.statusText.empty());
        }
    }

    void progressAndSizeLimits()
    {
        // The progress callback can abort; the streaming form copies the whole body.
        HttpClient c(m_http.url("/big"), HttpRequestMethod::Post);
        int calls = 0;
        // The same client is used for three requests in a row, so this also shows that an aborted
        // transfer does not spoil the next one.
        const HttpResponse aborted = c.send({}, [&](HttpClient* sender, int64_t, int64_t, bool& abort) {
            QCOMPARE(sender, &c);
            ++calls;
            abort = true;
        });
        QCOMPARE(aborted.statusCode, 0);
        QVERIFY(calls > 0);

        std::ostringstream out;
        // This form writes the body to the stream and returns the headers with the status only.
        const HttpResponseHeaders h = c.send(&out);
        QCOMPARE(h.statusCode, 200);
        QCOMPARE(out.str().size(), size_t(3 * 1024 * 1024));

        // Set just before the last request: 1 MiB is less than the 3 MiB that /big sends, and the
        // streaming check above needs the whole body.
        c.setMaxBodySize(1024 * 1024);
        const HttpResponse tooBig = c.send();
        QCOMPARE(tooBig.statusCode, 0);
        QCOMPARE(tooBig.responseBody, std::string("{}"));
    }

    void tlsCertificateChecks_data()
    {
        // The certificate is self-signed for dev.zimvaro.local, so acceptance depends on the
        // suffix. The row with the capital Z expects a refusal: letter case counts in the
        // comparison.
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
        // Made by the first row and reused by the later ones, which need the same name in it.
        if (!QFile::exists(QString::fromStdString(cert)))
            QVERIFY(makeSelfSignedCert("dev.zimvaro.local", cert, key));
        TestHttpServer https(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));
        https.server().Post("/GetVersionInfo", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"response_code":0})", "application/json");
        });
        // The port is known only once the server has started, and both the URL and the resolve
        // entry contain it.
        const int port = https.start();
        HttpClient c("https://dev.zimvaro.local:" + std::to_string(port) + "/GetVersionInfo",
                        HttpRequestMethod::Post);
        // The entry has the form host:port:address and leads the made-up host name to this machine
        // without a DNS lookup.
        c.setResolve({"dev.zimvaro.local:" + std::to_string(port) + ":127.0.0.1"});
        c.setTrustedCertSuffix(suffix.toStdString());
        const HttpResponse r = c.send();
        QVERIFY2(r.statusCode == status, r.statusText.c_str());
        if (status == 0)
            QVERIFY(!r.statusText.empty());
    }

    // The suffix is weighed against the certificate's names, whatever the URL calls the server.
    void trustedSuffixMatchesCertificateNames_data()
    {
        QTest::addColumn<QString>("urlHost");
        QTest::addColumn<QString>("commonName");
        QTest::addColumn<QStringList>("dnsNames");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("status");
        const QStringList dev{"dev.zimvaro.local"};
        QTest::newRow("address, name fits") << "127.0.0.1" << "dev.zimvaro.local" << dev << ".zimvaro.local" << 200;
        QTest::newRow("address, no suffix") << "127.0.0.1" << "dev.zimvaro.local" << dev << "" << 0;
        QTest::newRow("address, name does not fit")
            << "127.0.0.1" << "dev.zimvaro.local" << dev << ".example.org" << 0;
        // Without alternative names the common name is what the suffix is compared with.
        QTest::newRow("address, common name only")
            << "127.0.0.1" << "dev.zimvaro.local" << QStringList{} << ".zimvaro.local" << 200;
        QTest::newRow("alt name fits, common name does not")
            << "127.0.0.1" << "Zimvaro development" << dev << ".zimvaro.local" << 200;
        // With alt names present the common name does not count.
        QTest::newRow("only the common name fits")
            << "127.0.0.1" << "dev.zimvaro.local" << QStringList{"dev.example.org"} << ".zimvaro.local" << 0;
        QTest::newRow("second alt name fits")
            << "127.0.0.1" << "x" << QStringList{"dev.example.org", "box.zimvaro.local"} << ".zimvaro.local" << 200;
        QTest::newRow("other host name, name fits")
            << "other.zimvaro.local" << "dev.zimvaro.local" << dev << ".zimvaro.local" << 200;
        QTest::newRow("other host name, no suffix") << "other.zimvaro.local" << "dev.zimvaro.local" << dev << "" << 0;
    }
    void trustedSuffixMatchesCertificateNames()
    {
        QFETCH(QString, urlHost);
        QFETCH(QString, commonName);
        QFETCH(QStringList, dnsNames);
        QFETCH(QString, suffix);
        QFETCH(int, status);
        std::vector<std::string> dns;
        for (const QString& n : dnsNames)
            dns.push_back(n.toStdString());
        const std::string cert = m_dir.filePath("names.pem").toStdString(),
                          key = m_dir.filePath("nameskey.pem").toStdString();
        // Written anew for each row, since the names differ. It has to precede the SSLServer,
        // which loads both files in its constructor.
        QVERIFY(makeSelfSignedCert(commonName.toStdString(), dns, cert, key));
        TestHttpServer https(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str()));
        https.server().Post("/GetVersionInfo", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"response_code":0})", "application/json");
        });
        const std::string port = std::to_string(https.start());
        HttpClient c("https://" + urlHost.toStdString() + ":" + port + "/GetVersionInfo", HttpRequestMethod::Post);
        // A literal address needs no lookup, so a resolve entry is given for host names only.
        if (urlHost != "127.0.0.1")
            c.setResolve({urlHost.toStdString() + ":" + port + ":127.0.0.1"});
        c.setTrustedCertSuffix(suffix.toStdString());
        const HttpResponse r = c.send();
        QVERIFY2(r.statusCode == status, r.statusText.c_str());
        if (status == 200)
            QCOMPARE(r.responseBody, std::string(R"({"response_code":0})"));
        else
            QVERIFY(!r.statusText.empty());
    }

    void oldTlsIsRefused()
    {
        const std::string cert = m_dir.filePath("old.pem").toStdString(), key = m_dir.filePath("oldkey.pem").toStdString();
        // The name fits the suffix set below, so the refusal cannot be put down to the
        // certificate's name.
        QVERIFY(makeSelfSignedCert("old.zimvaro.local", cert, key));
        auto server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        // Limits the server to TLS 1.0 and 1.1. This is done while the pointer still has the
        // SSLServer type and before the start, so the limits hold from the first connection.
        SSL_CTX_set_min_proto_version(server->ssl_context(), TLS1_VERSION);
        SSL_CTX_set_max_proto_version(server->ssl_context(), TLS1_1_VERSION);
        TestHttpServer https(std::move(server));
        https.server().Post("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("{}", "a/b"); });
        const int port = https.start();
        HttpClient c("https://old.zimvaro.local:" + std::to_string(port) + "/x", HttpRequestMethod::Post);
        c.setResolve({"old.zimvaro.local:" + std::to_string(port) + ":127.0.0.1"});
        c.setTrustedCertSuffix(".zimvaro.local");
        QCOMPARE(c.send().statusCode, 0);
    }
};

// Runs with a QCoreApplication: nothing here needs a display.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
