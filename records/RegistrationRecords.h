/*
 * Holds registration data and OFD connection settings as plain value records, each paired with a
 * fieldsOf overload that ties field names to members. The overload takes a pointer only so that
 * overload resolution can pick the type; the pointer is unnamed and never read. TRegInfoRecord
 * gathers the org, pos and kkm parts and asks them in turn whether they are assigned. A member
 * added to a struct takes part in its defaulted comparison at once, but joins the field list only
 * when it is added to fieldsOf too.
 */
#pragma once
// Registration data of a cash box, fiscal data operators (OFD) and their proxies.
#include "JsonMapping.h"

#include <cstdint>
#include <string>

struct TProxyRecord
{
    std::string host; // empty: no proxy
    uint16_t port = 0;
    std::string username;
    std::string password;
    // Covers the credentials too, so two records that differ only in the password are unequal.
    bool operator==(const TProxyRecord&) const = default;
};
constexpr auto fieldsOf(const TProxyRecord*)
{
    using T = TProxyRecord;
    return std::make_tuple(zj::field("host", &T::host), zj::field("port", &T::port),
                           zj::field("username", &T::username), zj::field("password", &T::password));
}

struct TRegInfoRecord_org
{
    std::string title;
    std::string address;
    std::string inn; // ИИН/БИН of the organisation
    uint32_t taxation_type = 0;
    std::string okved;
    int32_t tenantId = 0;
    bool isAssigned() const;
    bool operator==(const TRegInfoRecord_org&) const = default;
};
constexpr auto fieldsOf(const TRegInfoRecord_org*)
{
    using T = TRegInfoRecord_org;
    return std::make_tuple(zj::field("title", &T::title), zj::field("address", &T::address),
                           zj::field("inn", &T::inn), zj::field("taxation_type", &T::taxation_type),
                           zj::field("okved", &T::okved), zj::field("tenantId", &T::tenantId));
}

struct TRegInfoRecord_pos
{
    std::string title;
    std::string address;
    // One of the two texts is enough, and a lone space already counts, since nothing is trimmed.
    bool isAssigned() const { return !title.empty() || !address.empty(); }
    bool operator==(const TRegInfoRecord_pos&) const = default;
};
constexpr auto fieldsOf(const TRegInfoRecord_pos*)
{
    using T = TRegInfoRecord_pos;
    return std::make_tuple(zj::field("title", &T::title), zj::field("address", &T::address));
}

struct TRegInfoRecord_kkm
{
    std::string point_of_payment_number;
    std::string terminal_number;
    std::string fns_kkm_id; // РНМ
    std::string serial_number;
    std::string kkm_id;
    bool isAssigned() const;
    bool operator==(const TRegInfoRecord_kkm&) const = default;
};
constexpr auto fieldsOf(const TRegInfoRecord_kkm*)
{
    using T = TRegInfoRecord_kkm;
    return std::make_tuple(zj::field("point_of_payment_number", &T::point_of_payment_number),
                           zj::field("terminal_number", &T::terminal_number), zj::field("fns_kkm_id", &T::fns_kkm_id),
                           zj::field("serial_number", &T::serial_number), zj::field("kkm_id", &T::kkm_id));
}

struct TRegInfoRecord
{
    TRegInfoRecord_org org;
    TRegInfoRecord_pos pos;
    TRegInfoRecord_kkm kkm;
    // Stops at the first assigned part, so true means that at least one of the three holds data,
    // not that all are filled.
    bool isAssigned() const { return kkm.isAssigned() || pos.isAssigned() || org.isAssigned(); }
    bool operator==(const TRegInfoRecord&) const = default;
};
constexpr auto fieldsOf(const TRegInfoRecord*)
{
    using T = TRegInfoRecord;
    return std::make_tuple(zj::field("org", &T::org), zj::field("pos", &T::pos), zj::field("kkm", &T::kkm));
}

struct TOfdRecord
{
    std::string uid;
    std::string name;
    std::string host;
    uint16_t port = 0;
    std::string vendorIdPrefix;
    std::string consumerAddress;
    // Held by value: a default TOfdRecord carries a proxy with an empty host, and comparing two
    // OFD records compares their proxies as well.
    TProxyRecord proxy;
    bool operator==(const TOfdRecord&) const = default;
};
constexpr auto fieldsOf(const TOfdRecord*)
{
    using T = TOfdRecord;
    return std::make_tuple(zj::field("uid", &T::uid), zj::field("name", &T::name), zj::field("host", &T::host),
                           zj::field("port", &T::port), zj::field("vendorIdPrefix", &T::vendorIdPrefix),
                           zj::field("consumerAddress", &T::consumerAddress), zj::field("proxy", &T::proxy));
}
