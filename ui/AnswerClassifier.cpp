#include "AnswerClassifier.h"
#include "JsonMapping.h"

namespace {

int responseCode(const rapidjson::Value& body)
{
    const zj::Value* c = zj::FindMember(body, "response_code");
    if (!c || c->IsNull())
        return 0;
    if (c->IsInt())
        return c->GetInt();
    return -1; // present but not an integer: no code of the catalogue
}

} // namespace

const rapidjson::Value& AnswerVerdict::data() const
{
    static const rapidjson::Value null;
    const zj::Value* data = zj::FindMember(document, "response_data");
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
    zj::ParseDocument(v.document, r.responseBody);
    if (v.document.HasParseError() || !v.document.IsObject()) {
        v.outcome = AnswerOutcome::Unreadable;
        return;
    }
    v.code = responseCode(v.document);
    v.outcome = r.statusCode != 200 || v.code != 0 ? AnswerOutcome::ServiceError : AnswerOutcome::Success;
}
