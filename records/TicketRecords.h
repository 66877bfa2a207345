#pragma once
// A sale or purchase ticket as the service takes it: positions, payments, taxes and totals.
#include "CashBoxRecords.h"
#include "OperatorRecords.h"

#include <cstdint>
#include <string>
#include <vector>

struct TSimplePair
{
    std::string key;
    std::string value;
    bool operator==(const TSimplePair&) const = default;
};
constexpr auto fieldsOf(const TSimplePair*)
{
    using T = TSimplePair;
    return std::make_tuple(ZJ_F(key), ZJ_F(value));
}

struct TSimpleTax
{
    uint32_t taxation_type = 0;
    Currency percent;
    Currency sum;
    bool is_in_total_sum = false;
    bool operator==(const TSimpleTax&) const = default;
};
constexpr auto fieldsOf(const TSimpleTax*)
{
    using T = TSimpleTax;
    return std::make_tuple(ZJ_F(taxation_type), ZJ_F(percent), ZJ_F(sum), ZJ_F(is_in_total_sum));
}

struct TSimpleModifier
{
    std::string name;
    Currency sum;
    std::vector<TSimpleTax> taxes;
    std::vector<TSimplePair> auxiliary;
    bool operator==(const TSimpleModifier&) const = default;
};
constexpr auto fieldsOf(const TSimpleModifier*)
{
    using T = TSimpleModifier;
    return std::make_tuple(ZJ_F(name), ZJ_F(sum), ZJ_F(taxes), ZJ_F(auxiliary));
}

struct TSimpleCommodity
{
    std::string name;
    std::string section_code;
    double quantity = 0;
    Currency price;
    Currency sum;
    std::vector<TSimpleTax> taxes;
    std::string excise_stamp;
    std::string physical_label;
    std::string product_id;
    std::string barcode;
    std::string measure_unit_code;
    std::vector<TSimplePair> auxiliary;
    bool operator==(const TSimpleCommodity&) const = default;
};
constexpr auto fieldsOf(const TSimpleCommodity*)
{
    using T = TSimpleCommodity;
    return std::make_tuple(ZJ_F(name), ZJ_F(section_code), ZJ_F(quantity), ZJ_F(price), ZJ_F(sum), ZJ_F(taxes),
                           ZJ_F(excise_stamp), ZJ_F(physical_label), ZJ_F(product_id), ZJ_F(barcode),
                           ZJ_F(measure_unit_code), ZJ_F(auxiliary));
}

struct TSimpleItem
{
    TItemTypeEnum type = TItemTypeEnum::item_type_unset;
    TSimpleCommodity commodity;
    TSimpleModifier markup;
    TSimpleModifier discount;
    bool operator==(const TSimpleItem&) const = default;
};
constexpr auto fieldsOf(const TSimpleItem*)
{
    using T = TSimpleItem;
    return std::make_tuple(ZJ_F(type), ZJ_F(commodity), ZJ_F(markup), ZJ_F(discount));
}

struct TSimplePayment
{
    TPaymentTypeEnum type = TPaymentTypeEnum::PAYMENT_CASH;
    Currency sum;
    bool operator==(const TSimplePayment&) const = default;
};
constexpr auto fieldsOf(const TSimplePayment*)
{
    using T = TSimplePayment;
    return std::make_tuple(ZJ_F(type), ZJ_F(sum));
}

struct TSimpleAmounts
{
    Currency total;
    Currency taken;
    Currency change;
    TSimpleModifier markup;
    TSimpleModifier discount;
    bool operator==(const TSimpleAmounts&) const = default;
};
constexpr auto fieldsOf(const TSimpleAmounts*)
{
    using T = TSimpleAmounts;
    return std::make_tuple(ZJ_F(total), ZJ_F(taken), ZJ_F(change), ZJ_F(markup), ZJ_F(discount));
}

struct TSimpleDomain
{
    TDomainTypeEnum type = TDomainTypeEnum::DOMAIN_TRADING;
    bool operator==(const TSimpleDomain&) const = default;
};
constexpr auto fieldsOf(const TSimpleDomain*)
{
    using T = TSimpleDomain;
    return std::make_tuple(ZJ_F(type));
}

struct TSimpleTicketRequest
{
    std::string pin;
    uint32_t kkm_ofd_id = 0;
    bool is_printable = false;
    uint32_t image_width = 0;
    float image_scale = 0;
    uint8_t image_pixel_draw_threshold = 0;
    TOperationTypeEnum operation = TOperationTypeEnum::OPERATION_BUY;
    DateTime date_time;
    TKKMOperator operator_; // wire key "operator"
    TSimpleDomain domain;
    std::vector<TSimpleItem> items;
    std::vector<TSimplePayment> payments;
    std::vector<TSimpleTax> taxes;
    TSimpleAmounts amounts;
    std::string customer_iin_or_bin;
    std::vector<TSimplePair> auxiliary;
    bool operator==(const TSimpleTicketRequest&) const = default;
};
constexpr auto fieldsOf(const TSimpleTicketRequest*)
{
    using T = TSimpleTicketRequest;
    return std::make_tuple(ZJ_F(pin), ZJ_F(kkm_ofd_id), ZJ_F(is_printable), ZJ_F(image_width), ZJ_F(image_scale),
                           ZJ_F(image_pixel_draw_threshold), ZJ_F(operation), ZJ_F(date_time),
                           zj::field("operator", &T::operator_), ZJ_F(domain), ZJ_F(items), ZJ_F(payments),
                           ZJ_F(taxes), ZJ_F(amounts), ZJ_F(customer_iin_or_bin), ZJ_F(auxiliary));
}

// The totals of a ticket, summed in 64 bits with every step checked: the positions added one by one, then the
// ticket's own discount or markup applied. A sum that would leave the money range marks the totals out of
// range (and is left as it was), so that such a ticket is never sent.
struct TicketTotals
{
    Currency itemsSum;      // the positions' sums, never below 0
    Currency itemsDiscount; // their own discounts
    Currency itemsMarkup;   // their own markups
    Currency toPay;         // after every discount and markup, never below 0
    bool inRange = true;

    void addItem(const TSimpleItem& item);
    // The ticket's modifier: `kind` 0 discount, 1 markup, anything else none.
    void finish(int kind, Currency modifier);
};
