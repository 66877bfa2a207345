#pragma once
// The ticket being composed, without any widget: its positions, the ticket's own VAT and discount or markup, the
// payments and the buyer's ID, the totals that follow from them, and the request that sends them. The ticket
// page shows it and writes what the user types into it; the totals are recomputed on every change.
#include "Currency.h"
#include "TicketRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TicketDraft
{
public:
    struct Position
    {
        uint64_t id = 0; // stays with the position while rows above it come and go; a change gives a new one
        TSimpleItem record;
        std::string tagString;   // the record as compact JSON: the only form the ticket sends
        std::string measureName; // short name of its unit, as the list shows it
    };
    enum class Payment { Cash, Card, Mobile };
    static constexpr int PaymentCount = 3;

    // ---- the positions, in the order added ----
    int positionCount() const { return static_cast<int>(m_positions.size()); }
    const Position& position(int row) const { return m_positions.at(static_cast<size_t>(row)); }
    // The row of the position `id`, or -1 when it is gone.
    int rowOf(uint64_t id) const;
    // Returns the new position's identity.
    uint64_t addPosition(const TSimpleItem& record, std::string measureName);
    // False (and nothing changed) for a row that is not there.
    bool changePosition(int row, const TSimpleItem& record, std::string measureName);
    bool removePosition(int row);

    // ---- the ticket's own choices, as typed ----
    // The table's VAT rate of the whole ticket (VatRates.h): 0 none, -1 not chosen.
    void setTicketVat(int index);
    int ticketVat() const { return m_ticketVat; }
    // `kind` 0 a discount on the whole ticket, 1 a markup, anything else none; `text` the amount as typed.
    void setTicketModifier(int kind, std::string text);
    int modifierKind() const { return m_modifierKind; }
    const std::string& modifierText() const { return m_modifierText; }
    void setPayment(Payment type, std::string text);
    const std::string& payment(Payment type) const { return m_payments[static_cast<size_t>(type)]; }
    // Whether any payment field holds a text, whatever it reads as: the ticket can then be sent.
    bool hasPaymentText() const;
    void setBuyerId(std::string iinOrBin) { m_buyerId = std::move(iinOrBin); }
    const std::string& buyerId() const { return m_buyerId; }

    // Empties the draft: no positions, no ticket modifier (a discount), no payments, no buyer. The ticket's VAT
    // stays: it is a choice the page restores from the stored defaults.
    void clear();

    // ---- what follows ----
    const TicketTotals& totals() const { return m_totals; }
    Currency sumToPay() const { return m_totals.toPay; }
    // The ticket modifier's amount (0 when its text does not read as a number).
    Currency modifierValue() const { return m_modifier.value; }
    Currency ticketDiscount() const { return m_modifierKind == 0 ? m_modifier.value : Currency{}; }
    Currency ticketMarkup() const { return m_modifierKind == 1 ? m_modifier.value : Currency{}; }
    // The VAT entries of the whole ticket at its rate: none without VAT, else one, contained in the sum to pay.
    std::vector<TSimpleTax> ticketTaxes() const;
    // Whether a sum left the money range (absurd amounts only): such a ticket is never sent.
    bool totalsInRange() const { return m_totals.inRange && !m_modifier.outOfRange; }

    // What stops a ticket from being built: the page tells the user.
    struct Refusal
    {
        enum class Kind { None, TotalOutOfRange, PaymentOutOfRange, BadPosition };
        Kind kind = Kind::None;
        Payment payment = Payment::Cash; // with PaymentOutOfRange: the field
    };
    // The names the service prints for the ticket's own discount and markup.
    struct ModifierNames
    {
        std::string discount, markup;
    };
    // The TradeOperation request for the ticket: the positions as their tag strings hold them, the ticket's
    // VAT, discount or markup, the payments that read as more than 0, the buyer's ID. Nullopt, and the reason
    // in `refusal`, when an amount is out of range or a tag string does not read back.
    std::optional<TSimpleTicketRequest> buildRequest(const std::string& pin, int operation, uint32_t kkmOfdId,
                                                     const ModifierNames& names, Refusal* refusal = nullptr) const;

private:
    void recalculate();

    std::vector<Position> m_positions;
    uint64_t m_nextId = 1;
    int m_ticketVat = 0;
    int m_modifierKind = 0;
    std::string m_modifierText;
    TypedMoney m_modifier;
    std::string m_payments[PaymentCount];
    std::string m_buyerId;
    TicketTotals m_totals;
};
