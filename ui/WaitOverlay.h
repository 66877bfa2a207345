#pragma once
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QVariantAnimation;
class ActivityIndicator;

// Busy overlay: a grey veil fading in over the whole form and a centred panel with a spinner.
// A click on the veil hides it early; the command it covers goes on.
class WaitOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit WaitOverlay(QWidget* AOwner);
    ~WaitOverlay() override;

    void Show(const QString& aText = {}, std::function<void()> AProc = {});
    // Fades out without blocking; `AProc` runs on this thread once the overlay is hidden.
    void Hide(std::function<void()> AProc = {});
    bool IsVisible() const { return FVisible; }
    double VeilOpacity() const { return m_opacity; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FRect = nullptr;
    QFrame* FPanel = nullptr;
    ActivityIndicator* FIndicator = nullptr;
    QLabel* FLabel = nullptr;
    QVariantAnimation* FRectAnimation = nullptr;
    QVariantAnimation* FPanelAnimation = nullptr; // kept for the panel's bottom margin; never started
    bool FVisible = false;
    double m_opacity = 0;
    std::function<void()> m_afterHide;
};
