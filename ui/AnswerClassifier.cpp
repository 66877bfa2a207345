#include "AnswerClassifier.h"
#include "JsonMapping.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

// The answer's "response_code": 0 when it has none. A number written as a double ("0.0") is the same code
// when it is a whole number; nullopt when it is no number at all ("0", true, an object) or a fraction: the
// answer cannot be read, and whether the service did anything is not known from it.
std::optional<int> responseCode(const rapidjson::Value& body)
{
    const zj::Value* c = zj::findMember(body, "response_code");
    if (!c || c->IsNull())
        return 0;
    if (c->IsInt())
        return c->GetInt();
    if (c->IsInt64() || c->IsUint64())
        return -1; // an integer, but no code of the catalogue: an error all the same
    if (c->IsDouble()) {
        const double d = c->GetDouble();
        if (d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max() && std::trunc(d) == d)
            return static_cast<int>(d);
    }
    return std::nullopt;
}

} // namespace

const rapidjson::Value& AnswerVerdict::data() const
{
    static const rapidjson::Value null;
    const zj::Value* data = zj::findMember(document, "response_data");
    return data ? *data : null;
}

void classifyAnswer(const HttpResponse& r, RoadVariant variant, AnswerVerdict& v)
{
    if (r.statusCode < 0) {
        v.outcome = AnswerOutcome::TransportFailure;
        v.failureText = r.statusText;
        return;
    }
    if (r.statusCode == 0) {
        v.outcome = AnswerOutcome::NoConnection;
        return;
    }
    if (r.statusCode != 200 && variant == RoadVariant::SeparateForm &&
        !(r.statusCode == 400 || r.statusCode == 403 || r.statusCode == 500 || r.statusCode == 501)) {
        v.outcome = AnswerOutcome::Silent;
        return;
    }
    zj::parseDocument(v.document, r.responseBody);
    if (v.document.HasParseError() || !v.document.IsObject()) {
        v.outcome = AnswerOutcome::Unreadable;
        return;
    }
    const std::optional<int> code = responseCode(v.document);
    if (!code) {
        v.outcome = AnswerOutcome::Unreadable;
        return;
    }
    v.code = *code;
    v.outcome = r.statusCode != 200 || v.code != 0 ? AnswerOutcome::ServiceError : AnswerOutcome::Success;
}
