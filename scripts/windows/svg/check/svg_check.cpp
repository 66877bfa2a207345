// Draws every SVG the program draws (the icon files, the navigation icons in both looks, the empty-list pictures)
// and a set of syntax cases with Qt SVG and with the Windows build's renderer, and reports the share of pixels
// that differ. Also the icon engines side by side, and inputs that are not (good) SVG.
//
//   svg_check [--plugin qsvgicon.so] [--pictures folder] [repository root]
//
// --plugin loads the icon engine plugin as Qt would and compares its icons instead of the engine compiled in;
// --pictures saves Qt SVG's picture, this renderer's and their differences side by side for each that differs.
//
// Exit status 1 when a picture differs visibly in more than MaxVisibleShare of its pixels or the two disagree
// on whether a document is valid.
#include "QSvgRenderer.h"
#include "SvgIconEngine.h"

#include <QtSvg/QSvgRenderer>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QIconEnginePlugin>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPainter>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A pixel differs visibly when a channel is off by more than this (of 255); antialiasing of the same shape
// with curves split a little differently stays below it.
constexpr int VisibleStep = 24;
// A fraction of all pixels, those of the background included. At 22x22 there are 484 pixels, so 4
// visibly different ones pass (0.83%) and 5 fail (1.03%); at 48x48 the limit lies between 23 and
// 24 of 2304.
constexpr double MaxVisibleShare = 0.01;

// One document to draw with both renderers.
struct Case
{
    // Printed in the table and made into the file name of a saved picture, so two cases with the
    // same name would overwrite each other's pictures.
    QString name;
    QByteArray svg;
};

// Returns only when the file could be opened, so callers need no check: otherwise the whole run
// ends here with status 2, which sets a missing input apart from the status 1 of a failed
// comparison.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "svg_check: cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    return f.readAll();
}

// MainWindow.cpp's PathIcon: the navigation icon of a path, outlined, or filled while selected.
QByteArray navigationSvg(const QString& path, bool filled, const QColor& color)
{
    // The three arguments are filled in with one arg() call, so a % sequence inside the path is
    // not taken for a placeholder. The replace() afterwards acts on the finished text: for a
    // filled icon it puts fill-opacity in front of fill-rule, which makes the fill translucent and
    // leaves the stroke opaque; for an outlined one it puts back what was there.
    return QString("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 22 22'><path d='%1' fill='%2' "
                   "fill-rule='evenodd' stroke='%3' stroke-width='1.6' stroke-linecap='round' "
                   "stroke-linejoin='round'/></svg>")
        .arg(path.toHtmlEscaped(), filled ? color.name() : QStringLiteral("none"), color.name())
        .replace("fill-rule", filled ? "fill-opacity='0.35' fill-rule" : "fill-rule")
        .toUtf8();
}

// The string constant EmptyIconSvg of a page's source, its literal pieces joined.
QByteArray emptyIconSvg(const QString& source)
{
    const QString text = QString::fromUtf8(readFile(source));
    // The end is looked for after the start, so an SVG constant earlier in the same source is
    // passed over. If either mark is gone, for instance after the constant was renamed, the run
    // stops rather than check one picture fewer.
    const qsizetype from = text.indexOf("EmptyIconSvg =");
    const qsizetype to = text.indexOf("</svg>\";", from);
    if (from < 0 || to < 0) {
        std::fprintf(stderr, "svg_check: no EmptyIconSvg in %s\n", qPrintable(source));
        std::exit(2);
    }
    QByteArray svg;
    // Takes what stands between two double quotes and does not decode escapes, so the constant has
    // to write its SVG attributes with single quotes.
    static const QRegularExpression literal("\"([^\"]*)\"");
    // The 7 characters added are </svg> and its closing quote. Without that quote the last literal
    // would not match and the document would lose its end.
    for (const auto& m : literal.globalMatch(text.mid(from, to + 7 - from)))
        svg += m.captured(1).toUtf8();
    return svg;
}

// Collects the pictures from the repository's own files, so a new icon file or navigation item is
// checked without a change here. An unreadable file or a page without its constant ends the run.
std::vector<Case> programCases(const QString& root)
{
    std::vector<Case> cases;
    // Sorted by name, which keeps the order of the table the same from run to run.
    for (const QString& f : QDir(root + "/resources/icons").entryList({"*.svg"}, QDir::Files, QDir::Name))
        cases.push_back({"icons/" + f, readFile(root + "/resources/icons/" + f)});
    cases.push_back({"zimvaroconfig.svg", readFile(root + "/resources/zimvaroconfig.svg")});
    // The file has to hold an array at its top level; anything else reads as an empty array and
    // adds no navigation cases.
    const QJsonArray items = QJsonDocument::fromJson(readFile(root + "/resources/navigation_items.json")).array();
    for (const QJsonValue& v : items) {
        const QJsonObject o = v.toObject();
        const QString id = QString::number(o.value("ID").toInt());
        // The outlined look is drawn from Path, the filled one below from PathFill, so each item
        // gives two cases.
        cases.push_back(
            {"nav" + id + " off", navigationSvg(o.value("Path").toString(), false, QColor(0xcf, 0xd8, 0xe3))});
        cases.push_back({"nav" + id + " on", navigationSvg(o.value("PathFill").toString(), true, Qt::white)});
    }
    cases.push_back({"CashBoxPage empty", emptyIconSvg(root + "/app/CashBoxPage.cpp")});
    cases.push_back({"OperatorPage empty", emptyIconSvg(root + "/app/OperatorPage.cpp")});
    return cases;
}

// Puts the body into a complete document. With the usual box of 24 units, a picture of 48 pixels
// is scaled by exactly 2 and one of 72 by 3, while at 22 the edges mostly fall between pixels and
// antialiasing comes into play.
QByteArray wrap(const char* body, const char* viewBox = "0 0 24 24")
{
    return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' viewBox='") + viewBox + "'>" + body + "</svg>";
}

// The rest of the subset, each case against Qt SVG too.
std::vector<Case> syntaxCases()
{
    return {
        {"relative commands, H/V", wrap("<path d='m2 2h8v8h-8zM14 2H22V10H14Z' fill='#c00'/>")},
        {"implicit repeats", wrap("<path d='M2 2 10 2 10 10 2 10zm12 0 8 0 0 8-8 0z' fill='#0a0'/>")},
        {"packed numbers", wrap("<path d='M1.5.5L22.5.5 12-6 12 23.5z' fill='#00c' fill-rule='evenodd'/>")},
        {"exponents", wrap("<path d='M2e0 2E0L2.2e1 2 22 2.2e+1z' fill='#333'/>")},
        {"cubic and smooth", wrap("<path d='M2 12C2 2 12 2 12 12S22 22 22 12s-5-8-10-8' fill='none' "
                                  "stroke='#000' stroke-width='1.5'/>")},
        {"quadratic and smooth", wrap("<path d='M2 12Q7 2 12 12T22 12q-5 8-10 0t-10 0' fill='#fc0' stroke='#000'/>")},
        {"arcs", wrap("<path d='M4 12a8 8 0 1 1 16 0a8 4 30 0 1-16 0zM12 4A4 6 0 0 0 12 20' fill='#9cf' "
                      "stroke='#036' stroke-width='1.2' fill-rule='evenodd'/>")},
        {"arc flags packed", wrap("<path d='M4 12a8 8 0 0112 0' fill='none' stroke='#000' stroke-width='2'/>")},
        {"arc radii too small", wrap("<path d='M2 12A1 1 0 0 1 22 12' fill='#f90' stroke='#000'/>")},
        {"rect rx ry", wrap("<rect x='2' y='4' width='20' height='16' rx='6' fill='#5a5'/>"
                            "<rect x='5' y='7' width='14' height='10' ry='9' fill='none' stroke='#fff'/>")},
        {"circle ellipse line", wrap("<circle cx='8' cy='8' r='6' fill='#c0c'/><ellipse cx='16' cy='16' rx='7' "
                                     "ry='3' stroke='#000' fill='#ff0'/><line x1='2' y1='22' x2='22' y2='2' "
                                     "stroke='#00f' stroke-width='2' stroke-linecap='square'/>")},
        {"polyline polygon", wrap("<polyline points='2,20 6,4 10,20 14,4' fill='#fcc' stroke='#c00' "
                                  "stroke-linejoin='bevel'/><polygon points='14 4 22 4 18 20' fill='#00c' "
                                  "stroke='#000' stroke-linejoin='miter'/>")},
        {"group inheritance", wrap("<g fill='#c00' stroke='#000' stroke-width='2'><rect x='2' y='2' width='8' "
                                   "height='8'/><g fill='none'><circle cx='17' cy='6' r='4'/></g><path "
                                   "d='M2 14h8v8H2z' stroke='none'/></g>")},
        {"opacities", wrap("<g opacity='0.5'><rect x='2' y='2' width='14' height='14' fill='#c00' "
                           "fill-opacity='0.6' stroke='#000' stroke-width='3' stroke-opacity='0.3'/></g>"
                           "<circle cx='15' cy='15' r='7' fill='#00c' opacity='0.7'/>")},
        {"transforms", wrap("<g transform='translate(12 12) scale(0.8)'><rect x='-10' y='-3' width='20' height='6' "
                            "fill='#080' transform='rotate(30)'/><rect x='-3' y='-10' width='6' height='20' "
                            "fill='#800' transform='matrix(1 0 0.3 1 0 0)'/></g><rect x='2' y='2' width='4' "
                            "height='4' transform='rotate(45 4 4)'/>")},
        {"style attribute", wrap("<path d='M2 2h20v20z' style='fill:#08c; stroke:#000;stroke-width:2' "
                                 "fill='#f00'/>")},
        {"unknown elements", wrap("<defs><linearGradient id='a'/></defs><title>x</title><rect x='4' y='4' "
                                  "width='16' height='16' fill='#a50'/><desc>y</desc>")},
        {"width height", QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32' "
                                    "viewBox='4 4 16 16'><circle cx='12' cy='12' r='8' fill='#2a2'/></svg>")},
    };
}

// A template because the two renderer classes have no common base, only the same render() call.
// Both get the same bounds, render hint and transparent background, so what differs in the result
// comes from the renderers; on a transparent background, differences in coverage show up in the
// alpha channel too.
QImage draw(auto& renderer, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, size, size));
    // Ends painting before the image is handed out.
    p.end();
    return image;
}

// The result of one comparison. A visible difference also counts in any, so visible is never the
// larger of the two.
struct Diff
{
    double any = 0, visible = 0; // shares of all pixels
    int worst = 0;               // the largest channel difference
};

// Compares pixel by pixel over the size of a, so b must be at least as large, and both must have
// 32 bits per pixel in the same format, since the lines are read as QRgb. Swapping the images
// gives the same result.
Diff compare(const QImage& a, const QImage& b)
{
    Diff d;
    int any = 0, visible = 0;
    const int n = a.width() * a.height();
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The pixel is judged by its worst channel, not by a sum: differences of 3, 0, 0 and
            // 25 give 25, which is visible, while 24 in all four channels is not.
            const int m = std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                    std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
            // Each comparison adds 0 or 1.
            any += m > 0;
            visible += m > VisibleStep;
            d.worst = std::max(d.worst, m);
        }
    }
    d.any = double(any) / n;
    d.visible = double(visible) / n;
    return d;
}

// Qt SVG's picture, this renderer's, and where they differ, side by side on white.
void savePicture(const QString& folder, const QString& name, const QImage& qt, const QImage& own)
{
    // Three panels with gaps of 4 pixels: for pictures 22 wide they start at 0, 26 and 52, and the
    // whole is 74 wide.
    QImage out(qt.width() * 3 + 8, qt.height(), QImage::Format_ARGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, qt);
    p.drawImage(qt.width() + 4, 0, own);
    // Marks visible differences red and slighter ones pink; equal pixels stay white. Comparing
    // copies of a single pixel applies the same threshold as the table, as the visible share of
    // one pixel is either 0 or 1.
    for (int y = 0; y < qt.height(); ++y)
        for (int x = 0; x < qt.width(); ++x)
            if (qt.pixel(x, y) != own.pixel(x, y))
                out.setPixel(2 * qt.width() + 8 + x, y,
                             compare(qt.copy(x, y, 1, 1), own.copy(x, y, 1, 1)).visible > 0 ? qRgb(255, 0, 0)
                                                                                            : qRgb(255, 200, 200));
    p.end();
    // Runs of other characters become one underscore and the size is added, so the sizes of a case
    // do not overwrite each other: "icons/eye.svg" at 48 is saved as icons_eye_svg_48.png.
    QString file = name;
    file.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
    out.save(folder + "/" + file + "_" + QString::number(qt.width()) + ".png");
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which is when the platform plugin is
    // chosen. With offscreen the check runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Keeps Qt SVG's warnings about the malformed inputs out of the output.
    QLoggingCategory::setFilterRules("qt.svg*=false");
    // The root compiled in serves unless an argument names another; with several, the last one
    // counts.
    QString root = QStringLiteral(ZIMVARO_SOURCE_ROOT), pictures, pluginFile;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        // An option takes the argument after it as its value, and the extra step of i keeps that
        // value from being read as the root.
        if (args[i] == "--plugin" && i + 1 < args.size())
            pluginFile = args[++i];
        else if (args[i] == "--pictures" && i + 1 < args.size())
            pictures = args[++i];
        else
            root = args[i];
    }
    QIconEnginePlugin* plugin = nullptr;
    QPluginLoader loader(pluginFile);
    if (!pluginFile.isEmpty()) {
        // Null when the library cannot be loaded as well as when its object is not an icon engine
        // plugin; both end in the message below.
        plugin = qobject_cast<QIconEnginePlugin*>(loader.instance());
        // Qt finds an icon engine through the Keys in the plugin's metadata, without asking its
        // code. A plugin that creates good engines but does not list svg there would not be used
        // for .svg files, so that counts as a failure.
        const QStringList keys =
            loader.metaData().value("MetaData").toObject().value("Keys").toVariant().toStringList();
        if (!plugin || !keys.contains("svg")) {
            std::fprintf(stderr, "svg_check: %s is no icon engine plugin for svg: %s\n", qPrintable(pluginFile),
                         qPrintable(loader.errorString()));
            return 1;
        }
    }
    if (!pictures.isEmpty())
        QDir().mkpath(pictures);
    // Only ever goes from false to true. The run carries on after a failure, so one run reports
    // all the differences, and the exit status is settled at the end.
    bool failed = false;
    double worstVisible = 0, sumAny = 0;
    int pictureCount = 0;

    std::printf("%-26s %5s %9s %9s %6s\n", "picture", "size", "differ", "visibly", "worst");
    // Both lists are built before the first case is drawn, so an unreadable file stops the run
    // before any result is printed.
    for (const auto& group : {programCases(root), syntaxCases()}) {
        for (const Case& c : group) {
            ::QSvgRenderer qt(c.svg);
            // The namespace keeps this renderer apart from Qt's class of the same name, so both
            // can be linked into one program.
            zsvg::QSvgRenderer own(c.svg);
            // A disagreement here fails the run, but the pictures are still drawn and compared,
            // which helps to find the cause.
            if (qt.isValid() != own.isValid() || qt.defaultSize() != own.defaultSize()) {
                std::printf("%-26s valid %d/%d, default size %dx%d/%dx%d: DIFFERENT\n", qPrintable(c.name),
                            qt.isValid(), own.isValid(), qt.defaultSize().width(), qt.defaultSize().height(),
                            own.defaultSize().width(), own.defaultSize().height());
                failed = true;
            }
            for (int size : {22, 48, 72}) {
                const QImage a = draw(qt, size), b = draw(own, size);
                const Diff d = compare(a, b);
                // Exactly the permitted share still passes.
                const bool bad = d.visible > MaxVisibleShare;
                failed = failed || bad;
                worstVisible = std::max(worstVisible, d.visible);
                // Sums the slight differences too, for the average in the last lines; the visible
                // ones are reported by their maximum instead.
                sumAny += d.any;
                ++pictureCount;
                std::printf("%-26s %5d %8.2f%% %8.2f%% %6d%s\n", qPrintable(c.name), size, 100 * d.any, 100 * d.visible,
                            d.worst, bad ? "  TOO DIFFERENT" : "");
                // Pictures are saved for differences within the limit as well, not just for
                // failures.
                if (!pictures.isEmpty() && d.any > 0)
                    savePicture(pictures, c.name, a, b);
            }
        }
        std::printf("\n");
    }

    // The icon engines: Qt SVG's plugin through QIcon, and this one (or its plugin), normal and disabled.
    for (const QString& f : {QStringLiteral("/resources/icons/eye.svg"), QStringLiteral("/resources/icons/copy.svg"),
                             QStringLiteral("/resources/zimvaroconfig.svg")}) {
        const QIcon qt(root + f);
        // The plugin's create() loads the file itself. The engine compiled in starts empty and
        // gets its file in the next step, with the same mode and state that create() uses.
        QIconEngine* engine = plugin ? plugin->create(root + f) : new SvgIconEngine;
        if (!plugin)
            engine->addFile(root + f, QSize(), QIcon::Normal, QIcon::Off);
        // QIcon takes ownership of the engine, so it is not deleted here.
        const QIcon own(engine);
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            for (int size : {16, 32}) {
                // The ratio of 1.0 makes the size count in device pixels. The conversion gives
                // both images the one format that compare() needs, whatever format the pixmaps
                // have.
                const QImage a = qt.pixmap(QSize(size, size), 1.0, mode)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
                const QImage b = own.pixmap(QSize(size, size), 1.0, mode)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
                // compare() reads b by the measures of a, so images of different sizes must not
                // reach it.
                if (a.size() != b.size()) {
                    std::printf("icon %-21s %5d sizes %dx%d/%dx%d: DIFFERENT\n", qPrintable(f.section('/', -1)), size,
                                a.width(), a.height(), b.width(), b.height());
                    failed = true;
                    continue;
                }
                const Diff d = compare(a, b);
                // The disabled look must be there, not two plain pictures that agree.
                const bool greyed =
                    mode == QIcon::Normal || compare(b, own.pixmap(QSize(size, size), 1.0, QIcon::Normal)
                                                            .toImage()
                                                            .convertToFormat(QImage::Format_ARGB32_Premultiplied))
                                                     .visible > 0;
                // A normal icon passes on its likeness to Qt's alone; a disabled one must also
                // differ visibly from this engine's own normal icon.
                failed = failed || d.visible > MaxVisibleShare || !greyed;
                std::printf("icon %-21s %5d %8.2f%% %8.2f%% %6d %s%s\n", qPrintable(f.section('/', -1)), size,
                            100 * d.any, 100 * d.visible, d.worst, mode == QIcon::Normal ? "normal" : "disabled",
                            greyed ? "" : "  NOT GREYED");
            }
        }
    }

    // Inputs that are not SVG or not well-formed: no crash; valid when the root is <svg>, drawn as far as it
    // parses. Qt SVG calls a document with an XML error invalid and draws nothing of it.
    struct Bad
    {
        // The name and the input, as in the comparisons above.
        Case c;
        // What this renderer's isValid() must return. Qt's answer is printed beside it but not
        // judged, as the two may differ on malformed XML.
        bool valid;
    };
    // Among the valid ones, "huge numbers" has 4e308, which is beyond the largest double of about
    // 1.8e308, and "deep nesting" opens 5000 groups around one rect, a depth that code recursing
    // for each group would have to bear.
    const std::vector<Bad> bad = {
        {{"empty", ""}, false},
        {{"not XML", "hello"}, false},
        {{"HTML", "<html><body/></html>"}, false},
        {{"unclosed root", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 4 4'><rect width='2' height='2'/>"},
         true},
        {{"broken path", wrap("<path d='M2 2L10 10 Lx 4 4 z' stroke='#000'/>")}, true},
        {{"path without moveto", wrap("<path d='L10 10 20 20' stroke='#000'/>")}, true},
        {{"huge numbers", wrap("<path d='M1e308 1e308L-1e308 4e308 5 5z' stroke='#000' stroke-width='1e308'/>")}, true},
        {{"bad transform", wrap("<rect width='4' height='4' transform='rotate(x) translate(1'/>")}, true},
        {{"zero view box",
          "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 0 0'><rect width='4' height='4'/></svg>"},
         true},
        {{"deep nesting", QByteArray("<svg xmlns='http://www.w3.org/2000/svg'>") + QByteArray("<g>").repeated(5000) +
                              "<rect width='4' height='4'/>" + QByteArray("</g>").repeated(5000) + "</svg>"},
         true},
        {{"zero arc radii", wrap("<path d='M2 2A0 0 0 0 1 10 10a0 5 0 1 1 4 4' stroke='#000'/>")}, true},
        {{"numbers after z", wrap("<path d='M2 2h8v8z 4 4' fill='#000'/>")}, true},
    };
    for (const Bad& b : bad) {
        ::QSvgRenderer qt(b.c.svg);
        zsvg::QSvgRenderer own(b.c.svg);
        // Drawn even when the document is invalid, since render() has to get through that as well.
        const QImage picture = draw(own, 22);
        // Counts the pixels that are not fully transparent, at most 484 here. The number is for
        // the reader: it shows how much of a broken document was drawn and does not affect the
        // result.
        int ink = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ink += qAlpha(picture.pixel(x, y)) > 0;
        // Validity alone decides.
        const bool ok = own.isValid() == b.valid;
        failed = failed || !ok;
        std::printf("%-26s valid: %d (Qt SVG %d), %3d pixels drawn%s\n", qPrintable(b.c.name), own.isValid(),
                    qt.isValid(), ink, ok ? "" : "  WRONG");
    }

    // Covers the pictures of the first loop only, not the icons or the malformed inputs. The
    // syntax cases are built in, so pictureCount is never 0 in the division.
    std::printf("\n%d pictures: on average %.2f%% of the pixels differ, visibly (> %d of 255) at most %.2f%%\n",
                pictureCount, 100 * sumAny / pictureCount, VisibleStep, 100 * worstVisible);
    std::printf("%s\n", failed ? "svg_check: FAILED" : "svg_check: passed");
    // Status 2 does not come from here but from the helpers that read the input files.
    return failed ? 1 : 0;
}
