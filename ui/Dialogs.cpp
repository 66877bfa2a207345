/*
 * Turns a request for a dialog into content for the one overlay a form keeps. A request goes down
 * through showDialog, which fills in the text and picks captions and styles by kind, to
 * showDialogLayout, which finds or creates the overlay, sets its content and then reveals it. No
 * state is held here: the overlay is looked up among the form's direct children at each request.
 */
#include "Dialogs.h"

#include <QCoreApplication>

#include "DialogOverlay.h"
#include "FormSetup.h"

// One pass from left to right: an argument is copied in as it is and not scanned again, so a %s
// inside it survives. %s and %d take the next argument alike; with none left, the placeholder
// stays as text. "%s: %d%%" with "A" and "5" gives "A: 5%".
QString formatText(const QString& pattern, const QStringList& args)
{
    QString out;
    int next = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == '%' && i + 1 < pattern.size()) {
            const QChar k = pattern[i + 1];
            if (k == '%') {
                out += '%';
                ++i;
                continue;
            }
            if ((k == 's' || k == 'd') && next < args.size()) {
                out += args[next++];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

DialogOverlay* findDialogLayout(QWidget* owner)
{
    return owner ? owner->findChild<DialogOverlay*>("DialogLayout", Qt::FindDirectChildrenOnly) : nullptr;
}

void showDialogLayout(QWidget* owner, const QString& title, const QString& text, QStringList buttonTexts,
                      QStringList styles, std::function<void(int)> callback, bool vertical)
{
    if (!owner)
        return;
    if (buttonTexts.isEmpty())
        buttonTexts << "OK";
    if (styles.isEmpty())
        styles << "ButtonstyleSecondary";
    DialogOverlay* d = findDialogLayout(owner);
    if (!d) {
        d = new DialogOverlay(owner);
        applyFormFont(d);
    }
    d->setContent(title, text, buttonTexts, styles, std::move(callback), vertical);
    d->reveal();
}

void showDialog(QWidget* owner, const QString& title, const QString& text, const QStringList& args,
                DialogKind kind, std::function<void(int)> callback)
{
    const QString shown = args.isEmpty() ? text : formatText(text, args);
    const QString sec = "ButtonstyleSecondary", del = "ButtonstyleDestructive";
    QStringList buttons, styles;
    const QString ok = QCoreApplication::translate("Dialogs", "ОК");
    const QString cancel = QCoreApplication::translate("Dialogs", "Отмена");
    switch (kind) {
    case DialogKind::Ok:
        buttons = {ok};
        styles = {sec};
        break;
    case DialogKind::OkCancel:
        buttons = {ok, cancel};
        styles = {sec, sec};
        break;
    // In this and the next two kinds cancel comes first, so the callback gets 1 for the action;
    // with OkCancel the action is 0.
    case DialogKind::Delete:
        buttons = {cancel, QCoreApplication::translate("Dialogs", "Удалить")};
        styles = {sec, del};
        break;
    case DialogKind::Clear:
        buttons = {cancel, QCoreApplication::translate("Dialogs", "Очистить")};
        styles = {sec, del};
        break;
    case DialogKind::Close:
        buttons = {cancel, QCoreApplication::translate("Dialogs", "Закрыть")};
        styles = {sec, del};
        break;
    }
    showDialogLayout(owner, title, shown, buttons, styles, std::move(callback), false);
}

void showHelpDialog(QWidget* owner, const QString& title, const QString& text, const QStringList& args)
{
    showDialog(owner, title, text, args, DialogKind::Ok, {});
}
