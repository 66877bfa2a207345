#pragma once
#include "Currency.h"
#include "TicketRecords.h"

#include <vector>
#include <QWidget>

#include <memory>
#include <optional>

#include <rapidjson/document.h>

namespace Ui { class TicketPage; }
class CashBoxChoiceList;
class CashBoxNotice;
class TicketPositionItem;
class OperationGuard;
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
    void enter();

    // The sum to pay as last computed.
    Currency ticketSumToPay() const { return m_ticketSumToPay; }
    // The ticket a press on "Сформировать чек" sends now, or nullopt with a text for the user when an amount
    // is out of range.
    std::optional<TSimpleTicketRequest> buildTicketRequest(QString* error = nullptr) const;

    // The positions in list order: count, record, tag string (the record's compact JSON), and the item
    // showing it (nullptr while the row is far outside the visible part of the page: see TicketPage.cpp).
    int positionCount() const { return static_cast<int>(m_positions.size()); }
    const TSimpleItem& positionRecord(int row) const { return m_positions.at(static_cast<size_t>(row)).record; }
    const QString& positionTagString(int row) const { return m_positions.at(static_cast<size_t>(row)).tagString; }
    TicketPositionItem* positionItem(int row) const;
    // Adds, changes or removes one position as the editor's OK or a confirmed deletion does.
    void addPosition(const TSimpleItem& record, const QString& measureName);
    void changePosition(int row, const TSimpleItem& record, const QString& measureName);
    void removePosition(int row);

    // Whether the cash-box notice offers "Закрыть смену" (the reports page is open to the operator).
    void setShiftClosingOffered(bool offered);

signals:
    // "Закрыть смену" on the notice of cash box `ofdId`, whose shift is past its limit.
    void closeShiftRequested(uint32_t ofdId);

public slots:
    void resetTicket();
    void calculateTicketTotals();
    void updateCompleteTicketButton();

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Position
    {
        quint64 id = 0; // stays with the position while rows above it come and go
        TSimpleItem record;
        QString tagString;
        QString measureName;
    };
    // Makes items for the rows near the visible part of the page and fills them; the others have none.
    void showVisibleItems();
    int rowOf(quint64 id) const;
    // The row of the item that holds `button`, or -1.
    int rowOfButton(QObject* button) const;
    void fitListHeight();
    // The choices a ticket was sent with: what its answer stores and asks the receipt for, whatever is
    // selected by the time the answer comes.
    struct SentChoices
    {
        uint32_t cashBox = 0;
        int operation = -1;
        int taxation = -1;
        Currency change; // what the payments give back, for a ticket confirmed from the cash box
    };
    void storeTicketDefaults(const SentChoices& sent);
    void ticketAnswered(const HttpResponse& r, const SentChoices& sent);
    void ticketAccepted(const rapidjson::Value& data, const SentChoices& sent);
    void ticketRegistered(Currency change, int32_t shift, int32_t document, const SentChoices& sent,
                          const QString& note);
    uint32_t selectedCashBox() const;
    // The notice above the form: the warnings of the chosen cash box, hidden without any.
    void updateCashBoxNotice();
    // While a ticket is on its way the draft cannot be changed.
    void lockDraft();
    bool draftLocked() const;

    std::unique_ptr<Ui::TicketPage> m_ui;
    std::vector<Position> m_positions;
    quint64 m_nextId = 1;
    // Items for the rows m_firstShown, m_firstShown + 1, …, in that order.
    std::vector<TicketPositionItem*> m_items;
    int m_firstShown = 0;
    Currency m_itemsSum;
    Currency m_itemsDiscount;
    Currency m_itemsMarkup;
    Currency m_ticketSumToPay;
    // The totals left the money range (only with absurd amounts); the ticket is then not sent.
    bool m_totalsOutOfRange = false;
    OperationGuard* m_guard = nullptr;
    CashBoxChoiceList* m_cashBoxes = nullptr; // the cash-box choice; owned by its combo
    CashBoxNotice* m_notice = nullptr;
};
