/*
 * Defines value records for three kinds of request, each with a fieldsOf overload that lists its
 * members for the JSON mapping. ZJ_F is given only a member's name, so the local alias T is what
 * ties it to the struct.
 */
#pragma once
// Requests for shift reports, money placement and the reprint of a fiscal document image.
#include "JsonMapping.h"
#include "ServiceEnums.h"

#include <cstdint>
#include <string>

struct TSimpleReportRequest
{
    std::string pin;
    uint32_t kkm_ofd_id = 0;
    bool is_printable = false;
    uint32_t image_width = 0;
    float image_scale = 0;
    uint8_t image_pixel_draw_threshold = 0;
    // A request left at its defaults asks for REPORT_Z, so a caller who wants another report must
    // set this.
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
    // Starts as a deposit; a withdrawal has to be set explicitly.
    TMoneyPlacementEnum operation = TMoneyPlacementEnum::MONEY_PLACEMENT_DEPOSIT;
    double sum = 0; // travels as a double, unlike ticket amounts
    // Compares sum exactly, as binary floating point: 0.1 + 0.2 and 0.3 count as different.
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
    // This number and the next together say which document to reprint; both stay 0 until the
    // caller sets them.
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
