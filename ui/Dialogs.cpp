#include "Dialogs.h"

#include "DialogOverlay.h"
#include "FormSetup.h"

QString FormatText(const QString& pattern, const QStringList& args)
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

DialogOverlay* FindDialogLayout(QWidget* AOwner)
{
    return AOwner ? AOwner->findChild<DialogOverlay*>("DialogLayout", Qt::FindDirectChildrenOnly) : nullptr;
}

void ShowDialogLayout(QWidget* AOwner, const QString& ATitle, const QString& AText, QStringList Buttons,
                      QStringList Styles, std::function<void(int)> ACallback, bool Vertical)
{
    if (!AOwner)
        return;
    if (Buttons.isEmpty())
        Buttons << "OK";
    if (Styles.isEmpty())
        Styles << "ButtonstyleSecondary";
    DialogOverlay* d = FindDialogLayout(AOwner);
    if (!d) {
        d = new DialogOverlay(AOwner);
        ApplyFormFont(d);
    }
    d->SetContent(ATitle, AText, Buttons, Styles, std::move(ACallback), Vertical);
    d->Show();
}

void ShowDialog(QWidget* AOwner, const QString& ATitle, const QString& AText, const QStringList& Args,
                DialogKind Kind, std::function<void(int)> ACallback)
{
    const QString text = Args.isEmpty() ? AText : FormatText(AText, Args);
    const QString sec = "ButtonstyleSecondary", del = "ButtonstyleDestructive";
    QStringList buttons, styles;
    switch (Kind) {
    case DialogKind::dkOK: buttons = {"ОК"}; styles = {sec}; break;
    case DialogKind::dkOKCancel: buttons = {"ОК", "Отмена"}; styles = {sec, sec}; break;
    case DialogKind::dkDelete: buttons = {"Отмена", "Удалить"}; styles = {sec, del}; break;
    case DialogKind::dkClear: buttons = {"Отмена", "Очистить"}; styles = {sec, del}; break;
    case DialogKind::dkClose: buttons = {"Отмена", "Закрыть"}; styles = {sec, del}; break;
    }
    ShowDialogLayout(AOwner, ATitle, text, buttons, styles, std::move(ACallback), false);
}

void ShowHelpDialog(QWidget* AOwner, const QString& ATitle, const QString& AText, const QStringList& Args)
{
    ShowDialog(AOwner, ATitle, AText, Args, DialogKind::dkOK, {});
}
