#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;

// The grey veil of the overlays: paints itself at the opacity its owner animates, swallows every click
// on what lies behind it, and reports a click on itself.
//
// While it covers (from `cover` to `uncover`) no key reaches the form under its overlay: keys sent to any
// control of that form, the overlay included, go to the key handler (or nowhere), shortcuts of the form do
// not fire, and focus waits in the overlay. The form's focus comes back when the last veil over it goes.
class Veil : public QWidget
{
public:
    Veil(QWidget* overlay, const double* opacity, std::function<void()> onClick);
    ~Veil() override;

    // Called for every key press that the covered form would receive.
    void setKeyHandler(std::function<void(QKeyEvent*)> handler) { m_keys = std::move(handler); }
    // Starts covering and moves focus to `focusTarget` (inside the overlay; the veil itself when null).
    void cover(QWidget* focusTarget = nullptr);
    void uncover();
    bool isCovering() const { return m_covering; }

    // Passes a key of the covered form to the key handler; without one the key is dropped.
    void handleKey(QKeyEvent* e);

    // The veil that takes the keys of `w`: the latest one still covering w's form, or null.
    static Veil* coveringVeil(const QWidget* w);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QWidget* form() const;
    bool covers(const QWidget* w) const;

    const double* m_opacity;
    std::function<void()> m_onClick;
    std::function<void(QKeyEvent*)> m_keys;
    bool m_covering = false;
    QPointer<QWidget> m_focusTarget;
    QPointer<QWidget> m_restoreFocus; // the form's focus before the first veil came
};
