#include "DocumentImageWindow.h"
#include "ui_DocumentImageWindow.h"

#include "ChoiceList.h"
#include "CommandRoad.h"
#include "Dialogs.h"
#include "FormSetup.h"
#include "Settings.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The width the service renders the picture at, and the scale of its lettering.
constexpr uint32_t RequestedImageWidth = 576;
constexpr float RequestedImageScale = 1.3f;

int ClampToInt(long double v) { return static_cast<int>(std::clamp<long double>(v, 0, INT_MAX)); }

} // namespace

PrintPlacement PrintGeometry(QSize image, QSize page)
{
    PrintPlacement p;
    const int W = image.width(), H = image.height(), PW = page.width(), PH = page.height();
    if (W <= 0 || H <= 0 || PW <= 0 || PH <= 0)
        return p;
    p.valid = true;
    p.target = QRect(0, 0, PW, PH);
    const double kx = double(PW) / W / PrintPixelScale;
    const double ky = double(PH) / H / PrintPixelScale;
    const int sourceWidth = ClampToInt(std::trunc(W * kx));
    if (sourceWidth >= W) {
        // 1.5 device pixels per image pixel: the page shows PW / 1.5 by PH / 1.5 image pixels.
        p.source = QRect(0, 0, sourceWidth, ClampToInt(std::trunc(H * ky)));
        return p;
    }
    // Narrower than 1.5 times the picture: the picture's whole width fills the page's width, and the page
    // shows as many of its rows as that scale leaves room for.
    p.source = QRect(0, 0, W, ClampToInt(static_cast<long double>(PH) * W / PW));
    return p;
}

int NearestResolution(const QList<int>& offered, int wanted)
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

DocumentImageWindow::PrinterSource DocumentImageWindow::SystemPrinters()
{
    PrinterSource s;
    s.names = [] { return QPrinterInfo::availablePrinterNames(); };
    s.open = [](const QString& name) -> std::unique_ptr<QPrinter> {
        // The first installed printer of that name becomes the active one.
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters())
            if (info.printerName() == name)
                return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        return nullptr;
    };
    return s;
}

DocumentImageWindow::DocumentImageWindow(QWidget* parent)
    : QDialog(parent), Printers(SystemPrinters()), m_ui(std::make_unique<Ui::DocumentImageWindow>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(360, 600);

    Image = new QLabel;
    Image->setObjectName("Image");
    Image->setScaledContents(true);
    Image->setAutoFillBackground(true);
    QPalette pal = Image->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    Image->setPalette(pal);
    m_ui->VertScrollBox1->setWidget(Image);
    m_ui->VertScrollBox1->viewport()->installEventFilter(this);

    SetupChoiceList(m_ui->cbPrinterId, PrinterPromptText);
    connect(m_ui->cbPrinterId, &QComboBox::currentIndexChanged, this, &DocumentImageWindow::cbPrinterIdChange);
    connect(m_ui->btnPrintDocument, &QPushButton::clicked, this, &DocumentImageWindow::btnPrintDocumentClick);
    SetMainButton(this, m_ui->btnPrintDocument);
    ApplyFormFont(this);
}

DocumentImageWindow::~DocumentImageWindow() = default;

DocumentImageWindow* DocumentImageWindow::ShowDocument(QWidget* parent, const QString& caption,
                                                       TSimpleReprintRequest request)
{
    auto* f = new DocumentImageWindow(parent ? parent->window() : nullptr);
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->setWindowTitle(caption);
    f->SimpleReprintRequest = std::move(request);
    f->open();
    return f;
}

void DocumentImageWindow::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    FillPrinters();
    // A blank white strip until the picture arrives.
    m_bitmap = QImage();
    Image->clear();
    Image->resize(std::max(0, m_ui->VertScrollBox1->viewport()->width() - 1), 1);
    // The service renders at the width and scale this window shows, whatever the opener put there.
    SimpleReprintRequest.image_width = RequestedImageWidth;
    SimpleReprintRequest.image_scale = RequestedImageScale;
    RequestImage();
}

void DocumentImageWindow::FillPrinters()
{
    QComboBox* cb = m_ui->cbPrinterId;
    {
        const QSignalBlocker quiet(cb);
        cb->clear();
        if (Printers.names)
            cb->addItems(Printers.names());
        const QString saved = AppSettings ? QString::fromStdString(AppSettings->PrinterName()) : QString();
        cb->setCurrentIndex(saved.isEmpty() ? -1 : cb->findText(saved, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    cbPrinterIdChange();
}

void DocumentImageWindow::RequestImage()
{
    ServiceRequest req;
    req.command = "GetDocumentImage";
    req.SetBody(SimpleReprintRequest);
    // The answer is the picture itself, not JSON: no classification, and no message when an original fails.
    // A copy is asked for by hand, by numbers the user may have typed: its refusal (no such document, no right
    // to copies, no connection) is said in the service's words rather than left as a blank window.
    const bool copy = !SimpleReprintRequest.is_original;
    RunServiceRequest(this, this, std::move(req), [this, copy](const HttpResponse& r) {
        if (!isVisible())
            return;
        if (r.Status_Code == 200)
            LoadImage(r.Response_Body);
        if (copy && m_bitmap.isNull())
            ClassifyResponse(this, r, RoadVariant::MainWindow, {});
    });
}

void DocumentImageWindow::LoadImage(const std::string& body)
{
    QImage decoded;
    // Whatever raster format the service sends; a body the decoder cannot read leaves the picture as it was.
    if (!decoded.loadFromData(QByteArray::fromRawData(body.data(), static_cast<qsizetype>(body.size()))))
        return;
    m_bitmap = std::move(decoded);
    Image->setPixmap(QPixmap::fromImage(m_bitmap));
    VertScrollBox1Resize();
}

void DocumentImageWindow::VertScrollBox1Resize()
{
    const int width = std::max(0, m_ui->VertScrollBox1->viewport()->width() - 1);
    int height = Image->height();
    if (!m_bitmap.isNull())
        height = static_cast<int>(static_cast<qint64>(width) * m_bitmap.height() / m_bitmap.width());
    if (Image->size() != QSize(width, height))
        Image->resize(width, height);
}

bool DocumentImageWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_ui->VertScrollBox1->viewport() && e->type() == QEvent::Resize)
        VertScrollBox1Resize();
    return QDialog::eventFilter(watched, e);
}

void DocumentImageWindow::cbPrinterIdChange()
{
    // The combo's prompt shows by itself while nothing is chosen.
    m_ui->btnPrintDocument->setEnabled(m_ui->cbPrinterId->currentIndex() >= 0);
}

void DocumentImageWindow::btnPrintDocumentClick()
{
    const int index = m_ui->cbPrinterId->currentIndex();
    if (index < 0)
        return;
    const QString name = m_ui->cbPrinterId->itemText(index);
    if (m_bitmap.isNull()) {
        ShowDialog(this, PrintTitle, NoImageToPrintText, {}, DialogKind::dkOK);
        return;
    }
    std::unique_ptr<QPrinter> printer = Printers.open ? Printers.open(name) : nullptr;
    if (!printer || !PrintOn(*printer)) {
        // The saved printer stays what it was.
        ShowDialog(this, ErrorTitle, PrintFailedText, {name}, DialogKind::dkOK);
        return;
    }
    if (AppSettings) {
        AppSettings->setPrinterName(name.toStdString());
        AppSettings->SaveSettings();
    }
}

bool DocumentImageWindow::PrintOn(QPrinter& printer)
{
    // A receipt printer offering 203 dpi prints at 203 dpi, not at a resolution it cannot do.
    printer.setResolution(NearestResolution(QPrinterInfo(printer).supportedResolutions(), PrintResolutionDpi));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setBrush(QBrush(QColor(0, 0, 0, 255), Qt::SolidPattern));
    const PrintPlacement place = PrintGeometry(m_bitmap.size(), QSize(printer.width(), printer.height()));
    if (!place.valid) {
        printer.abort();
        painter.end();
        return false;
    }
    // Only the picture's own pixels are drawn, at the placement's scale, from the top left corner.
    const QRect drawn = place.source.intersected(m_bitmap.rect());
    const double fx = double(place.target.width()) / place.source.width();
    const double fy = double(place.target.height()) / place.source.height();
    const QRectF target(0, 0, drawn.width() * fx, drawn.height() * fy);
    painter.setOpacity(1.0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, m_bitmap, drawn);
    const bool ended = painter.end();
    return ended && printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}
