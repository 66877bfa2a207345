/*
 * Keeps the draft consistent and turns it into a request. Changes to the positions or the ticket's
 * modifier end in recalculate(), which rebuilds the totals from scratch. Payments, buyer and VAT
 * do not enter those totals, so their setters skip it; the ticket's VAT entry is computed on
 * demand from the sum to pay. buildRequest() checks the ranges, reads the positions back from
 * their JSON, parses the payment texts and gives up at the first failure.
 */
#include "TicketDraft.h"

#include "JsonMapping.h"
#include "VatRates.h"

#include <utility>

int TicketDraft::rowOf(uint64_t id) const
{
    for (size_t i = 0; i < m_positions.size(); ++i)
        if (m_positions[i].id == id)
            return static_cast<int>(i);
    return -1;
}

uint64_t TicketDraft::addPosition(const TSimpleItem& record, std::string measureName)
{
    const uint64_t id = m_nextId++;
    // Record and JSON are stored together because both are used later: the totals read the record,
    // the request reads the JSON.
    m_positions.push_back({id, record, zj::toJson(record), std::move(measureName)});
    recalculate();
    return id;
}

bool TicketDraft::changePosition(int row, const TSimpleItem& record, std::string measureName)
{
    // Checked before an identity is drawn, so a bad row uses up no number.
    if (row < 0 || row >= positionCount())
        return false;
    // A new identity, so that a view showing the old record writes it again.
    m_positions[static_cast<size_t>(row)] = {m_nextId++, record, zj::toJson(record), std::move(measureName)};
    recalculate();
    return true;
}

bool TicketDraft::removePosition(int row)
{
    if (row < 0 || row >= positionCount())
        return false;
    m_positions.erase(m_positions.begin() + row);
    recalculate();
    return true;
}

void TicketDraft::setTicketVat(int index) { m_ticketVat = index; }

void TicketDraft::setTicketModifier(int kind, std::string text)
{
    m_modifierKind = kind;
    m_modifierText = std::move(text);
    // Parsed once, here. An out-of-range amount makes totalsInRange() false even when the kind
    // applies no modifier.
    m_modifier = readTypedMoney(m_modifierText);
    recalculate();
}

void TicketDraft::setPayment(Payment type, std::string text)
{
    m_payments[static_cast<size_t>(type)] = std::move(text);
}

bool TicketDraft::hasPaymentText() const
{
    for (const std::string& p : m_payments)
        if (!p.empty())
            return true;
    return false;
}

void TicketDraft::clear()
{
    // m_nextId is not reset, so identities from before the clearing are not handed out again.
    m_positions.clear();
    m_modifierKind = 0;
    m_modifierText.clear();
    m_modifier = {};
    for (std::string& p : m_payments)
        p.clear();
    m_buyerId.clear();
    recalculate();
}

void TicketDraft::recalculate()
{
    // Starting from fresh totals also resets inRange, so removing an oversized position can bring
    // the draft back into range.
    TicketTotals totals;
    for (const Position& p : m_positions)
        totals.addItem(p.record);
    // Has to follow the last addItem(), since toPay derives from the complete sums: positions of
    // 100 and 50, one with a discount of 10, and a ticket discount of 20 give 150 - 10 - 20 = 120.
    totals.finish(m_modifierKind, m_modifier.value);
    m_totals = totals;
}

std::vector<TSimpleTax> TicketDraft::ticketTaxes() const { return vatTaxes(m_ticketVat, m_totals.toPay); }

std::optional<TSimpleTicketRequest> TicketDraft::buildRequest(const std::string& pin, int operation, uint32_t kkmOfdId,
                                                              const ModifierNames& names, Refusal* refusal) const
{
    // Writes the reason only if the caller passed a refusal. Success leaves that object untouched,
    // so it has meaning only after a nullopt.
    auto refuse = [refusal](Refusal::Kind kind, Payment payment = Payment::Cash) {
        if (refusal)
            *refusal = {kind, payment};
        return std::optional<TSimpleTicketRequest>{};
    };
    if (!totalsInRange())
        return refuse(Refusal::Kind::TotalOutOfRange);

    TSimpleTicketRequest t;
    t.pin = pin;
    t.operation = static_cast<TOperationTypeEnum>(operation);
    t.is_printable = false;
    t.kkm_ofd_id = kkmOfdId;
    t.customer_iin_or_bin = m_buyerId;

    const Currency s = m_totals.toPay;
    t.taxes = ticketTaxes();

    // The positions as their tag strings hold them: exactly the records the list shows.
    t.items.reserve(m_positions.size());
    for (const Position& p : m_positions) {
        TSimpleItem r;
        if (!zj::fromJson(p.tagString, r))
            return refuse(Refusal::Kind::BadPosition);
        t.items.push_back(std::move(r));
    }
    t.amounts.total = s;
    const Currency v = m_modifier.value;
    // A modifier of 0 leaves both blocks at their defaults, so no named discount or markup of
    // nothing is sent.
    if (v > Currency{}) {
        if (m_modifierKind == 0) {
            t.amounts.discount.name = names.discount;
            t.amounts.discount.sum = v;
        } else if (m_modifierKind == 1) {
            t.amounts.markup.name = names.markup;
            t.amounts.markup.sum = v;
        }
    }

    // Paired explicitly because the numbering differs: Payment::Mobile is 2 but PAYMENT_MOBILE is
    // 4, and a plain cast would give PAYMENT_CREDIT.
    const std::pair<Payment, TPaymentTypeEnum> payments[] = {{Payment::Cash, TPaymentTypeEnum::PAYMENT_CASH},
                                                             {Payment::Card, TPaymentTypeEnum::PAYMENT_CARD},
                                                             {Payment::Mobile, TPaymentTypeEnum::PAYMENT_MOBILE}};
    for (const auto& [field, type] : payments) {
        const std::string& text = payment(field);
        if (text.empty())
            continue;
        const TypedMoney paid = readTypedMoney(text);
        // Refuses the whole ticket and names the field; an amount of 0 or less is merely left out.
        if (paid.outOfRange)
            return refuse(Refusal::Kind::PaymentOutOfRange, field);
        if (paid.value > Currency{})
            t.payments.push_back({type, paid.value});
    }
    return t;
}
