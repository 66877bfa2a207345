/*
 * Tests a window that fetches the picture of a document from a service and prints it, along with
 * the functions that lay the picture out on pages and choose a resolution. initTestCase() starts a
 * development service and a print server and makes one report, whose picture the tests ask for.
 * Windows print either through FakePrinters, which writes PDF files into a folder, or on the
 * queues of the print server; tests of the second kind are skipped when that server did not start.
 * The tests share the session's settings and the service's request log. Each opened window is
 * therefore counted in m_asked, and cleanup() waits for that number of requests before it resets
 * the shared state.
 */
#include "DevServiceFixture.h"
#include "PrintServerFixture.h"
#include "UiTestHelpers.h"
#include "CommandRoad.h"
#include "DocumentImageWindow.h"
#include "HttpClient.h"
#include "ResponseRecords.h"
#include "Session.h"
#include "Settings.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPageLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

#include <rapidjson/document.h>

#include <atomic>
#include <cmath>

namespace {

// Printers of our own: names as listed, and each job written as a PDF file of A4 pages into a folder.
struct FakePrinters
{
    // Read by both callbacks of source(), print on the window's worker included, so a test changes
    // the list only while no job is under way.
    QStringList names;
    QString folder;
    std::atomic<int> printed{0}; // jobs handed over, on the window's worker

    // Both callbacks hold a pointer to this object, so it must outlive the window and its jobs.
    // The tests declare their printers before the window, which makes C++ destroy the window
    // first.
    DocumentImageWindow::PrinterSource source()
    {
        DocumentImageWindow::PrinterSource s;
        s.names = [this] { return names; };
        s.print = [this](const QString& name, const QImage& image, const QString& title) -> PrintOutcome {
            // Counted before anything can fail, so a refused job counts too. The tests use this to
            // tell a job that failed (1) from one that was never sent (0).
            ++printed;
            // The list is checked again when the job arrives, because a printer may have gone
            // since the window filled its combo box. The empty outcome carries no words of a print
            // system, so the window's message then ends after the printer's name.
            if (!names.contains(name))
                return {};
            // The file is named after the printer, so a second job on the same printer replaces
            // the first one's file.
            QFile file(folder + "/" + name + ".pdf");
            const QByteArray pdf = printPdf(image, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                                QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter),
                                            title);
            // A short write counts as a failure too, so success means that the whole PDF was
            // handed to the file.
            if (pdf.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
                return {};
            return {true, {}};
        };
        return s;
    }
};

// A picture the width the service renders receipts at, `rows` high: white inside a black frame 4 pixels
// thick, so that the ink on a printed page shows where the picture begins and ends.
QByteArray framedPicture(int rows)
{
    // For 1199 rows the white inside is 568 by 1191 pixels, four less on each side.
    QImage image(576, rows, QImage::Format_Grayscale8);
    image.fill(Qt::black);
    // The painter is a temporary that ends with this statement, so it has let go of the image
    // before the image is saved below.
    QPainter(&image).fillRect(image.rect().adjusted(4, 4, -4, -4), Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

constexpr double MmPerInch = 25.4;

} // namespace

class TestDocumentWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<Session> m_session; // the settings the windows of this test work with
    DevServiceFixture m_dev;
    PrintServerFixture m_printServer;
    QString m_noPrintServer; // why the print server of this test is not running, or empty
    TSimpleReprintRequest m_document; // an X report the development service made at start
    size_t m_asked = 0;               // image requests the windows of this test have sent

    // The request is taken by value, so a test can pass a changed copy while m_document stays the
    // same for the tests after it. A test that opens a window without this helper must add to
    // m_asked itself, or the count in cleanup() will not match.
    std::unique_ptr<DocumentImageWindow> openWindow(FakePrinters& printers, TSimpleReprintRequest request)
    {
        auto w = std::make_unique<DocumentImageWindow>();
        // Session, printers and request are all set before show(), so the window has them when it
        // appears. A saved printer that is to be preselected must likewise be in the settings
        // before this call.
        m_session->attachTo(w.get());
        w->setPrinters(printers.source());
        w->setReprintRequest(request);
        w->setWindowTitle("Чек");
        w->show();
        ++m_asked;
        return w;
    }

    // The widgets are found by object name, so renaming one in the window makes these return null.
    static QComboBox* printerCombo(QWidget* w) { return w->findChild<QComboBox*>("cbPrinterId"); }
    static QPushButton* printButton(QWidget* w) { return w->findChild<QPushButton*>("btnPrintDocument"); }
    static QLabel* imageLabel(QWidget* w) { return w->findChild<QLabel*>("Image"); }

private slots:
    // Runs once before the tests; if a check in here fails, QtTest runs none of them.
    void initTestCase()
    {
        // Before anything asks for printers: this process speaks only to its own print server.
        m_printServer.useInThisProcess();
        // A server that does not start is no failure here. The reason is kept, and the tests that
        // need real queues skip themselves with it.
        m_noPrintServer = m_printServer.start();
        initZimvaroUi();
        // From here on relative paths lead into the temporary folder, which is removed together
        // with this object. The session is made only after this.
        QDir::setCurrent(m_dir.path());
        m_session = std::make_unique<Session>();
        m_session->settings().setPinCode("1111");
        QVERIFY(m_dev.start());
        // The port goes into the settings before url() is read for the request below. The PIN in
        // that request is the one set above.
        m_session->settings().setPort(m_dev.port());

        // The report gives the tests a document that really exists on the service. Its shift and
        // document numbers are taken from the answer, so no test relies on fixed ones.
        HttpClient c(m_session->settings().url() + "ZXReport", HttpRequestMethod::Post);
        c.setRequestBody(R"({"pin":"1111","kkm_ofd_id":200455,"report_type":1})");
        const HttpResponse r = c.send();
        QCOMPARE(r.statusCode, 200);
        rapidjson::Document d;
        d.Parse(r.responseBody.c_str());
        QVERIFY(d.IsObject() && d.HasMember("response_data"));
        TExtendedReportResponse report;
        zj::readValue(d["response_data"], report);
        m_document.pin = "1111";
        m_document.kkm_ofd_id = 200455;
        m_document.fr_shift_number = report.fr_shift_number;
        m_document.shift_document_number = report.shift_document_number;
        m_document.is_original = true;
        // Zero would mean that the answer named no document, and every request for a picture would
        // then ask for nothing.
        QVERIFY(m_document.shift_document_number > 0);
    }

    void cleanupTestCase()
    {
        // This process ends its own requests first, while the service they go to is still running.
        shutdownServiceRequests();
        m_dev.stop();
        m_printServer.stop();
    }

    // QtTest calls this after every test function and every data row, when the windows local to
    // the test are already destroyed.
    void cleanup()
    {
        // Every request of this test has reached the service before the next test counts its own.
        QTRY_COMPARE(m_dev.bodies("GetDocumentImage").size(), m_asked);
        // The count and the request log go back to zero together. Resetting only one would make
        // the comparison fail in the next test.
        m_asked = 0;
        m_dev.server->clearFaults();
        m_dev.server->clearRequests();
        // No saved printer is left over, so a later test that finds a name in the settings knows
        // that its own steps put it there.
        m_session->settings().setPrinterName("");
    }

    // Bands are in pixels of the picture, one for each page, and scale is the number of device
    // dots for one such pixel. The picture has 203 pixels to the inch, so 1200 dpi gives 1200 /
    // 203 = 5.91 dots a pixel.
    void printLayout_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("printable"); // device pixels
        QTest::addColumn<int>("dpi");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QList<QRect>>("bands");
        // A4 with 3.5 mm margins at 1200 dpi: the roll's 72 mm are 3405 of 9583 dots, 2317 rows a page.
        QTest::newRow("A4, one page") << QSize(576, 1000) << QSize(9583, 13699) << 1200 << 1200.0 / 203
                                      << QList<QRect>{{0, 0, 576, 1000}};
        // The edge case: 2317 rows fill the page and must not lead to an empty second one.
        QTest::newRow("A4, exactly one page") << QSize(576, 2317) << QSize(9583, 13699) << 1200 << 1200.0 / 203
                                              << QList<QRect>{{0, 0, 576, 2317}};
        QTest::newRow("A4, on over a second page")
            << QSize(576, 3000) << QSize(9583, 13699) << 1200 << 1200.0 / 203
            << QList<QRect>{{0, 0, 576, 2317}, {0, 2317, 576, 683}};
        // Here a pixel takes 150 / 203 = 0.739 dots, so 1754 dots hold 2373 whole rows, and 5000
        // rows split into 2373 + 2373 + 254.
        QTest::newRow("A4 at 150 dpi, three pages")
            << QSize(576, 5000) << QSize(1240, 1754) << 150 << 150.0 / 203
            << QList<QRect>{{0, 0, 576, 2373}, {0, 2373, 576, 2373}, {0, 4746, 576, 254}};
        // An 80 mm roll printer at the picture's own resolution: dot for dot, all of its width.
        QTest::newRow("80 mm roll, 576 dots") << QSize(576, 3000) << QSize(576, 2376) << 203 << 1.0
                                              << QList<QRect>{{0, 0, 576, 2376}, {0, 2376, 576, 624}};
        // Printable 71 mm of an 80 mm roll at 600 dpi: narrower than the picture, so the picture narrows.
        QTest::newRow("printable narrower than 72 mm") << QSize(576, 1000) << QSize(1677, 30000) << 600
                                                       << 1677.0 / 576 << QList<QRect>{{0, 0, 576, 1000}};
        // At full size 576 dots would be needed but only 384 are there, so the scale falls to 384
        // / 576 = 0.667. The 1000 rows then take 667 dots and stay on one page.
        QTest::newRow("58 mm roll") << QSize(576, 1000) << QSize(384, 3000) << 203 << 384.0 / 576
                                    << QList<QRect>{{0, 0, 576, 1000}};
        // An empty picture, a page without area or a resolution of zero must give a layout without
        // bands, not a division by zero or an endless run of pages.
        QTest::newRow("no image") << QSize(0, 0) << QSize(9583, 13699) << 1200 << 0.0 << QList<QRect>{};
        QTest::newRow("image without rows") << QSize(576, 0) << QSize(9583, 13699) << 1200 << 0.0 << QList<QRect>{};
        QTest::newRow("no page") << QSize(576, 1000) << QSize(0, 0) << 1200 << 0.0 << QList<QRect>{};
        QTest::newRow("no resolution") << QSize(576, 1000) << QSize(9583, 13699) << 0 << 0.0 << QList<QRect>{};
    }

    void printLayout()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, printable);
        QFETCH(int, dpi);
        QFETCH(double, scale);
        QFETCH(QList<QRect>, bands);
        // The leading :: reaches the function under test; without it the name would mean this test
        // method.
        const PrintLayout layout = ::printLayout(image, printable, dpi);
        QCOMPARE(layout.bands, bands);
        // For rows without bands only the invalid layout matters; the 0.0 in their scale column is
        // not compared.
        if (bands.isEmpty()) {
            QVERIFY(!layout.valid());
            return;
        }
        // QCOMPARE allows doubles a small relative difference, so the division need not match to
        // the last bit.
        QCOMPARE(layout.scale, scale);
        // Never wider or taller than the printable area, and where it is wide enough, 72 mm for 576 pixels.
        QVERIFY(image.width() * layout.scale <= printable.width() + 1e-6);
        for (const QRect& band : layout.bands)
            QVERIFY(band.height() * layout.scale <= printable.height() + 1e-6);
        // 576 pixels at 203 to the inch are 576 / 203 * 25.4 = 72.07 mm. The check is left out
        // where the page is too narrow for that: at 600 dpi the width needs 1702 dots, and the row
        // with 1677 has to shrink the picture.
        if (printable.width() >= image.width() * dpi / 203.0)
            QVERIFY(std::abs(image.width() * layout.scale / dpi * MmPerInch - 72.07) < 0.01);
    }

    void nearestResolution_data()
    {
        QTest::addColumn<QList<int>>("offered");
        QTest::addColumn<int>("chosen");
        QTest::newRow("offers the wanted one") << QList<int>{300, 600, 1200} << 1200;
        QTest::newRow("receipt printer") << QList<int>{203} << 203;
        // From the wanted 1200, 600 is 600 away, 300 is 900 away and 2400 is 1200 away.
        QTest::newRow("nearer below") << QList<int>{2400, 600, 300} << 600;
        // Both are 600 away from 1200, and the finer one is expected.
        QTest::newRow("equally near") << QList<int>{600, 1800} << 1800;
        // With no usable offer the wanted resolution itself comes back; zero and negative values
        // count as no offer.
        QTest::newRow("names none") << QList<int>{} << 1200;
        QTest::newRow("nonsense only") << QList<int>{0, -5} << 1200;
    }

    void nearestResolution()
    {
        QFETCH(QList<int>, offered);
        QFETCH(int, chosen);
        QCOMPARE(::nearestResolution(offered, 1200), chosen);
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
        // Set before the window opens, because the window picks its printer from the settings at
        // that time.
        m_session->settings().setPrinterName(saved.toStdString());
        FakePrinters printers{{"Kitchen", "Receipt-80", "Office"}, m_dir.path()};
        auto w = openWindow(printers, m_document);
        QComboBox* cb = printerCombo(w.get());
        QVERIFY(cb);
        QCOMPARE(cb->count(), 3);
        QCOMPARE(cb->itemText(2), QString("Office")); // in the order the system lists them
        QCOMPARE(cb->currentIndex(), selected);
        // Without a selected printer there is nowhere to print to, so the button must be disabled.
        QCOMPARE(printButton(w.get())->isEnabled(), selected >= 0);
        QCOMPARE(cb->placeholderText(), QString("Выберите принтер чеков"));
        QCOMPARE(w->size(), QSize(360, 600));
        QCOMPARE(w->windowTitle(), QString("Чек"));
        // Choosing one enables printing.
        cb->setCurrentIndex(0);
        QVERIFY(printButton(w.get())->isEnabled());
    }

    void requestCarriesTheWindowsImageFields()
    {
        TSimpleReprintRequest request = m_document;
        // These values must not reach the service: the window replaces them with its own 576 and
        // 1.3, while the fields that name the document go through unchanged.
        request.image_width = 100;
        request.image_scale = 5;
        FakePrinters printers;
        auto w = openWindow(printers, request);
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
        QTRY_VERIFY(!w->bitmap().isNull());
        QCOMPARE(w->bitmap().width(), 576);
    }

    void imageFollowsTheScrollBoxWidth()
    {
        FakePrinters printers;
        auto w = openWindow(printers, m_document);
        auto* box = w->findChild<QScrollArea*>("VertScrollBox1");
        QVERIFY(box && imageLabel(w.get()));
        QTRY_VERIFY(!w->bitmap().isNull());
        const QSize bitmap = w->bitmap().size();
        QVERIFY(bitmap.height() > bitmap.width());
        // The scroll box's client area made 345 wide.
        for (int i = 0; i < 5 && box->viewport()->width() != 345; ++i) {
            // The frame and a scroll bar take part of the box's width, so the box grows by what
            // the viewport lacks: a viewport of 340 in a box of 360 gives 360 + 345 - 340 = 365. A
            // new width can change the layout again, hence up to five rounds with the events
            // processed in between.
            box->setFixedWidth(box->width() + 345 - box->viewport()->width());
            QCoreApplication::processEvents();
        }
        QCOMPARE(box->viewport()->width(), 345);
        // The picture is kept one pixel narrower than the viewport, and it follows the new width
        // with a delay, so this waits for it.
        QTRY_COMPARE(imageLabel(w.get())->width(), 344);
        // Whole-number division, which rounds down: a bitmap of 576 by 1200 would give 344 * 1200
        // / 576 = 716.
        QCOMPARE(imageLabel(w.get())->height(), 344 * bitmap.height() / bitmap.width());
    }

    void failedRequestLeavesABlankStrip_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("service error") << 500 << QByteArray(R"({"response_code":1})");
        QTest::newRow("not found") << 404 << QByteArray();
        // The signature of a PNG file with no valid data after it: it looks like a picture at the
        // start but cannot be decoded.
        QTest::newRow("no picture in the answer") << 200 << QByteArray("\x89PNG\r\n\x1a\nbroken");
        QTest::newRow("JSON instead of a picture") << 200 << QByteArray(R"({"response_code":0})");
    }

    void failedRequestLeavesABlankStrip()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_dev.server->setFault("GetDocumentImage", {status, body.toStdString(), true, 0, -1});
        FakePrinters printers;
        auto w = openWindow(printers, m_document);
        QTRY_COMPARE(m_dev.bodies("GetDocumentImage").size(), size_t(1));
        // The bitmap is null before the answer as well, so there is no change to wait for. The
        // pause gives the answer time to be handled before the checks.
        QTest::qWait(200);
        QVERIFY(w->bitmap().isNull());
        QCOMPARE(imageLabel(w.get())->height(), 1);
        QCOMPARE(dialogTitle(w.get()), QString()); // no message
    }

    void closingWhileTheImageIsOnItsWay()
    {
        m_dev.server->setFault("GetDocumentImage", {200, "", false, 500, -1});
        QWidget owner;
        owner.resize(800, 700);
        owner.show();
        // showDocument() is given only the owner, so the owner is the one attached to the session,
        // and before the call.
        m_session->attachTo(&owner);
        // The pointer turns null when the window is deleted, which is how the test sees that
        // closing this window also frees it.
        QPointer<DocumentImageWindow> freed = DocumentImageWindow::showDocument(&owner, "Чек", m_document);
        QVERIFY(freed);
        // This window did not come from openWindow(), so its request is counted by hand.
        ++m_asked;
        freed->setPrinters({});
        FakePrinters printers;
        auto kept = openWindow(printers, m_document); // closed, but not freed
        // Both requests must have reached the service before the windows close, or nothing would
        // be on its way.
        QTRY_COMPARE(m_dev.bodies("GetDocumentImage").size(), size_t(2));
        freed->close();
        kept->close();
        QTRY_VERIFY(!freed);
        QTest::qWait(900); // both answers arrive meanwhile
        // An answer that comes after closing must be dropped, even though this window object still
        // exists and could take it.
        QVERIFY(kept->bitmap().isNull());
    }

    void printingBeforeTheImageArrived()
    {
        m_dev.server->setFault("GetDocumentImage", {500, "", true, 0, -1});
        // This printer is not among those offered below, so nothing is preselected and the test
        // chooses one itself. The name must still be saved at the end, as nothing was printed.
        m_session->settings().setPrinterName("Office");
        FakePrinters printers{{"Receipt-80"}, m_dir.path()};
        auto w = openWindow(printers, m_document);
        QTRY_COMPARE(m_dev.bodies("GetDocumentImage").size(), size_t(1));
        printerCombo(w.get())->setCurrentIndex(0);
        QTest::mouseClick(printButton(w.get()), Qt::LeftButton);
        QCOMPARE(dialogTitle(w.get()), QString("Печать"));
        QCOMPARE(dialogText(w.get()), QString("Изображение документа ещё не получено, печатать нечего."));
        QCOMPARE(printers.printed.load(), 0);
        // The tests that do print write to other folders, so a file of this name here could only
        // come from this one.
        QVERIFY(!QFile::exists(m_dir.path() + "/Receipt-80.pdf"));
        QCOMPARE(m_session->settings().printerName(), std::string("Office"));
    }

    void printingOnePageAndSavingThePrinter()
    {
        // A folder of its own, so the page count below is read from this job's file.
        QTemporaryDir out;
        FakePrinters printers{{"Kitchen", "Receipt-80"}, out.path()};
        auto w = openWindow(printers, m_document);
        QTRY_VERIFY(!w->bitmap().isNull());
        printerCombo(w.get())->setCurrentIndex(1);
        QTest::mouseClick(printButton(w.get()), Qt::LeftButton);
        // Until the job's fate is known the button rests, and a second press sends no second job.
        QVERIFY(!printButton(w.get())->isEnabled());
        // Called directly, past the disabled button, to show that the window itself refuses a
        // second job while one is running.
        w->printDocument();
        QTRY_VERIFY(printButton(w.get())->isEnabled());
        QCOMPARE(printers.printed.load(), 1);
        QCOMPARE(dialogTitle(w.get()), QString());
        QCOMPARE(PdfReading::pageCount(out.path() + "/Receipt-80.pdf"), 1);
        QCOMPARE(m_session->settings().printerName(), std::string("Receipt-80"));
        // The setting must also be in the file on disk, not only in memory, so the file is read
        // back.
        QFile conf(QString::fromStdString(m_session->settings().filePath()));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QVERIFY(conf.readAll().contains("\"PrinterName\": \"Receipt-80\""));
    }

    void printingFailureKeepsTheSavedPrinter_data()
    {
        QTest::addColumn<QString>("folder");
        // The folder does not exist, so the job's file cannot be opened and the print callback
        // reports failure.
        QTest::newRow("job refused") << "/nonexistent-folder/of/no/one";
        QTest::newRow("printer removed meanwhile") << QString();
    }

    void printingFailureKeepsTheSavedPrinter()
    {
        QFETCH(QString, folder);
        m_session->settings().setPrinterName("Office");
        FakePrinters printers{{"Receipt-80"}, folder};
        auto w = openWindow(printers, m_document);
        QTRY_VERIFY(!w->bitmap().isNull());
        printerCombo(w.get())->setCurrentIndex(0);
        // Emptied after the window has filled its combo box: the printer can still be chosen but
        // is unknown by the time the job arrives.
        if (folder.isEmpty())
            printers.names.clear();
        QTest::mouseClick(printButton(w.get()), Qt::LeftButton);
        QTRY_COMPARE(dialogTitle(w.get()), QString("Ошибка"));
        QCOMPARE(printers.printed.load(), 1);
        QCOMPARE(dialogText(w.get()), QString("Не удалось распечатать документ на принтере «Receipt-80»."));
        // Only a successful print may replace the saved printer.
        QCOMPARE(m_session->settings().printerName(), std::string("Office"));
        QVERIFY(printButton(w.get())->isEnabled()); // to try again
    }

    // The window as it is opened, on the printers of this test's print server.
    std::unique_ptr<DocumentImageWindow> openOnPrintServer(const QString& printer)
    {
        // Although it stands among the slots, QtTest does not run this as a test, because it takes
        // a parameter and returns a value. No printers are set, so the window uses the system's
        // own.
        auto w = std::make_unique<DocumentImageWindow>();
        m_session->attachTo(w.get());
        w->setReprintRequest(m_document);
        w->setWindowTitle("Чек");
        w->show();
        ++m_asked;
        const int index = printerCombo(w.get())->findText(printer);
        // A name that is not listed, such as the empty one, leaves the window's own preselection
        // in place.
        if (index >= 0)
            printerCombo(w.get())->setCurrentIndex(index);
        return w;
    }

    void printingOnTheSystemsPrinter_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::newRow("raw queue") << PrintServerFixture::RawQueue;
        QTest::newRow("queue with a driver") << PrintServerFixture::DriverQueue;
    }

    void printingOnTheSystemsPrinter()
    {
        QFETCH(QString, printer);
        if (!m_noPrintServer.isEmpty())
            QSKIP(qPrintable("no print server of our own: " + m_noPrintServer));
        m_session->settings().setPrinterName(printer.toStdString());
        // Called with no name, so the selection checked below is the one the window made from the
        // settings.
        auto w = openOnPrintServer(QString());
        QComboBox* cb = printerCombo(w.get());
        // The number of queues the print server offers; a queue added to it changes this count.
        QCOMPARE(cb->count(), 7);
        QCOMPARE(cb->currentText(), printer);
        QTRY_VERIFY(!w->bitmap().isNull());
        // Cleared once the printer is preselected, so when the name shows up again below, it is
        // printing that saved it.
        m_session->settings().setPrinterName("");
        // Jobs of earlier tests stay with the print server, so the tests compare with the count
        // before the click and take the last job as their own.
        const qsizetype before = m_printServer.jobs(printer).size();
        QTest::mouseClick(printButton(w.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_session->settings().printerName(), printer.toStdString(), 20000);
        QCOMPARE(dialogTitle(w.get()), QString());
        QFile conf(QString::fromStdString(m_session->settings().filePath()));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QVERIFY(conf.readAll().contains("\"PrinterName\": \"" + printer.toUtf8() + "\""));
        QTRY_COMPARE_WITH_TIMEOUT(m_printServer.jobs(printer).size(), before + 1, 20000);
        const QString job = m_printServer.jobs(printer).back();
        QFile file(job);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(4) == "%PDF");
        QCOMPARE(PdfReading::pageCount(job), 1);
    }

    // The picture as printed on A4 by a queue with a driver: 72 mm wide (the receipt roll's width) from the
    // page's top left corner, and a picture taller than the page goes on over a further page at that scale.
    void printedSizeOnA4_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        // At 203 rows to the inch, 1199 rows are 150 mm and fit on the 297 mm of A4. 3197 rows are
        // 400 mm and leave about 103 mm for the second page.
        QTest::newRow("short receipt, 150 mm") << 1199 << 1;
        QTest::newRow("long report, 400 mm") << 3197 << 2;
    }

    void printedSizeOnA4()
    {
        QFETCH(int, rows);
        QFETCH(int, pages);
        if (!m_noPrintServer.isEmpty())
            QSKIP(qPrintable("no print server of our own: " + m_noPrintServer));
        const QByteArray png = framedPicture(rows);
        // The service answers with the framed picture in place of the document's, so the size of
        // the print is known in advance.
        m_dev.server->setFault("GetDocumentImage", {200, png.toStdString(), true, 0, -1});
        auto w = openOnPrintServer(PrintServerFixture::DriverQueue);
        QTRY_VERIFY(!w->bitmap().isNull());
        QCOMPARE(w->bitmap().size(), QSize(576, rows));
        const qsizetype before = m_printServer.jobs(PrintServerFixture::DriverQueue).size();
        QTest::mouseClick(printButton(w.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_printServer.jobs(PrintServerFixture::DriverQueue).size(), before + 1, 30000);
        const QString pdf = m_printServer.jobs(PrintServerFixture::DriverQueue).back();
        QCOMPARE(PdfReading::pageCount(pdf), pages);
        // The cups-pdf driver prints all of A4 (no margins): the picture's ink begins at the paper's corner.
        constexpr int dpi = 150;
        double printedHeight = 0;
        for (int page = 1; page <= pages; ++page) {
            const QImage paper = PdfReading::page(pdf, page, dpi);
            QVERIFY2(!paper.isNull(), "pdftoppm could not render the page");
            // The page must be 210 mm wide, about 1240 pixels at 150 dpi. On any other paper the
            // measurements below would mean nothing.
            QVERIFY(std::abs(paper.width() * MmPerInch / dpi - 210) < 1);
            const QRect ink = PdfReading::ink(paper);
            QVERIFY2(!ink.isEmpty(), qPrintable(QString("nothing printed on page %1").arg(page)));
            const double width = ink.width() * MmPerInch / dpi;
            // 72 mm are about 425 pixels here, and the tolerance of 1 mm is about 6 of them,
            // enough for rounding in the rendering. The frame's sides run down the whole picture,
            // so the full width shows on each page, also where the picture is cut.
            QVERIFY2(std::abs(width - 72) <= 1, qPrintable(QString("page %1: %2 mm wide").arg(page).arg(width)));
            QVERIFY2(ink.left() * MmPerInch / dpi < 1 && ink.top() * MmPerInch / dpi < 1,
                     qPrintable(QString("page %1: begins at %2, %3 px").arg(page).arg(ink.left()).arg(ink.top())));
            // Summed over the pages: a row lost or printed twice at the page break changes the
            // total, though each page alone would look right.
            printedHeight += ink.height() * MmPerInch / dpi;
        }
        // Every row once, at the same scale as across.
        const double height = rows * MmPerInch / 203;
        QVERIFY2(std::abs(printedHeight - height) <= 1,
                 qPrintable(QString("%1 mm printed of %2 mm").arg(printedHeight).arg(height)));
        QTRY_COMPARE_WITH_TIMEOUT(m_session->settings().printerName(), PrintServerFixture::DriverQueue.toStdString(), 20000);
    }

    // A copy of a document prints through the same queue at the same size; the service marks it "КОПИЯ".
    void copyPrintsLikeTheOriginal()
    {
        if (!m_noPrintServer.isEmpty())
            QSKIP(qPrintable("no print server of our own: " + m_noPrintServer));
        auto original = openOnPrintServer(PrintServerFixture::DriverQueue);
        QTRY_VERIFY(!original->bitmap().isNull());
        const QSize originalSize = original->bitmap().size();
        // Only the size of the original is needed; its window is gone before the copy's opens.
        original.reset();

        // Opened by hand because openOnPrintServer() asks for the original; the request of this
        // window is therefore counted here.
        auto w = std::make_unique<DocumentImageWindow>();
        m_session->attachTo(w.get());
        TSimpleReprintRequest copy = m_document;
        copy.is_original = false;
        w->setReprintRequest(copy);
        w->setWindowTitle(QString("Копия документа №%1 (смена %2)")
                              .arg(m_document.shift_document_number)
                              .arg(m_document.fr_shift_number));
        w->show();
        ++m_asked;
        printerCombo(w.get())->setCurrentIndex(printerCombo(w.get())->findText(PrintServerFixture::DriverQueue));
        QTRY_VERIFY(!w->bitmap().isNull());
        QCOMPARE(w->bitmap().width(), originalSize.width());
        QVERIFY(w->bitmap().height() > originalSize.height()); // the mark's line on top
        const qsizetype before = m_printServer.jobs(PrintServerFixture::DriverQueue).size();
        QTest::mouseClick(printButton(w.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_printServer.jobs(PrintServerFixture::DriverQueue).size(), before + 1, 30000);
        const QString pdf = m_printServer.jobs(PrintServerFixture::DriverQueue).back();
        QCOMPARE(PdfReading::pageCount(pdf), 1);
        constexpr int dpi = 150;
        const QImage paper = PdfReading::page(pdf, 1, dpi);
        QVERIFY(!paper.isNull());
        const double width = PdfReading::ink(paper).width() * MmPerInch / dpi;
        // A receipt has no frame around it, so its ink may end short of the 72 mm. The range still
        // tells the roll's width from a picture stretched across the page.
        QVERIFY2(width <= 73 && width > 60, qPrintable(QString("%1 mm wide").arg(width)));
        QCOMPARE(dialogTitle(w.get()), QString());
    }

    // A job the print system does not print: the window says so in the system's words and keeps the printer.
    void refusedJobIsReported_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("words"); // what the print system's reason must name
        // CUPS refuses the document at once; its own words name the format it could not take.
        QTest::newRow("document refused") << PrintServerFixture::RefusingQueue << "application/pdf";
        // Taken, then aborted when the printer fails on it.
        QTest::newRow("job aborted by the printer") << PrintServerFixture::FailingQueue << "paper jam";
    }

    void refusedJobIsReported()
    {
        QFETCH(QString, printer);
        QFETCH(QString, words);
        if (!m_noPrintServer.isEmpty())
            QSKIP(qPrintable("no print server of our own: " + m_noPrintServer));
        // The queue with a driver is saved first, in memory and in the file, as the printer that
        // must survive the failure. It is not the queue under test, so a wrongly saved name would
        // show.
        m_session->settings().setPrinterName(PrintServerFixture::DriverQueue.toStdString());
        m_session->settings().save();
        auto w = openOnPrintServer(printer);
        QCOMPARE(printerCombo(w.get())->currentText(), printer);
        QTRY_VERIFY(!w->bitmap().isNull());
        QTest::mouseClick(printButton(w.get()), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dialogTitle(w.get()), QString("Ошибка"), 20000);
        const QString text = dialogText(w.get());
        const QString opening = "Не удалось распечатать документ на принтере «" + printer + "».\nСистема печати ответила: ";
        QVERIFY2(text.startsWith(opening), qPrintable(text));
        // Only the part after the window's own opening is searched, so the words must come from
        // the print system and not from the message around them.
        QVERIFY2(text.mid(opening.size()).contains(words), qPrintable(text));
        QCOMPARE(m_session->settings().printerName(), PrintServerFixture::DriverQueue.toStdString());
        QFile conf(QString::fromStdString(m_session->settings().filePath()));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        // The name of the queue saved above, as it stands in the file.
        QVERIFY(conf.readAll().contains("\"PrinterName\": \"Office-A4\""));
        QVERIFY(printButton(w.get())->isEnabled());
        // Nothing may have come out of this queue, neither now nor in an earlier row.
        QCOMPARE(m_printServer.jobs(printer), QStringList());
    }

    // A job that still waits for its queue when the window stops asking (5 s) has not printed: the window says
    // so with the print system's reasons, keeps the saved printer, and leaves the job in the queue.
    void jobOnAStoppedQueueIsNotPrinted_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("words"); // what the print system's reasons must name
        QTest::newRow("queue stopped by hand") << PrintServerFixture::StoppedQueue << "Out of paper (paused)";
        // The printer fails on the job, CUPS stops the queue and puts the job back.
        QTest::newRow("printer offline") << PrintServerFixture::OfflineQueue << "Printer not connected";
        QTest::newRow("job held") << PrintServerFixture::HoldingQueue << "job-hold-until-specified";
    }

    void jobOnAStoppedQueueIsNotPrinted()
    {
        QFETCH(QString, printer);
        QFETCH(QString, words);
        if (!m_noPrintServer.isEmpty())
            QSKIP(qPrintable("no print server of our own: " + m_noPrintServer));
        m_session->settings().setPrinterName(PrintServerFixture::DriverQueue.toStdString());
        m_session->settings().save();
        auto w = openOnPrintServer(printer);
        QCOMPARE(printerCombo(w.get())->currentText(), printer);
        QTRY_VERIFY(!w->bitmap().isNull());
        // Jobs left waiting stay in the queue, so the check at the end expects one more than
        // before the click.
        const QStringList waiting = m_printServer.waitingJobs(printer);
        QTest::mouseClick(printButton(w.get()), Qt::LeftButton);
        // The window gives up on the job only after 5 seconds, so the limit of 20 leaves room for
        // a slow print server.
        QTRY_COMPARE_WITH_TIMEOUT(dialogTitle(w.get()), QString("Ошибка"), 20000);
        const QString text = dialogText(w.get());
        // This message differs from the one for a refused job: it tells the user that the document
        // is still queued, so that it is not sent a second time without need.
        const QString opening = "Принтер «" + printer +
                                "» остановлен: документ не напечатан и ждёт в очереди.\nСистема печати ответила: ";
        QVERIFY2(text.startsWith(opening), qPrintable(text));
        QVERIFY2(text.mid(opening.size()).contains(words), qPrintable(text));
        QCOMPARE(m_session->settings().printerName(), PrintServerFixture::DriverQueue.toStdString());
        QFile conf(QString::fromStdString(m_session->settings().filePath()));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QVERIFY(conf.readAll().contains("\"PrinterName\": \"Office-A4\""));
        QVERIFY(printButton(w.get())->isEnabled());
        // Not printed, yet one more is waiting: together the two checks show that the window
        // neither lost the job nor cancelled it.
        QCOMPARE(m_printServer.jobs(printer), QStringList());
        QCOMPARE(m_printServer.waitingJobs(printer).size(), waiting.size() + 1);
    }
};

QTEST_MAIN(TestDocumentWindow)
#include "tst_documentwindow.moc"
