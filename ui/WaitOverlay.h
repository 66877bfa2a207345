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

    explicit WaitOverlay(QWidget* AOwner);
    ~WaitOverlay() override;

    void Show(const QString& aText = {}, std::function<void()> AProc = {});
    // Fades out without blocking; `AProc` runs on this thread once the overlay is hidden.
    void Hide(std::function<void()> AProc = {});
    bool IsVisible() const { return FVisible; }
    double VeilOpacity() const { return m_opacity; }
    // True from Hide until the overlay has gone.
    bool IsHiding() const { return FVisible && m_hiding; }
    // Ends a fade-out at once (a dialog taking over the veil's grey continues from here).
    void FinishHiding();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Reveal();
    void FadeTo(double target);
    void Finish();

    Veil* FRect = nullptr;
    QFrame* FPanel = nullptr;
    ActivityIndicator* FIndicator = nullptr;
    QLabel* FLabel = nullptr;
    QVariantAnimation* FRectAnimation = nullptr;
    QVariantAnimation* FPanelAnimation = nullptr; // kept for the panel's bottom margin; never started
    bool FVisible = false;
    bool m_hiding = false;
    QTimer* m_revealTimer = nullptr;
    double m_opacity = 0;
    std::function<void()> m_afterHide;
};
