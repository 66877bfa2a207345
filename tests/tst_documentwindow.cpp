#include "DevServiceFixture.h"
#include "UiTestHelpers.h"
#include "CommandRoad.h"
#include "DocumentImageWindow.h"
#include "HttpClient.h"
#include "ResponseRecords.h"
#include "Settings.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QtTest>

#include <rapidjson/document.h>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Printers of our own: names as listed, and jobs written as PDF files into a folder.
struct FakePrinters
{
    QStringList names;
    QString folder;
    int opened = 0;

    DocumentImageWindow::PrinterSource source()
    {
        DocumentImageWindow::PrinterSource s;
        s.names = [this] { return names; };
        s.open = [this](const QString& name) -> std::unique_ptr<QPrinter> {
            ++opened;
            if (!names.contains(name))
                return nullptr;
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(folder + "/" + name + ".pdf");
            return p;
        };
        return s;
    }
};

// A print server of the test's own: cupsd on a private socket with one queue, "Receipt-80", whose jobs are
// written as files into a folder. The system's own print server is never asked.
class PrivatePrintServer
{
public:
    // Empty when the server runs and its queue exists; otherwise why not.
    QString Start(const QString& root)
    {
        const QStringList sbin = {"/usr/sbin", "/sbin", "/usr/bin"};
        const QString cupsd = QStandardPaths::findExecutable("cupsd", sbin);
        const QString lpadmin = QStandardPaths::findExecutable("lpadmin", sbin);
        if (cupsd.isEmpty() || lpadmin.isEmpty())
            return "cupsd and lpadmin are not installed (scripts/setup.sh installs them)";
        // Run as root, cupsd insists on handing jobs to an unprivileged account.
        QString account;
        uid_t uid = 0;
        gid_t gid = 0;
        if (geteuid() == 0) {
            const passwd* pw = getpwnam("lp");
            if (!pw)
                return "running as root and there is no account \"lp\" for cupsd to hand jobs to";
            uid = pw->pw_uid;
            gid = pw->pw_gid;
            const group* gr = getgrgid(gid);
            account = QString("User lp\nGroup %1\n").arg(gr ? gr->gr_name : "lp");
        }
        QDir d(root);
        for (const char* sub : {"spool", "tmp", "cache", "state", "log", "out", "bin/backend"})
            d.mkpath(sub);
        for (const char* sub : {"filter", "daemon", "notifier", "monitor", "cgi-bin"})
            QFile::link(QString("/usr/lib/cups/") + sub, root + "/bin/" + sub);
        out = root + "/out";
        socket = root + "/cups.sock";
        const QString backend = root + "/bin/backend/capture";
        WriteFile(backend, "#!/bin/sh\n"
                           "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; }\n"
                           "out=\"${DEVICE_URI#capture:}\"\n"
                           "if [ $# -ge 6 ]; then cat \"$6\" > \"$out/job-$1.prn\"; else cat > \"$out/job-$1.prn\"; fi\n");
        QFile::setPermissions(backend, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
        WriteFile(root + "/cupsd.conf", QString("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing Off\n"
                                                "<Location />\n Order allow,deny\n Allow all\n</Location>\n"
                                                "<Policy default>\n <Limit All>\n  Order allow,deny\n  Allow all\n"
                                                " </Limit>\n</Policy>\n")
                                            .arg(socket));
        WriteFile(root + "/cups-files.conf",
                  QString("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                          "StateDir %1/state\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                          "PageLog %1/log/page_log\nServerBin %1/bin\nDataDir /usr/share/cups\n%2")
                      .arg(root, account));
        if (geteuid() == 0) {
            QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::ExeOther);
            for (const char* sub : {"spool", "tmp", "cache", "state", "out"})
                if (chown(QFile::encodeName(root + "/" + sub).constData(), uid, gid) != 0)
                    return "cannot hand the server's folders to the account \"lp\"";
        }
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start(cupsd, {"-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"});
        if (!m_cupsd.waitForStarted(5000))
            return "cupsd does not start: " + m_cupsd.errorString();
        for (int i = 0; i < 100 && !QFile::exists(socket) && m_cupsd.state() == QProcess::Running; ++i)
            QThread::msleep(50);
        if (!QFile::exists(socket))
            return "cupsd did not open its socket: " + QString::fromLocal8Bit(m_cupsd.readAll()).trimmed();
        QProcess admin;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CUPS_SERVER", socket);
        admin.setProcessEnvironment(env);
        admin.setProcessChannelMode(QProcess::MergedChannels);
        admin.start(lpadmin, {"-p", "Receipt-80", "-v", "capture:" + out, "-E"});
        if (!admin.waitForFinished(10000) || admin.exitCode() != 0)
            return "lpadmin could not add the queue: " + QString::fromLocal8Bit(admin.readAll()).trimmed();
        return {};
    }

    void Stop()
    {
        if (m_cupsd.state() == QProcess::NotRunning)
            return;
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000))
            m_cupsd.kill();
        m_cupsd.waitForFinished(2000);
    }

    QStringList Jobs() const { return QDir(out).entryList({"job-*"}, QDir::Files); }

    QString socket;
    QString out;

private:
    static void WriteFile(const QString& path, const QString& text)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
    }

    QProcess m_cupsd;
};

} // namespace

class TestDocumentWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    DevServiceFixture m_dev;
    QTemporaryDir m_printDir;
    PrivatePrintServer m_printServer;
    QString m_noPrintServer; // why the print server of this test is not running, or empty
    TSimpleReprintRequest m_document; // an X report the development service made at start
    size_t m_asked = 0;               // image requests the windows of this test have sent

    std::unique_ptr<DocumentImageWindow> OpenWindow(FakePrinters& printers, TSimpleReprintRequest request)
    {
        auto w = std::make_unique<DocumentImageWindow>();
        w->Printers = printers.source();
        w->SimpleReprintRequest = request;
        w->setWindowTitle("Чек");
        w->show();
        ++m_asked;
        return w;
    }

    static QComboBox* Combo(QWidget* w) { return w->findChild<QComboBox*>("cbPrinterId"); }
    static QPushButton* PrintButton(QWidget* w) { return w->findChild<QPushButton*>("btnPrintDocument"); }
    static QLabel* Image(QWidget* w) { return w->findChild<QLabel*>("Image"); }

private slots:
    void initTestCase()
    {
        // Before anything asks for printers: this process speaks only to its own print server.
        qputenv("CUPS_SERVER", QFile::encodeName(m_printDir.path() + "/cups.sock"));
        m_noPrintServer = m_printServer.Start(m_printDir.path());
        InitZimvaroUi();
        QDir::setCurrent(m_dir.path());
        CreateSettings();
        AppSettings->setPinCode("1111");
        QVERIFY(m_dev.start());
        AppSettings->setPort(m_dev.port());

        HttpClient c(AppSettings->URL() + "ZXReport", HttpRequestMethod::rmPOST);
        c.RequestBody = R"({"pin":"1111","kkm_ofd_id":200455,"report_type":1})";
        const HttpResponse r = c.Send();
        QCOMPARE(r.Status_Code, 200);
        rapidjson::Document d;
        d.Parse(r.Response_Body.c_str());
        QVERIFY(d.IsObject() && d.HasMember("response_data"));
        TExtendedReportResponse report;
        zj::ReadValue(d["response_data"], report);
        m_document.pin = "1111";
        m_document.kkm_ofd_id = 200455;
        m_document.fr_shift_number = report.fr_shift_number;
        m_document.shift_document_number = report.shift_document_number;
        m_document.is_original = true;
        QVERIFY(m_document.shift_document_number > 0);
    }

    void cleanupTestCase()
    {
        ShutdownServiceRequests();
        m_dev.stop();
        m_printServer.Stop();
    }

    void cleanup()
    {
        // Every request of this test has reached the service before the next test counts its own.
        QTRY_COMPARE(m_dev.bodies("GetDocumentImage").size(), m_asked);
        m_asked = 0;
        m_dev.server->ClearFaults();
        m_dev.server->ClearRequests();
        AppSettings->setPrinterName("");
    }

    void printGeometry_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("page");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QRect>("source");
        QTest::addColumn<QRect>("target");
        QTest::newRow("A4 at 600 dpi, 1.5 dots a pixel") << QSize(576, 1000) << QSize(4960, 7016) << true
                                                       << QRect(0, 0, 3306, 4677) << QRect(0, 0, 4960, 7016);
        QTest::newRow("exactly 1.5 times as wide") << QSize(576, 1000) << QSize(864, 1500) << true
                                                   << QRect(0, 0, 576, 1000) << QRect(0, 0, 864, 1500);
        // An 80 mm receipt roll at 203 dpi: 1.5 dots a pixel would print only the left two thirds.
        QTest::newRow("receipt roll 576 dots wide") << QSize(576, 1000) << QSize(576, 2376) << true
                                                    << QRect(0, 0, 576, 2376) << QRect(0, 0, 576, 2376);
        QTest::newRow("one dot too narrow") << QSize(576, 1000) << QSize(863, 1500) << true
                                            << QRect(0, 0, 576, 1001) << QRect(0, 0, 863, 1500);
        QTest::newRow("58 mm roll") << QSize(576, 1000) << QSize(384, 3000) << true << QRect(0, 0, 576, 4500)
                                    << QRect(0, 0, 384, 3000);
        QTest::newRow("no image") << QSize(0, 0) << QSize(4960, 7016) << false << QRect() << QRect();
        QTest::newRow("image without rows") << QSize(576, 0) << QSize(4960, 7016) << false << QRect() << QRect();
        QTest::newRow("no page") << QSize(576, 1000) << QSize(0, 0) << false << QRect() << QRect();
    }

    void printGeometry()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, page);
        QFETCH(bool, valid);
        QFETCH(QRect, source);
        QFETCH(QRect, target);
        const PrintPlacement p = PrintGeometry(image, page);
        QCOMPARE(p.valid, valid);
        if (!valid)
            return;
        QCOMPARE(p.source, source);
        QCOMPARE(p.target, target);
        // The picture's whole width reaches the page, with the same scale across and down.
        QVERIFY(p.source.width() >= image.width());
        const double fx = double(p.target.width()) / p.source.width();
        const double fy = double(p.target.height()) / p.source.height();
        QVERIFY(std::abs(fx - fy) * p.source.height() < 1.0);
    }

    void nearestResolution_data()
    {
        QTest::addColumn<QList<int>>("offered");
        QTest::addColumn<int>("chosen");
        QTest::newRow("offers the wanted one") << QList<int>{300, 600, 1200} << 1200;
        QTest::newRow("receipt printer") << QList<int>{203} << 203;
        QTest::newRow("nearer below") << QList<int>{2400, 600, 300} << 600;
        QTest::newRow("equally near") << QList<int>{600, 1800} << 1800;
        QTest::newRow("names none") << QList<int>{} << 1200;
        QTest::newRow("nonsense only") << QList<int>{0, -5} << 1200;
    }

    void nearestResolution()
    {
        QFETCH(QList<int>, offered);
        QFETCH(int, chosen);
        QCOMPARE(NearestResolution(offered, 1200), chosen);
    }

    void printerPreselection_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<int>("selected");
        QTest::newRow("installed") << "Receipt-80" << 1;
        QTest::newRow("no longer installed") << "Receipt-58" << -1;
        QTest::newRow("none saved") << "" << -1;
    }

    void printerPreselection()
    {
        QFETCH(QString, saved);
        QFETCH(int, selected);
        AppSettings->setPrinterName(saved.toStdString());
        FakePrinters printers{{"Kitchen", "Receipt-80", "Office"}, m_dir.path()};
        auto w = OpenWindow(printers, m_document);
        QComboBox* cb = Combo(w.get());
        QVERIFY(cb);
        QCOMPARE(cb->count(), 3);
        QCOMPARE(cb->itemText(2), QString("Office")); // in the order the system lists them
        QCOMPARE(cb->currentIndex(), selected);
        QCOMPARE(PrintButton(w.get())->isEnabled(), selected >= 0);
        QCOMPARE(cb->placeholderText(), QString("Выберите принтер чеков"));
        QCOMPARE(w->size(), QSize(360, 600));
        QCOMPARE(w->windowTitle(), QString("Чек"));
        // Choosing one enables printing.
        cb->setCurrentIndex(0);
        QVERIFY(PrintButton(w.get())->isEnabled());
    }

    void requestCarriesTheWindowsImageFields()
    {
        TSimpleReprintRequest request = m_document;
        request.image_width = 100;
        request.image_scale = 5;
        FakePrinters printers;
        auto w = OpenWindow(printers, request);
        QTRY_COMPARE(m_dev.bodies("GetDocumentImage").size(), size_t(1));
        rapidjson::Document body;
        body.Parse(m_dev.bodies("GetDocumentImage").front().c_str());
        QVERIFY(body.IsObject());
        QCOMPARE(body["image_width"].GetInt(), 576);
        QCOMPARE(body["image_scale"].GetDouble(), 1.3);
        QCOMPARE(body["kkm_ofd_id"].GetInt(), 200455);
        QCOMPARE(body["fr_shift_number"].GetInt(), m_document.fr_shift_number);
        QCOMPARE(body["shift_document_number"].GetInt(), m_document.shift_document_number);
        QCOMPARE(body["is_original"].GetBool(), true);
        QTRY_VERIFY(!w->Bitmap().isNull());
        QCOMPARE(w->Bitmap().width(), 576);
    }

    void imageFollowsTheScrollBoxWidth()
    {
        FakePrinters printers;
        auto w = OpenWindow(printers, m_document);
        auto* box = w->findChild<QScrollArea*>("VertScrollBox1");
        QVERIFY(box && Image(w.get()));
        QTRY_VERIFY(!w->Bitmap().isNull());
        const QSize bitmap = w->Bitmap().size();
        QVERIFY(bitmap.height() > bitmap.width());
        // The scroll box's client area made 345 wide.
        for (int i = 0; i < 5 && box->viewport()->width() != 345; ++i) {
            box->setFixedWidth(box->width() + 345 - box->viewport()->width());
            QCoreApplication::processEvents();
        }
        QCOMPARE(box->viewport()->width(), 345);
        QTRY_COMPARE(Image(w.get())->width(), 344);
        QCOMPARE(Image(w.get())->height(), 344 * bitmap.height() / bitmap.width());
    }

    void failedRequestLeavesABlankStrip_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("service error") << 500 << QByteArray(R"({"response_code":1})");
        QTest::newRow("not found") << 404 << QByteArray();
        QTest::newRow("no picture in the answer") << 200 << QByteArray("\x89PNG\r\n\x1a\nbroken");
        QTest::newRow("JSON instead of a picture") << 200 << QByteArray(R"({"response_code":0})");
    }

    void failedRequestLeavesABlankStrip()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_dev.server->SetFault("GetDocumentImage", {status, body.toStdString(), true, 0, -1});
        FakePrinters printers;
        auto w = OpenWindow(printers, m_document);
        QTRY_COMPARE(m_dev.bodies("GetDocumentImage").size(), size_t(1));
        QTest::qWait(200);
        QVERIFY(w->Bitmap().isNull());
        QCOMPARE(Image(w.get())->height(), 1);
        QCOMPARE(DialogTitle(w.get()), QString()); // no message
    }

    void closingWhileTheImageIsOnItsWay()
    {
        m_dev.server->SetFault("GetDocumentImage", {200, "", false, 500, -1});
        QWidget owner;
        owner.resize(800, 700);
        owner.show();
        QPointer<DocumentImageWindow> freed = DocumentImageWindow::ShowDocument(&owner, "Чек", m_document);
        QVERIFY(freed);
        ++m_asked;
        freed->Printers = {};
        FakePrinters printers;
        auto kept = OpenWindow(printers, m_document); // closed, but not freed
        QTRY_COMPARE(m_dev.bodies("GetDocumentImage").size(), size_t(2));
        freed->close();
        kept->close();
        QTRY_VERIFY(!freed);
        QTest::qWait(900); // both answers arrive meanwhile
        QVERIFY(kept->Bitmap().isNull());
    }

    void printingBeforeTheImageArrived()
    {
        m_dev.server->SetFault("GetDocumentImage", {500, "", true, 0, -1});
        AppSettings->setPrinterName("Office");
        FakePrinters printers{{"Receipt-80"}, m_dir.path()};
        auto w = OpenWindow(printers, m_document);
        QTRY_COMPARE(m_dev.bodies("GetDocumentImage").size(), size_t(1));
        Combo(w.get())->setCurrentIndex(0);
        QTest::mouseClick(PrintButton(w.get()), Qt::LeftButton);
        QCOMPARE(DialogTitle(w.get()), QString("Печать"));
        QCOMPARE(DialogText(w.get()), QString("Изображение документа ещё не получено, печатать нечего."));
        QCOMPARE(printers.opened, 0);
        QVERIFY(!QFile::exists(m_dir.path() + "/Receipt-80.pdf"));
        QCOMPARE(AppSettings->PrinterName(), std::string("Office"));
    }

    void printingOnePageAndSavingThePrinter()
    {
        QTemporaryDir out;
        FakePrinters printers{{"Kitchen", "Receipt-80"}, out.path()};
        auto w = OpenWindow(printers, m_document);
        QTRY_VERIFY(!w->Bitmap().isNull());
        Combo(w.get())->setCurrentIndex(1);
        QTest::mouseClick(PrintButton(w.get()), Qt::LeftButton);
        QCOMPARE(DialogTitle(w.get()), QString());
        QFile pdf(out.path() + "/Receipt-80.pdf");
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
        QCOMPARE(AppSettings->PrinterName(), std::string("Receipt-80"));
        QFile conf(QString::fromStdString(AppSettings->FilePath()));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QVERIFY(conf.readAll().contains("\"PrinterName\": \"Receipt-80\""));
    }

    void printingFailureKeepsTheSavedPrinter_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("job refused") << "/nonexistent-folder/of/no/one";
        QTest::newRow("printer removed meanwhile") << QString();
    }

    void printingFailureKeepsTheSavedPrinter()
    {
        QFETCH(QString, folder);
        AppSettings->setPrinterName("Office");
        FakePrinters printers{{"Receipt-80"}, folder};
        auto w = OpenWindow(printers, m_document);
        QTRY_VERIFY(!w->Bitmap().isNull());
        Combo(w.get())->setCurrentIndex(0);
        if (folder.isEmpty())
            printers.names.clear();
        QTest::mouseClick(PrintButton(w.get()), Qt::LeftButton);
        QCOMPARE(printers.opened, 1);
        QCOMPARE(DialogTitle(w.get()), QString("Ошибка"));
        QCOMPARE(DialogText(w.get()), QString("Не удалось распечатать документ на принтере «Receipt-80»."));
        QCOMPARE(AppSettings->PrinterName(), std::string("Office"));
    }

    void printingOnTheSystemsPrinter()
    {
        if (!m_noPrintServer.isEmpty())
            QSKIP(qPrintable("no print server of our own: " + m_noPrintServer));
        AppSettings->setPrinterName("Receipt-80");
        auto w = std::make_unique<DocumentImageWindow>();
        w->SimpleReprintRequest = m_document;
        w->show();
        ++m_asked;
        QComboBox* cb = Combo(w.get());
        QCOMPARE(cb->count(), 1);
        QCOMPARE(cb->currentText(), QString("Receipt-80"));
        QTRY_VERIFY(!w->Bitmap().isNull());
        AppSettings->setPrinterName("");
        QTest::mouseClick(PrintButton(w.get()), Qt::LeftButton);
        QCOMPARE(DialogTitle(w.get()), QString());
        QCOMPARE(AppSettings->PrinterName(), std::string("Receipt-80"));
        QFile conf(QString::fromStdString(AppSettings->FilePath()));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QVERIFY(conf.readAll().contains("\"PrinterName\": \"Receipt-80\""));
        QTRY_COMPARE_WITH_TIMEOUT(m_printServer.Jobs().size(), qsizetype(1), 20000);
        QFile job(m_printServer.out + "/" + m_printServer.Jobs().front());
        QTRY_VERIFY(job.size() > 0);
        QVERIFY(job.open(QIODevice::ReadOnly));
        const QByteArray bytes = job.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
    }
};

QTEST_MAIN(TestDocumentWindow)
#include "tst_documentwindow.moc"
