#include "DialogOverlay.h"

#include "FormSetup.h"
#include "Veil.h"
#include "WaitOverlay.h"

#include <QEvent>
#include <QKeyEvent>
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
constexpr double VeilMaxOpacity = 0.4;
constexpr int VeilFadeMs = 300;


} // namespace

DialogOverlay::DialogOverlay(QWidget* AOwner) : QWidget(AOwner)
{
    setObjectName("DialogLayout");
    FBackgroundRect = new Veil(this, &m_opacity, [this] { Hide(); });
    FBackgroundRect->setObjectName("DialogLayoutBackgroundRect");
    FBackgroundRect->SetKeyHandler([this](QKeyEvent* e) { KeyPressed(e); });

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
    FBackgroundAnimation->setEndValue(VeilMaxOpacity);
    FBackgroundAnimation->setDuration(VeilFadeMs);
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
        // Enter is handled by the dialog itself; a button of it must never become the default of the
        // separate window it is drawn on.
        b->setAutoDefault(false);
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

QPushButton* DialogOverlay::DefaultButton() const
{
    const auto buttons = Buttons();
    for (QPushButton* b : buttons)
        if (b->property("styleLookup").toString() != "ButtonstyleDestructive")
            return b;
    return nullptr; // only destructive actions: Enter presses none of them
}

void DialogOverlay::KeyPressed(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        Hide(); // as a click on the veil: no callback
        return;
    }
    const auto buttons = Buttons();
    if (buttons.isEmpty())
        return;
    QWidget* focus = window()->focusWidget();
    const auto at = std::find(buttons.begin(), buttons.end(), focus);
    QPushButton* focused = at != buttons.end() ? *at : nullptr;
    int step = 0;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (QPushButton* b = focused ? focused : DefaultButton(); b && b->isEnabled())
            b->click();
        return;
    case Qt::Key_Tab: step = (e->modifiers() & Qt::ShiftModifier) ? -1 : 1; break;
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Up: step = -1; break;
    case Qt::Key_Right:
    case Qt::Key_Down: step = 1; break;
    default: return;
    }
    const int n = static_cast<int>(buttons.size());
    const int from = focused ? static_cast<int>(at - buttons.begin()) : (step > 0 ? -1 : 0);
    buttons[((from + step) % n + n) % n]->setFocus(Qt::TabFocusReason);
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
    // The grey goes on from what is on screen: this dialog's own veil when it shows already, or the
    // form's wait veil when that is fading out (an answer that brings a message). No blink in between.
    double from = isVisible() ? m_opacity : 0.0;
    WaitOverlay* wait = parentWidget() ? parentWidget()->findChild<WaitOverlay*>(QString(), Qt::FindDirectChildrenOnly)
                                       : nullptr;
    if (!isVisible() && wait && wait->IsHiding())
        from = wait->VeilOpacity();
    FBackgroundAnimation->stop();
    m_opacity = from;
    setVisible(true);
    raise();
    FBackgroundRect->Cover(DefaultButton());
    if (wait)
        wait->FinishHiding();
    FBackgroundAnimation->setStartValue(from);
    FBackgroundAnimation->setDuration(
        std::max(1, static_cast<int>(VeilFadeMs * (VeilMaxOpacity - from) / VeilMaxOpacity)));
    FBackgroundAnimation->setDirection(QAbstractAnimation::Forward);
    FBackgroundAnimation->start();
}

void DialogOverlay::Hide(std::function<void()> AProc)
{
    FBackgroundAnimation->stop();
    // Focus goes back to the form first; hiding a widget that holds focus would pass it on by itself.
    FBackgroundRect->Uncover();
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
