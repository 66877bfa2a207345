#include "TwoLineItemDelegate.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

void TwoLineItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
    paintTwoLines(p, opt, opt.rect.adjusted(12, 6, -12, -6), index);
}

void TwoLineItemDelegate::paintTwoLines(QPainter* p, const QStyleOptionViewItem& opt, const QRect& r,
                                        const QModelIndex& index)
{
    const QString detail = index.data(DetailRole).toString();
    const QString warning = index.data(WarningRole).toString();
    p->save();
    QFont f = opt.font;
    f.setPointSizeF(f.pointSizeF() * 1.05);
    p->setFont(f);
    p->setPen(opt.palette.color(QPalette::Text));
    // The painter's own metrics: those of a font alone are the screen's, and on Windows they can differ from the
    // text as it is drawn on the view.
    const QFontMetrics fm = p->fontMetrics();
    const QString text = index.data(Qt::DisplayRole).toString();
    if (detail.isEmpty() && warning.isEmpty()) {
        // One line stands in the middle of the card, which leaves the entry's gap to the next one below it.
        p->drawText(r.adjusted(0, 0, 0, -CardGap), Qt::AlignLeft | Qt::AlignVCenter,
                    fm.elidedText(text, Qt::ElideRight, r.width()));
    } else {
        const int half = r.height() / 2;
        p->drawText(QRect(r.left(), r.top(), r.width(), half), Qt::AlignLeft | Qt::AlignBottom,
                    fm.elidedText(text, Qt::ElideRight, r.width()));
        QFont df = opt.font;
        df.setPointSizeF(df.pointSizeF() * 0.9);
        p->setFont(df);
        p->setPen(QColor(0x6b, 0x77, 0x85));
        const QFontMetrics dfm = p->fontMetrics();
        const QRect line(r.left(), r.top() + half + 2, r.width(), half - 2);
        if (warning.isEmpty()) {
            p->drawText(line, Qt::AlignLeft | Qt::AlignTop, dfm.elidedText(detail, Qt::ElideRight, line.width()));
        } else {
            // The warning first, in the colour of its urgency, so that a narrow list cuts the detail rather than
            // the warning.
            const bool limit = index.data(WarningPastLimitRole).toBool();
            const QString shown = dfm.elidedText(warning, Qt::ElideRight, line.width());
            p->setPen(limit ? QColor(0xd6, 0x2f, 0x2f) : QColor(0xb4, 0x53, 0x09));
            // The detail starts where the warning, as drawn, ends.
            QRect drawn;
            p->drawText(line, Qt::AlignLeft | Qt::AlignTop, shown, &drawn);
            const int used = std::max(drawn.right() + 1 - line.left(), dfm.horizontalAdvance(shown));
            if (!detail.isEmpty() && used < line.width()) {
                p->setPen(QColor(0x6b, 0x77, 0x85));
                const QRect rest = line.adjusted(used, 0, 0, 0);
                p->drawText(rest, Qt::AlignLeft | Qt::AlignTop,
                            dfm.elidedText(QStringLiteral(" · ") + detail, Qt::ElideRight, rest.width()));
            }
        }
    }
    p->restore();
}

QSize TwoLineItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Every entry has room for its text and detail line, whether it has a detail or not: one height for all, so
    // that a view of thousands of entries lays out without asking each of them for its size.
    return QSize(200, std::max(56, 2 * QFontMetrics(option.font).height() + 18));
}
