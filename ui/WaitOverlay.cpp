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
        const int side = std::min({width(), height(), 64}) - 12;
        const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        for (int i = 0; i < 12; ++i) {
            QColor c(0x2f, 0x6f, 0xd6);
            c.setAlphaF(0.15 + 0.85 * ((12 - i) / 12.0));
            p.setPen(QPen(c, 4, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(r, (90 - m_angle - i * 30) * 16, -16 * 16);
        }
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};


WaitOverlay::WaitOverlay(QWidget* AOwner) : QWidget(AOwner)
{
    setObjectName("WaitLayout");
    setAttribute(Qt::WA_NoSystemBackground);
    FRect = new Veil(this, &m_opacity, [this] { Hide(); });
    FRect->setObjectName("WaitLayoutRect");

    FPanel = new QFrame(this);
    FPanel->setObjectName("WaitLayoutBottomPanel");
    FPanel->setProperty("styleLookup", "WaitPanelStyle");
    auto* lay = new QVBoxLayout(FPanel);
    lay->setContentsMargins(2, 2, 2, 2);
    FIndicator = new ActivityIndicator(FPanel);
    FIndicator->setObjectName("WaitLayoutIndicator");
    FIndicator->setMinimumWidth(64);
    lay->addWidget(FIndicator);
    FLabel = new QLabel(FPanel);
    FLabel->setObjectName("WaitLayoutLabel");
    FLabel->hide();
    lay->addWidget(FLabel);
    FPanel->hide();

    FRectAnimation = new QVariantAnimation(this);
    FRectAnimation->setStartValue(0.0);
    FRectAnimation->setEndValue(VeilMaxOpacity);
    FRectAnimation->setDuration(200);
    connect(FRectAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toDouble();
        FRect->update();
    });
    connect(FRectAnimation, &QVariantAnimation::finished, this, [this] {
        if (m_hiding)
            Finish();
    });
    FPanelAnimation = new QVariantAnimation(this);

    m_revealTimer = new QTimer(this);
    m_revealTimer->setSingleShot(true);
    m_revealTimer->setInterval(RevealDelayMs);
    connect(m_revealTimer, &QTimer::timeout, this, &WaitOverlay::Reveal);

    hide();
    if (AOwner) {
        setGeometry(AOwner->rect());
        AOwner->installEventFilter(this);
    }
}

WaitOverlay::~WaitOverlay() = default;

bool WaitOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        FRect->setGeometry(rect());
        FPanel->move((width() - FPanel->width()) / 2, (height() - FPanel->height()) / 2);
    }
    return QWidget::eventFilter(watched, event);
}

void WaitOverlay::Show(const QString& aText, std::function<void()>)
{
    FLabel->setText(aText);
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    FRect->setGeometry(rect());
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int h = std::max(48, screen ? screen->size().height() / 10 : 80);
    FPanel->setFixedSize(std::max(96, h + 16), h);
    FPanel->move((width() - FPanel->width()) / 2, (height() - FPanel->height()) / 2);
    FIndicator->setRunning(true);
    m_afterHide = {};
    const bool onScreen = FVisible && (m_opacity > 0 || FPanel->isVisible());
    m_hiding = false;
    setVisible(true);
    raise();
    FRect->Cover();
    FVisible = true;
    if (onScreen) {
        // Shown again while still on screen: go back up from where the veil is, without a dip.
        m_revealTimer->stop();
        FPanel->show();
        FadeTo(VeilMaxOpacity);
    } else {
        FRectAnimation->stop();
        m_opacity = 0;
        FPanel->hide();
        m_revealTimer->start();
    }
}

void WaitOverlay::Reveal()
{
    if (!FVisible || m_hiding)
        return;
    FPanel->show();
    FadeTo(VeilMaxOpacity);
}

void WaitOverlay::FadeTo(double target)
{
    // From the veil's present opacity, never from a fixed end: a fade that turns round mid-way must not
    // jump to full grey first.
    FRectAnimation->stop();
    FRectAnimation->setStartValue(m_opacity);
    FRectAnimation->setEndValue(target);
    FRectAnimation->setDuration(std::max(1, static_cast<int>(200 * std::abs(target - m_opacity) / VeilMaxOpacity)));
    FRectAnimation->start();
}

void WaitOverlay::Hide(std::function<void()> AProc)
{
    FIndicator->setRunning(false);
    m_afterHide = std::move(AProc);
    m_revealTimer->stop();
    m_hiding = true;
    if (FVisible && m_opacity > 0) {
        FPanel->hide();
        FadeTo(0);
        return;
    }
    // Nothing of it was seen yet (or it is gone already): it goes now, without any grey.
    FRectAnimation->stop();
    m_opacity = 0;
    Finish();
}

void WaitOverlay::FinishHiding()
{
    if (IsHiding()) {
        FRectAnimation->stop();
        Finish();
    }
}

void WaitOverlay::Finish()
{
    m_hiding = false;
    m_opacity = 0;
    FPanel->hide();
    // Focus goes back to the form first; hiding a widget that holds focus would pass it on by itself.
    FRect->Uncover();
    setVisible(false);
    FVisible = false;
    // The caller's procedure runs after Hide has returned, as it does after a fade-out.
    if (m_afterHide)
        QTimer::singleShot(0, this, [this] {
            if (auto proc = std::exchange(m_afterHide, {}))
                proc();
        });
}
