#pragma once
// A print server of the test's own: cupsd on a private socket in a temporary folder. The
// system's own print server is never asked. Usage: useInThisProcess() before anything asks for printers,
// then start(); a non-empty answer says why printing tests must be skipped. Its queues:
//
//   "Receipt-80"    takes whatever it gets as it comes (a raw queue) and keeps it: the bytes the program sent.
//   "Office-A4"     an office printer with a driver: the cups-pdf PostScript driver, A4, 150–2400 dpi. The
//                   pages the driver makes are kept as PDF, turned into PDF by Ghostscript as the cups-pdf
//                   backend does it, but into this server's folder instead of a home directory.
//   "Picture-Only"  a printer that takes PNG pictures only: CUPS refuses a PDF sent to it with
//                   client-error-document-format-not-supported.
//   "Jammed"        takes the job, and its printer fails on it with "paper jam": the job is aborted.
//   "Stopped"       a queue someone stopped ("Out of paper"): it takes jobs and keeps them waiting.
//   "Offline"       its printer cannot be reached: CUPS stops the queue at the first job, as it does by
//                   default, and every job waits there ("Printer not connected").
//   "Held"          holds every job until someone releases it.
//
// What a queue printed: jobs(queue) (files "<queue>-job-<id>.<prn|pdf>", each complete once listed), and
// the PdfReading helpers below (poppler-utils) to count and look at its pages. With ZIMVARO_KEEP_PRINTS set
// the folder stays after the test and its path is logged, to look at the printed pages by hand.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <utility>

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#endif

class PrintServerFixture
{
public:
    static inline const QString RawQueue = QStringLiteral("Receipt-80");
    static inline const QString DriverQueue = QStringLiteral("Office-A4");
    static inline const QString RefusingQueue = QStringLiteral("Picture-Only");
    static inline const QString FailingQueue = QStringLiteral("Jammed");
    static inline const QString StoppedQueue = QStringLiteral("Stopped");
    static inline const QString OfflineQueue = QStringLiteral("Offline");
    static inline const QString HoldingQueue = QStringLiteral("Held");

    PrintServerFixture()
    {
        if (qEnvironmentVariableIsSet("ZIMVARO_KEEP_PRINTS")) {
            m_dir.setAutoRemove(false);
            qInfo("print server folder kept: %s", qPrintable(m_dir.path()));
        }
        root = m_dir.path();
        socket = root + "/cups.sock";
        out = root + "/out";
    }
    ~PrintServerFixture() { stop(); }

    // libcups of this process, and Qt's list of printers with it, speak only to this server.
    void useInThisProcess() const { qputenv("CUPS_SERVER", QFile::encodeName(socket)); }

    // Empty when the server runs with its queues; otherwise why not.
    QString start()
    {
#ifdef _WIN32
        return "CUPS does not run on Windows: there the program prints through the system's own printers";
#else
        const QStringList sbin = {"/usr/sbin", "/sbin", "/usr/bin"};
        const QString cupsd = QStandardPaths::findExecutable("cupsd", sbin);
        const QString lpadmin = QStandardPaths::findExecutable("lpadmin", sbin);
        const QString gs = QStandardPaths::findExecutable("gs");
        const QString driver = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
        if (cupsd.isEmpty() || lpadmin.isEmpty())
            return "cupsd and lpadmin are not installed (scripts/setup.sh installs them)";
        if (gs.isEmpty() || !QFile::exists(driver))
            return "the cups-pdf driver and Ghostscript are not installed (scripts/setup.sh installs them)";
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
        // Each backend writes under a temporary name and renames, so a listed job is a complete one.
        writeExecutable(root + "/bin/backend/capture",
                        "#!/bin/sh\n"
                        "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; }\n"
                        "f=\"${DEVICE_URI#capture:}/$PRINTER-job-$1\"\n"
                        "if [ $# -ge 6 ]; then cat \"$6\" > \"$f.part\"; else cat > \"$f.part\"; fi\n"
                        "mv \"$f.part\" \"$f.prn\"\n");
        writeExecutable(root + "/bin/backend/pdf",
                        QString("#!/bin/sh\n"
                                "[ $# -eq 0 ] && { echo 'direct pdf \"Unknown\" \"PDF files\"'; exit 0; }\n"
                                "f=\"${DEVICE_URI#pdf:}/$PRINTER-job-$1\"\n"
                                "if [ $# -ge 6 ]; then in=\"$6\"; else in=-; fi\n"
                                "%1 -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dAutoRotatePages=/None "
                                "-dAutoFilterColorImages=false -dColorImageFilter=/FlateEncode "
                                "-dAutoFilterGrayImages=false -dGrayImageFilter=/FlateEncode "
                                "-sOutputFile=\"$f.part\" \"$in\" || exit 1\n"
                                "mv \"$f.part\" \"$f.pdf\"\n")
                            .arg(gs));
        writeExecutable(root + "/bin/backend/jammed",
                        "#!/bin/sh\n"
                        "[ $# -eq 0 ] && { echo 'direct jammed \"Unknown\" \"Jammed\"'; exit 0; }\n"
                        "if [ $# -lt 6 ]; then cat > /dev/null; fi\n"
                        "echo 'ERROR: paper jam' >&2\n"
                        "exit 1\n");
        writeExecutable(root + "/bin/backend/offline",
                        "#!/bin/sh\n"
                        "[ $# -eq 0 ] && { echo 'direct offline \"Unknown\" \"Offline\"'; exit 0; }\n"
                        "if [ $# -lt 6 ]; then cat > /dev/null; fi\n"
                        "echo 'ERROR: Printer not connected' >&2\n"
                        "exit 1\n");
        writeFile(root + "/picture-only.ppd", PictureOnlyPpd);
        writeFile(root + "/cupsd.conf", QString("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing Off\n"
                                                "<Location />\n Order allow,deny\n Allow all\n</Location>\n"
                                                "<Policy default>\n <Limit All>\n  Order allow,deny\n  Allow all\n"
                                                " </Limit>\n</Policy>\n")
                                            .arg(socket));
        writeFile(root + "/cups-files.conf",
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
        const QList<QStringList> queues = {
            {"-p", RawQueue, "-v", "capture:" + out, "-E"},
            {"-p", DriverQueue, "-v", "pdf:" + out, "-P", driver, "-o", "PageSize=A4", "-E"},
            {"-p", RefusingQueue, "-v", "capture:" + out, "-P", root + "/picture-only.ppd", "-E"},
            {"-p", FailingQueue, "-v", "jammed:/", "-o", "printer-error-policy=abort-job", "-E"},
            {"-p", StoppedQueue, "-v", "capture:" + out, "-E"},
            // CUPS's own default policy; Debian's packages set another.
            {"-p", OfflineQueue, "-v", "offline:/", "-o", "printer-error-policy=stop-printer", "-E"},
            {"-p", HoldingQueue, "-v", "capture:" + out, "-o", "job-hold-until-default=indefinite", "-E"},
        };
        for (const QStringList& args : queues)
            if (const QString why = admin(lpadmin, args); !why.isEmpty())
                return "lpadmin could not add the queue " + args[1] + ": " + why;
        const QString cupsdisable = QStandardPaths::findExecutable("cupsdisable", sbin);
        if (cupsdisable.isEmpty())
            return "cupsdisable is not installed (scripts/setup.sh installs it)";
        if (const QString why = admin(cupsdisable, {"-r", "Out of paper", StoppedQueue}); !why.isEmpty())
            return "cupsdisable could not stop the queue " + StoppedQueue + ": " + why;
        return {};
#endif
    }

    void stop()
    {
        if (m_cupsd.state() == QProcess::NotRunning)
            return;
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000))
            m_cupsd.kill();
        m_cupsd.waitForFinished(2000);
    }

    // The complete jobs `queue` has printed, as paths, in the order of their job numbers.
    QStringList jobs(const QString& queue) const
    {
        QList<std::pair<int, QString>> found;
        for (const QFileInfo& f : QDir(out).entryInfoList({queue + "-job-*.prn", queue + "-job-*.pdf"}, QDir::Files))
            found.append({f.completeBaseName().section('-', -1).toInt(), f.filePath()});
        std::sort(found.begin(), found.end());
        QStringList paths;
        for (const auto& [id, path] : found)
            paths << path;
        return paths;
    }

    // The jobs `queue` still holds, not yet printed nor given up: their ids as the print system names them.
    QStringList waitingJobs(const QString& queue) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CUPS_SERVER", socket);
        p.setProcessEnvironment(env);
        p.start("lpstat", {"-o", queue});
        if (!p.waitForFinished(10000))
            return {};
        QStringList ids;
        for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                ids << QString::fromUtf8(line.split(' ').first());
        return ids;
    }

    QString root;
    QString socket;
    QString out;

private:
    // Runs a CUPS administration tool against this server; empty when it succeeded, otherwise its words.
    QString admin(const QString& tool, const QStringList& args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CUPS_SERVER", socket);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(tool, args);
        if (!p.waitForFinished(10000))
            return "no answer: " + p.errorString();
        const QString words = QString::fromLocal8Bit(p.readAll()).trimmed();
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return words.isEmpty() ? QString("exit code %1").arg(p.exitCode()) : words;
        return {};
    }

    static void writeFile(const QString& path, const QString& text)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
    }
    static void writeExecutable(const QString& path, const QString& text)
    {
        writeFile(path, text);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
    }

    // The one document format this printer names is a PNG picture; CUPS has no filter from PDF to it.
    static inline const char* PictureOnlyPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PICTURE.PPD"
*Manufacturer: "Test"
*Product: "(Picture only)"
*ModelName: "Picture only"
*ShortNickName: "Picture only"
*NickName: "Picture only"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "image/png image/png 0 -"
*OpenUI *PageSize: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 18 577 824"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
)PPD";

    QTemporaryDir m_dir;
    QProcess m_cupsd;
};

// Reading a printed PDF with poppler-utils (pdfinfo, pdftoppm).
namespace PdfReading {

// Its number of pages; 0 when it cannot be read.
inline int pageCount(const QString& pdf)
{
#ifdef _WIN32
    // No poppler-utils there: the page objects are counted, which Qt's PDF writer leaves uncompressed.
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = f.readAll();
    if (!bytes.startsWith("%PDF-"))
        return 0;
    int pages = 0;
    for (qsizetype i = bytes.indexOf("/Type /Page\n"); i >= 0; i = bytes.indexOf("/Type /Page\n", i + 1))
        ++pages;
    return pages;
#else
    QProcess p;
    p.start("pdfinfo", {pdf});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return 0;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return 0;
#endif
}

// Page `page` (from 1) as a grey picture at `dpi`; null when it cannot be rendered.
inline QImage page(const QString& pdf, int page, int dpi)
{
    QTemporaryDir dir;
    QProcess p;
    p.start("pdftoppm", {"-r", QString::number(dpi), "-gray", "-png", "-singlefile", "-f", QString::number(page),
                         "-l", QString::number(page), pdf, dir.path() + "/page"});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QImage(dir.path() + "/page.png").convertToFormat(QImage::Format_Grayscale8);
}

// The smallest rectangle holding every dark pixel of `image`; empty when there is none.
inline QRect ink(const QImage& image)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (row[x] < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace PdfReading
