#pragma once
// In-window dialogs and help hints: a title, a text and a row of buttons over a grey veil; never blocking.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class DialogOverlay;

enum class DialogKind { Ok, OkCancel, Delete, Clear, Close };

// Shows the form's dialog and returns at once; `callback` gets the 0-based index of the pressed button.
// `text` is a format string ("%s", "%d") only when `args` holds at least one value.
void showDialog(QWidget* owner, const QString& title, const QString& text, const QStringList& args,
                DialogKind kind, std::function<void(int)> callback = {});
void showHelpDialog(QWidget* owner, const QString& title, const QString& text, const QStringList& args = {});
void showDialogLayout(QWidget* owner, const QString& title, const QString& text, QStringList buttonTexts,
                      QStringList styles, std::function<void(int)> callback, bool vertical = false);
// The form's dialog, or nullptr when it has never shown one.
DialogOverlay* findDialogLayout(QWidget* owner);

// Fills a pattern of the few kinds the program uses: %s, %d, %%.
QString formatText(const QString& pattern, const QStringList& args);

