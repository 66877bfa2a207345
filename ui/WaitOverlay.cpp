/*
 * Covers a form while a command runs and greys it with a spinner if the command is slow. `reveal`
 * covers the form at once and starts a one-shot timer; its timeout leads through `fadeIn` to
 * `fadeTo`. `dismiss` fades back and ends in `finish`, through the animation's finished signal, or
 * directly when no grey is showing. The animation writes `m_opacity` and the veil paints from it
 * through a pointer, while `m_hiding` tells a fade-out from a fade-in.
 */
#include "WaitOverlay.h"
#include "Veil.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

// A circular spinner drawn with arcs; it turns only while started.
class ActivityIndicator : public QWidget
{
public:
    explicit ActivityIndicator(QWidget* parent) : QWidget(parent)
    {
        m_timer.setInterval(40);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // One step is as wide as the spacing of the arcs, so the picture moves on by one arc
            // each tick; a full turn takes 12 ticks of 40 ms, 480 ms.
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }
    void setRunning(bool on) { on ? m_timer.start() : m_timer.stop(); }
    bool isRunning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // At most 52 pixels across; the 12 taken off leave room for the thick pen outside the
        // circle.
        const int side = std::min({width(), height(), 64}) - 12;
        const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        for (int i = 0; i < 12; ++i) {
            QColor c(0x2f, 0x6f, 0xd6);
            c.setAlphaF(0.15 + 0.85 * ((12 - i) / 12.0));
            p.setPen(QPen(c, 4, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
            // Arc 0 therefore starts at the top when the angle is 0, and each arc runs 16 of its
            // 30 degrees clockwise. Opacity falls from 1.0 at arc 0 to about 0.22 at arc 11.
            p.drawArc(r, (90 - m_angle - i * 30) * 16, -16 * 16);
        }
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};


WaitOverlay::WaitOverlay(QWidget* owner) : QWidget(owner)
{
    setObjectName("WaitLayout");
    setAttribute(Qt::WA_NoSystemBackground);
    // The veil keeps the address of `m_opacity`, so a new value shows only after the veil is told
    // to update.
    m_rect = new Veil(this, &m_opacity, [this] { dismiss(); });
    m_rect->setObjectName("WaitLayoutRect");

    m_panel = new QFrame(this);
    m_panel->setObjectName("WaitLayoutBottomPanel");
    m_panel->setProperty("styleLookup", "WaitPanelStyle");
    auto* lay = new QVBoxLayout(m_panel);
    lay->setContentsMargins(2, 2, 2, 2);
    m_indicator = new ActivityIndicator(m_panel);
    m_indicator->setObjectName("WaitLayoutIndicator");
    m_indicator->setMinimumWidth(64);
    lay->addWidget(m_indicator);
    m_label = new QLabel(m_panel);
    m_label->setObjectName("WaitLayoutLabel");
    m_label->hide();
    lay->addWidget(m_label);
    m_panel->hide();

    m_rectAnimation = new QVariantAnimation(this);
    m_rectAnimation->setStartValue(0.0);
    m_rectAnimation->setEndValue(VeilMaxOpacity);
    m_rectAnimation->setDuration(200);
    connect(m_rectAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toDouble();
        m_rect->update();
    });
    // Fades in both directions end here; only one marked by `m_hiding` takes the overlay down.
    connect(m_rectAnimation, &QVariantAnimation::finished, this, [this] {
        if (m_hiding)
            finish();
    });
    m_panelAnimation = new QVariantAnimation(this);

    m_revealTimer = new QTimer(this);
    m_revealTimer->setSingleShot(true);
    m_revealTimer->setInterval(RevealDelayMs);
    connect(m_revealTimer, &QTimer::timeout, this, &WaitOverlay::fadeIn);

    // Hidden explicitly, or Qt would show this child together with its owner.
    hide();
    if (owner) {
        setGeometry(owner->rect());
        owner->installEventFilter(this);
    }
}

WaitOverlay::~WaitOverlay() = default;

bool WaitOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The overlay is not in a layout of the owner, so it has to follow the owner's size by hand.
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        m_rect->setGeometry(rect());
        m_panel->move((width() - m_panel->width()) / 2, (height() - m_panel->height()) / 2);
    }
    return QWidget::eventFilter(watched, event);
}

void WaitOverlay::reveal(const QString& text, std::function<void()>)
{
    m_label->setText(text);
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    m_rect->setGeometry(rect());
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int h = std::max(48, screen ? screen->size().height() / 10 : 80);
    // On a screen 1080 high the panel is 108 high and 124 wide; the lower limits are 48 and 96.
    m_panel->setFixedSize(std::max(96, h + 16), h);
    m_panel->move((width() - m_panel->width()) / 2, (height() - m_panel->height()) / 2);
    m_indicator->setRunning(true);
    // Drops a procedure still waiting from an earlier `dismiss`; a call already queued by `finish`
    // then finds nothing to run.
    m_afterHide = {};
    // Must be read before `m_visible` is set below, or a first reveal would count as already on
    // screen.
    const bool onScreen = m_visible && (m_opacity > 0 || m_panel->isVisible());
    m_hiding = false;
    setVisible(true);
    raise();
    m_rect->cover();
    m_visible = true;
    if (onScreen) {
        // Shown again while still on screen: go back up from where the veil is, without a dip.
        m_revealTimer->stop();
        m_panel->show();
        fadeTo(VeilMaxOpacity);
    } else {
        m_rectAnimation->stop();
        m_opacity = 0;
        m_panel->hide();
        // Another reveal before the timeout restarts the timer, so the delay counts from the
        // latest one.
        m_revealTimer->start();
    }
}

void WaitOverlay::fadeIn()
{
    if (!m_visible || m_hiding)
        return;
    m_panel->show();
    fadeTo(VeilMaxOpacity);
}

void WaitOverlay::fadeTo(double target)
{
    // From the veil's present opacity, never from a fixed end: a fade that turns round mid-way must not
    // jump to full grey first.
    m_rectAnimation->stop();
    m_rectAnimation->setStartValue(m_opacity);
    m_rectAnimation->setEndValue(target);
    // The time shrinks with the distance, so the speed stays the same: 0 to 0.4 takes 200 ms, 0.2
    // to 0 about 100 ms. The minimum of 1 keeps the duration above zero when there is no distance.
    m_rectAnimation->setDuration(std::max(1, static_cast<int>(200 * std::abs(target - m_opacity) / VeilMaxOpacity)));
    m_rectAnimation->start();
}

// Also works on an overlay that is not revealed: it goes straight to `finish`, which still queues
// `proc`.
void WaitOverlay::dismiss(std::function<void()> proc)
{
    m_indicator->setRunning(false);
    m_afterHide = std::move(proc);
    m_revealTimer->stop();
    m_hiding = true;
    if (m_visible && m_opacity > 0) {
        m_panel->hide();
        fadeTo(0);
        return;
    }
    // Nothing of it was seen yet (or it is gone already): it goes now, without any grey.
    m_rectAnimation->stop();
    m_opacity = 0;
    finish();
}

void WaitOverlay::finishDismissing()
{
    if (isDismissing()) {
        // Stopping a fade midway emits no finished signal, so `finish` has to be called here.
        m_rectAnimation->stop();
        finish();
    }
}

void WaitOverlay::finish()
{
    m_hiding = false;
    m_opacity = 0;
    m_panel->hide();
    // Focus goes back to the form first; hiding a widget that holds focus would pass it on by itself.
    m_rect->uncover();
    setVisible(false);
    m_visible = false;
    // The caller's procedure runs after dismiss has returned, as it does after a fade-out.
    if (m_afterHide)
        QTimer::singleShot(0, this, [this] {
            // The member is emptied before the call, so the procedure can itself call `reveal` or
            // `dismiss` without its new state being overwritten afterwards.
            if (auto proc = std::exchange(m_afterHide, {}))
                proc();
        });
}
