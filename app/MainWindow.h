#pragma once
#include "NavItem.h"

#include <QWidget>

#include <array>
#include <memory>

namespace Ui { class MainWindow; }
class QListWidget;
class QListWidgetItem;
class WaitOverlay;
class ConnectionPage;
class AboutPage;
class CashBoxPage;
class OperatorPage;
class MoneyPlacementPage;
class TicketPage;
class ReportsPage;
class Session;

// The main window: navigation column and the page stack. Each page is a class of its own.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    // Page indexes of tcMain.
    enum Page { tiConnection, tiCashBox, tiOperators, tiReports, tiMoneyPlacement, tiTicket, tiLang, tiAbout };

    // A session for "ZimvaroConfig.conf" in the working directory.
    explicit MainWindow(QWidget* parent = nullptr);
    // The window's session is `session` (its settings are read again from their file).
    explicit MainWindow(std::unique_ptr<Session> session, QWidget* parent = nullptr);
    ~MainWindow() override;

    void buildNavBar();
    // Every page the navigation offers has been made and styled ahead of its first opening.
    bool pagesPrepared() const { return !m_preparing; }
    WaitOverlay* waitLayout() const { return m_waitLayout; }
    Session& session() const { return *m_session; }

protected:
    // Asks first while a command that changes a cash box has no certain fate (on its way, being checked, or
    // left unknown): closing would lose what the next press would check.
    void closeEvent(QCloseEvent* event) override;

private slots:
    void NavBarItemClick(QListWidgetItem* item);
    void btnNavBarBackClick();
    void updateNavHeader();
    // The ticket page's "Закрыть смену": the reports page with cash box `ofdId` and the Z report chosen.
    void openShiftClosing(uint32_t ofdId);

private:
    void FormCreate();
    void initPages();
    void addNavItem(NavItem id, const QString& name, int type, bool selectable, const QString& path,
                    const QString& pathFill);
    void updateNavIcons();
    // The page at `p`, made on first use.
    QWidget* makePage(Page p);
    void showPage(Page p);
    // The navigation item `id`, nullptr when the operator is not offered it.
    QListWidgetItem* navItem(NavItem id) const;
    // Makes the next page the navigation offers that is not made yet, or styles its widgets: one step per turn
    // of the event loop once connected, so that the click that first opens a page finds it ready.
    void prepareNextPage();
    CashBoxPage* CashBoxes();
    OperatorPage* Operators();

    std::unique_ptr<Ui::MainWindow> m_ui;
    Session* m_session = nullptr; // a child of the window
    WaitOverlay* m_waitLayout = nullptr;
    ConnectionPage* m_connectionPage = nullptr;
    AboutPage* m_aboutPage = nullptr;
    CashBoxPage* m_cashBoxPage = nullptr;
    OperatorPage* m_operatorPage = nullptr;
    MoneyPlacementPage* m_moneyPlacementPage = nullptr;
    ReportsPage* m_reportsPage = nullptr;
    TicketPage* m_ticketPage = nullptr;
    bool m_clickHandlersSet = false;
    bool m_closeConfirmed = false; // the cashier chose to close with a result still open
    std::array<bool, tiAbout + 1> m_made{};
    std::array<bool, tiAbout + 1> m_polished{};
    bool m_preparing = false;
};
