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
// is the default one (see defaultButton); Tab and the arrows move between the buttons; Escape acts as a
// click on the veil: the dialog closes without its callback.
class DialogOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit DialogOverlay(QWidget* owner);
    ~DialogOverlay() override;

    void reveal(std::function<void()> proc = {});
    void dismiss(std::function<void()> proc = {});
    int dialogWidth() const;
    double veilOpacity() const { return m_opacity; }

    // Used by showDialogLayout.
    void setContent(const QString& title, const QString& text, const QStringList& buttons, const QStringList& styles,
                    std::function<void(int)> callback, bool vertical);

    QLabel* titleLabel() const { return m_labelTitle; }
    QLabel* textLabel() const { return m_labelText; }
    QList<QPushButton*> buttons() const;
    // The button Enter presses when the user has not moved to another one: the first button that is not a
    // destructive action ("ОК", or "Отмена" beside "Удалить"/"Очистить"/"Закрыть").
    QPushButton* defaultButton() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // Closes the dialog and hands the callback the index of the button that sent the click.
    void closeWithPressedButton();

private:
    void layoutPanel();
    void keyPressed(QKeyEvent* e);

    Veil* m_backgroundRect = nullptr;
    QFrame* m_panel = nullptr;
    QLabel* m_labelTitle = nullptr;
    QLabel* m_labelText = nullptr;
    QVariantAnimation* m_backgroundAnimation = nullptr;
    QWidget* m_buttonLayout = nullptr;
    QFrame* m_buttonPanel = nullptr;
    QMargins m_bounds{5, 0, 5, 0};
    std::function<void(int)> m_callbackProc;
    double m_opacity = 0;
    bool m_vertical = false;
};
