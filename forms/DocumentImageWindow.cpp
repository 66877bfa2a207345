#include "DocumentImageWindow.h"
#include "ui_DocumentImageWindow.h"

#include "FormTranslation.h"
#include "ChoiceList.h"
#include "CommandRoad.h"
#include "Session.h"
#include "Dialogs.h"
#include "FormSetup.h"
#include "Settings.h"
#ifdef ZIMVARO_CUPS_PRINTING
#include "CupsPrintJob.h"
#endif

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The width the service renders the picture at, and the scale of its lettering.
constexpr uint32_t RequestedImageWidth = 576;
constexpr float RequestedImageScale = 1.3f;

} // namespace

PrintLayout printLayout(QSize image, QSize printable, int dpi)
{
    PrintLayout layout;
    const int W = image.width(), H = image.height(), PW = printable.width(), PH = printable.height();
    if (W <= 0 || H <= 0 || PW <= 0 || PH <= 0 || dpi <= 0)
        return layout;
    // The roll's physical width, or the printable width where that is narrower.
    const double scale = std::min(double(dpi) / PictureDpi, double(PW) / W);
    // Whole rows only on each page, so that no row is cut between two pages; the small allowance keeps a
    // picture that fits exactly (a roll printer at the picture's own resolution) from losing its last row.
    const int rows = static_cast<int>(std::floor(PH / scale + 1e-6));
    if (rows <= 0)
        return layout;
    layout.scale = scale;
    for (int top = 0; top < H; top += rows)
        layout.bands.append(QRect(0, top, W, std::min(rows, H - top)));
    return layout;
}

bool paintPrintPages(QPagedPaintDevice& device, const QImage& image)
{
    const PrintLayout layout = printLayout(image.size(), QSize(device.width(), device.height()), device.logicalDpiX());
    if (!layout.valid())
        return false;
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Lettering and QR codes stay sharp: a PDF otherwise carries the picture as JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    for (qsizetype i = 0; i < layout.bands.size(); ++i) {
        if (i > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        // Each page starts at the printable area's top left corner.
        const QRect& band = layout.bands[i];
        painter.drawImage(QRectF(0, 0, band.width() * layout.scale, band.height() * layout.scale), image, band);
    }
    return painter.end();
}

QByteArray printPdf(const QImage& image, const QPageLayout& layout, const QString& title)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    bool painted = false;
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("ZimvaroConfig"));
        writer.setResolution(PrintResolutionDpi);
        if (!writer.setPageLayout(layout))
            return {};
        painted = paintPrintPages(writer, image);
    }
    return painted ? pdf : QByteArray();
}

int nearestResolution(const QList<int>& offered, int wanted)
{
    int best = 0;
    for (int dpi : offered) {
        if (dpi <= 0)
            continue;
        const int d = std::abs(dpi - wanted), bestD = std::abs(best - wanted);
        if (best == 0 || d < bestD || (d == bestD && dpi > best))
            best = dpi;
    }
    return best > 0 ? best : wanted;
}

namespace {

#ifdef ZIMVARO_CUPS_PRINTING
// How long the worker follows a taken job for a refusal before it counts the job as printing. A queue that
// cannot handle the document cancels it within moments; a slow printer is not waited for. A job still waiting
// on a stopped queue then is no print (CupsPrintJob::submit).
constexpr std::chrono::milliseconds JobSettleTime{5000};

// CUPS: the pages become a PDF for the queue's paper, and the print server is asked what became of the job.
PrintOutcome printOnSystemPrinter(const QString& name, const QImage& image, const QString& title)
{
    CupsPrintJob job(name);
    if (!job.ready())
        return {false, job.reason()};
    const QByteArray pdf = printPdf(image, job.pageLayout(), title);
    if (pdf.isEmpty())
        return {};
    if (!job.submit(pdf, title, JobSettleTime))
        return {false, job.reason(), job.stopped()};
    return {true, {}};
}
#else
// Elsewhere the platform's printer takes the pages directly; a refusal shows only as a failed job.
PrintOutcome printOnSystemPrinter(const QString& name, const QImage& image, const QString& title)
{
    // The first installed printer of that name becomes the active one.
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        if (info.printerName() != name)
            continue;
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setDocName(title);
        // A receipt printer offering 203 dpi prints at 203 dpi, not at a resolution it cannot do.
        printer.setResolution(nearestResolution(info.supportedResolutions(), PrintResolutionDpi));
        const bool printed = paintPrintPages(printer, image) && printer.printerState() != QPrinter::Error &&
                             printer.printerState() != QPrinter::Aborted;
        return {printed, {}};
    }
    return {};
}
#endif

// Print jobs wait for their fate here, never on the UI thread; the pool waits for them when the program ends.
QThreadPool& printPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(qApp);
        p->setMaxThreadCount(4);
        p->setExpiryTimeout(5000);
        return p;
    }();
    return *pool;
}

} // namespace

DocumentImageWindow::PrinterSource DocumentImageWindow::systemPrinters()
{
    PrinterSource s;
    s.names = [] { return QPrinterInfo::availablePrinterNames(); };
    s.print = printOnSystemPrinter;
    return s;
}

DocumentImageWindow::DocumentImageWindow(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::DocumentImageWindow>()), m_printers(systemPrinters())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(360, 600);

    m_image = new QLabel;
    m_image->setObjectName("Image");
    m_image->setScaledContents(true);
    m_image->setAutoFillBackground(true);
    QPalette pal = m_image->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    m_image->setPalette(pal);
    m_ui->VertScrollBox1->setWidget(m_image);
    m_ui->VertScrollBox1->viewport()->installEventFilter(this);

    setupChoiceList(m_ui->cbPrinterId, PrinterPromptText);
    connect(m_ui->cbPrinterId, &QComboBox::currentIndexChanged, this, &DocumentImageWindow::updatePrintButton);
    connect(m_ui->btnPrintDocument, &QPushButton::clicked, this, &DocumentImageWindow::printDocument);
    setMainButton(this, m_ui->btnPrintDocument);
    applyFormFont(this);
    FormTranslation::attach(this, [this] { m_ui->retranslateUi(this); });
}

DocumentImageWindow::~DocumentImageWindow() = default;

DocumentImageWindow* DocumentImageWindow::showDocument(QWidget* parent, const QString& caption,
                                                       TSimpleReprintRequest request)
{
    auto* f = new DocumentImageWindow(parent ? parent->window() : nullptr);
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->setWindowTitle(caption);
    f->m_request = std::move(request);
    f->open();
    return f;
}

void DocumentImageWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    fillPrinters();
    // A blank white strip until the picture arrives.
    m_bitmap = QImage();
    m_image->clear();
    m_image->resize(std::max(0, m_ui->VertScrollBox1->viewport()->width() - 1), 1);
    // The service renders at the width and scale this window shows, whatever the opener put there.
    m_request.image_width = RequestedImageWidth;
    m_request.image_scale = RequestedImageScale;
    requestImage();
}

void DocumentImageWindow::fillPrinters()
{
    QComboBox* cb = m_ui->cbPrinterId;
    {
        const QSignalBlocker quiet(cb);
        cb->clear();
        if (m_printers.names)
            cb->addItems(m_printers.names());
        const Session* session = Session::of(this);
        const QString saved = session ? QString::fromStdString(session->settings().printerName()) : QString();
        cb->setCurrentIndex(saved.isEmpty() ? -1 : cb->findText(saved, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    updatePrintButton();
}

void DocumentImageWindow::requestImage()
{
    ServiceRequest req;
    req.command = "GetDocumentImage";
    req.setBody(m_request);
    // The answer is the picture itself, not JSON: no classification, and no message when an original fails.
    // A copy is asked for by hand, by numbers the user may have typed: its refusal (no such document, no right
    // to copies, no connection) is said in the service's words rather than left as a blank window.
    const bool copy = !m_request.is_original;
    runServiceRequest(this, this, std::move(req), [this, copy](const HttpResponse& r) {
        if (!isVisible())
            return;
        if (r.statusCode == 200)
            loadImage(r.responseBody);
        if (copy && m_bitmap.isNull())
            classifyResponse(this, r, RoadVariant::MainWindow, {});
    });
}

void DocumentImageWindow::loadImage(const std::string& body)
{
    QImage decoded;
    // Whatever raster format the service sends; a body the decoder cannot read leaves the picture as it was.
    if (!decoded.loadFromData(QByteArray::fromRawData(body.data(), static_cast<qsizetype>(body.size()))))
        return;
    m_bitmap = std::move(decoded);
    m_image->setPixmap(QPixmap::fromImage(m_bitmap));
    fitImageToWidth();
}

void DocumentImageWindow::fitImageToWidth()
{
    const int width = std::max(0, m_ui->VertScrollBox1->viewport()->width() - 1);
    int height = m_image->height();
    if (!m_bitmap.isNull())
        height = static_cast<int>(static_cast<qint64>(width) * m_bitmap.height() / m_bitmap.width());
    if (m_image->size() != QSize(width, height))
        m_image->resize(width, height);
}

bool DocumentImageWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_ui->VertScrollBox1->viewport() && e->type() == QEvent::Resize)
        fitImageToWidth();
    return QDialog::eventFilter(watched, e);
}

void DocumentImageWindow::updatePrintButton()
{
    // The combo's prompt shows by itself while nothing is chosen.
    m_ui->btnPrintDocument->setEnabled(m_ui->cbPrinterId->currentIndex() >= 0 && !m_printing);
}

void DocumentImageWindow::printDocument()
{
    const int index = m_ui->cbPrinterId->currentIndex();
    if (index < 0 || m_printing)
        return;
    const QString name = m_ui->cbPrinterId->itemText(index);
    if (m_bitmap.isNull()) {
        showDialog(this, PrintTitle, NoImageToPrintText, {}, DialogKind::Ok);
        return;
    }
    if (!m_printers.print) {
        printFinished(name, {});
        return;
    }
    m_printing = true;
    updatePrintButton();
    // The worker gets copies only; the answer is dropped if the window is gone by then.
    QPointer<DocumentImageWindow> self(this);
    auto deliver = [self, name](const PrintOutcome& outcome) {
        if (self)
            self->printFinished(name, outcome);
    };
    printPool().start([print = m_printers.print, name, image = m_bitmap, title = windowTitle(), deliver] {
        PrintOutcome outcome;
        try {
            outcome = print(name, image, title);
        } catch (...) {
            outcome = {};
        }
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [deliver, outcome] { deliver(outcome); }, Qt::QueuedConnection);
    });
}

void DocumentImageWindow::printFinished(const QString& name, const PrintOutcome& outcome)
{
    m_printing = false;
    updatePrintButton();
    if (!outcome.printed) {
        // The saved printer stays what it was.
        if (outcome.stopped)
            showDialog(this, ErrorTitle, PrintStoppedText, {name, outcome.reason}, DialogKind::Ok);
        else if (outcome.reason.isEmpty())
            showDialog(this, ErrorTitle, PrintFailedText, {name}, DialogKind::Ok);
        else
            showDialog(this, ErrorTitle, PrintRefusedText, {name, outcome.reason}, DialogKind::Ok);
        return;
    }
    if (Session* session = Session::of(this)) {
        session->settings().setPrinterName(name.toStdString());
        session->settings().save();
    }
}
