/*
 * Declares a window widget that holds its form through an owning pointer and keeps plain pointers
 * to a wait layout and three pages, all known here only by forward declarations.
 */
#pragma once
#include <QWidget>

#include <memory>

namespace Ui { class TfmMain; }
class QListWidget;
class QListWidgetItem;
class TWaitLayout;
class TConnectionPage;
class TAboutPage;
class TCashBoxPage;

// The main window: navigation column and the page stack. Each page is a class of its own.
class TfmMain : public QWidget
{
    Q_OBJECT
public:
    // Page indexes of tcMain.
    enum Page { tiConnection, tiCashBox, tiOperators, tiReports, tiMoneyPlacement, tiTicket, tiLang, tiAbout };

    explicit TfmMain(QWidget* parent = nullptr);
    // Must be defined where Ui::TfmMain is a complete type, since destroying m_ui deletes it.
    ~TfmMain() override;

    void BuildNavBar();
    TWaitLayout* WaitLayout() const { return m_waitLayout; }

private slots:
    void NavBarItemClick(QListWidgetItem* item);
    void btnNavBarBackClick();

private:
    void FormCreate();
    void InitPages();
    void AddNavItem(int id, const QString& name, int type, bool selectable, const QString& path,
                    const QString& pathFill);
    void UpdateNavIcons();

    std::unique_ptr<Ui::TfmMain> m_ui;
    // This pointer and the page pointers below start null and, unlike m_ui, delete nothing when
    // the window goes, so their objects need another owner, such as a Qt parent.
    TWaitLayout* m_waitLayout = nullptr;
    TConnectionPage* m_connectionPage = nullptr;
    TAboutPage* m_aboutPage = nullptr;
    TCashBoxPage* m_cashBoxPage = nullptr;
    bool m_clickHandlersSet = false;
};
