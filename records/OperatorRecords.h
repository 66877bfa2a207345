#pragma once
// A cash-box operator: name, PIN, role and the cash boxes it may use.
#include "JsonMapping.h"
#include "ServiceEnums.h"

#include <cstdint>
#include <string>
#include <vector>

struct TKKMOperator
{
    uint32_t id = 0;
    std::string name;
    std::string access_pin;
    TKKMOperatorRole role = TKKMOperatorRole::lrUnknown;
    std::string email;
    uint32_t owner_id = 0;
    std::vector<int64_t> bindings; // IDs of the cash boxes the operator may use
    FreeObject custom_data;
    bool operator==(const TKKMOperator&) const = default;
};
constexpr auto fieldsOf(const TKKMOperator*)
{
    using T = TKKMOperator;
    return std::make_tuple(zj::field("id", &T::id), zj::field("name", &T::name),
                           zj::field("access_pin", &T::access_pin), zj::field("role", &T::role),
                           zj::field("email", &T::email), zj::field("owner_id", &T::owner_id),
                           zj::field("bindings", &T::bindings), zj::field("custom_data", &T::custom_data));
}
