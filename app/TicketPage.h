#pragma once
#include "Currency.h"
#include "TicketRecords.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

#include <rapidjson/document.h>

namespace Ui { class TicketPage; }
class TicketPositionItem;
class QVBoxLayout;
struct HttpResponse;

// The "Пробить чек" page: one sale, purchase or return ticket is composed here and sent to the service. The
// draft lives in the page's controls only; every change ends with the totals recomputed.
class TicketPage : public QWidget
{
    Q_OBJECT
public:
    explicit TicketPage(QWidget* parent = nullptr);
    ~TicketPage() override;

    // Entering the page from the navigation: the cash-box list reloaded with the stored cash box chosen, and
    // the draft emptied.
    void Enter();

    // The sum to pay as last computed.
    Currency TicketSumToPay() const { return m_ticketSumToPay; }
    // The ticket a press on "Сформировать чек" sends now, or nullopt with a text for the user when an amount
    // is out of range.
    std::optional<TSimpleTicketRequest> BuildTicketRequest(QString* error = nullptr) const;

    // The positions in list order.
    const QList<TicketPositionItem*>& Positions() const { return m_positions; }
    // Adds, changes or removes one position as the editor's OK or a confirmed deletion does.
    void AddPosition(const TSimpleItem& record, const QString& measureName);
    void ChangePosition(TicketPositionItem* item, const TSimpleItem& record, const QString& measureName);
    void RemovePosition(TicketPositionItem* item);

public slots:
    void ResetTicket();
    void CalculateTicketTotals();
    void UpdateCompleteTicketButton();

private slots:
    void btnAddItemClick();
    void EditItemButtonClick();
    void DeleteItemButtonClick();
    void btnClearTicketClick();
    void btnCompleteTIcketClick();
    void cbTicketCashBoxListChange();
    void cbOperationTypeChange();
    void cbTaxationTypeChange();
    void cbModifierChange();
    void edModifierChangeTracking();
    void edCashChangeTracking();
    void edCardChangeTracking();
    void edMobileChangeTracking();
    void edClientIDChangeTracking();

private:
    TicketPositionItem* PositionOf(QObject* button) const;
    void FitListHeight();
    void StoreTicketDefaults();
    void TicketAnswered(const HttpResponse& r);
    void TicketAccepted(const rapidjson::Value& data);
    uint32_t SelectedCashBox() const;

    std::unique_ptr<Ui::TicketPage> m_ui;
    QVBoxLayout* m_listLayout = nullptr;
    QList<TicketPositionItem*> m_positions;
    Currency m_itemsSum;
    Currency m_itemsDiscount;
    Currency m_itemsMarkup;
    Currency m_ticketSumToPay;
    // The totals left the money range (only with absurd amounts); the ticket is then not sent.
    bool m_totalsOutOfRange = false;
};
