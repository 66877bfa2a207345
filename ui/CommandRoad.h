#pragma once
// The one road every service command travels: input collected on the UI thread, the form's wait overlay
// shown, the blocking request on a worker thread that touches no control, the answer handed back to the
// UI thread (dropped if the receiver is gone meanwhile), classified, and the success action run.
#include "HttpClient.h"
#include "JsonMapping.h"

#include <QPointer>
#include <QString>

#include <rapidjson/document.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QObject;
class QWidget;

enum class RoadVariant {
    MainWindow,  // every non-200 status is reported
    SeparateForm // only 400, 403, 500 and 501 are reported; other statuses end silently
};

struct ServiceRequest
{
    // Full URL, or empty to use `command` on the settings' base URL.
    std::string url;
    std::string command;
    std::string body; // JSON text; empty means {}
    std::vector<std::pair<std::string, HttpClient::Param>> params;
    // Built on the worker instead of `url` (for a URL that may fail to form); a throw is reported.
    std::function<std::string()> makeUrl;
    // Set by SetBody when the record had no JSON form; the road then sends nothing and says why.
    bool bodyUnwritable = false;

    // `body` := the record's JSON text. A record holding NaN or infinity marks the request instead, so that
    // it is refused rather than sent as {} with the PIN.
    template <class T>
    void SetBody(const T& record, const zj::WriteOptions& options = {})
    {
        std::optional<std::string> text = zj::TryToJSON(record, options);
        bodyUnwritable = !text;
        body = text ? std::move(*text) : std::string();
    }
};

using ResponseHandler = std::function<void(const HttpResponse&)>;
using SuccessHandler = std::function<void(const rapidjson::Value& responseData)>;

// Raw form: shows `form`'s wait overlay, runs the request off the UI thread and calls `onResponse`
// on the UI thread after hiding the overlay, unless `receiver` has been destroyed meanwhile.
void RunServiceRequest(QWidget* form, QObject* receiver, ServiceRequest request, ResponseHandler onResponse);
// Classified form: dialogs for failures as the variant says; `onSuccess` gets "response_data".
void RunServiceCommand(QWidget* form, QObject* receiver, ServiceRequest request, RoadVariant variant,
                       SuccessHandler onSuccess);
// The classification step on its own (used by commands with a variant of their own).
void ClassifyResponse(QWidget* form, const HttpResponse& r, RoadVariant variant, const SuccessHandler& ok);

// The PIN of the last successful connection check, for the "pin" parameter.
std::string Settings_PinCode();

// Ends requests still in flight quickly when the program quits (they are aborted, not awaited for long).
void ShutdownServiceRequests();

// Texts of the protocol.
inline const QString ConnectionErrorTitle = QStringLiteral("Ошибка соединения");
inline const QString ConnectionErrorText = QStringLiteral("Не удается установить соединение с сервером");
inline const QString ErrorTitle = QStringLiteral("Ошибка");
inline const QString UnreadableAnswerText = QStringLiteral("Сервер прислал ответ, который не удалось прочитать.");
