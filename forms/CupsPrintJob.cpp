#include "CupsPrintJob.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QMarginsF>
#include <QPageSize>
#include <QSizeF>
#include <QStringList>

#include <cups/cups.h>

#include <sys/socket.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace {

// The print system's library is loaded with the first print, not with the program: linked directly, libcups and
// the libraries it needs (TLS, Kerberos, service discovery, ...) would load with every start. These are the
// functions the jobs use, taken from it by name.
#define ZIMVARO_CUPS_FUNCTIONS(X) \
    X(cupsCancelDestJob) \
    X(cupsCopyDestInfo) \
    X(cupsCreateDestJob) \
    X(cupsDoRequest) \
    X(cupsEncryption) \
    X(cupsFindDestDefault) \
    X(cupsFinishDestDocument) \
    X(cupsFreeDestInfo) \
    X(cupsFreeDests) \
    X(cupsGetDestMediaByName) \
    X(cupsGetDestMediaDefault) \
    X(cupsGetNamedDest) \
    X(cupsGetOption) \
    X(cupsLastError) \
    X(cupsLastErrorString) \
    X(cupsServer) \
    X(cupsStartDestDocument) \
    X(cupsUser) \
    X(cupsWriteRequestData) \
    X(httpClose) \
    X(httpConnect2) \
    X(httpSetTimeout) \
    X(ippAddInteger) \
    X(ippAddString) \
    X(ippAddStrings) \
    X(ippDelete) \
    X(ippEnumString) \
    X(ippErrorString) \
    X(ippFindAttribute) \
    X(ippGetCount) \
    X(ippGetInteger) \
    X(ippGetString) \
    X(ippNewRequest) \
    X(ippPort)

struct CupsLibrary
{
#define X(f) decltype(&::f) f = nullptr;
    ZIMVARO_CUPS_FUNCTIONS(X)
#undef X
    // Why the library or one of its functions could not be loaded; empty when all were.
    QString error;
};

// Loaded once, by the first print job's thread, and left loaded for the program's life.
const CupsLibrary& cups()
{
    static const CupsLibrary cups = [] {
        CupsLibrary c;
        QLibrary library(QStringLiteral("cups"), 2);
        const auto failure = [&](const QString& detail) {
            c.error = QCoreApplication::translate("CupsPrintJob", "не удалось загрузить систему печати (%1)")
                          .arg(detail);
            qWarning("libcups: %s", qUtf8Printable(library.errorString()));
            return c;
        };
        if (!library.load())
            return failure(QStringLiteral("libcups.so.2"));
#define X(f)                                                                                                       \
    c.f = reinterpret_cast<decltype(&::f)>(library.resolve(#f));                                                   \
    if (!c.f)                                                                                                      \
        return failure(QStringLiteral("libcups.so.2: " #f));
        ZIMVARO_CUPS_FUNCTIONS(X)
#undef X
        return c;
    }();
    return cups;
}


// A print server that does not answer must not hold the job's worker for long.
constexpr int ConnectTimeoutMs = 5000;
constexpr double RequestTimeoutS = 10.0;
// How often the job's state is asked while it settles.
constexpr std::chrono::milliseconds PollInterval{150};
// The document goes to the server in pieces of this size.
constexpr qsizetype WriteChunk = 64 * 1024;

// The server's words for the last failure on this thread, or `fallback` when it said nothing.
QString lastError(const QString& fallback)
{
    if (cups().cupsLastError() == IPP_STATUS_OK)
        return fallback;
    const QString text = QString::fromUtf8(cups().cupsLastErrorString()).trimmed();
    return text.isEmpty() ? QString::fromUtf8(cups().ippErrorString(cups().cupsLastError())) : text;
}

bool failed(ipp_status_t status) { return status > IPP_STATUS_OK_CONFLICTING; }

// The keywords of `name` in `answer`, "none" left out.
QStringList keywords(ipp_t* answer, const char* name)
{
    QStringList list;
    if (ipp_attribute_t* a = cups().ippFindAttribute(answer, name, IPP_TAG_KEYWORD))
        for (int i = 0; i < cups().ippGetCount(a); ++i)
            if (const QString k = QString::fromUtf8(cups().ippGetString(a, i, nullptr)); k != "none" && !list.contains(k))
                list << k;
    return list;
}

QString text(ipp_t* answer, const char* name)
{
    ipp_attribute_t* a = cups().ippFindAttribute(answer, name, IPP_TAG_TEXT);
    return a ? QString::fromUtf8(cups().ippGetString(a, 0, nullptr)).trimmed() : QString();
}

// For a job the server still has, in state `state` (its attributes in `job`): the server's reasons when the job
// waits for its queue to be resumed or itself to be released or retried (stopped or held, or pending or even
// printing on a stopped queue), its messages followed by the reasons' keywords; nothing when the job prints or
// waits its turn.
std::optional<QString> stoppedReasons(http_t* http, const char* printerUri, ipp_t* job, ipp_jstate_t state)
{
    QStringList reasons = keywords(job, "job-state-reasons");
    bool stopped = state == IPP_JSTATE_HELD || state == IPP_JSTATE_STOPPED || reasons.contains("printer-stopped");
    QStringList messages;
    if (const QString m = text(job, "job-printer-state-message"); !m.isEmpty())
        messages << m;
    if (printerUri) {
        ipp_t* request = cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri);
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups().cupsUser());
        static const char* const wanted[] = {"printer-state", "printer-state-reasons", "printer-state-message"};
        cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
        ipp_t* printer = cups().cupsDoRequest(http, request, "/");
        ipp_attribute_t* s = printer && !failed(cups().cupsLastError())
                                 ? cups().ippFindAttribute(printer, "printer-state", IPP_TAG_ENUM)
                                 : nullptr;
        if (s && cups().ippGetInteger(s, 0) == IPP_PSTATE_STOPPED) {
            stopped = true;
            if (const QString m = text(printer, "printer-state-message"); !m.isEmpty() && !messages.contains(m))
                messages << m;
            for (const QString& k : keywords(printer, "printer-state-reasons"))
                if (!reasons.contains(k))
                    reasons << k;
        }
        cups().ippDelete(printer);
    }
    if (!stopped)
        return std::nullopt;
    QString why = messages.join("; ");
    if (!reasons.isEmpty())
        why = why.isEmpty() ? reasons.join(", ") : why + " (" + reasons.join(", ") + ")";
    if (why.isEmpty())
        why = QString::fromUtf8(cups().ippEnumString("job-state", state));
    return why;
}

} // namespace

struct CupsPrintJob::Connection
{
    http_t* http = nullptr;
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;

    ~Connection()
    {
        if (info)
            cups().cupsFreeDestInfo(info);
        if (dest)
            cups().cupsFreeDests(1, dest);
        if (http)
            cups().httpClose(http);
    }
};

CupsPrintJob::CupsPrintJob(const QString& queue) : m_c(std::make_unique<Connection>())
{
    if (!cups().error.isEmpty()) {
        m_reason = cups().error;
        return;
    }
    m_c->http = cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC, cups().cupsEncryption(), 1, ConnectTimeoutMs,
                             nullptr);
    if (!m_c->http) {
        m_reason = QCoreApplication::translate("CupsPrintJob", "сервер печати %1 не отвечает")
                       .arg(QString::fromUtf8(cups().cupsServer()));
        return;
    }
    // No callback: a request that gets no answer within the time-out fails instead of waiting on.
    cups().httpSetTimeout(m_c->http, RequestTimeoutS, nullptr, nullptr);
    // The system's list names a saved set of options of a queue as "queue/instance".
    const QByteArray name = queue.section('/', 0, 0).toUtf8();
    const QByteArray instance = queue.section('/', 1).toUtf8();
    m_c->dest = cups().cupsGetNamedDest(m_c->http, name.constData(), instance.isEmpty() ? nullptr : instance.constData());
    if (!m_c->dest) {
        m_reason = lastError(QCoreApplication::translate("CupsPrintJob", "принтер «%1» не найден").arg(queue));
        return;
    }
    // The job's requests need the queue's description too.
    m_c->info = cups().cupsCopyDestInfo(m_c->http, m_c->dest);
    if (!m_c->info)
        m_reason = lastError(QCoreApplication::translate("CupsPrintJob", "принтер «%1» не отвечает").arg(queue));
}

CupsPrintJob::~CupsPrintJob() = default;

bool CupsPrintJob::ready() const { return m_c->http && m_c->dest && m_c->info; }

QString CupsPrintJob::reason() const { return m_reason; }

QPageLayout CupsPrintJob::pageLayout() const
{
    const QPageLayout fallback(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
    if (!ready())
        return fallback;
    // The user's own choice (lpoptions) first, then the queue's default paper. cups().cupsGetDestMediaDefault()
    // alone would take US Letter for a queue whose user chose nothing, and CUPS would then shrink the
    // Letter page onto the queue's A4.
    const char* media = cups().cupsGetOption("media", m_c->dest->num_options, m_c->dest->options);
    if (!media)
        if (ipp_attribute_t* preset = cups().cupsFindDestDefault(m_c->http, m_c->dest, m_c->info, "media"))
            media = cups().ippGetString(preset, 0, nullptr);
    cups_size_t size{};
    const bool named = media && cups().cupsGetDestMediaByName(m_c->http, m_c->dest, m_c->info, media, 0, &size);
    if (!named && !cups().cupsGetDestMediaDefault(m_c->http, m_c->dest, m_c->info, 0, &size))
        return fallback;
    if (size.width <= 0 || size.length <= 0)
        return fallback;
    // CUPS measures in hundredths of a millimetre. A paper of a known size keeps its name, so that the
    // print system does not scale the page to fit.
    const QPageSize paper(QSizeF(size.width / 100.0, size.length / 100.0), QPageSize::Millimeter, QString(),
                          QPageSize::FuzzyMatch);
    const QMarginsF margins(size.left / 100.0, size.top / 100.0, size.right / 100.0, size.bottom / 100.0);
    QPageLayout layout(paper, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
    // Margins that leave nothing to print on are a broken description: print on the whole paper instead.
    if (!layout.setMargins(margins))
        return QPageLayout(paper, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
    return layout;
}

bool CupsPrintJob::submit(const QByteArray& pdf, const QString& title, std::chrono::milliseconds settle)
{
    if (!ready())
        return false;
    m_reason.clear();
    m_stopped = false;
    http_t* http = m_c->http;
    const QByteArray name = title.toUtf8();
    int job = 0;
    if (failed(cups().cupsCreateDestJob(http, m_c->dest, m_c->info, &job, name.constData(), 0, nullptr)) || job <= 0) {
        m_reason = lastError(QCoreApplication::translate("CupsPrintJob", "задание не создано"));
        return false;
    }
    // A job whose document did not get through is cancelled, not left waiting for it.
    auto refuse = [&](const QString& fallback) {
        m_reason = lastError(fallback);
        cups().cupsCancelDestJob(http, m_c->dest, job);
        return false;
    };
    if (cups().cupsStartDestDocument(http, m_c->dest, m_c->info, job, name.constData(), CUPS_FORMAT_PDF, 0, nullptr, 1) !=
        HTTP_STATUS_CONTINUE)
        return refuse(QCoreApplication::translate("CupsPrintJob", "документ не принят"));
    for (qsizetype at = 0; at < pdf.size(); at += WriteChunk) {
        const qsizetype n = std::min(WriteChunk, pdf.size() - at);
        if (cups().cupsWriteRequestData(http, pdf.constData() + at, static_cast<size_t>(n)) != HTTP_STATUS_CONTINUE) {
            // The server stopped reading: its answer says why.
            cups().cupsFinishDestDocument(http, m_c->dest, m_c->info);
            return refuse(QCoreApplication::translate("CupsPrintJob", "документ не передан"));
        }
    }
    if (failed(cups().cupsFinishDestDocument(http, m_c->dest, m_c->info)))
        return refuse(QCoreApplication::translate("CupsPrintJob", "документ не принят"));

    // Taken. A queue whose filters cannot handle the document cancels or aborts the job within moments;
    // until the job has ended or `settle` is over, its state is asked again and again.
    const char* uri = cups().cupsGetOption("printer-uri-supported", m_c->dest->num_options, m_c->dest->options);
    const auto deadline = std::chrono::steady_clock::now() + settle;
    for (;;) {
        ipp_t* request = cups().ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        if (uri)
            cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        else
            cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
        cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups().cupsUser());
        static const char* const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
        cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
        ipp_t* answer = cups().cupsDoRequest(http, request, "/");
        if (!answer || failed(cups().cupsLastError())) {
            // The job was taken; a server that no longer answers about it is no refusal.
            cups().ippDelete(answer);
            return true;
        }
        ipp_attribute_t* stateAttr = cups().ippFindAttribute(answer, "job-state", IPP_TAG_ENUM);
        const auto state = static_cast<ipp_jstate_t>(stateAttr ? cups().ippGetInteger(stateAttr, 0) : IPP_JSTATE_PENDING);
        if (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) {
            // The printer's last words on this job, else the job's reasons, else its state.
            QString why;
            if (ipp_attribute_t* m = cups().ippFindAttribute(answer, "job-printer-state-message", IPP_TAG_TEXT))
                why = QString::fromUtf8(cups().ippGetString(m, 0, nullptr)).trimmed();
            if (why.isEmpty()) {
                QStringList reasons;
                if (ipp_attribute_t* r = cups().ippFindAttribute(answer, "job-state-reasons", IPP_TAG_KEYWORD))
                    for (int i = 0; i < cups().ippGetCount(r); ++i)
                        if (const QString k = QString::fromUtf8(cups().ippGetString(r, i, nullptr)); k != "none")
                            reasons << k;
                why = reasons.join(", ");
            }
            if (why.isEmpty())
                why = QString::fromUtf8(cups().ippEnumString("job-state", state));
            m_reason = why;
            cups().ippDelete(answer);
            return false;
        }
        if (state == IPP_JSTATE_COMPLETED) {
            cups().ippDelete(answer);
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // Printing, or waiting its turn, it counts as taken; waiting for a stopped queue it has not printed.
            const std::optional<QString> why = stoppedReasons(http, uri, answer, state);
            cups().ippDelete(answer);
            if (!why)
                return true;
            m_reason = *why;
            m_stopped = true;
            return false;
        }
        cups().ippDelete(answer);
        std::this_thread::sleep_for(PollInterval);
    }
}
