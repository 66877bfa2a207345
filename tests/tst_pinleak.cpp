#include "DevServiceFixture.h"
#include "UiTestHelpers.h"
#include "CashierWindow.h"
#include "Session.h"
#include "DocumentImageWindow.h"
#include "MainWindow.h"
#include "PositionEditor.h"
#include "Settings.h"
#include "TwoLineItemDelegate.h"

#include <QComboBox>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPageLayout>
#include <QRadioButton>
#include <QStackedWidget>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

// A PIN that appears nowhere else: any file or output holding it got it from the program.
const QByteArray Pin = "987123";

// The root that holds everything this process may write: home, configuration, cache, data, temporary files and
// the working directory. Set before the application starts, so that Qt's own paths point into it too.
QTemporaryDir* Root = nullptr;

// Paths of the files under `dir` whose bytes hold `needle` in UTF-8 or UTF-16.
QStringList filesHolding(const QString& dir, const QByteArray& needle)
{
    QByteArray wide;
    for (char c : needle)
        wide.append(c).append('\0');
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            if (bytes.contains(needle) || bytes.contains(wide))
                out << f.fileName();
        }
    }
    return out;
}

// Everything written to the process's standard output and error while it lives goes into two files.
class CapturedOutput
{
public:
    void start(const QString& dir)
    {
        fflush(stdout);
        fflush(stderr);
        m_out = dup(1);
        m_err = dup(2);
        if (!freopen(QFile::encodeName(dir + "/stdout.txt").constData(), "w", stdout) ||
            !freopen(QFile::encodeName(dir + "/stderr.txt").constData(), "w", stderr))
            qFatal("cannot capture the output");
    }
    void stop()
    {
        fflush(stdout);
        fflush(stderr);
        dup2(m_out, 1);
        dup2(m_err, 2);
        close(m_out);
        close(m_err);
    }

private:
    int m_out = -1;
    int m_err = -1;
};

} // namespace

// A scripted session with a distinctive PIN: connecting, the operators, a ticket, a report and printing. No file
// the program wrote and nothing it printed may hold the PIN afterwards.
class TestPinLeak : public QObject
{
    Q_OBJECT
    DevServiceFixture m_dev;
    std::unique_ptr<MainWindow> m_win;
    std::string m_usedPin; // the session's PIN, read before its window goes

    template <class T>
    T* find(const char* name)
    {
        return findControl<T>(m_win.get(), name);
    }
    void idle() { QTRY_VERIFY_WITH_TIMEOUT(overlayGone(m_win.get()), 8000); }
    void pick(const char* combo, uint32_t ofdId)
    {
        QComboBox* c = find<QComboBox>(combo);
        QTRY_VERIFY_WITH_TIMEOUT(c->findData(qulonglong(ofdId), TagRole) >= 0, 8000);
        c->setCurrentIndex(c->findData(qulonglong(ofdId), TagRole));
    }

    void session()
    {
        const QString work = Root->path() + "/work";
        QDir().mkpath(work);
        QVERIFY(useCashierSettings(work, m_dev.port()));
        m_win = std::make_unique<MainWindow>();
        m_win->resize(1100, 760);
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));

        // Connecting with the PIN.
        find<QLineEdit>("edAccessPin")->setText(QString::fromLatin1(Pin));
        QTest::mouseClick(find<QPushButton>("btnCheckConnectionToZimvaro"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(dialogTitle(m_win.get()), QString("Соединение установлено"), 8000);
        pressDialogButton(m_win.get(), 0);

        // The operators, one of them opened with its own PIN shown.
        clickNavItem(m_win.get(), "Операторы ККМ");
        auto* operators = find<QListView>("lbxOperatorList");
        QTRY_VERIFY_WITH_TIMEOUT(entryCount(operators) > 0, 8000);
        idle();
        QTest::mouseClick(operators->viewport(), Qt::LeftButton, {}, entryRect(operators, 0).center());
        idle();

        // A ticket, sent.
        clickNavItem(m_win.get(), "Пробить чек");
        idle();
        pick("cbTicketCashBoxList", 100213);
        find<QComboBox>("cbOperationType")->setCurrentIndex(0);
        QTest::mouseClick(find<QPushButton>("btnAddItem"), Qt::LeftButton);
        PositionEditor* e = nullptr;
        QTRY_VERIFY((e = m_win->findChild<PositionEditor*>()) && e->isVisible());
        e->findChild<QLineEdit*>("edItemName")->setText("Хлеб");
        e->findChild<QComboBox*>("cbSectionCode")->setCurrentIndex(0);
        e->findChild<QLineEdit*>("edPrice")->setText("100");
        e->findChild<QComboBox*>("cbMeasure")->setCurrentIndex(0);
        e->findChild<QDoubleSpinBox*>("edQuantity")->setValue(1);
        QTest::mouseClick(e->findChild<QPushButton*>("btnAddTickect"), Qt::LeftButton);
        QTRY_VERIFY(!m_win->findChild<PositionEditor*>()->isVisible());
        find<QLineEdit>("edCash")->setText("100");
        const size_t sent = m_dev.bodies("TradeOperation").size();
        QTest::mouseClick(find<QPushButton>("btnCompleteTIcket"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_dev.bodies("TradeOperation").size(), sent + 1, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_win->findChildren<DocumentImageWindow*>().isEmpty(), 8000);
        for (DocumentImageWindow* w : m_win->findChildren<DocumentImageWindow*>())
            w->close();

        // A report, shown in its document window.
        clickNavItem(m_win.get(), "Отчеты по кассе");
        idle();
        pick("cbReportCashBoxList", 100213);
        QTest::mouseClick(find<QRadioButton>("rbReportTypeX"), Qt::LeftButton);
        QTest::mouseClick(find<QPushButton>("btnBuildReport"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_win->findChildren<DocumentImageWindow*>().isEmpty(), 8000);
        DocumentImageWindow* report = m_win->findChildren<DocumentImageWindow*>().front();
        const TSimpleReprintRequest document = report->reprintRequest();
        QTRY_VERIFY_WITH_TIMEOUT(!report->bitmap().isNull(), 8000);
        report->close();

        // Printing that report through the window's print path, onto a printer that writes PDF files.
        const QString printed = Root->path() + "/printed";
        QDir().mkpath(printed);
        auto window = std::make_unique<DocumentImageWindow>();
        m_win->session().attachTo(window.get());
        DocumentImageWindow::PrinterSource pdfPrinter;
        pdfPrinter.names = [] { return QStringList{"Receipt-80"}; };
        pdfPrinter.print = [printed](const QString& name, const QImage& image, const QString& title) {
            const QByteArray pdf = printPdf(image, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}), title);
            QFile file(printed + "/" + name + ".pdf");
            return PrintOutcome{file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size(), {}};
        };
        window->setPrinters(pdfPrinter);
        window->setReprintRequest(document);
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(!window->bitmap().isNull(), 8000);
        window->findChild<QComboBox*>("cbPrinterId")->setCurrentIndex(0);
        auto* print = window->findChild<QPushButton*>("btnPrintDocument");
        QTRY_VERIFY(print->isEnabled());
        QTest::mouseClick(print, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(printed + "/Receipt-80.pdf").size() > 0, 8000);
        window.reset();

        m_win->session().settings().save();
        m_usedPin = m_win->session().pin();
        m_win.reset();
    }

private slots:
    void initTestCase()
    {
        initZimvaroUi();
        // The administrator of the demo data gets the distinctive PIN.
        QFile seed(QT_TESTCASE_SOURCEDIR "/../devservice/demo_data.json");
        QVERIFY(seed.open(QIODevice::ReadOnly));
        QByteArray data = seed.readAll();
        QVERIFY(data.contains("\"access_pin\": \"1111\""));
        data.replace("\"access_pin\": \"1111\"", "\"access_pin\": \"" + Pin + "\"");
        m_dev.service = std::make_unique<DevService>();
        std::string error;
        QVERIFY(m_dev.service->loadSeed(data.toStdString(), error));
        m_dev.service->Render = renderDocumentPng;
        DevServer::Options o;
        o.port = 0;
        o.testHooks = true;
        o.log = false;
        m_dev.server = std::make_unique<DevServer>(*m_dev.service, o);
        QVERIFY(m_dev.server->start(error) > 0);
    }
    void cleanupTestCase() { m_dev.stop(); }

    // The search itself finds a PIN wherever it is written, in either encoding.
    void searchFindsThePin()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.path() + "/a/b");
        QFile f(dir.path() + "/a/b/x.bin");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("pin=") + QString::fromLatin1(Pin).toUtf8());
        f.close();
        QFile g(dir.path() + "/y.ini");
        QVERIFY(g.open(QIODevice::WriteOnly));
        const QString s = "pin=" + QString::fromLatin1(Pin);
        g.write(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
        g.close();
        QCOMPARE(filesHolding(dir.path(), Pin).size(), 2);
    }

    void nothingHoldsThePin()
    {
        CapturedOutput output;
        output.start(Root->path());
        session();
        output.stop();
        QVERIFY2(!QTest::currentTestFailed(), "the session did not run to its end");

        // The session really used the PIN, and really wrote its files and its print.
        QCOMPARE(QString::fromStdString(m_usedPin), QString::fromLatin1(Pin));
        QVERIFY(QFileInfo(Root->path() + "/work/" + Settings::FileName).size() > 0);
        QVERIFY(QFileInfo(Root->path() + "/printed/Receipt-80.pdf").size() > 0);

        const QStringList holding = filesHolding(Root->path(), Pin);
        QVERIFY2(holding.isEmpty(), qPrintable("the PIN is in " + holding.join(", ")));
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir root;
    Root = &root;
    for (const char* sub : {"home", "config", "cache", "data", "tmp", "runtime"})
        QDir().mkpath(root.path() + "/" + sub);
    qputenv("HOME", QFile::encodeName(root.path() + "/home"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + "/config"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root.path() + "/cache"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + "/data"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.path() + "/runtime"));
    qputenv("TMPDIR", QFile::encodeName(root.path() + "/tmp"));
    // Where Windows keeps temporary files and the home folder Qt reads there.
    qputenv("TMP", QFile::encodeName(root.path() + "/tmp"));
    qputenv("TEMP", QFile::encodeName(root.path() + "/tmp"));
    qputenv("USERPROFILE", QFile::encodeName(root.path() + "/home"));
    QFile::setPermissions(root.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
    QApplication app(argc, argv);
    TestPinLeak test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pinleak.moc"
