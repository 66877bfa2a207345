/*
 * Reads and drives a form's widgets for the tests: each helper looks its widget up anew and
 * answers a missing or hidden one with an empty text, false or nullptr, leaving the verdict to the
 * caller. Presses go through QTest as mouse events, so they take the same path as a user's click.
 */
#include "UiTestHelpers.h"

#include <QComboBox>
#include <QElapsedTimer>

QString dialogTitle(QWidget* form)
{
    DialogOverlay* d = findDialogLayout(form);
    return d && d->isVisible() ? d->titleLabel()->text() : QString();
}

QString dialogText(QWidget* form)
{
    DialogOverlay* d = findDialogLayout(form);
    return d && d->isVisible() ? d->textLabel()->text() : QString();
}

bool tryPressDialogButton(QWidget* form, int index)
{
    DialogOverlay* d = findDialogLayout(form);
    if (!d || !d->isVisible())
        return false;
    const auto buttons = d->buttons();
    if (index < 0 || index >= buttons.size())
        return false;
    QTest::mouseClick(buttons[index], Qt::LeftButton);
    return true;
}

bool overlayGone(QWidget* form)
{
    auto* w = form ? form->findChild<WaitOverlay*>("WaitLayout", Qt::FindDirectChildrenOnly) : nullptr;
    // Both states have to be off, since an overlay can be revealed without being visible yet.
    return !w || (!w->isRevealed() && !w->isVisible());
}

bool tryClickNavItem(QWidget* win, const QString& text)
{
    for (const char* name : {"lbxNavBar", "lbxNavBarFooter"}) {
        auto* list = win ? win->findChild<QListWidget*>(name) : nullptr;
        for (int i = 0; list && i < list->count(); ++i)
            if (list->item(i)->data(Qt::AccessibleTextRole).toString() == text) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
                return true;
            }
    }
    return false;
}

bool waitFor(const std::function<bool()>& cond, int ms, int pollMs)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds succeeds even with ms =
    // 0.
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, pollMs);
    }
    return true;
}

QAbstractItemModel* itemModelOf(QWidget* w)
{
    if (auto* v = qobject_cast<QAbstractItemView*>(w))
        return v->model();
    auto* c = qobject_cast<QComboBox*>(w);
    return c ? c->model() : nullptr;
}
