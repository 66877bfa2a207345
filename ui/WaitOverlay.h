#pragma once
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QTimer;
class QVariantAnimation;
class ActivityIndicator;
class Veil;

// Busy overlay: a grey veil fading in over the whole form and a centred panel with a spinner.
// A click on the veil hides it early; the command it covers goes on.
// The form is covered at once (no click or key reaches it), but the veil and the panel appear only when
// the command takes longer than `RevealDelayMs`: a quick answer shows nothing at all.
class WaitOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int RevealDelayMs = 150;
    static constexpr double VeilMaxOpacity = 0.4;

    explicit WaitOverlay(QWidget* owner);
    ~WaitOverlay() override;

    void reveal(const QString& text = {}, std::function<void()> proc = {});
    // Fades out without blocking; `proc` runs on this thread once the overlay is hidden.
    void dismiss(std::function<void()> proc = {});
    bool isRevealed() const { return m_visible; }
    double veilOpacity() const { return m_opacity; }
    // True from dismiss until the overlay has gone.
    bool isDismissing() const { return m_visible && m_hiding; }
    // Ends a fade-out at once (a dialog taking over the veil's grey continues from here).
    void finishDismissing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fadeIn();
    void fadeTo(double target);
    void finish();

    Veil* m_rect = nullptr;
    QFrame* m_panel = nullptr;
    ActivityIndicator* m_indicator = nullptr;
    QLabel* m_label = nullptr;
    QVariantAnimation* m_rectAnimation = nullptr;
    QVariantAnimation* m_panelAnimation = nullptr; // kept for the panel's bottom margin; never started
    bool m_visible = false;
    bool m_hiding = false;
    QTimer* m_revealTimer = nullptr;
    double m_opacity = 0;
    std::function<void()> m_afterHide;
};
