#pragma once
// The picture of one fiscal document as the service renders it, and its printing on a chosen printer.
#include "ReportRecords.h"
#include "TranslatableText.h"

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Ui { class DocumentImageWindow; }
class QComboBox;
class QLabel;
class QPagedPaintDevice;
class QPageLayout;
class QPushButton;
class QScrollArea;

// How a document picture lies on the pages of a printer. The service renders a receipt roll, 576 dots for
// 72 mm: the picture prints at that physical size, PictureDpi picture pixels an inch, from the printable
// area's top left corner, and smaller only where the printable width is narrower (a 58 mm roll). A picture
// taller than the printable height goes on over further pages at the same scale, no row cut and none twice.
struct PrintLayout
{
    double scale = 0;   // device pixels per picture pixel, the same on every page
    QList<QRect> bands; // for each page, the picture's rows it shows (its whole width)
    bool valid() const { return !bands.isEmpty(); }
};
// `printable` is the printable area in device pixels of `dpi`. Invalid for an empty picture or page.
PrintLayout printLayout(QSize image, QSize printable, int dpi);

// Draws `image` on `device` page by page as printLayout() says for the device's printable area and
// resolution. False when the device did not take the drawing or a further page.
bool paintPrintPages(QPagedPaintDevice& device, const QImage& image);

// The PDF the print system gets: `image` on pages of `layout`, titled `title`. Empty when it failed.
QByteArray printPdf(const QImage& image, const QPageLayout& layout, const QString& title);

// Of the resolutions a printer offers (dots per inch), the one nearest to `wanted`, the higher of two equally
// near; `wanted` itself when the printer names none.
int nearestResolution(const QList<int>& offered, int wanted);

// The resolution the service renders the receipt roll at: 576 dots are 72 mm.
inline constexpr int PictureDpi = 203;
// The resolution pages are laid out at: the printer asked for, and the coordinates of the PDF handed on.
// It does not change the printed size.
inline constexpr int PrintResolutionDpi = 1200;

// What became of a print job.
struct PrintOutcome
{
    bool printed = false;
    QString reason; // the print system's words when it refused the job; empty when it gave none
    bool stopped = false; // not printed: the job waits in a stopped or held queue, with the system's reasons
};

class DocumentImageWindow : public QDialog
{
    Q_OBJECT
public:
    explicit DocumentImageWindow(QWidget* parent = nullptr);
    ~DocumentImageWindow() override;

    // Opens a window captioned `caption` for the document `request` names (its pin, kkm_ofd_id,
    // fr_shift_number, shift_document_number and is_original are the caller's) and returns at once; the
    // window frees itself when it closes.
    static DocumentImageWindow* showDocument(QWidget* parent, const QString& caption, TSimpleReprintRequest request);

    // The document asked for: given by the opener before showing; the image fields are set by the window.
    const TSimpleReprintRequest& reprintRequest() const { return m_request; }
    void setReprintRequest(const TSimpleReprintRequest& request) { m_request = request; }

    // The printers of the system. Tests put their own in place before the window is shown.
    struct PrinterSource
    {
        // Device names of the installed printers, in the order the system lists them.
        std::function<QStringList()> names;
        // Prints `image` on the printer `name` as a job titled `title` and says what became of it. Runs on a
        // worker thread; it may take a few seconds to learn the job's fate.
        std::function<PrintOutcome(const QString& name, const QImage& image, const QString& title)> print;
    };
    const PrinterSource& printers() const { return m_printers; }
    void setPrinters(PrinterSource printers) { m_printers = std::move(printers); }
    static PrinterSource systemPrinters();

    // The picture as received; null until an image has arrived.
    const QImage& bitmap() const { return m_bitmap; }

    // Prints the picture on the chosen printer ("Печать"): one job at a time, on a worker thread.
    void printDocument();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // "Печать" is enabled while a printer is chosen and no job is on its way.
    void updatePrintButton();
    // The picture as wide as the visible area, its height in proportion.
    void fitImageToWidth();
    void fillPrinters();
    void requestImage();
    void loadImage(const std::string& body);
    // The job's fate has come back from the worker.
    void printFinished(const QString& name, const PrintOutcome& outcome);

    std::unique_ptr<Ui::DocumentImageWindow> m_ui;
    TSimpleReprintRequest m_request;
    PrinterSource m_printers;
    QLabel* m_image = nullptr; // objectName "Image"
    QImage m_bitmap;
    bool m_shown = false;
    bool m_printing = false; // a job is on its way: one press, one job
};

// Texts of the window.
inline const TranslatableText PrinterPromptText{"DocumentImageWindow",
                                                QT_TRANSLATE_NOOP("DocumentImageWindow", "Выберите принтер чеков")};
inline const TranslatableText PrintTitle{"DocumentImageWindow", QT_TRANSLATE_NOOP("DocumentImageWindow", "Печать")};
inline const TranslatableText NoImageToPrintText{
    "DocumentImageWindow",
    QT_TRANSLATE_NOOP("DocumentImageWindow", "Изображение документа ещё не получено, печатать нечего.")};
inline const TranslatableText PrintFailedText{
    "DocumentImageWindow",
    QT_TRANSLATE_NOOP("DocumentImageWindow", "Не удалось распечатать документ на принтере «%s».")};
inline const TranslatableText PrintRefusedText{
    "DocumentImageWindow",
    QT_TRANSLATE_NOOP("DocumentImageWindow",
                      "Не удалось распечатать документ на принтере «%s».\nСистема печати ответила: %s")};
inline const TranslatableText PrintStoppedText{
    "DocumentImageWindow",
    QT_TRANSLATE_NOOP("DocumentImageWindow",
                      "Принтер «%s» остановлен: документ не напечатан и ждёт в очереди.\nСистема печати ответила: %s")};
