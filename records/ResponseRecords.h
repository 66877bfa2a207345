/*
 * Describes the service's answers as value records. TExtendedResponse carries what ticket and
 * report answers share; the two derived records inherit it and append their own members. Their
 * fieldsOf overloads mirror this by joining the base's tuple with their own, so a field added to
 * the base list reaches both. TMoney and TResultRecord stand alone, and moneyToCurrency takes the
 * sign separately because TMoney's members are unsigned.
 */
#pragma once
// The extended answers of tickets and reports, and the OFD protocol's money and result records.
#include "CashBoxRecords.h"

#include <cstdint>
#include <string>
#include <vector>

struct TExtendedResponse
{
    // Kept as the raw number, so a code without a name is still preserved; commandTypeName then
    // answers "UNKNOWN_COMMAND_TYPE".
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
    FreeObject body;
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
std::string commandTypeName(uint8_t commandType);

struct TExtendedTicketResponse : TExtendedResponse
{
    std::string fiscal_id;
    std::string qr_code;
    std::string ofd_name;
    std::string ofd_url;
    // The defaulted comparison includes the inherited part, not just the members declared here.
    bool operator==(const TExtendedTicketResponse&) const = default;
};
constexpr auto fieldsOf(const TExtendedTicketResponse*)
{
    using T = TExtendedTicketResponse;
    // The cast gives nullptr the type that selects the base's overload. The base's fields come
    // first in the joined tuple.
    return std::tuple_cat(fieldsOf(static_cast<const TExtendedResponse*>(nullptr)),
                          std::make_tuple(ZJ_F(fiscal_id), ZJ_F(qr_code), ZJ_F(ofd_name), ZJ_F(ofd_url)));
}

struct TExtendedReportResponse : TExtendedResponse
{
    // A plain number, while the report request uses TReportTypeEnum, so comparing the two needs a
    // cast.
    uint8_t report_type = 0;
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
    uint64_t bills = 0;
    uint32_t coins = 0;
    // Compares the parts, not the amount: {1, 250} and {3, 50} both convert to 3.50 but are
    // unequal here.
    bool operator==(const TMoney&) const = default;
};
constexpr auto fieldsOf(const TMoney*)
{
    using T = TMoney;
    return std::make_tuple(ZJ_F(bills), ZJ_F(coins));
}
// (bills + coins / 100) in ten-thousandths, rounded half to even; negated when `negative`.
Currency moneyToCurrency(const TMoney& m, bool negative);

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
