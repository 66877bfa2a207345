#pragma once
#include <QObject>
#include <QString>

#include "TranslatableText.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QWidget;

// The four views of a page that lists entries (cash boxes, operators) and what each of them shows around it:
// the empty-list picture, the list, one entry's details and its settings; the breadcrumb back to the list, the
// header with the page's title and its "Добавить" and "Настройки" buttons, and whether the main window's back
// button belongs over the view. What a page alone does on a view (its sizes, its scrolling) it does on
// viewChanged.
class EntryPageViews : public QObject
{
    Q_OBJECT
public:
    enum View { Empty, List, Details, Settings }; // the stack's pages, in this order

    struct Controls
    {
        QStackedWidget* stack = nullptr;
        QScrollArea* scroll = nullptr;          // scrolled back to the top on every change
        QWidget* header = nullptr;              // as tall as its title wrapped at the title's width
        QLabel* title = nullptr;                // the page's name on the empty list and the list, "Настройки" on the settings
        QWidget* addButton = nullptr;           // in the header, on the list only
        QWidget* settingsButton = nullptr;      // in the header, on the details only
        QWidget* breadcrumb = nullptr;          // from the details on
        QAbstractButton* listCrumb = nullptr;   // leads to the list
        QAbstractButton* detailsCrumb = nullptr; // leads to the details; disabled on them, where it is the current step
        QWidget* settingsCrumb = nullptr;       // on the settings only
    };

    EntryPageViews(const Controls& controls, TranslatableText listTitle, QObject* parent);

    View view() const;
    // Shows the view and what goes with it (also when it is the current one).
    void switchTo(View v);
    // What goes with the current view, again.
    void applyChrome();
    // The main window's back button: one step up (settings to details, details to list); false when there is none.
    bool back();
    // Whether the main window's back button belongs over the current view.
    bool wantsNavHeader() const { return m_wantsNavHeader; }
    void updateHeaderHeight();
    // The title again in the current language, where it is the page's (not an entry's name).
    void retranslate();

    // The empty-list picture: `svg` drawn 72 px square for the label's screen.
    static void setEmptyPicture(QLabel* label, const char* svg);

signals:
    void navHeaderWanted(bool wanted);
    // After the view's common chrome, before the header's height is measured.
    void viewChanged(int view);

private:
    void setNavHeaderWanted(bool wanted);

    Controls m_c;
    TranslatableText m_listTitle;
    bool m_wantsNavHeader = false;
};
