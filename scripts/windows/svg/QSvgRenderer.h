#pragma once
// Qt SVG's renderer as the Windows build has it: the same class name and calls, drawing the subset of SVG that
// the program's icons use (docs/windows.md, "Qt SVG"), so the program's sources stay as they are.
#include <QByteArray>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>

class QPainter;

namespace svgdraw {
class SvgDocument;
}

// The check program links this beside the real Qt SVG and builds it with ZIMVARO_SVG_NAMESPACE set.
#ifdef ZIMVARO_SVG_NAMESPACE
namespace ZIMVARO_SVG_NAMESPACE {
#endif

class QSvgRenderer : public QObject
{
public:
    explicit QSvgRenderer(QObject* parent = nullptr);
    QSvgRenderer(const QString& fileName, QObject* parent = nullptr);
    QSvgRenderer(const QByteArray& contents, QObject* parent = nullptr);
    ~QSvgRenderer() override;

    // True when the last load found an SVG document (its root element is <svg>).
    bool isValid() const;
    // The width and height attributes, or the view box's size without them.
    QSize defaultSize() const;
    QRectF viewBoxF() const;
    QRect viewBox() const { return viewBoxF().toRect(); }

    bool load(const QString& fileName);
    bool load(const QByteArray& contents);
    // The view box stretched onto bounds; empty bounds mean the painter's whole device.
    void render(QPainter* painter, const QRectF& bounds = QRectF());

private:
    std::unique_ptr<svgdraw::SvgDocument> m_document;
};

#ifdef ZIMVARO_SVG_NAMESPACE
} // namespace ZIMVARO_SVG_NAMESPACE
#endif
