#pragma once
#include <QWidget>

#include <memory>

namespace Ui { class MoneyPlacementPage; }
class CashBoxChoiceList;
class CashBoxNotice;
class OperationGuard;
class QButtonGroup;

// The "Внесение / Изъятие" page: a cash deposit into, or a withdrawal from, one cash box. The PIN goes in the
// request record, taken from the settings; nothing on the page is reset after an operation.
class MoneyPlacementPage : public QWidget
{
    Q_OBJECT
public:
    explicit MoneyPlacementPage(QWidget* parent = nullptr);
    ~MoneyPlacementPage() override;

    // Entering the page: the cash-box choice is cleared and the list reloaded; operation and sum stay.
    void enter();

private slots:
    // Sends the deposit or withdrawal the page shows.
    void sendMoneyPlacement();
    // "Подтвердить" is enabled exactly when a cash box, an operation and a sum text are given, and no
    // earlier operation of this window is still waiting for its answer.
    void updateConfirmButton();
    void showChosenCashBoxWarnings();
    void showSumHelp();

private:

    std::unique_ptr<Ui::MoneyPlacementPage> m_ui;
    QButtonGroup* m_operation = nullptr;
    OperationGuard* m_guard = nullptr;
    CashBoxChoiceList* m_cashBoxes = nullptr; // the cash-box choice; owned by its combo
    CashBoxNotice* m_notice = nullptr;        // the warnings of the chosen cash box, above the form
};
