#pragma once
#include <QByteArray>
#include <QIconEngine>
#include <QString>
#include <map>

// QIcon's engine for .svg files: each size is drawn from the document when first asked for, so icons stay sharp
// at every size and device pixel ratio. Modes other than Normal get the style's look (greyed when disabled).
class SvgIconEngine : public QIconEngine
{
public:
    SvgIconEngine() = default;

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine* clone() const override;
    bool isNull() override;

private:
    struct Source
    {
        QByteArray data;
        QSize defaultSize;
        QString cacheKey; // names the document in QPixmapCache
    };
    // The document for a mode and state: its own file, else the Normal one of that state, else any.
    const Source* sourceFor(QIcon::Mode mode, QIcon::State state) const;

    std::map<std::pair<int, int>, Source> m_sources;
};
