#pragma once
// The one road every service command travels: input collected on the UI thread, the form's wait overlay
// shown, the blocking request on a worker thread that touches no control, the answer handed back to the
// UI thread (dropped if the receiver is gone meanwhile), classified, and the success action run.
#include "AnswerClassifier.h"
#include "HttpClient.h"
#include "JsonMapping.h"
#include "TranslatableText.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <rapidjson/document.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;
class WaitOverlay;

struct ServiceRequest
{
    // Full URL, or empty to use `command` on the session's base URL.
    std::string url;
    std::string command;
    std::string body; // JSON text; empty means {}
    std::vector<std::pair<std::string, HttpClient::Param>> params;
    // Built on the worker instead of `url` (for a URL that may fail to form); a throw is reported.
    std::function<std::string()> makeUrl;
    // Runs on the worker with the answer before it goes back to the UI thread (parsing, mapping); it may
    // take the body away once it has read it. It must not throw and touches no control.
    std::function<void(HttpResponse&)> onWorkerAnswer;

    // Set by setBody when the record had no JSON form; the road then sends nothing and says why.
    bool bodyUnwritable = false;
    // Whether the command changes something at the service. Unset: decided by `command`
    // (isStateChangingCommand). While one such command from a page or separate window is in flight, a second
    // one from the same page or window is refused with a short dialog.
    std::optional<bool> changesState;
    // The caller shows and hides the form's wait overlay itself (a sequence of commands under one overlay).
    bool overlayByCaller = false;

    // `body` := the record's JSON text. A record holding NaN or infinity marks the request instead, so that
    // it is refused rather than sent as {} with the PIN.
    template <class T>
    void setBody(const T& record, const zj::WriteOptions& options = {})
    {
        std::optional<std::string> text = zj::tryToJson(record, options);
        bodyUnwritable = !text;
        body = text ? std::move(*text) : std::string();
    }
};

using ResponseHandler = std::function<void(const HttpResponse&)>;
using SuccessHandler = std::function<void(const rapidjson::Value& responseData)>;

// Raw form: shows `form`'s wait overlay, runs the request off the UI thread and calls `onResponse`
// on the UI thread after hiding the overlay, unless `receiver` has been destroyed meanwhile.
void runServiceRequest(QWidget* form, QObject* receiver, ServiceRequest request, ResponseHandler onResponse);
// Classified form: dialogs for failures as the variant says; `onSuccess` gets "response_data".
// The body is parsed and classified on the worker; the UI thread only reports or runs `onSuccess`.
void runServiceCommand(QWidget* form, QObject* receiver, ServiceRequest request, RoadVariant variant,
                       SuccessHandler onSuccess);
// As above, and `convert` also makes its result of "response_data" on the worker (reading records,
// building texts), so that the UI thread only applies it. A throw from either is reported as an
// unreadable answer. The parsed document is freed on the worker once converted.
template <class T>
void runServiceCommand(QWidget* form, QObject* receiver, ServiceRequest request, RoadVariant variant,
                       std::function<T(const rapidjson::Value& responseData)> convert,
                       std::function<void(T& converted)> onSuccess);
// The classification step on its own (used by commands with a variant of their own).
void classifyResponse(QWidget* form, const HttpResponse& r, RoadVariant variant, const SuccessHandler& ok);

namespace road_detail {
// Type-erased converter and handler of the template form above.
using Convert = std::function<std::shared_ptr<void>(const rapidjson::Value&)>;
using Apply = std::function<void(const rapidjson::Value&, void*)>;
void runConverted(QWidget* form, QObject* receiver, ServiceRequest request, RoadVariant variant, Convert convert,
                  Apply apply);
} // namespace road_detail

template <class T>
void runServiceCommand(QWidget* form, QObject* receiver, ServiceRequest request, RoadVariant variant,
                       std::function<T(const rapidjson::Value& responseData)> convert,
                       std::function<void(T& converted)> onSuccess)
{
    road_detail::runConverted(
        form, receiver, std::move(request), variant,
        [convert = std::move(convert)](const rapidjson::Value& data) -> std::shared_ptr<void> {
            return std::make_shared<T>(convert(data));
        },
        [onSuccess = std::move(onSuccess)](const rapidjson::Value&, void* converted) {
            if (onSuccess)
                onSuccess(*static_cast<T*>(converted));
        });
}

// The form's own wait overlay ("WaitLayout"), or nullptr.
WaitOverlay* formWaitLayout(QWidget* form);

// Commands that carry the session's PIN as the "pin" parameter; the road adds it unless the request names one
// itself (the connection check sends the PIN typed on the page).
bool carriesPin(const std::string& command);
// Commands that change something at the service: adding, saving, deleting, money placement, reports, tickets.
bool isStateChangingCommand(const std::string& command);
// Who is held while a state-changing command is on its way: the receiver when it is a widget (a page of the
// main window, a separate window), otherwise the form. Another page's commands are not held back.
QObject* stateChangeHolder(QWidget* form, QObject* receiver);
// Whether a state-changing command sent by `holder` (a page or a separate window) is still waiting for its
// answer. A button that sends one may fold this into its enabling rule; the road announces every change
// through stateChangeNotifier().
bool stateChangeInFlight(const QObject* holder);
// Keeps `holder` marked as waiting for as long as the returned token lives (a command made of several
// exchanges, such as a check before and after it). Tokens and commands in flight add up.
std::shared_ptr<void> holdStateChanges(QObject* holder);
// Runs `f` at once on the UI thread, or queues it there from any other thread: state the UI thread reads is
// only ever changed there, even when the last owner of a callback lets go of it on a worker.
void runOnUiThread(std::function<void()> f);

// Tells pages and forms when their state-changing command starts or ends.
class StateChangeSignals : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void inFlightChanged(QObject* holder, bool inFlight);
};
StateChangeSignals* stateChangeNotifier();


// Ends requests still in flight quickly when the program quits (they are aborted, not awaited for long).
void shutdownServiceRequests();

// Texts of the protocol.
inline const TranslatableText ConnectionErrorTitle{"CommandRoad",
                                                   QT_TRANSLATE_NOOP("CommandRoad", "Ошибка соединения")};
inline const TranslatableText ConnectionErrorText{
    "CommandRoad", QT_TRANSLATE_NOOP("CommandRoad", "Не удается установить соединение с сервером")};
inline const TranslatableText ErrorTitle{"CommandRoad", QT_TRANSLATE_NOOP("CommandRoad", "Ошибка")};
inline const TranslatableText UnreadableAnswerText{
    "CommandRoad", QT_TRANSLATE_NOOP("CommandRoad", "Сервер прислал ответ, который не удалось прочитать.")};
inline const TranslatableText StillWaitingTitle{"CommandRoad",
                                                QT_TRANSLATE_NOOP("CommandRoad", "Операция выполняется")};
inline const TranslatableText StillWaitingText{
    "CommandRoad",
    QT_TRANSLATE_NOOP("CommandRoad",
                      "Предыдущая операция этой страницы ещё не получила ответ. Дождитесь его и повторите.")};
