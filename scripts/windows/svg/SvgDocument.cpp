/*
 * Turns SVG text into a flat list of shapes and draws that list with a QPainter. Loading walks the
 * XML once: a stack of open containers hands style, transform and opacity down, and each drawable
 * element is stored with its final values, so drawing needs no tree. Scanner does the character
 * work for numbers, path data and transform lists. The value parsers leave their output alone on
 * failure, which is how a bad attribute falls back to the inherited or default value. Matrices
 * follow QTransform's row-vector order, with the innermost transform on the left. Drawing does
 * nothing until a load has succeeded.
 */
#include "SvgDocument.h"

#include <QColor>
#include <QPaintDevice>
#include <QPainter>
#include <QXmlStreamReader>

#include <charconv>
#include <cmath>
#include <numbers>

namespace svgdraw {
namespace {

// Deeper nesting than this is left undrawn: no icon needs it, and it bounds the work a hostile file can ask for.
constexpr int MaxDepth = 256;

// Numbers, flags and names out of attribute text. Never reads past the end; a failed read leaves the position
// where the bad character is.
class Scanner
{
public:
    explicit Scanner(QByteArrayView text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    bool atEnd() const { return m_p == m_end; }
    // Gives '\0' at the end, which matches none of the characters the callers test for, so they
    // need no separate end check.
    char peek() const { return m_p == m_end ? '\0' : *m_p; }
    // Does not check for the end: call it only after peek() has returned a real character.
    void advance() { ++m_p; }

    void skipSpace()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }
    // Whitespace with at most one comma in it, as between two numbers.
    void skipSeparator()
    {
        skipSpace();
        if (peek() == ',') {
            ++m_p;
            skipSpace();
        }
    }

    // An SVG number: sign, digits with at most one point, exponent. "1.5.5" is 1.5 then .5, "2-6" is 2 then -6.
    bool number(qreal& out)
    {
        // Separators are skipped here, so callers can read numbers one after another. A second
        // comma is not skipped: the list "1,,2" yields 1 and then fails.
        skipSeparator();
        const char* start = m_p;
        const char* q = m_p;
        if (q != m_end && (*q == '+' || *q == '-'))
            ++q;
        const char* digits = q;
        while (q != m_end && isDigit(*q))
            ++q;
        // At least one digit is needed on either side of the point: "5." and ".5" are numbers, "."
        // and "-" are not.
        bool any = q != digits;
        if (q != m_end && *q == '.') {
            const char* frac = ++q;
            while (q != m_end && isDigit(*q))
                ++q;
            any = any || q != frac;
        }
        if (!any)
            return false;
        if (q != m_end && (*q == 'e' || *q == 'E')) {
            const char* e = q + 1;
            if (e != m_end && (*e == '+' || *e == '-'))
                ++e;
            // An 'e' counts as an exponent when digits follow it. In "2em" the number is 2 and
            // "em" stays unread, so parseNumber can refuse the unit.
            if (e != m_end && isDigit(*e)) {
                while (e != m_end && isDigit(*e))
                    ++e;
                q = e;
            }
        }
        // from_chars takes no '+' and, unlike strtod, ignores the C locale (Qt sets it from the environment).
        const char* first = *start == '+' ? start + 1 : start;
        double v = 0;
        const auto r = std::from_chars(first, q, v);
        // A value too large for a double, such as 1e999, is a failed read, so no infinity gets
        // into the geometry.
        if (r.ec != std::errc() || !std::isfinite(v))
            return false;
        out = v;
        // The position moves past the number just here, after everything succeeded.
        m_p = q;
        return true;
    }

    // An arc flag: one character, so "a1 1 0 011 1" has the flags 0 and 1 and then the point (1 1).
    bool flag(bool& out)
    {
        skipSeparator();
        if (peek() != '0' && peek() != '1')
            return false;
        out = *m_p++ == '1';
        return true;
    }

    // Reads letters and hyphens and may return an empty view. The view points into the scanned
    // text, so it is good for as long as that text is.
    QByteArrayView word()
    {
        skipSpace();
        const char* start = m_p;
        while (m_p != m_end && (isLetter(*m_p) || *m_p == '-'))
            ++m_p;
        return QByteArrayView(start, m_p - start);
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

private:
    const char* m_p;
    const char* m_end;
};

// Signed angle from u to v, from the cross and dot products, between -pi and pi. The lengths need
// not be 1. From (1,0) to (0,1) it is +pi/2, which is clockwise on screen because y points down.
qreal angleBetween(qreal ux, qreal uy, qreal vx, qreal vy)
{
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

// An elliptical arc as cubic Béziers, each spanning at most a quarter turn (the endpoint-to-centre conversion
// of the SVG implementation notes, with their correction of radii too small to reach).
void arcTo(QPainterPath& path, QPointF from, qreal rx, qreal ry, qreal angleDeg, bool large, bool sweep, QPointF to)
{
    if (from == to)
        return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    // With a zero radius there is no ellipse, and the divisions below would fail; the arc becomes
    // a straight line.
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const qreal phi = angleDeg * std::numbers::pi / 180;
    const qreal c = std::cos(phi), s = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes on the next line. For an arc from (0,0)
    // to (1,1) with radii 1, no rotation, large 0 and sweep 1, x1 and y1 are both -0.5.
    const qreal dx = (from.x() - to.x()) / 2, dy = (from.y() - to.y()) / 2;
    const qreal x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
    // Above 1 the radii cannot span the two points, so both grow by the square root. Radii of 1
    // between (0,0) and (4,0) give lambda 4 and become 2, exactly a half circle.
    const qreal lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const qreal rx2 = rx * rx, ry2 = ry * ry;
    const qreal den = rx2 * y1 * y1 + ry2 * x1 * x1;
    // After the radii were enlarged the numerator should be 0 but may round to just below it;
    // max() keeps the square root from giving NaN. In the example den is 0.5 and k is 1.
    qreal k = den > 0 ? std::sqrt(std::max<qreal>(0, (rx2 * ry2 - den) / den)) : 0;
    // Two ellipses of this size pass through both points, and the sign of k chooses between their
    // centres.
    if (large == sweep)
        k = -k;
    const qreal cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
    // Turns the centre back into path coordinates and adds the chord's midpoint. The example's
    // centre comes out at (0,1).
    const qreal cx = c * cx1 - s * cy1 + (from.x() + to.x()) / 2;
    const qreal cy = s * cx1 + c * cy1 + (from.y() + to.y()) / 2;
    const qreal ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
    const qreal theta = angleBetween(1, 0, ux, uy);
    qreal delta = angleBetween(ux, uy, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // The angle found is the short way round, while sweep fixes the direction: positive when set,
    // negative when not. With sweep off, a delta of pi/2 becomes -3pi/2. In the example theta is
    // -pi/2 and delta stays pi/2.
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;
    // Extreme radii can overflow to infinity or NaN. Converting such a value to int below would be
    // undefined, so a line is drawn instead.
    if (!std::isfinite(theta) || !std::isfinite(delta)) {
        path.lineTo(to);
        return;
    }
    // One curve per quarter turn: a half circle takes 2. The small subtraction stops a quarter
    // turn that rounded slightly upwards from being split in two, and max() keeps n from being 0,
    // by which step is divided.
    const int n = std::max(1, int(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-7)));
    const qreal step = delta / n;
    // Handle length of the curve on a unit circle, about 0.5523 for a quarter turn. It takes the
    // sign of step, so the handles point the right way in both directions.
    const qreal t = 4.0 / 3.0 * std::tan(step / 4);
    // Takes a point of the unit circle to the path: scaled by the radii, rotated by phi, moved to
    // the centre.
    auto map = [&](qreal x, qreal y) { return QPointF(cx + rx * c * x - ry * s * y, cy + rx * s * x + ry * c * y); };
    qreal a1 = theta;
    for (int i = 0; i < n; ++i) {
        const qreal a2 = a1 + step;
        const qreal c1 = std::cos(a1), s1 = std::sin(a1), c2 = std::cos(a2), s2 = std::sin(a2);
        // The last curve ends on the requested point itself and not on a computed one, so the next
        // segment joins without a gap.
        const QPointF end = i == n - 1 ? to : map(c2, s2);
        path.cubicTo(map(c1 - t * s1, s1 + t * c1), map(c2 + t * s2, s2 - t * c2), end);
        a1 = a2;
    }
}

QByteArrayView trimmed(QByteArrayView v)
{
    return v.trimmed();
}

// The text must be one number, with "px" as the sole unit: "12px" gives 12, while "50%", "2em" and
// an empty text fail and leave out unchanged.
bool parseNumber(QByteArrayView text, qreal& out)
{
    Scanner s(text);
    qreal v = 0;
    if (!s.number(v))
        return false;
    s.skipSpace();
    if (!s.atEnd() && s.word() != "px")
        return false; // other units and percentages: not in this subset
    s.skipSpace();
    if (!s.atEnd())
        return false;
    out = v;
    return true;
}

// Stops at the first thing that is not a number and keeps what came before it, so callers check
// the count they got.
std::vector<qreal> parseNumberList(QByteArrayView text)
{
    std::vector<qreal> out;
    Scanner s(text);
    qreal v = 0;
    while (s.number(v))
        out.push_back(v);
    return out;
}

bool parseColor(QByteArrayView text, QColor& out)
{
    const QByteArrayView t = trimmed(text);
    if (t.startsWith("rgb(") && t.endsWith(")")) {
        // rgb(r, g, b) with numbers 0-255 or percentages
        Scanner s(t.sliced(4, t.size() - 5));
        int rgb[3];
        for (int& channel : rgb) {
            qreal v = 0;
            if (!s.number(v))
                return false;
            if (s.peek() == '%') {
                s.advance();
                // Percentages are scaled to 0-255 before clamping and rounding: 50% is 127.5 and
                // becomes 128, and 300 is cut to 255.
                v = v * 255 / 100;
            }
            channel = int(std::lround(std::clamp<qreal>(v, 0, 255)));
        }
        s.skipSpace();
        // Anything after the third channel, such as an alpha value, makes the whole colour fail.
        if (!s.atEnd())
            return false;
        out = QColor(rgb[0], rgb[1], rgb[2]);
        return true;
    }
    // #rgb, #rrggbb and the colour keywords, which are Qt's named colours.
    const QColor c = QColor::fromString(QLatin1StringView(t.data(), t.size()));
    if (!c.isValid())
        return false;
    out = c;
    return true;
}

// The properties an element gets from its parent unless it sets them itself.
struct Style
{
    // CurrentColor stays a kind of its own and is resolved in addShape. A child that inherits it
    // and sets its own color is thus painted in the child's color, not the parent's.
    enum class Paint
    {
        None,
        Color,
        CurrentColor
    };
    Paint fill = Paint::Color;
    QColor fillColor = Qt::black;
    qreal fillOpacity = 1;
    Qt::FillRule fillRule = Qt::WindingFill;
    Paint stroke = Paint::None;
    QColor strokeColor = Qt::black;
    qreal strokeOpacity = 1;
    qreal strokeWidth = 1;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::SvgMiterJoin;
    qreal miterLimit = 4;
    QColor color = Qt::black; // for currentColor
    bool visible = true;      // visibility, inherited; display="none" ends the subtree instead
};

// What the element itself says that is not inherited.
struct Own
{
    // Starts at 1 for each element; Loader::run multiplies it into the opacity of the parent.
    qreal opacity = 1;
    QTransform transform;
    bool displayNone = false;
};

// Writes kind and color when the value is understood; otherwise returns false and leaves both, so
// the inherited paint remains. None and CurrentColor leave the stored color as it was.
bool parsePaint(QByteArrayView v, Style::Paint& kind, QColor& color)
{
    v = trimmed(v);
    if (v == "none" || v == "transparent") {
        kind = Style::Paint::None;
        return true;
    }
    if (v == "currentColor") {
        kind = Style::Paint::CurrentColor;
        return true;
    }
    if (v.startsWith("url(")) {
        // Gradients and patterns are not drawn; the fallback colour after the reference is, if any.
        const qsizetype close = v.indexOf(')');
        const QByteArrayView fallback = close < 0 ? QByteArrayView() : trimmed(v.sliced(close + 1));
        if (fallback.isEmpty()) {
            kind = Style::Paint::None;
            return true;
        }
        // "url(#g) red" ends up as red. Each call takes one reference off the front, so the
        // recursion ends.
        return parsePaint(fallback, kind, color);
    }
    QColor c;
    if (!parseColor(v, c))
        return false;
    kind = Style::Paint::Color;
    color = c;
    return true;
}

// Out-of-range numbers are clamped, 1.5 to 1, while text that is not a plain number, "50%"
// included, gives the fallback.
qreal opacityValue(QByteArrayView v, qreal fallback)
{
    qreal x = 0;
    return parseNumber(v, x) ? std::clamp<qreal>(x, 0, 1) : fallback;
}

// One presentation attribute or style declaration. Values that do not parse leave the inherited one, as "inherit"
// does.
void applyProperty(QByteArrayView name, QByteArrayView value, Style& st, Own& own)
{
    value = trimmed(value);
    if (value == "inherit")
        return;
    qreal x = 0;
    if (name == "fill") {
        parsePaint(value, st.fill, st.fillColor);
    } else if (name == "stroke") {
        parsePaint(value, st.stroke, st.strokeColor);
    } else if (name == "color") {
        parseColor(value, st.color);
    } else if (name == "fill-opacity") {
        st.fillOpacity = opacityValue(value, st.fillOpacity);
    } else if (name == "stroke-opacity") {
        st.strokeOpacity = opacityValue(value, st.strokeOpacity);
    } else if (name == "opacity") {
        own.opacity = opacityValue(value, own.opacity);
    } else if (name == "fill-rule") {
        if (value == "evenodd")
            st.fillRule = Qt::OddEvenFill;
        else if (value == "nonzero")
            st.fillRule = Qt::WindingFill;
    } else if (name == "stroke-width") {
        // Zero is accepted and a negative width ignored; addShape later turns zero into no stroke.
        if (parseNumber(value, x) && x >= 0)
            st.strokeWidth = x;
    } else if (name == "stroke-linecap") {
        if (value == "butt")
            st.cap = Qt::FlatCap;
        else if (value == "round")
            st.cap = Qt::RoundCap;
        else if (value == "square")
            st.cap = Qt::SquareCap;
    } else if (name == "stroke-linejoin") {
        if (value == "miter")
            st.join = Qt::SvgMiterJoin;
        else if (value == "round")
            st.join = Qt::RoundJoin;
        else if (value == "bevel")
            st.join = Qt::BevelJoin;
    } else if (name == "stroke-miterlimit") {
        if (parseNumber(value, x) && x >= 1)
            st.miterLimit = x;
    } else if (name == "visibility") {
        if (value == "hidden" || value == "collapse")
            st.visible = false;
        else if (value == "visible")
            st.visible = true;
    } else if (name == "display") {
        // Set in both directions, so a later style declaration such as display:inline can undo a
        // display="none" attribute.
        own.displayNone = value == "none";
    } else if (name == "transform") {
        QTransform t;
        if (parseTransform(value, t))
            own.transform = t;
    }
}

// style="fill:#fff; stroke-width:2": the same properties as the attributes, and they win over them.
void applyStyleAttribute(QByteArrayView text, Style& st, Own& own)
{
    while (!text.isEmpty()) {
        // Cuts off one declaration per pass. The last one may lack its semicolon, and a piece with
        // no colon, or with nothing before it, is skipped.
        qsizetype semi = text.indexOf(';');
        const QByteArrayView decl = semi < 0 ? text : text.first(semi);
        text = semi < 0 ? QByteArrayView() : text.sliced(semi + 1);
        const qsizetype colon = decl.indexOf(':');
        if (colon > 0) {
            // The space after a semicolon belongs to the next piece, so the name is trimmed before
            // it is compared.
            const QByteArrayView name = trimmed(decl.first(colon));
            if (name != "transform") // a property in CSS only from SVG 2
                applyProperty(name, decl.sliced(colon + 1), st, own);
        }
    }
}

// Multiplies the alpha the colour already has and does not replace it: 0.5 at opacity 0.5 becomes
// 0.25.
QColor withOpacity(QColor c, qreal opacity)
{
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

// Reads one document into the fields it was given by reference, which belong to the SvgDocument.
// Those fields must be reset before run(), because readRoot tests whether the view box is already
// valid.
class Loader
{
public:
    Loader(QSize& size, QRectF& viewBox, std::vector<Shape>& shapes)
        : m_size(size), m_viewBox(viewBox), m_shapes(shapes)
    {
    }

    bool run(const QByteArray& data)
    {
        QXmlStreamReader xml(data);
        bool root = false;
        int skipDepth = 0; // > 0 while inside an element whose content is not drawn
        // What an open container hands to its children. The stack holds drawn containers and no
        // shapes or skipped elements.
        struct Frame
        {
            Style style;
            QTransform transform;
            qreal opacity;
        };
        std::vector<Frame> stack;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            // Each start tag adds one either to skipDepth or to the stack, and its end tag takes
            // it back. For a group holding a path with a title: push, skip 1, skip 2, then 1, 0
            // and pop. A start tag that did neither, or both, would put all later inheritance out
            // of step.
            if (token == QXmlStreamReader::EndElement) {
                if (skipDepth > 0)
                    --skipDepth;
                else if (!stack.empty())
                    stack.pop_back();
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (skipDepth > 0) {
                ++skipDepth;
                continue;
            }
            // The local name, without a namespace prefix, so svg:path is treated like path.
            const QString name = xml.name().toString();
            if (!root) {
                if (name != QLatin1String("svg"))
                    return false;
                // The root then goes on as an ordinary container, so its own fill, transform and
                // opacity reach the whole drawing.
                root = true;
                readRoot(xml.attributes());
            }
            Frame parent = stack.empty() ? Frame{Style{}, QTransform(), 1.0} : stack.back();
            Own own;
            Style st = parent.style;
            readProperties(xml.attributes(), st, own);
            const bool container =
                name == QLatin1String("svg") || name == QLatin1String("g") || name == QLatin1String("a");
            if (own.displayNone || int(stack.size()) >= MaxDepth || (!container && !isShape(name))) {
                ++skipDepth; // unknown elements (defs, text, use, …) and all they hold are left out
                continue;
            }
            // A nested <svg> is drawn as a group: its own viewport and view box are not applied.
            const QTransform transform = own.transform * parent.transform;
            // Opacity is multiplied down into each shape, 0.5 inside 0.5 giving 0.25. A group is
            // not blended as one picture, so its overlapping shapes show through each other.
            const qreal opacity = parent.opacity * own.opacity;
            if (container) {
                stack.push_back(Frame{st, transform, opacity});
            } else {
                addShape(name, xml.attributes(), st, transform, opacity);
                ++skipDepth; // a shape's children (title, animations) are not drawn
            }
        }
        // A syntax error ends the loop just as the end of the text does. A file broken after its
        // root therefore counts as loaded and keeps the shapes read so far.
        return root;
    }

private:
    static bool isShape(const QString& n)
    {
        for (const char* s : {"path", "rect", "circle", "ellipse", "line", "polyline", "polygon"})
            if (n == QLatin1String(s))
                return true;
        return false;
    }

    static QByteArray attribute(const QXmlStreamAttributes& a, const char* name)
    {
        return a.value(QLatin1String(name)).toLatin1();
    }

    // The fallback covers a missing attribute as well as one parseNumber refuses, such as
    // width="50%".
    static qreal length(const QXmlStreamAttributes& a, const char* name, qreal fallback = 0)
    {
        qreal v = 0;
        return parseNumber(attribute(a, name), v) ? v : fallback;
    }

    void readRoot(const QXmlStreamAttributes& a)
    {
        // The view box is read first because width and height default to it: "0 0 24 24" alone
        // gives a size of 24 by 24. With none of the three the size is 100 by 100.
        const std::vector<qreal> vb = parseNumberList(attribute(a, "viewBox"));
        if (vb.size() == 4 && vb[2] > 0 && vb[3] > 0)
            m_viewBox = QRectF(vb[0], vb[1], vb[2], vb[3]);
        const qreal w = length(a, "width", m_viewBox.isValid() ? m_viewBox.width() : 100);
        const qreal h = length(a, "height", m_viewBox.isValid() ? m_viewBox.height() : 100);
        // Fractions are cut off, and the clamp to 1048576 keeps the conversion to int in range.
        m_size = QSize(int(std::clamp<qreal>(w, 0, 1 << 20)), int(std::clamp<qreal>(h, 0, 1 << 20)));
        // Without a usable view box one unit of the drawing is one pixel of the default size.
        if (!m_viewBox.isValid())
            m_viewBox = QRectF(QPointF(0, 0), QSizeF(m_size));
    }

    static void readProperties(const QXmlStreamAttributes& attrs, Style& st, Own& own)
    {
        // The style attribute is set aside and applied after the loop, so it wins wherever it
        // stands among the attributes.
        QByteArray style;
        for (const QXmlStreamAttribute& a : attrs) {
            if (!a.namespaceUri().isEmpty())
                continue; // xlink:href and friends
            const QByteArray name = a.name().toLatin1();
            if (name == "style")
                style = a.value().toLatin1();
            else
                applyProperty(name, a.value().toLatin1(), st, own);
        }
        if (!style.isEmpty())
            applyStyleAttribute(style, st, own);
    }

    void addShape(const QString& name, const QXmlStreamAttributes& a, const Style& st, const QTransform& transform,
                  qreal opacity)
    {
        // Checked per shape and not per group, because a child may set visibility="visible" inside
        // a hidden parent.
        if (!st.visible)
            return;
        Shape shape;
        shape.transform = transform;
        shape.opacity = opacity;
        shape.fillRule = st.fillRule;
        const QColor fill = st.fill == Style::Paint::CurrentColor ? st.color : st.fillColor;
        const QColor stroke = st.stroke == Style::Paint::CurrentColor ? st.color : st.strokeColor;
        shape.brush = st.fill == Style::Paint::None ? QBrush(Qt::NoBrush) : QBrush(withOpacity(fill, st.fillOpacity));
        // A pen of width 0 is cosmetic in Qt and would draw a line one pixel wide, so a zero
        // stroke width has to become no pen.
        if (st.stroke == Style::Paint::None || st.strokeWidth <= 0) {
            shape.pen = QPen(Qt::NoPen);
        } else {
            shape.pen = QPen(withOpacity(stroke, st.strokeOpacity), st.strokeWidth, Qt::SolidLine, st.cap, st.join);
            shape.pen.setMiterLimit(st.miterLimit);
        }
        if (name == QLatin1String("path")) {
            shape.kind = Shape::Kind::Path;
            shape.path = parsePathData(attribute(a, "d"));
            // A path with nothing to draw is dropped. One with an error further on is kept up to
            // the error.
            if (shape.path.isEmpty())
                return;
            // drawPath takes the fill rule from the path itself, while polygons receive it from
            // shape.fillRule when drawn.
            shape.path.setFillRule(st.fillRule);
        } else if (name == QLatin1String("rect")) {
            const qreal w = length(a, "width"), h = length(a, "height");
            if (w <= 0 || h <= 0)
                return;
            shape.kind = Shape::Kind::Rect;
            shape.rect = QRectF(length(a, "x"), length(a, "y"), w, h);
            qreal rx = std::max<qreal>(0, length(a, "rx")), ry = std::max<qreal>(0, length(a, "ry"));
            // A radius that is missing or zero takes the value of the other one.
            if (rx > 0 && ry == 0)
                ry = rx;
            else if (ry > 0 && rx == 0)
                rx = ry;
            // As percentages of the half sides, the form QPainter takes them in, computed as Qt SVG does: the
            // corners then come out the same to the pixel.
            shape.rx = std::min(rx, w / 2) * (100 / (w / 2));
            // A 20 by 10 rect with rx 4 and no ry gets 4 * (100 / 10) = 40 and 4 * (100 / 5) = 80.
            // min() caps a radius at half the side, which is 100.
            shape.ry = std::min(ry, h / 2) * (100 / (h / 2));
        } else if (name == QLatin1String("circle") || name == QLatin1String("ellipse")) {
            const bool circle = name == QLatin1String("circle");
            const qreal rx = circle ? length(a, "r") : length(a, "rx");
            const qreal ry = circle ? rx : length(a, "ry");
            if (rx <= 0 || ry <= 0)
                return;
            shape.kind = Shape::Kind::Ellipse;
            shape.rect = QRectF(length(a, "cx") - rx, length(a, "cy") - ry, 2 * rx, 2 * ry);
        } else if (name == QLatin1String("line")) {
            shape.kind = Shape::Kind::Line;
            shape.line = QLineF(length(a, "x1"), length(a, "y1"), length(a, "x2"), length(a, "y2"));
        } else {
            const std::vector<qreal> v = parseNumberList(attribute(a, "points"));
            // Writing i + 1 < size leaves out an odd last number and also works for an empty list,
            // where size - 1 would wrap.
            for (size_t i = 0; i + 1 < v.size(); i += 2)
                shape.points.append(QPointF(v[i], v[i + 1]));
            if (shape.points.size() < 2)
                return;
            shape.kind = name == QLatin1String("polygon") ? Shape::Kind::Polygon : Shape::Kind::Polyline;
        }
        m_shapes.push_back(std::move(shape));
    }

    QSize& m_size;
    QRectF& m_viewBox;
    std::vector<Shape>& m_shapes;
};

} // namespace

// Returns what was built up to the first error, so a damaged path is drawn as far as it could be
// read.
QPainterPath parsePathData(QByteArrayView data)
{
    QPainterPath path;
    Scanner s(data);
    char cmd = 0;
    QPointF cur, start, ctrl; // ctrl: the last control point, for S and T
    char last = 0;            // the previous command, upper case
    bool open = false;        // a moveto has started the current subpath
    qreal v[7];
    auto read = [&](int n) {
        for (int i = 0; i < n; ++i)
            if (!s.number(v[i]))
                return false;
        return true;
    };
    for (;;) {
        s.skipSeparator();
        if (s.atEnd())
            break;
        if (Scanner::isLetter(s.peek())) {
            // Stays set between rounds, so numbers without a letter repeat the last command: "L1 1
            // 2 2" draws two lines.
            cmd = s.peek();
            s.advance();
        } else if (cmd == 0 || cmd == 'z' || cmd == 'Z') {
            break; // numbers with no command before them: an error, the rest is not drawn
        }
        // ASCII lower case lies 32 above upper case, so 'l' (108) becomes 'L' (76), and one switch
        // serves both forms.
        const bool rel = cmd >= 'a';
        const char up = char(rel ? cmd - 32 : cmd);
        // Fixed before the command changes cur, so every point of one command is relative to the
        // same start. Absolute commands use (0,0).
        const QPointF base = rel ? cur : QPointF();
        if (up != 'M' && up != 'Z' && !open) {
            break; // a path must begin with a moveto
        }
        switch (up) {
        case 'M':
            if (!read(2))
                return path;
            cur = start = base + QPointF(v[0], v[1]);
            path.moveTo(cur);
            open = true;
            cmd = rel ? 'l' : 'L'; // further pairs are linetos
            break;
        case 'Z':
            path.closeSubpath();
            // A relative command after the close counts from the start of the subpath, not from
            // the last point drawn.
            cur = start;
            break;
        case 'L':
            if (!read(2))
                return path;
            cur = base + QPointF(v[0], v[1]);
            path.lineTo(cur);
            break;
        case 'H':
            if (!read(1))
                return path;
            // Only x changes; y stays that of the current point. base.x() is 0 for the absolute
            // form.
            cur.setX(base.x() + v[0]);
            path.lineTo(cur);
            break;
        case 'V':
            if (!read(1))
                return path;
            cur.setY(base.y() + v[0]);
            path.lineTo(cur);
            break;
        case 'C':
            if (!read(6))
                return path;
            ctrl = base + QPointF(v[2], v[3]);
            cur = base + QPointF(v[4], v[5]);
            path.cubicTo(base + QPointF(v[0], v[1]), ctrl, cur);
            break;
        case 'S': {
            if (!read(4))
                return path;
            // Mirrors the previous control point through the current one, so it must run before
            // ctrl and cur are overwritten: cur (10,10) and ctrl (8,6) give (12,14). After any
            // other command the current point itself is used.
            const QPointF c1 = (last == 'C' || last == 'S') ? 2 * cur - ctrl : cur;
            ctrl = base + QPointF(v[0], v[1]);
            cur = base + QPointF(v[2], v[3]);
            path.cubicTo(c1, ctrl, cur);
            break;
        }
        case 'Q':
            if (!read(4))
                return path;
            ctrl = base + QPointF(v[0], v[1]);
            cur = base + QPointF(v[2], v[3]);
            path.quadTo(ctrl, cur);
            break;
        case 'T':
            if (!read(2))
                return path;
            // The mirrored point is stored as ctrl, so a run of T commands keeps reflecting. With
            // no Q or T before it, ctrl equals cur and the curve is a straight line.
            ctrl = (last == 'Q' || last == 'T') ? 2 * cur - ctrl : cur;
            cur = base + QPointF(v[0], v[1]);
            path.quadTo(ctrl, cur);
            break;
        case 'A': {
            bool large = false, sweep = false;
            // The two flags go through flag() because they may stand without separators; number()
            // would read "011" as one value.
            if (!read(3) || !s.flag(large) || !s.flag(sweep) || !s.number(v[3]) || !s.number(v[4]))
                return path;
            const QPointF to = base + QPointF(v[3], v[4]);
            arcTo(path, cur, v[0], v[1], v[2], large, sweep, to);
            cur = to;
            break;
        }
        default:
            return path; // not a path command
        }
        // Lets S and T see whether the command before them left a control point of their own kind.
        last = up;
    }
    return path;
}

// Writes out after the whole list has parsed; one unknown name or wrong argument count rejects the
// list. An empty list succeeds as the identity.
bool parseTransform(QByteArrayView text, QTransform& out)
{
    QTransform result;
    Scanner s(text);
    for (;;) {
        s.skipSeparator();
        if (s.atEnd())
            break;
        const QByteArrayView name = s.word();
        s.skipSpace();
        if (name.isEmpty() || s.peek() != '(')
            return false;
        s.advance();
        qreal v[6];
        int n = 0;
        // The limit of 6 protects the array. A seventh number is left unread, and the check for
        // the closing bracket then fails.
        while (n < 6 && s.number(v[n]))
            ++n;
        s.skipSpace();
        if (s.peek() != ')')
            return false;
        s.advance();
        QTransform t;
        if (name == "matrix" && n == 6) {
            t = QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
        } else if (name == "translate" && (n == 1 || n == 2)) {
            t.translate(v[0], n == 2 ? v[1] : 0);
        } else if (name == "scale" && (n == 1 || n == 2)) {
            t.scale(v[0], n == 2 ? v[1] : v[0]);
        } else if (name == "rotate" && (n == 1 || n == 3)) {
            // QTransform applies the last call first: the centre moves to the origin, the turn is
            // made, and the centre moves back. With rotate(90 12 12) the point (12,12) stays where
            // it is.
            if (n == 3)
                t.translate(v[1], v[2]);
            t.rotate(v[0]);
            if (n == 3)
                t.translate(-v[1], -v[2]);
        } else if (name == "skewX" && n == 1) {
            // skewX(45) has a tangent of 1 and adds y to x, so (0,10) moves to (10,10).
            t.shear(std::tan(v[0] * std::numbers::pi / 180), 0);
        } else if (name == "skewY" && n == 1) {
            t.shear(0, std::tan(v[0] * std::numbers::pi / 180));
        } else {
            return false;
        }
        // The list applies right to left to a point; QTransform multiplies row vectors, so each new one goes first.
        result = t * result;
    }
    // With "translate(10) scale(2)" the x value 1 is doubled first and then moved, giving 12.
    out = result;
    return true;
}

bool SvgDocument::load(const QByteArray& data)
{
    // Reset before parsing: readRoot would take a view box left from the previous document as this
    // one's.
    m_size = QSize();
    m_viewBox = QRectF();
    m_shapes.clear();
    m_valid = Loader(m_size, m_viewBox, m_shapes).run(data);
    if (!m_valid) {
        m_shapes.clear();
        m_size = QSize();
        m_viewBox = QRectF();
    }
    return m_valid;
}

void SvgDocument::render(QPainter* p, const QRectF& bounds) const
{
    if (!p || !p->isActive() || !m_valid)
        return;
    QRectF target = bounds;
    // Empty bounds fall back to the paint device's area, and to the default size if the device has
    // none.
    if (target.isEmpty()) {
        const QPaintDevice* dev = p->device();
        const QRectF deviceRect = dev ? QRectF(0, 0, dev->width(), dev->height()) : QRectF();
        target = deviceRect.isEmpty() ? QRectF(QPointF(0, 0), QSizeF(m_size)) : deviceRect;
    }
    const QRectF source = m_viewBox;
    if (source.isEmpty() || target.isEmpty())
        return;
    // Maps the view box onto the target, each axis with its own scale, so proportions may change.
    // With source x 4, target x 10 and a width going from 24 to 48, the scale is 2 and the shift
    // 10 - 8 = 2, so 4 lands on 10.
    QTransform view;
    view.translate(target.x() - source.x() * target.width() / source.width(),
                   target.y() - source.y() * target.height() / source.height());
    view.scale(target.width() / source.width(), target.height() / source.height());

    // Paired with restore() at the end, so the caller gets back its own pen, brush, transform,
    // opacity and hints.
    p->save();
    // Taken once before the loop, as each shape replaces the painter's transform and opacity.
    // Reading them inside would pile one shape's values onto the next.
    const QTransform world = p->worldTransform();
    const qreal opacity = p->opacity();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Shape& shape : m_shapes) {
        // Applied left to right: the shape's own transform, the view box mapping, then whatever
        // the caller had set.
        p->setWorldTransform(shape.transform * view * world);
        p->setOpacity(opacity * shape.opacity);
        p->setPen(shape.pen);
        p->setBrush(shape.brush);
        switch (shape.kind) {
        case Shape::Kind::Path:
            p->drawPath(shape.path);
            break;
        case Shape::Kind::Rect:
            if (shape.rx > 0 && shape.ry > 0)
                p->drawRoundedRect(shape.rect, shape.rx, shape.ry, Qt::RelativeSize);
            else
                p->drawRect(shape.rect);
            break;
        case Shape::Kind::Ellipse:
            p->drawEllipse(shape.rect);
            break;
        case Shape::Kind::Line:
            p->drawLine(shape.line);
            break;
        case Shape::Kind::Polygon:
            p->drawPolygon(shape.points, shape.fillRule);
            break;
        case Shape::Kind::Polyline:
            // Filled as a closed polygon, stroked open.
            if (shape.brush.style() != Qt::NoBrush) {
                // drawPolygon would also stroke the closing edge, so the pen is off while filling
                // and comes back for the open outline.
                p->setPen(Qt::NoPen);
                p->drawPolygon(shape.points, shape.fillRule);
                p->setPen(shape.pen);
            }
            p->setBrush(Qt::NoBrush);
            p->drawPolyline(shape.points);
            break;
        }
    }
    p->restore();
}

} // namespace svgdraw
