#pragma once
// What a service answer amounts to, worked out without any widget: the command road judges each answer with
// this on its worker thread and only acts on the verdict on the UI thread.
#include "HttpClient.h"
#include "JsonMapping.h"

#include <rapidjson/document.h>

#include <memory>
#include <string>

enum class RoadVariant {
    MainWindow,  // every non-200 status is reported
    SeparateForm // only 400, 403, 500 and 501 are reported; other statuses end silently
};

enum class AnswerOutcome { TransportFailure, NoConnection, Silent, Unreadable, ServiceError, Success };

struct AnswerVerdict
{
    AnswerOutcome outcome = AnswerOutcome::NoConnection;
    int code = 0;            // "response_code" of a service error; -1 for an integer beyond the catalogue's
    std::string failureText; // why a request failed before any exchange
    rapidjson::Document document;
    std::shared_ptr<void> converted;

    // "response_data" of the parsed answer; a null value when it has none.
    const rapidjson::Value& data() const;
};

// Fills `v` from the answer `r` as `variant` reads it. Never throws for any status or body.
void classifyAnswer(const HttpResponse& r, RoadVariant variant, AnswerVerdict& v);
