// The classification of service answers: any status and any body, in both variants of the command road.
// The first two bytes choose the status and the variant; the rest is the body.
//
// Invariants: classification never crashes; success only for status 200 with a JSON object whose
// "response_code" is absent, null or 0; an error text is looked up for every service error; the silent end
// only for the separate forms' unlisted statuses.
#include "FuzzCheck.h"

#include "AnswerClassifier.h"
#include "CashBoxRecords.h"
#include "ErrorCatalogue.h"
#include "OperatorRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static const int32_t statuses[] = {200, 200, 200, 200, 0, -1, 400, 403, 404, 500, 501, 502, 301, 204, 100, 999};
    const int32_t status = statuses[data[0] % 16];
    const RoadVariant variant = data[1] % 2 ? RoadVariant::SeparateForm : RoadVariant::MainWindow;

    HttpResponse r;
    r.statusCode = status;
    r.statusText = "reason";
    r.responseBody.assign(reinterpret_cast<const char*>(data + 2), size - 2);

    AnswerVerdict v;
    classifyAnswer(r, variant, v);
    switch (v.outcome) {
    case AnswerOutcome::TransportFailure: FUZZ_CHECK(status < 0); break;
    case AnswerOutcome::NoConnection: FUZZ_CHECK(status == 0); break;
    case AnswerOutcome::Silent:
        FUZZ_CHECK(variant == RoadVariant::SeparateForm && status != 200 && status != 400 && status != 403 &&
                   status != 500 && status != 501);
        break;
    case AnswerOutcome::Unreadable: FUZZ_CHECK(status > 0); break;
    case AnswerOutcome::ServiceError:
        FUZZ_CHECK(v.document.IsObject());
        FUZZ_CHECK(status != 200 || v.code != 0);
        (void)errorTextByCode(v.code);
        break;
    case AnswerOutcome::Success: {
        FUZZ_CHECK(status == 200 && v.code == 0 && v.document.IsObject());
        // What the pages then read from "response_data".
        const rapidjson::Value& data = v.data();
        std::vector<TKKMObject> boxes;
        zj::readValue(data, boxes);
        for (const TKKMObject& k : boxes)
            FUZZ_CHECK(zj::tryToJson(k).has_value());
        std::vector<TKKMOperator> operators;
        zj::readValue(data, operators);
        for (const TKKMOperator& o : operators)
            FUZZ_CHECK(zj::tryToJson(o).has_value());
        break;
    }
    }
    return 0;
}
