#pragma once
// The picture of one fiscal document as the service renders it, and its printing on a chosen printer.
#include "ReportRecords.h"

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
class QPrinter;
class QPushButton;
class QScrollArea;

// Where a document image of `image` pixels goes on a page of `page` device pixels: `source` in image pixels
// is drawn into `target` in device pixels, both anchored at the page's top left corner. Each image pixel
// becomes 1.5 device pixels; on a page too narrow for that (a receipt roll) the image is scaled down to the
// page's width instead, so that no part of the document is cut off at the right. `source` may reach past
// the image: only the image's own pixels are drawn. Invalid for an empty image or page.
struct PrintPlacement
{
    QRect source;
    QRect target;
    bool valid = false;
};
PrintPlacement PrintGeometry(QSize image, QSize page);

// Of the resolutions a printer offers (dots per inch), the one nearest to `wanted`, the higher of two equally
// near; `wanted` itself when the printer names none.
int NearestResolution(const QList<int>& offered, int wanted);

// Device pixels per image pixel on a page wide enough for it.
inline constexpr double PrintPixelScale = 1.5;
// The resolution asked of the printer; it picks the nearest it offers.
inline constexpr int PrintResolutionDpi = 1200;

class DocumentImageWindow : public QDialog
{
    Q_OBJECT
public:
    explicit DocumentImageWindow(QWidget* parent = nullptr);
    ~DocumentImageWindow() override;

    // Opens a window captioned `caption` for the document `request` names (its pin, kkm_ofd_id,
    // fr_shift_number, shift_document_number and is_original are the caller's) and returns at once; the
    // window frees itself when it closes.
    static DocumentImageWindow* ShowDocument(QWidget* parent, const QString& caption, TSimpleReprintRequest request);

    // Filled by the opener before showing; the image fields are set by the window.
    TSimpleReprintRequest SimpleReprintRequest;

    // The printers of the system. Tests put their own in place before the window is shown.
    struct PrinterSource
    {
        // Device names of the installed printers, in the order the system lists them.
        std::function<QStringList()> names;
        // A printer ready for a job, or nullptr when no installed printer has that name.
        std::function<std::unique_ptr<QPrinter>(const QString& name)> open;
    };
    PrinterSource Printers;
    static PrinterSource SystemPrinters();

    // The picture as received; null until an image has arrived.
    const QImage& Bitmap() const { return m_bitmap; }

    void cbPrinterIdChange();
    void VertScrollBox1Resize();
    void btnPrintDocumentClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FillPrinters();
    void RequestImage();
    void LoadImage(const std::string& body);
    // Draws the picture on `printer`; false when the platform refused the job.
    bool PrintOn(QPrinter& printer);

    std::unique_ptr<Ui::DocumentImageWindow> m_ui;
    QLabel* Image = nullptr;
    QImage m_bitmap;
    bool m_shown = false;
};

// Texts of the window.
inline const QString PrinterPromptText = QStringLiteral("Выберите принтер чеков");
inline const QString PrintTitle = QStringLiteral("Печать");
inline const QString NoImageToPrintText = QStringLiteral("Изображение документа ещё не получено, печатать нечего.");
inline const QString PrintFailedText = QStringLiteral("Не удалось распечатать документ на принтере «%s».");
