#pragma once
#include "Currency.h"
#include "TicketDraft.h"
#include "TicketRecords.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include <rapidjson/document.h>

namespace Ui { class TicketPage; }
class CashBoxChoiceList;
class CashBoxNotice;
class PositionEditor;
class TicketPositionItem;
class TicketPositionList;
class OperationGuard;
struct HttpResponse;

// The "Пробить чек" page: one sale, purchase or return ticket is composed here and sent to the service. The
// ticket itself is a TicketDraft; the page shows it, writes what the user types into it, and sends it.
class TicketPage : public QWidget
{
    Q_OBJECT
public:
    explicit TicketPage(QWidget* parent = nullptr);
    ~TicketPage() override;

    // Entering the page from the navigation: the cash-box list reloaded with the stored cash box chosen, and
    // the draft emptied.
    void enter();

    const TicketDraft& draft() const { return m_draft; }
    // The sum to pay as last computed.
    Currency ticketSumToPay() const { return m_draft.sumToPay(); }
    // The ticket a press on "Сформировать чек" sends now, or nullopt with a text for the user when an amount
    // is out of range.
    std::optional<TSimpleTicketRequest> buildTicketRequest(QString* error = nullptr) const;

    // The positions in list order: count, record, tag string (the record's compact JSON), and the item
    // showing it (nullptr while the row is far outside the visible part of the page: see TicketPositionList).
    int positionCount() const { return m_draft.positionCount(); }
    const TSimpleItem& positionRecord(int row) const { return m_draft.position(row).record; }
    QString positionTagString(int row) const { return QString::fromStdString(m_draft.position(row).tagString); }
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
    // The ticket's VAT and discount or markup taken from their fields, and the totals shown again.
    void calculateTicketTotals();
    void updateCompleteTicketButton();

private slots:
    // "Добавить позицию": the position editor, empty.
    void enterNewPosition();
    // The pencil of a position: the position editor, filled from it.
    void editPosition(int row);
    // The editor closed: its position added or changed when it closed with OK.
    void takeEditedPosition(int result);
    // The cross of a position: removed once the user confirms.
    void confirmPositionRemoval(int row);
    // "Очистить весь чек": the draft emptied once the user confirms.
    void confirmClearTicket();
    // "Сформировать чек".
    void sendTicket();
    // A cash box chosen: the button re-evaluated and the cash box's warnings shown.
    void applyCashBoxChoice();
    // The payment fields into the draft, and the button re-evaluated.
    void takePayments();
    void takeBuyerId();

protected:
    void changeEvent(QEvent* event) override;

private:
    // The list fitted to the positions, "Добавить позицию" placed under it.
    void showPositions();
    // The totals' labels from the draft.
    void showTotals();
    // The texts set in code, in the language of the interface (the draft stays as it is).
    void retranslate();
    // The page's one position editor, made on first use, over this page's window.
    PositionEditor* positionEditor();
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
    TicketDraft m_draft;
    TicketPositionList* m_positionList = nullptr;
    // Made once over the main window and shown again for every position (see positionEditor).
    QPointer<PositionEditor> m_editor;
    // The position the editor changes (its identity in the draft); 0 while it adds one.
    uint64_t m_editedId = 0;
    OperationGuard* m_guard = nullptr;
    CashBoxChoiceList* m_cashBoxes = nullptr; // the cash-box choice; owned by its combo
    CashBoxNotice* m_notice = nullptr;
};
