#pragma once
// Routines that every form uses: dialogs and help hints, the form font, text measuring, and small
// widget helpers shared by the pages.
#include "uTypes.h"

#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;
class TDialogLayout;

enum class TDialogKind { dkOK, dkOKCancel, dkDelete, dkClear, dkClose };

// Shows the form's dialog and returns at once; `ACallback` gets the 0-based index of the pressed button.
// `AText` is a format string ("%s", "%d") only when `Args` holds at least one value.
void ShowDialog(QWidget* AOwner, const QString& ATitle, const QString& AText, const QStringList& Args,
                TDialogKind Kind, std::function<void(int)> ACallback = {});
void ShowHelpDialog(QWidget* AOwner, const QString& ATitle, const QString& AText, const QStringList& Args = {});
void ShowDialogLayout(QWidget* AOwner, const QString& ATitle, const QString& AText, QStringList Buttons,
                      QStringList Styles, std::function<void(int)> ACallback, bool Vertical = false);
// The form's dialog, or nullptr when it has never shown one.
TDialogLayout* FindDialogLayout(QWidget* AOwner);

// Gives every control of the form the font family "Consolas"; controls created later are not touched.
void ApplyFormFont(QWidget* form);
// Height of the label's text wrapped at `width`.
int CalcTextHeight(const QLabel* label, int width);
// Nearest enclosing widget whose class is exactly `className`.
QWidget* FindParentOfClass(QWidget* control, const char* className);

// Registers the embedded resources (style book, navigation table) and applies the style book.
void InitZimvaroUi();

// Delphi-like Format for the few patterns the program uses: %s, %d, %%.
QString FormatText(const QString& pattern, const QStringList& args);

// The operator of the last successful connection check; id 0 means not connected.
extern TKKMOperator CurrentOperator;
QString GetOperatorRoleName(TKKMOperatorRole role);

// Turning the mouse wheel over this widget never changes it.
void BlockMouseWheel(QWidget* w);
// A small button inside an edit, shown only while the edit holds text.
QToolButton* AttachEditButton(QLineEdit* edit, const QString& objectName, const QString& text,
                              const QString& toolTip);
// The clear button of an edit: shown while it holds text, empties it when pressed.
QToolButton* AttachClearButton(QLineEdit* edit, const QString& objectName);
// Text of an edit with leading and trailing blanks and control characters removed.
QString TrimmedText(const QString& s);
