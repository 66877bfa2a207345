#pragma once
// The cash-box record as the service lists it, its configurable part, and the parts they share
// with other records (printer, VAT certificate, advertising lines).
#include "JsonMapping.h"
#include "RegistrationRecords.h"
#include "ServiceEnums.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Non-nullable sums by operation type: purchase, purchase return, sale, sale return.
using TSimpleNonNullableSum = std::array<double, 4>;

struct TVATCertificate
{
    std::string series;
    std::string number;
    bool is_printable = false;
    bool operator==(const TVATCertificate&) const = default;
};
constexpr auto fieldsOf(const TVATCertificate*)
{
    using T = TVATCertificate;
    return std::make_tuple(ZJ_F(series), ZJ_F(number), ZJ_F(is_printable));
}

struct TPrinterEntity
{
    int32_t id = 0;
    std::string name;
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

struct TKKMObject
{
    uint32_t ofd_id = 0; // system identifier for the exchange with the OFD; 0 means no cash box
    uint32_t ofd_token = 0;
    std::string ofd_uid;
    std::string local_name;
    bool use_software_vpn = false;
    TPrinterEntity printer;
    bool auto_withdraw_money = false;
    TVATCertificate vat_certificate;
    std::vector<int64_t> bindings;
    FreeObject custom_data;
    int32_t ID = 0;
    bool is_offline = false;
    bool is_invalid_token = false;
    bool is_blocked = false;
    std::string blocked_info;
    std::vector<TSimpleTicketAD> ads_info;
    TShiftState shift_state = TShiftState::ssClosed;
    DateTime shift_open_date;
    uint32_t fr_shift_number = 0;
    uint32_t shift_document_number = 0;
    uint32_t owner_id = 0;
    DateTime offline_start_date;
    DateTime offline_end_date;
    int32_t offline_ticket_number = 0;
    TSimpleNonNullableSum start_shift_non_nullable_sums{};
    TSimpleNonNullableSum non_nullable_sums{};
    std::string vendor_id; // factory number: five characters of prefix, then milliseconds since 2021-01-01
    uint16_t req_num = 0;
    Currency cash_sum;
    Currency revenue;
    TRegInfoRecord reg_info;

    bool operator==(const TKKMObject&) const = default;

    // An empty text reads as "{}"; text that is not JSON also gives the all-zero record.
    static TKKMObject fromJson(std::string_view text);
    static TKKMObject fromJson(const zj::Value& value);
    std::string asJson(bool indent, bool universalTime) const;
    bool isAssigned() const { return ofd_id != 0; }
    // Decodes `vendorId`, or `vendor_id` when `vendorId` is empty; the zero date-time when it cannot.
    DateTime manufactureDate(std::string_view vendorId = {}) const;
};
constexpr auto fieldsOf(const TKKMObject*)
{
    using T = TKKMObject;
    return std::make_tuple(ZJ_F(ofd_id), ZJ_F(ofd_token), ZJ_F(ofd_uid), ZJ_F(local_name), ZJ_F(use_software_vpn),
                           ZJ_F(printer), ZJ_F(auto_withdraw_money), ZJ_F(vat_certificate), ZJ_F(bindings),
                           ZJ_F(custom_data), ZJ_F(ID), ZJ_F(is_offline), ZJ_F(is_invalid_token), ZJ_F(is_blocked),
                           ZJ_F(blocked_info), ZJ_F(ads_info), ZJ_F(shift_state), ZJ_F(shift_open_date),
                           ZJ_F(fr_shift_number), ZJ_F(shift_document_number), ZJ_F(owner_id),
                           ZJ_F(offline_start_date), ZJ_F(offline_end_date), ZJ_F(offline_ticket_number),
                           ZJ_F(start_shift_non_nullable_sums), ZJ_F(non_nullable_sums), ZJ_F(vendor_id),
                           ZJ_F(req_num), ZJ_F(cash_sum), ZJ_F(revenue), ZJ_F(reg_info));
}

struct TKKMRequest
{
    uint32_t ofd_id = 0;
    uint32_t ofd_token = 0;
    std::string ofd_uid;
    std::string local_name;
    bool use_software_vpn = false;
    TPrinterEntity printer;
    bool auto_withdraw_money = false;
    TVATCertificate vat_certificate;
    FreeObject custom_data;
    std::vector<int64_t> bindings;
    bool operator==(const TKKMRequest&) const = default;
};
constexpr auto fieldsOf(const TKKMRequest*)
{
    using T = TKKMRequest;
    return std::make_tuple(ZJ_F(ofd_id), ZJ_F(ofd_token), ZJ_F(ofd_uid), ZJ_F(local_name), ZJ_F(use_software_vpn),
                           ZJ_F(printer), ZJ_F(auto_withdraw_money), ZJ_F(vat_certificate), ZJ_F(custom_data),
                           ZJ_F(bindings));
}

// Manufacture date encoded in a factory number; the zero date-time when it cannot be decoded.
DateTime manufactureDateFromVendorId(std::string_view vendorId);
// Factory number for an OFD prefix and a moment in local time (the inverse of the decoding).
std::string makeVendorId(std::string_view prefix, int64_t millisecondsSince2021);
