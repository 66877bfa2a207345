#pragma once
#include <QMargins>
#include <QStringList>
#include <QWidget>

#include <functional>

class QFrame;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QPushButton;
class QVariantAnimation;
class Veil;

// The in-window dialog of a form: grey veil, centred panel with title, text and a row of buttons.
// A form has at most one; it is created on first use and reused.
// Keys: while it shows, none reaches the form. Enter (and Space) press the focused button, which at first
// is the default one (see DefaultButton); Tab and the arrows move between the buttons; Escape acts as a
// click on the veil: the dialog closes without its callback.
class DialogOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit DialogOverlay(QWidget* AOwner);
    ~DialogOverlay() override;

    void Show(std::function<void()> AProc = {});
    void Hide(std::function<void()> AProc = {});
    int GetDialogWidth() const;
    double VeilOpacity() const { return m_opacity; }

    // Used by ShowDialogLayout.
    void SetContent(const QString& title, const QString& text, const QStringList& buttons, const QStringList& styles,
                    std::function<void(int)> callback, bool vertical);

    QLabel* TitleLabel() const { return FLabelTitle; }
    QLabel* TextLabel() const { return FLabelText; }
    QList<QPushButton*> Buttons() const;
    // The button Enter presses when the user has not moved to another one: the first button that is not a
    // destructive action ("ОК", or "Отмена" beside "Удалить"/"Очистить"/"Закрыть").
    QPushButton* DefaultButton() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void Call_Callback();

private:
    void LayoutPanel();
    void KeyPressed(QKeyEvent* e);

    Veil* FBackgroundRect = nullptr;
    QFrame* FPanel = nullptr;
    QLabel* FLabelTitle = nullptr;
    QLabel* FLabelText = nullptr;
    QVariantAnimation* FBackgroundAnimation = nullptr;
    QWidget* FButtonLayout = nullptr;
    QFrame* FButtonPanel = nullptr;
    QMargins FBounds{5, 0, 5, 0};
    std::function<void(int)> FCallbackProc;
    double m_opacity = 0;
    bool m_vertical = false;
};
