#include "DialogOverlay.h"

#include "FormSetup.h"
#include "Veil.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVariantAnimation>

namespace {

constexpr int PanelWidth = 320;
constexpr int TitleMarginTop = 25, TitleMarginBottom = 10, SideMargin = 25, TextMarginBottom = 25;
constexpr int ButtonBandHeight = 80, ButtonHeight = 32;


} // namespace

DialogOverlay::DialogOverlay(QWidget* AOwner) : QWidget(AOwner)
{
    setObjectName("DialogLayout");
    FBackgroundRect = new Veil(this, &m_opacity, [this] { Hide(); });
    FBackgroundRect->setObjectName("DialogLayoutBackgroundRect");

    FPanel = new QFrame(this);
    FPanel->setObjectName("DialogLayoutPanel");
    FPanel->setProperty("styleLookup", "DialogPanelStyle");
    FPanel->setFixedWidth(PanelWidth);

    FLabelTitle = new QLabel(FPanel);
    FLabelTitle->setObjectName("DialogLayoutLabelTitle");
    FLabelTitle->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    FLabelTitle->setWordWrap(true);
    QFont tf("Consolas");
    tf.setPixelSize(20);
    tf.setWeight(QFont::DemiBold);
    FLabelTitle->setFont(tf);

    FLabelText = new QLabel(FPanel);
    FLabelText->setObjectName("DialogLayoutLabelText");
    FLabelText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FLabelText->setWordWrap(true);
    FLabelText->setTextFormat(Qt::PlainText);
    QFont xf("Consolas");
    xf.setPixelSize(14);
    FLabelText->setFont(xf);
    FLabelTitle->setTextFormat(Qt::PlainText);

    FButtonPanel = new QFrame(FPanel);
    FButtonPanel->setObjectName("DialogLayoutButtonPanel");
    FButtonPanel->setProperty("styleLookup", "DialogButtonPanelStyle");
    FButtonLayout = new QWidget(FButtonPanel);
    FButtonLayout->setObjectName("DialogLayoutButtonLayout");
    auto* grid = new QGridLayout(FButtonLayout);
    grid->setContentsMargins(FBounds);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);

    FBackgroundAnimation = new QVariantAnimation(this);
    FBackgroundAnimation->setStartValue(0.0);
    FBackgroundAnimation->setEndValue(0.4);
    FBackgroundAnimation->setDuration(300);
    connect(FBackgroundAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toDouble();
        FBackgroundRect->update();
    });

    hide();
    if (AOwner) {
        setGeometry(AOwner->rect());
        AOwner->installEventFilter(this);
    }
}

DialogOverlay::~DialogOverlay() = default;

bool DialogOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        LayoutPanel();
    }
    return QWidget::eventFilter(watched, event);
}

int DialogOverlay::GetDialogWidth() const { return FPanel->width(); }

QList<QPushButton*> DialogOverlay::Buttons() const
{
    QList<QPushButton*> out;
    auto* grid = static_cast<QGridLayout*>(FButtonLayout->layout());
    for (int i = 0; i < grid->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(grid->itemAt(i)->widget()))
            out << b;
    std::sort(out.begin(), out.end(), [](QPushButton* a, QPushButton* b) {
        return a->property("tag").toInt() < b->property("tag").toInt();
    });
    return out;
}

void DialogOverlay::SetContent(const QString& title, const QString& text, const QStringList& buttons,
                               const QStringList& styles, std::function<void(int)> callback, bool vertical)
{
    FCallbackProc = std::move(callback);
    FLabelTitle->setText(title);
    FLabelText->setText(text);
    m_vertical = vertical;

    auto* grid = static_cast<QGridLayout*>(FButtonLayout->layout());
    while (QLayoutItem* item = grid->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnStretch(c, 0);
    const int n = static_cast<int>(buttons.size());
    for (int i = 0; i < n; ++i) {
        auto* b = new QPushButton(buttons[i], FButtonLayout);
        b->setObjectName(QString("DialogButton%1").arg(i));
        b->setProperty("tag", i);
        b->setProperty("styleLookup", i < styles.size() ? styles[i] : styles.value(0, "ButtonstyleSecondary"));
        b->setFixedHeight(ButtonHeight);
        b->setCursor(Qt::PointingHandCursor);
        ApplyFormFont(b);
        connect(b, &QPushButton::clicked, this, &DialogOverlay::Call_Callback);
        if (vertical) {
            grid->addWidget(b, i, 0);
        } else if (n == 1) {
            // A lone button sits at the right edge, 0.45 of the panel wide.
            b->setFixedWidth(static_cast<int>(PanelWidth * 0.45));
            grid->setColumnStretch(0, 1);
            grid->addWidget(b, 0, 1);
        } else {
            grid->setColumnStretch(i, 1);
            grid->addWidget(b, 0, i);
        }
    }
}

void DialogOverlay::LayoutPanel()
{
    const int inner = PanelWidth - 2 * SideMargin;
    const int titleH = CalcTextHeight(FLabelTitle, inner);
    const int textH = CalcTextHeight(FLabelText, inner);
    const int buttons = std::max<qsizetype>(1, Buttons().size());
    const int gridH = m_vertical ? ButtonHeight * buttons + 6 * (buttons - 1) : ButtonHeight;
    const int bandH = std::max(ButtonBandHeight, gridH + 24);
    const int panelH = titleH + TitleMarginTop + TitleMarginBottom + TextMarginBottom + bandH + textH;
    FPanel->setFixedHeight(panelH);
    FPanel->move((width() - PanelWidth) / 2, std::max(0, (height() - panelH) / 2));
    FLabelTitle->setGeometry(SideMargin, TitleMarginTop, inner, titleH);
    FLabelText->setGeometry(SideMargin, TitleMarginTop + titleH + TitleMarginBottom, inner, textH);
    FButtonPanel->setGeometry(0, panelH - bandH, PanelWidth, bandH);
    FButtonLayout->setGeometry(20, (bandH - gridH) / 2, PanelWidth - 40, gridH);
    FBackgroundRect->setGeometry(rect());
}

void DialogOverlay::Show(std::function<void()>)
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    LayoutPanel();
    FBackgroundAnimation->stop();
    m_opacity = 0;
    setVisible(true);
    raise();
    FBackgroundAnimation->setDirection(QAbstractAnimation::Forward);
    FBackgroundAnimation->start();
}

void DialogOverlay::Hide(std::function<void()> AProc)
{
    FBackgroundAnimation->stop();
    setVisible(false);
    if (AProc)
        AProc();
}

void DialogOverlay::Call_Callback()
{
    const int tag = sender() ? sender()->property("tag").toInt() : 0;
    Hide();
    // The callback may open the next dialog on this same layout: take it out first.
    if (auto cb = FCallbackProc)
        cb(tag);
}
