#pragma once
#include <QBrush>
#include <QByteArray>
#include <QLineF>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QTransform>
#include <vector>

class QPainter;

namespace svgdraw {

// One thing to draw, with everything it inherited from its groups already worked out at load time: drawing is a
// walk over a flat list, whatever the nesting of the document was.
struct Shape
{
    enum class Kind
    {
        Path,
        Rect,
        Ellipse,
        Line,
        Polyline,
        Polygon
    };
    Kind kind = Kind::Path;
    QPainterPath path;
    QRectF rect; // Rect and Ellipse
    qreal rx = 0, ry = 0;
    QLineF line;
    QPolygonF points;
    QTransform transform; // from the element to the root's user space
    QPen pen;
    QBrush brush;
    Qt::FillRule fillRule = Qt::WindingFill;
    qreal opacity = 1;
};

// A loaded SVG document of the subset the program's icons use (see docs/windows.md): shapes, groups,
// presentation attributes, transforms. What it does not know it leaves out; it never throws.
class SvgDocument
{
public:
    // False when the data is not an SVG document (its root is not <svg>); whatever parsed before an error in
    // a document that is one is kept and drawn.
    bool load(const QByteArray& data);

    bool isValid() const { return m_valid; }
    QSize defaultSize() const { return m_size; }
    QRectF viewBox() const { return m_viewBox; }
    const std::vector<Shape>& shapes() const { return m_shapes; }

    // The view box mapped onto bounds (stretched, as Qt SVG 6.4 does); empty bounds mean the painter's device,
    // or the default size when the device has none.
    void render(QPainter* painter, const QRectF& bounds) const;

private:
    bool m_valid = false;
    QSize m_size;
    QRectF m_viewBox;
    std::vector<Shape> m_shapes;
};

// The parts of the syntax, exposed for the check program.
QPainterPath parsePathData(QByteArrayView data);
bool parseTransform(QByteArrayView text, QTransform& out);

} // namespace svgdraw
