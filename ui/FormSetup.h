#pragma once
// Setting up a form: the style book, the form font, text measuring, and the small helpers of edits, combo
// boxes and copy buttons that every page uses.
#include <QString>
#include <QStringList>

#include "TranslatableText.h"

#include <functional>

class QAbstractButton;
class QComboBox;
class QDialog;
class QPushButton;
class QLabel;
class QLineEdit;
class QAbstractItemView;
class QToolButton;
class QWidget;

// The controls' font family: "Consolas", or where it is not installed (Linux) the monospaced family the font
// system would put in its place, named at once to spare it that search at the first text drawn (4 M instructions).
QStringList formFontFamilies();
// Gives every control of the form the font family "Consolas"; controls created later are not touched.
void applyFormFont(QWidget* form);
// Height of the label's text wrapped at `width`.
int calcTextHeight(const QLabel* label, int width);
// Nearest enclosing widget whose class is exactly `className`.
QWidget* findParentOfClass(QWidget* control, const char* className);

// Registers the embedded resources (style book, navigation table) and applies the style book.
void initZimvaroUi();

// Turning the mouse wheel over this widget never changes it.
void blockMouseWheel(QWidget* w);
// A small button inside an edit, shown only while the edit holds text.
QToolButton* attachEditButton(QLineEdit* edit, const QString& objectName, const QString& text,
                              TranslatableText toolTip);
// The tool tip of a PIN field's reveal button.
inline const TranslatableText ShowPinToolTip{"FormSetup", QT_TRANSLATE_NOOP("FormSetup", "Показать ПИН-код")};
// Sets the property `name` of `w` (a tool tip, a placeholder) to `text`, and sets it again in the new language
// when the language changes.
void setTranslatedProperty(QWidget* w, const char* name, TranslatableText text);
inline void setTranslatedToolTip(QWidget* w, TranslatableText toolTip) { setTranslatedProperty(w, "toolTip", toolTip); }
// The clear button of an edit: shown while it holds text, empties it when pressed.
QToolButton* attachClearButton(QLineEdit* edit, const QString& objectName);
// Text of an edit with leading and trailing blanks and control characters removed.
QString trimmedText(const QString& s);
// Puts a text on the clipboard; does nothing where there is no clipboard.
void copyToClipboard(const QString& text);
// Makes `button` a copy button that puts the current text of `source` on the clipboard.
void attachCopyButton(QAbstractButton* button, const QLabel* source);
// Keys of a separate window: Enter presses `mainButton` when it is enabled (a multi-line editor and an open
// choice list keep Enter for themselves), Escape closes the window. No other button takes Enter over, not
// even when it has focus: Space presses that one.
void setMainButton(QDialog* form, QPushButton* mainButton);
// Enter, Return and Space on the list's current item do what a click on it does (`clicked` is emitted, and so a
// list widget's `itemClicked`), so that a list opened by clicking is operable by keys alone.
void clickOnKeys(QAbstractItemView* list);
