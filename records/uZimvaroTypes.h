/*
 * Declares the plain records the program passes around and gives each one a defaulted operator==
 * and a fieldsOf overload that lists its members with their keys. Records nest by value or in
 * vectors, so a record has to be defined after the ones it holds. A new member joins operator== by
 * itself but not fieldsOf: left out there, it is missing from the tuple and nothing fails to
 * compile. The pointer argument of fieldsOf selects the overload by its type and is not read, so a
 * null pointer is enough.
 */
#pragma once
// Printers, VAT data, shift state, the request records of tickets, reports, money placement and document
// images, the extended answers, and the OFD-protocol enumerations and money class they reuse.
#include "uTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Values count from 0 in the order written, here ssClosed 0 and ssOpened 1. Inserting a member
// ahead of an existing one renumbers those after it; this holds for the enumerations below too.
enum class TShiftState : int { ssClosed, ssOpened };
enum class TPrinterType : int { ptUnknown, ptCOM, ptVCL, ptBluetooth };

// OFD protocol enumerations: their members keep the protocol's upper-case names.
enum class TOperationTypeEnum : int { OPERATION_BUY, OPERATION_BUY_RETURN, OPERATION_SELL, OPERATION_SELL_RETURN };
// PAYMENT_CASH is 0 and is also what TSimplePayment starts with, so a payment whose type was not
// set reads as cash.
enum class TPaymentTypeEnum : int { PAYMENT_CASH, PAYMENT_CARD, PAYMENT_CREDIT, PAYMENT_TARE, PAYMENT_MOBILE };
enum class TDomainTypeEnum : int {
    DOMAIN_TRADING, DOMAIN_SERVICES, DOMAIN_GASOIL, DOMAIN_HOTELS, DOMAIN_TAXI, DOMAIN_PARKING
};
// Zero is an explicit "unset" here, while in the other protocol enumerations of this header zero
// is a real kind. The real kinds therefore run from ITEM_TYPE_COMMODITY = 1 to
// ITEM_TYPE_STORNO_DISCOUNT = 6.
enum class TItemTypeEnum : int {
    item_type_unset, ITEM_TYPE_COMMODITY, ITEM_TYPE_STORNO_COMMODITY, ITEM_TYPE_MARKUP, ITEM_TYPE_STORNO_MARKUP,
    ITEM_TYPE_DISCOUNT, ITEM_TYPE_STORNO_DISCOUNT
};
enum class TReportTypeEnum : int { REPORT_Z, REPORT_X, REPORT_SECTIONS, REPORT_OPERATORS };
enum class TMoneyPlacementEnum : int { MONEY_PLACEMENT_DEPOSIT, MONEY_PLACEMENT_WITHDRAWAL };
enum class TTicketAdTypeEnum : int { TICKET_AD_OFD, TICKET_AD_ORG, TICKET_AD_POS, TICKET_AD_KKM, TICKET_AD_INFO };

// Non-nullable sums by operation type: purchase, purchase return, sale, sale return.
using TSimpleNonNullableSum = std::array<double, 4>;

struct TVATCertificate
{
    std::string series;
    std::string number;
    bool is_printable = false;
    // Compares member by member in declaration order. Each member type needs an operator== of its
    // own; without one this operator is deleted and comparing the record stops compiling.
    bool operator==(const TVATCertificate&) const = default;
};
// T must name the record itself, because entries are built from pointers to its members, as the
// spelled-out &T::operator_ of the ticket request shows. When copying an overload for a new
// record, change both the parameter type and T.
constexpr auto fieldsOf(const TVATCertificate*)
{
    using T = TVATCertificate;
    return std::make_tuple(ZJ_F(series), ZJ_F(number), ZJ_F(is_printable));
}

struct TPrinterEntity
{
    int32_t id = 0;
    std::string name;
    // Starts as ptUnknown, so a printer whose type was not set can be told apart from a COM, VCL
    // or Bluetooth one.
    TPrinterType type = TPrinterType::ptUnknown;
    bool operator==(const TPrinterEntity&) const = default;
};
constexpr auto fieldsOf(const TPrinterEntity*)
{
    using T = TPrinterEntity;
    return std::make_tuple(ZJ_F(id), ZJ_F(name), ZJ_F(type));
}

struct TSimpleTicketAdInfo
{
    TTicketAdTypeEnum type = TTicketAdTypeEnum::TICKET_AD_OFD;
    uint64_t version = 0;
    bool operator==(const TSimpleTicketAdInfo&) const = default;
};
constexpr auto fieldsOf(const TSimpleTicketAdInfo*)
{
    using T = TSimpleTicketAdInfo;
    return std::make_tuple(ZJ_F(type), ZJ_F(version));
}

struct TSimpleTicketAD
{
    TSimpleTicketAdInfo info;
    std::string Text;
    bool operator==(const TSimpleTicketAD&) const = default;
};
constexpr auto fieldsOf(const TSimpleTicketAD*)
{
    using T = TSimpleTicketAD;
    return std::make_tuple(ZJ_F(info), ZJ_F(Text));
}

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
    // A bare number: this header has no enumeration for it, so the compiler does not check the
    // value.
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

// One shape serves both markups and discounts. Which of the two it is follows from the member
// holding it, in TSimpleItem and in TSimpleAmounts, and not from anything inside.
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
    // A double, while price and sum are Currency. The record does not derive sum from price and
    // quantity, so whoever fills it sets all three. A NaN here would make the record unequal even
    // to its own copy.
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

// An item carries a commodity, a markup and a discount whatever its type is, since they are plain
// members. Nothing ties type to the part that was filled, so the two have to be set together.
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

// Totals of the whole ticket, with a markup and a discount separate from those of the items. The
// three sums are stored as given; change is not worked out from taken and total.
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
    // The image settings are repeated as separate members in the report and reprint requests, with
    // no shared base, so a change to them has to be made in three records and their fieldsOf
    // overloads.
    uint32_t image_width = 0;
    float image_scale = 0;
    // Holds 0 to 255; a larger number wraps when converted, so 256 would arrive as 0.
    uint8_t image_pixel_draw_threshold = 0;
    TOperationTypeEnum operation = TOperationTypeEnum::OPERATION_BUY;
    TDateTime date_time;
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
// "operator" is a C++ keyword and cannot name a member, so that entry gives its key by hand
// instead of going through the macro. Renaming the member leaves the key as it is.
constexpr auto fieldsOf(const TSimpleTicketRequest*)
{
    using T = TSimpleTicketRequest;
    return std::make_tuple(ZJ_F(pin), ZJ_F(kkm_ofd_id), ZJ_F(is_printable), ZJ_F(image_width), ZJ_F(image_scale),
                           ZJ_F(image_pixel_draw_threshold), ZJ_F(operation), ZJ_F(date_time),
                           zj::field("operator", &T::operator_), ZJ_F(domain), ZJ_F(items), ZJ_F(payments),
                           ZJ_F(taxes), ZJ_F(amounts), ZJ_F(customer_iin_or_bin), ZJ_F(auxiliary));
}

struct TSimpleReportRequest
{
    std::string pin;
    uint32_t kkm_ofd_id = 0;
    bool is_printable = false;
    uint32_t image_width = 0;
    float image_scale = 0;
    uint8_t image_pixel_draw_threshold = 0;
    // REPORT_Z is the default, so a caller that wants another kind of report has to set this
    // member.
    TReportTypeEnum report_type = TReportTypeEnum::REPORT_Z;
    bool operator==(const TSimpleReportRequest&) const = default;
};
constexpr auto fieldsOf(const TSimpleReportRequest*)
{
    using T = TSimpleReportRequest;
    return std::make_tuple(ZJ_F(pin), ZJ_F(kkm_ofd_id), ZJ_F(is_printable), ZJ_F(image_width), ZJ_F(image_scale),
                           ZJ_F(image_pixel_draw_threshold), ZJ_F(report_type));
}

struct TSimpleMoneyPlacementRequest
{
    std::string pin;
    uint32_t kkm_ofd_id = 0;
    // The direction of the money is held here and not in the sign of sum; a request left at its
    // defaults is a deposit.
    TMoneyPlacementEnum operation = TMoneyPlacementEnum::MONEY_PLACEMENT_DEPOSIT;
    double sum = 0; // travels as a double, unlike ticket amounts
    bool operator==(const TSimpleMoneyPlacementRequest&) const = default;
};
constexpr auto fieldsOf(const TSimpleMoneyPlacementRequest*)
{
    using T = TSimpleMoneyPlacementRequest;
    return std::make_tuple(ZJ_F(pin), ZJ_F(kkm_ofd_id), ZJ_F(operation), ZJ_F(sum));
}

struct TSimpleReprintRequest
{
    std::string pin;
    uint32_t kkm_ofd_id = 0;
    bool is_printable = false;
    uint32_t image_width = 0;
    float image_scale = 0;
    uint8_t image_pixel_draw_threshold = 0;
    // The shift number and the document number within it together pick the document.
    // TExtendedResponse has the same pair with the same names and types, so the values of an
    // answer fit here unchanged.
    int32_t fr_shift_number = 0;
    int32_t shift_document_number = 0;
    bool is_original = false;
    bool operator==(const TSimpleReprintRequest&) const = default;
};
constexpr auto fieldsOf(const TSimpleReprintRequest*)
{
    using T = TSimpleReprintRequest;
    return std::make_tuple(ZJ_F(pin), ZJ_F(kkm_ofd_id), ZJ_F(is_printable), ZJ_F(image_width), ZJ_F(image_scale),
                           ZJ_F(image_pixel_draw_threshold), ZJ_F(fr_shift_number), ZJ_F(shift_document_number),
                           ZJ_F(is_original));
}

struct TExtendedResponse
{
    // Kept as a raw byte, so a value without a known name can still be stored; CommandTypeName
    // turns it into text.
    uint8_t command_type = 0;
    bool is_offline = false;
    bool is_invalid_token = false;
    std::string kkm_local_name;
    std::string operator_name;
    int32_t fr_shift_number = 0;
    int32_t shift_document_number = 0;
    TShiftState shift_state = TShiftState::ssClosed;
    TRegInfoRecord reg_info;
    TVATCertificate vat_certificate;
    TFreeObject body;
    std::vector<TSimpleTicketAD> ads_info;
    bool operator==(const TExtendedResponse&) const = default;
};
constexpr auto fieldsOf(const TExtendedResponse*)
{
    using T = TExtendedResponse;
    return std::make_tuple(ZJ_F(command_type), ZJ_F(is_offline), ZJ_F(is_invalid_token), ZJ_F(kkm_local_name),
                           ZJ_F(operator_name), ZJ_F(fr_shift_number), ZJ_F(shift_document_number),
                           ZJ_F(shift_state), ZJ_F(reg_info), ZJ_F(vat_certificate), ZJ_F(body), ZJ_F(ads_info));
}

// Name of a `command_type` value ("COMMAND_TICKET", ..., "UNKNOWN_COMMAND_TYPE").
std::string CommandTypeName(uint8_t commandType);

// Adds the ticket's own data to the common answer. The defaulted comparison covers the base part
// first, then the members below.
struct TExtendedTicketResponse : TExtendedResponse
{
    std::string fiscal_id;
    std::string qr_code;
    std::string ofd_name;
    std::string ofd_url;
    bool operator==(const TExtendedTicketResponse&) const = default;
};
// Puts the base fields first and the ticket's own after them, so a field added to
// TExtendedResponse's overload appears here too. Without this overload the pointer would convert
// to the base type, and the four fields here would be dropped without an error.
constexpr auto fieldsOf(const TExtendedTicketResponse*)
{
    using T = TExtendedTicketResponse;
    return std::tuple_cat(fieldsOf(static_cast<const TExtendedResponse*>(nullptr)),
                          std::make_tuple(ZJ_F(fiscal_id), ZJ_F(qr_code), ZJ_F(ofd_name), ZJ_F(ofd_url)));
}

struct TExtendedReportResponse : TExtendedResponse
{
    // A raw byte, unlike the report request, which uses TReportTypeEnum; comparing the two takes a
    // cast.
    uint8_t report_type = 0;
    // The length is not fixed by the type and may be zero, so check it before indexing.
    std::vector<Currency> total_payments;
    bool operator==(const TExtendedReportResponse&) const = default;
};
constexpr auto fieldsOf(const TExtendedReportResponse*)
{
    using T = TExtendedReportResponse;
    return std::tuple_cat(fieldsOf(static_cast<const TExtendedResponse*>(nullptr)),
                          std::make_tuple(ZJ_F(report_type), ZJ_F(total_payments)));
}

// An amount of the OFD protocol in whole units and hundredths.
struct TMoney
{
    // Both parts are unsigned, so the sign travels apart, as the `negative` argument of
    // MoneyToCurrency. 12 bills and 34 coins are 12.34, or 123400 ten-thousandths. The type does
    // not keep coins below 100.
    uint64_t bills = 0;
    uint32_t coins = 0;
    bool operator==(const TMoney&) const = default;
};
constexpr auto fieldsOf(const TMoney*)
{
    using T = TMoney;
    return std::make_tuple(ZJ_F(bills), ZJ_F(coins));
}
// (bills + coins / 100) in ten-thousandths, rounded half to even; negated when `negative`.
Currency MoneyToCurrency(const TMoney& m, bool negative);

struct TResultRecord
{
    uint8_t ResultCode = 0;
    std::string ResultText;
    bool operator==(const TResultRecord&) const = default;
};
constexpr auto fieldsOf(const TResultRecord*)
{
    using T = TResultRecord;
    return std::make_tuple(ZJ_F(ResultCode), ZJ_F(ResultText));
}
