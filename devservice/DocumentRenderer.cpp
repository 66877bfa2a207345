/*
 * Turns a document's text lines and optional QR text into the bytes of a PNG. Drawing takes two
 * passes: the lines are first wrapped into rows whose heights are added up, then an image of just
 * that height is painted row by row, with the QR code below. A caller's request goes through a
 * queue guarded by a mutex to one long-lived thread, and the caller blocks until that thread has
 * drawn its document.
 */
#include "DocumentRenderer.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <qrencode.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Draws one pixel per module and leaves the scaling to the caller. The image is null when the
// library cannot encode the text, for instance because it is too long, and the document is then
// drawn without a code.
QImage qrImage(const std::string& text)
{
    // Version 0 lets the library choose the smallest symbol that holds the text at this error
    // correction level.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M),
                                                        &QRcode_free);
    if (!qr)
        return {};
    // The light border is part of the image, so a symbol 21 modules wide gives an image of 25 by
    // 25 pixels.
    const int n = qr->width, quiet = 2;
    QImage img(n + 2 * quiet, n + 2 * quiet, QImage::Format_Grayscale8);
    img.fill(255);
    // Only the lowest bit of a module's byte says whether it is black; the other bits describe its
    // role in the symbol.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (qr->data[y * n + x] & 1)
                img.setPixel(x + quiet, y + quiet, qRgb(0, 0, 0));
    return img;
}

// Splits a line into pieces that fit `width` pixels, at blanks where possible.
QStringList wrapped(const QString& text, const QFontMetrics& fm, int width)
{
    QStringList out;
    QString rest = text;
    // Each turn takes at least one character off, and a single character is accepted even when it
    // is too wide, so the loop ends for any width.
    while (fm.horizontalAdvance(rest) > width && rest.size() > 1) {
        int cut = rest.size();
        while (cut > 1 && fm.horizontalAdvance(rest.left(cut)) > width)
            --cut;
        // With room for four characters, "ab cd" is first cut to "ab c" and then back to the
        // blank, giving "ab" and "cd". A blank at index 0 does not count, as it would give an
        // empty piece.
        const int blank = rest.left(cut).lastIndexOf(' ');
        if (blank > 0)
            cut = blank;
        out << rest.left(cut);
        rest = rest.mid(cut).trimmed();
    }
    // Added even when empty, so a blank line or a separator without text still gets its row.
    out << rest;
    return out;
}

// Sizes are laid out for a width of 576 and scaled from there, with lower limits on the fonts. A
// width of 288 gives s = 0.5: normal font 9 pixels, title 11, margin 9 and 270 pixels for text.
std::string drawDocumentPng(const DevDocument& doc, int width)
{
    const double s = width / 576.0;
    QFont normal("DejaVu Sans Mono");
    normal.setStyleHint(QFont::Monospace);
    normal.setPixelSize(std::max(8, static_cast<int>(19 * s)));
    QFont bold = normal;
    bold.setBold(true);
    QFont title = bold;
    title.setPixelSize(std::max(9, static_cast<int>(23 * s)));
    const int margin = static_cast<int>(18 * s);
    const int inner = width - 2 * margin;

    struct Row
    {
        QString left, right;
        DocLine::Style style;
    };
    std::vector<Row> rows;
    for (const auto& l : doc.lines) {
        const QFont& f = l.style == DocLine::Title ? title : l.style == DocLine::Normal ? normal : bold;
        const QFontMetrics fm(f);
        const QString left = QString::fromStdString(l.left), right = QString::fromStdString(l.right);
        if (l.style == DocLine::Separator || right.isEmpty()) {
            // Multi-line texts (an advertising text, say) keep their own line breaks.
            for (const QString& line : QString(left).remove('\r').split('\n'))
                for (const QString& piece : wrapped(line, fm, inner))
                    rows.push_back({piece, {}, l.style});
        } else {
            // One blank's width is kept free between the two columns.
            const int rightWidth = fm.horizontalAdvance(right) + fm.horizontalAdvance(' ');
            // At width 576 inner is 540: a right part of 140 leaves 400 for the left text, while
            // one of 500 would leave 40, which is raised to a third, 180.
            const QStringList pieces = wrapped(left, fm, std::max(inner / 3, inner - rightWidth));
            // The right text goes on the last piece, so it stands beside the end of a wrapped left
            // text.
            for (int i = 0; i < pieces.size(); ++i)
                rows.push_back({pieces[i], i + 1 == pieces.size() ? right : QString(), l.style});
        }
    }
    const int lineHeight = QFontMetrics(normal).height() + static_cast<int>(6 * s);
    const int titleHeight = QFontMetrics(title).height() + static_cast<int>(10 * s);
    // These heights must match the steps of y in the painting loop below, or rows would be cut off
    // at the bottom.
    int height = 2 * margin;
    for (const auto& r : rows)
        height += r.style == DocLine::Title ? titleHeight : lineHeight;
    const QImage qr = doc.qr.empty() ? QImage() : qrImage(doc.qr);
    const int qrSide = qr.isNull() ? 0 : width / 2;
    if (qrSide)
        height += qrSide + margin;

    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::black);
    int y = margin;
    for (const auto& r : rows) {
        const int h = r.style == DocLine::Title ? titleHeight : lineHeight;
        const QRect box(margin, y, inner, h);
        if (r.style == DocLine::Separator) {
            QPen pen(Qt::black, std::max(1.0, 2 * s), Qt::DashLine);
            p.setPen(pen);
            p.drawLine(margin, y + h / 2, width - margin, y + h / 2);
            p.setPen(Qt::black);
        } else {
            p.setFont(r.style == DocLine::Title ? title : r.style == DocLine::Normal ? normal : bold);
            // A title with a right part is drawn from the left edge, so that the two texts take
            // opposite ends of the row.
            const bool centred = r.style == DocLine::Center || (r.style == DocLine::Title && r.right.isEmpty());
            p.drawText(box, Qt::AlignVCenter | (centred ? Qt::AlignHCenter : Qt::AlignLeft), r.left);
            if (!r.right.isEmpty())
                p.drawText(box, Qt::AlignVCenter | Qt::AlignRight, r.right);
        }
        y += h;
    }
    if (qrSide) {
        // Without smoothing the enlarged modules keep hard black and white edges, which scanners
        // need.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRect((width - qrSide) / 2, y + margin / 2, qrSide, qrSide), qr);
    }
    p.end();

    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes.toStdString();
}

// Text is drawn on one thread that lives as long as the process. Qt keeps its font engines per thread and frees
// them when a thread it did not start ends; the server's worker threads end with every stop of a server, and
// under Wine freeing a FreeType face there crashed the process now and then. Drawing one document at a time is
// no loss for a development service.
class DrawingThread
{
public:
    DrawingThread()
    {
        std::thread([this] {
            for (;;) {
                std::function<void()> job;
                {
                    std::unique_lock lock(m_mutex);
                    m_wake.wait(lock, [this] { return !m_jobs.empty(); });
                    job = std::move(m_jobs.front());
                    m_jobs.pop_front();
                }
                // Runs after the lock is released, so other callers can queue their documents
                // while this one is drawn.
                job();
            }
        }).detach();
    }

    std::string draw(const DevDocument& doc, int width)
    {
        // The task and the lambda in the queue refer to this call's locals, so the call must not
        // return before result.get() does. The queue holds a lambda because a packaged_task cannot
        // be copied, which std::function requires. An exception thrown while drawing is rethrown
        // to the caller by get().
        std::packaged_task<std::string()> task([&] { return drawDocumentPng(doc, width); });
        std::future<std::string> result = task.get_future();
        {
            std::lock_guard lock(m_mutex);
            m_jobs.emplace_back([&task] { task(); });
        }
        m_wake.notify_one();
        return result.get();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
};

} // namespace

std::string renderDocumentPng(const DevDocument& doc, int width)
{
    // Never destroyed: the thread waits for work until the process ends.
    static DrawingThread* const thread = new DrawingThread;
    return thread->draw(doc, width);
}
