#pragma once
// In-window dialogs and help hints: a title, a text and a row of buttons over a grey veil; never blocking.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class DialogOverlay;

enum class DialogKind { dkOK, dkOKCancel, dkDelete, dkClear, dkClose };

// Shows the form's dialog and returns at once; `ACallback` gets the 0-based index of the pressed button.
// `AText` is a format string ("%s", "%d") only when `Args` holds at least one value.
void ShowDialog(QWidget* AOwner, const QString& ATitle, const QString& AText, const QStringList& Args,
                DialogKind Kind, std::function<void(int)> ACallback = {});
void ShowHelpDialog(QWidget* AOwner, const QString& ATitle, const QString& AText, const QStringList& Args = {});
void ShowDialogLayout(QWidget* AOwner, const QString& ATitle, const QString& AText, QStringList Buttons,
                      QStringList Styles, std::function<void(int)> ACallback, bool Vertical = false);
// The form's dialog, or nullptr when it has never shown one.
DialogOverlay* FindDialogLayout(QWidget* AOwner);

// Fills a pattern of the few kinds the program uses: %s, %d, %%.
QString FormatText(const QString& pattern, const QStringList& args);

