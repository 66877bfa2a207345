/*
 * Icons are kept as the bytes of their SVG files and turned into pixels on request. addFile()
 * reads a file, checks that it parses and stores its bytes, default size and cache name under its
 * mode and state, so it has to come before there is anything to draw. paint() goes through
 * pixmap(), which picks a source, looks in the application-wide QPixmapCache and parses and draws
 * the document only on a miss. actualSize() picks its source the same way and applies the same
 * scaling rule, so the two agree on the size.
 */
#include "SvgIconEngine.h"
#include "QSvgRenderer.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

#ifdef ZIMVARO_SVG_NAMESPACE
using ZIMVARO_SVG_NAMESPACE::QSvgRenderer;
#endif

namespace {

// 16 MiB, or 16777216 bytes; a file of exactly this size is still accepted.
constexpr qint64 MaxFileSize = 16 << 20;

// Keeps the document's proportions: 48x24 asked for at 32x32 gives 32x16.
QSize scaledInto(QSize natural, const QSize& size)
{
    // With no natural size there is no proportion to keep, so the request is used as it is.
    if (natural.isEmpty())
        return size;
    natural.scale(size, Qt::KeepAspectRatio);
    return natural;
}

} // namespace

const SvgIconEngine::Source* SvgIconEngine::sourceFor(QIcon::Mode mode, QIcon::State state) const
{
    // Disabled/On tries Disabled/On, then Normal/On, then Normal/Off.
    for (const auto& k : {std::pair{int(mode), int(state)}, std::pair{int(QIcon::Normal), int(state)},
                          std::pair{int(QIcon::Normal), int(QIcon::Off)}}) {
        if (auto it = m_sources.find(k); it != m_sources.end())
            return &it->second;
    }
    // The map is sorted by mode, then state, so the fallback is the lowest pair, not the first
    // file added.
    return m_sources.empty() ? nullptr : &m_sources.begin()->second;
}

void SvgIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    QSize size = rect.size();
    // rect is in logical units: at a ratio of 2, a 16x16 rect asks for 32x32 pixels.
    if (painter->device())
        size *= painter->device()->devicePixelRatio();
    painter->drawPixmap(rect, pixmap(size, mode, state));
}

QSize SvgIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    const Source* source = sourceFor(mode, state);
    return source ? scaledInto(source->defaultSize, size) : QSize();
}

QPixmap SvgIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    const Source* source = sourceFor(mode, state);
    if (!source || size.isEmpty())
        return QPixmap();
    // The size here is the one requested, before scaling to the document's proportions.
    const QString key = QStringLiteral("%1_%2x%3_%4_%5")
                            .arg(source->cacheKey)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(int(mode))
                            .arg(int(state));
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    QSvgRenderer renderer(source->data);
    const QSize actual = renderer.isValid() ? scaledInto(renderer.defaultSize(), size) : QSize();
    if (actual.isEmpty())
        return QPixmap();
    QImage image(actual, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    pm = QPixmap::fromImage(image);
    // Style and palette need a QApplication; under any other application object the plain picture
    // serves for every mode.
    if (mode != QIcon::Normal && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QStyleOption option;
        option.palette = QApplication::palette();
        const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pm, &option);
        if (!generated.isNull())
            pm = generated;
    }
    QPixmapCache::insert(key, pm);
    return pm;
}

void SvgIconEngine::addFile(const QString& fileName, const QSize&, QIcon::Mode mode, QIcon::State state)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return;
    Source source;
    source.data = file.read(MaxFileSize);
    const QSvgRenderer renderer(source.data);
    if (!renderer.isValid())
        return; // as if not added: an icon of nothing but this file stays null
    source.defaultSize = renderer.defaultSize();
    // Named by content, so equal files under different names share their cached pixmaps.
    source.cacheKey = QStringLiteral("svgicon_") +
                      QString::fromLatin1(QCryptographicHash::hash(source.data, QCryptographicHash::Md5).toHex());
    // A later file for the same mode and state replaces the earlier one.
    m_sources[{int(mode), int(state)}] = std::move(source);
}

QString SvgIconEngine::key() const
{
    return QStringLiteral("svg");
}

QIconEngine* SvgIconEngine::clone() const
{
    // The caller owns the copy.
    return new SvgIconEngine(*this);
}

bool SvgIconEngine::isNull()
{
    return m_sources.empty();
}
