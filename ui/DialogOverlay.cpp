/*
 * Draws a message dialog inside its owner widget: a grey veil with a panel of title, text and
 * buttons over it. setContent fills the texts and rebuilds the buttons; reveal must come after it,
 * since it measures that content, places the panel and fades the veil in. A pressed button hides
 * the dialog and then passes its tag to the stored callback, while Escape or a click on the veil
 * only hides it. The veil's opacity is one shared value, written by the animation and by reveal.
 */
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

// The width is fixed; only the height follows the content.
constexpr int PanelWidth = 320;
constexpr int TitleMarginTop = 25, TitleMarginBottom = 10, SideMargin = 25, TextMarginBottom = 25;
constexpr int ButtonBandHeight = 80, ButtonHeight = 32;
constexpr double VeilMaxOpacity = 0.4;
constexpr int VeilFadeMs = 300;


} // namespace

DialogOverlay::DialogOverlay(QWidget* owner) : QWidget(owner)
{
    setObjectName("DialogLayout");
    // The veil is given the address of m_opacity, not a copy, so a new value only needs a repaint.
    m_backgroundRect = new Veil(this, &m_opacity, [this] { dismiss(); });
    m_backgroundRect->setObjectName("DialogLayoutBackgroundRect");
    m_backgroundRect->setKeyHandler([this](QKeyEvent* e) { keyPressed(e); });

    m_panel = new QFrame(this);
    m_panel->setObjectName("DialogLayoutPanel");
    m_panel->setProperty("styleLookup", "DialogPanelStyle");
    m_panel->setFixedWidth(PanelWidth);

    m_labelTitle = new QLabel(m_panel);
    m_labelTitle->setObjectName("DialogLayoutLabelTitle");
    m_labelTitle->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_labelTitle->setWordWrap(true);
    QFont tf;
    tf.setFamilies(formFontFamilies());
    tf.setPixelSize(20);
    tf.setWeight(QFont::DemiBold);
    m_labelTitle->setFont(tf);

    m_labelText = new QLabel(m_panel);
    m_labelText->setObjectName("DialogLayoutLabelText");
    m_labelText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelText->setWordWrap(true);
    // Plain text keeps markup in a message, such as a failure text, from being rendered as
    // formatting.
    m_labelText->setTextFormat(Qt::PlainText);
    QFont xf;
    xf.setFamilies(formFontFamilies());
    xf.setPixelSize(14);
    m_labelText->setFont(xf);
    m_labelTitle->setTextFormat(Qt::PlainText);

    m_buttonPanel = new QFrame(m_panel);
    m_buttonPanel->setObjectName("DialogLayoutButtonPanel");
    m_buttonPanel->setProperty("styleLookup", "DialogButtonPanelStyle");
    m_buttonLayout = new QWidget(m_buttonPanel);
    m_buttonLayout->setObjectName("DialogLayoutButtonLayout");
    auto* grid = new QGridLayout(m_buttonLayout);
    grid->setContentsMargins(m_bounds);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);

    m_backgroundAnimation = new QVariantAnimation(this);
    // The start value and the duration set here are replaced at every reveal; the end value stays.
    m_backgroundAnimation->setStartValue(0.0);
    m_backgroundAnimation->setEndValue(VeilMaxOpacity);
    m_backgroundAnimation->setDuration(VeilFadeMs);
    connect(m_backgroundAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toDouble();
        m_backgroundRect->update();
    });

    hide();
    if (owner) {
        setGeometry(owner->rect());
        // The overlay lies in no layout of the owner, so it watches the owner's resizing to keep
        // covering it.
        owner->installEventFilter(this);
    }
}

DialogOverlay::~DialogOverlay() = default;

bool DialogOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutPanel();
    }
    // The event is not consumed here, so the owner still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

int DialogOverlay::dialogWidth() const { return m_panel->width(); }

QList<QPushButton*> DialogOverlay::buttons() const
{
    QList<QPushButton*> out;
    auto* grid = static_cast<QGridLayout*>(m_buttonLayout->layout());
    for (int i = 0; i < grid->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(grid->itemAt(i)->widget()))
            out << b;
    // Tags are the indexes given in setContent, so sorting by them restores the caller's order,
    // whatever the order in the grid.
    std::sort(out.begin(), out.end(), [](QPushButton* a, QPushButton* b) {
        return a->property("tag").toInt() < b->property("tag").toInt();
    });
    return out;
}

void DialogOverlay::setContent(const QString& title, const QString& text, const QStringList& buttons,
                               const QStringList& styles, std::function<void(int)> callback, bool vertical)
{
    m_callbackProc = std::move(callback);
    m_labelTitle->setText(title);
    m_labelText->setText(text);
    m_vertical = vertical;

    auto* grid = static_cast<QGridLayout*>(m_buttonLayout->layout());
    // takeAt hands the layout item over to us, hence the delete below. The button itself goes
    // through deleteLater, because a callback may call setContent while that button's click is
    // still being delivered. Once out of the grid it no longer counts in buttons().
    while (QLayoutItem* item = grid->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // A grid keeps its column stretches after its items are gone. Without this reset, a lone
    // button following a three-button dialog would share the width with empty columns.
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnStretch(c, 0);
    const int n = static_cast<int>(buttons.size());
    for (int i = 0; i < n; ++i) {
        auto* b = new QPushButton(buttons[i], m_buttonLayout);
        b->setObjectName(QString("DialogButton%1").arg(i));
        b->setProperty("tag", i);
        // A button without a style of its own takes the first one: with three buttons and two
        // styles, the third looks like the first. An empty style list makes them all secondary.
        b->setProperty("styleLookup", i < styles.size() ? styles[i] : styles.value(0, "ButtonstyleSecondary"));
        b->setFixedHeight(ButtonHeight);
        b->setCursor(Qt::PointingHandCursor);
        // Enter is handled by the dialog itself; a button of it must never become the default of the
        // separate window it is drawn on.
        b->setAutoDefault(false);
        applyFormFont(b);
        connect(b, &QPushButton::clicked, this, &DialogOverlay::closeWithPressedButton);
        if (vertical) {
            grid->addWidget(b, i, 0);
        } else if (n == 1) {
            // A lone button sits at the right edge, 0.45 of the panel wide.
            b->setFixedWidth(static_cast<int>(PanelWidth * 0.45));
            // The empty column 0 takes up the free width and pushes the 144-pixel button to the
            // right.
            grid->setColumnStretch(0, 1);
            grid->addWidget(b, 0, 1);
        } else {
            // Equal stretches let the buttons of a row share its width.
            grid->setColumnStretch(i, 1);
            grid->addWidget(b, 0, i);
        }
    }
}

// The first button in tag order that is not destructive.
QPushButton* DialogOverlay::defaultButton() const
{
    const auto all = buttons();
    for (QPushButton* b : all)
        if (b->property("styleLookup").toString() != "ButtonstyleDestructive")
            return b;
    return nullptr; // only destructive actions: Enter presses none of them
}

void DialogOverlay::keyPressed(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        dismiss(); // as a click on the veil: no callback
        return;
    }
    const auto all = buttons();
    if (all.isEmpty())
        return;
    // Focus may be on something other than a button of this dialog; `focused` is then null.
    QWidget* focus = window()->focusWidget();
    const auto at = std::find(all.begin(), all.end(), focus);
    QPushButton* focused = at != all.end() ? *at : nullptr;
    int step = 0;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // A focused button wins over the default, even a destructive one, since the operator moved
        // there. A disabled button is not clicked.
        if (QPushButton* b = focused ? focused : defaultButton(); b && b->isEnabled())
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
    const int n = static_cast<int>(all.size());
    // With nothing focused, a forward step starts from -1 and reaches button 0; a backward step
    // starts from 0 and wraps to the last.
    const int from = focused ? static_cast<int>(at - all.begin()) : (step > 0 ? -1 : 0);
    // Adding n before the second % is needed because C++ keeps the minus sign: for n = 3, -1 % 3
    // is -1, and (-1 + 3) % 3 gives 2, the last button.
    all[((from + step) % n + n) % n]->setFocus(Qt::TabFocusReason);
}

// Works out all positions by hand from the text heights, so it has to run again after a change of
// texts, buttons or owner size.
void DialogOverlay::layoutPanel()
{
    const int inner = PanelWidth - 2 * SideMargin;
    const int titleH = calcTextHeight(m_labelTitle, inner);
    const int textH = calcTextHeight(m_labelText, inner);
    // At least one row is counted, or an empty vertical dialog would get a grid height of -6.
    const int count = std::max<qsizetype>(1, buttons().size());
    // The 6 must match the grid's vertical spacing. Three stacked buttons need 3 * 32 + 2 * 6 =
    // 108 pixels, so the band grows to 132; a single row needs 32 and keeps the band at 80.
    const int gridH = m_vertical ? ButtonHeight * count + 6 * (count - 1) : ButtonHeight;
    const int bandH = std::max(ButtonBandHeight, gridH + 24);
    const int panelH = titleH + TitleMarginTop + TitleMarginBottom + TextMarginBottom + bandH + textH;
    m_panel->setFixedHeight(panelH);
    // A panel taller than the overlay starts at the top edge, so its title stays in view and the
    // overflow is at the bottom.
    m_panel->move((width() - PanelWidth) / 2, std::max(0, (height() - panelH) / 2));
    m_labelTitle->setGeometry(SideMargin, TitleMarginTop, inner, titleH);
    m_labelText->setGeometry(SideMargin, TitleMarginTop + titleH + TitleMarginBottom, inner, textH);
    m_buttonPanel->setGeometry(0, panelH - bandH, PanelWidth, bandH);
    m_buttonLayout->setGeometry(20, (bandH - gridH) / 2, PanelWidth - 40, gridH);
    m_backgroundRect->setGeometry(rect());
}

void DialogOverlay::reveal(std::function<void()>)
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    layoutPanel();
    // The grey goes on from what is on screen: this dialog's own veil when it shows already, or the
    // form's wait veil when that is fading out (an answer that brings a message). No blink in between.
    double from = isVisible() ? m_opacity : 0.0;
    WaitOverlay* wait = parentWidget() ? parentWidget()->findChild<WaitOverlay*>(QString(), Qt::FindDirectChildrenOnly)
                                       : nullptr;
    if (!isVisible() && wait && wait->isDismissing())
        from = wait->veilOpacity();
    // Stopped before m_opacity is set, so that a fade still running cannot overwrite the starting
    // value.
    m_backgroundAnimation->stop();
    m_opacity = from;
    setVisible(true);
    raise();
    m_backgroundRect->cover(defaultButton());
    // The wait overlay is ended only now, when this dialog is already visible and has taken over
    // its opacity.
    if (wait)
        wait->finishDismissing();
    m_backgroundAnimation->setStartValue(from);
    // The time shrinks with the distance left, which keeps the speed of the fade: from 0 it takes
    // 300 ms, from 0.2 it takes 150. At full opacity the result would be 0, so at least 1 ms is
    // used.
    m_backgroundAnimation->setDuration(
        std::max(1, static_cast<int>(VeilFadeMs * (VeilMaxOpacity - from) / VeilMaxOpacity)));
    m_backgroundAnimation->setDirection(QAbstractAnimation::Forward);
    m_backgroundAnimation->start();
}

// Hides at once, without a fade. `proc` runs last, when the dialog is already hidden, and the
// callback of setContent is not called from here.
void DialogOverlay::dismiss(std::function<void()> proc)
{
    m_backgroundAnimation->stop();
    // Focus goes back to the form first; hiding a widget that holds focus would pass it on by itself.
    m_backgroundRect->uncover();
    setVisible(false);
    if (proc)
        proc();
}

void DialogOverlay::closeWithPressedButton()
{
    // sender() is set only while a signal is being delivered; a direct call counts as button 0.
    const int tag = sender() ? sender()->property("tag").toInt() : 0;
    // Hiding comes before the callback; the other way round, a dialog opened by the callback would
    // be hidden again here.
    dismiss();
    // The callback may open the next dialog on this same layout: take it out first.
    if (auto cb = m_callbackProc)
        cb(tag);
}
