// What the program loads to start: the libraries of printing (libcups and the TLS, Kerberos and service
// discovery libraries it brings) and of the HTTP client's wire part load with their first use, not with the
// main window. Read from the process's own map of loaded files; Linux only.
#include "CupsPrintJob.h"
#include "FormSetup.h"
#include "MainWindow.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The file names of the shared libraries mapped into this process.
QStringList loadedLibraries()
{
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList names;
    static const QRegularExpression path(R"((/\S+\.so[.\d]*)\s*$)");
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (const auto m = path.match(QString::fromUtf8(line)); m.hasMatch()) {
            const QString name = m.captured(1).section('/', -1);
            if (!names.contains(name))
                names << name;
        }
    return names;
}

QStringList matching(const QStringList& names, const QString& prefix)
{
    QStringList found;
    for (const QString& n : names)
        if (n.startsWith(prefix))
            found << n;
    return found;
}

} // namespace

class TestStartLibraries : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        initZimvaroUi();
    }

    // The main window shown and painted, as at every start: neither libcups nor libcurl is loaded yet.
    void mainWindowWithoutPrintingOrHttpLibraries()
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.grab(); // a paint of the whole window
        QCoreApplication::processEvents();
        const QStringList loaded = loadedLibraries();
        QVERIFY2(matching(loaded, "libQt6Widgets").size() == 1, qPrintable(loaded.join(' ')));
        QVERIFY2(matching(loaded, "libcups").isEmpty(), qPrintable(matching(loaded, "libcups").join(' ')));
        QVERIFY2(matching(loaded, "libcurl").isEmpty(), qPrintable(matching(loaded, "libcurl").join(' ')));
        QVERIFY2(matching(loaded, "libgnutls").isEmpty(), qPrintable(matching(loaded, "libgnutls").join(' ')));
    }

    // The first print job loads libcups; a print server that does not answer is named in the job's reason.
    void firstPrintJobLoadsLibcups()
    {
        // A server socket that nobody listens on.
        qputenv("CUPS_SERVER", QFile::encodeName(m_dir.filePath("no-print-server.sock")));
        CupsPrintJob job("receipts");
        QVERIFY(!job.ready());
        QVERIFY2(job.reason().startsWith("сервер печати"), qPrintable(job.reason()));
        QVERIFY(!matching(loadedLibraries(), "libcups").isEmpty());
    }
};

QTEST_MAIN(TestStartLibraries)
#include "tst_startlibraries.moc"
