/*
 * Passes each call on to one SvgDocument, which is created with the renderer and kept for its
 * whole life.
 */
#include "QSvgRenderer.h"
#include "SvgDocument.h"

#include <QFile>

#ifdef ZIMVARO_SVG_NAMESPACE
namespace ZIMVARO_SVG_NAMESPACE {
#endif

namespace {

// Icons are small; anything larger than this is not an icon and is not read.
constexpr qint64 MaxFileSize = 16 << 20;

} // namespace

QSvgRenderer::QSvgRenderer(QObject* parent) : QObject(parent), m_document(std::make_unique<svgdraw::SvgDocument>()) {}

QSvgRenderer::QSvgRenderer(const QString& fileName, QObject* parent) : QSvgRenderer(parent)
{
    load(fileName);
}

QSvgRenderer::QSvgRenderer(const QByteArray& contents, QObject* parent) : QSvgRenderer(parent)
{
    load(contents);
}

// Defined here and not in the header, where SvgDocument is just declared: unique_ptr needs the
// complete type to delete it.
QSvgRenderer::~QSvgRenderer() = default;

bool QSvgRenderer::isValid() const
{
    return m_document->isValid();
}

QSize QSvgRenderer::defaultSize() const
{
    return m_document->defaultSize();
}

QRectF QSvgRenderer::viewBoxF() const
{
    return m_document->viewBox();
}

bool QSvgRenderer::load(const QString& fileName)
{
    QFile file(fileName);
    // An unreadable or oversized file is loaded as empty data. That has no root element, so the
    // previous drawing is dropped and the result is false.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return m_document->load(QByteArray());
    return m_document->load(file.read(MaxFileSize));
}

bool QSvgRenderer::load(const QByteArray& contents)
{
    return m_document->load(contents);
}

void QSvgRenderer::render(QPainter* painter, const QRectF& bounds)
{
    m_document->render(painter, bounds);
}

#ifdef ZIMVARO_SVG_NAMESPACE
} // namespace ZIMVARO_SVG_NAMESPACE
#endif
