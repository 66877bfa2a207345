// Every service record read from arbitrary text by the one generic reader, written again and read back.
// The first input byte chooses the record; the rest is the JSON text.
//
// Invariants: reading never crashes; whatever the reader accepted the writer can write, in every option;
// the written text reads back, and writing that again gives the same text (the wire form is stable).
#include "FuzzCheck.h"

#include "CashBoxRecords.h"
#include "OperatorRecords.h"
#include "RegistrationRecords.h"
#include "ReportRecords.h"
#include "ResponseRecords.h"
#include "TicketRecords.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

template <class T>
void roundTrip(std::string_view text)
{
    T a;
    if (!zj::fromJson(text, a))
        return;
    const std::optional<std::string> t1 = zj::tryToJson(a);
    FUZZ_CHECK(t1.has_value());
    T b;
    FUZZ_CHECK(zj::fromJson(*t1, b));
    const std::optional<std::string> t2 = zj::tryToJson(b);
    FUZZ_CHECK(t2.has_value());
    FUZZ_CHECK(*t1 == *t2);

    // Indented with universal-time date-times: the text must read back to the same record.
    const std::optional<std::string> u = zj::tryToJson(a, zj::WriteOptions{true, true});
    FUZZ_CHECK(u.has_value());
    T c;
    FUZZ_CHECK(zj::fromJson(*u, c));
    FUZZ_CHECK(zj::tryToJson(c) == t1);
}

// The cash box also through its own entry points, as the pages use it.
void cashBox(std::string_view text)
{
    const TKKMObject k = TKKMObject::fromJson(text);
    (void)k.isAssigned();
    (void)k.reg_info.isAssigned();
    (void)k.manufactureDate();
    (void)k.custom_data.stringMember("AdvertisingText");
    const TKKMObject withText = [&] {
        TKKMObject copy = k;
        copy.custom_data = FreeObject::withString(k.custom_data, "AdvertisingText", text.substr(0, 16));
        return copy;
    }();
    const std::string compact = withText.asJson(false, false);
    FUZZ_CHECK(!compact.empty());
    FUZZ_CHECK(TKKMObject::fromJson(compact) == TKKMObject::fromJson(withText.asJson(true, false)));
}

using Readers = std::tuple<TVATCertificate, TPrinterEntity, TSimpleTicketAdInfo, TSimpleTicketAD, TKKMObject,
                           TKKMRequest, TKKMOperator, TProxyRecord, TRegInfoRecord_org, TRegInfoRecord_pos,
                           TRegInfoRecord_kkm, TRegInfoRecord, TOfdRecord, TSimpleReportRequest,
                           TSimpleMoneyPlacementRequest, TSimpleReprintRequest, TExtendedResponse,
                           TExtendedTicketResponse, TExtendedReportResponse, TMoney, TResultRecord, TSimplePair,
                           TSimpleTax, TSimpleModifier, TSimpleCommodity, TSimpleItem, TSimplePayment,
                           TSimpleAmounts, TSimpleDomain, TSimpleTicketRequest,
                           // the list answers
                           std::vector<TKKMObject>, std::vector<TKKMOperator>, std::vector<TOfdRecord>>;

template <size_t... Is>
void dispatch(size_t which, std::string_view text, std::index_sequence<Is...>)
{
    (void)((which == Is ? (roundTrip<std::tuple_element_t<Is, Readers>>(text), true) : false) || ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    constexpr size_t count = std::tuple_size_v<Readers>;
    const size_t which = data[0] % (count + 1);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (which == count)
        cashBox(text);
    else
        dispatch(which, text, std::make_index_sequence<count>{});
    return 0;
}
