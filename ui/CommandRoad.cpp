#include "CommandRoad.h"
#include "InterfaceLanguage.h"

#include <QThread>

#include "Session.h"
#include "Settings.h"
#include "ErrorCatalogue.h"
#include "Dialogs.h"
#include "FormSetup.h"
#include "WaitOverlay.h"
#include "TranslatableText.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <exception>
#include <set>

namespace {

std::atomic<bool> g_abortAll{false};

QThreadPool& requestPool()
{
    // Every request gets a thread of its own, so that a slow one never queues the others.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(qApp);
        p->setMaxThreadCount(64);
        p->setExpiryTimeout(5000);
        return p;
    }();
    return *pool;
}


// The verdict is worked out wherever the body is parsed (on the worker for the command road) and acted upon
// on the UI thread.
using Outcome = AnswerOutcome;
using Verdict = AnswerVerdict;

using Apply = road_detail::Apply;

void act(QWidget* form, const Verdict& v, const Apply& apply)
{
    switch (v.outcome) {
    case Outcome::TransportFailure:
        showDialog(form, ErrorTitle, QString::fromStdString(v.failureText), {}, DialogKind::Ok);
        return;
    case Outcome::NoConnection:
        showDialog(form, ConnectionErrorTitle, ConnectionErrorText, {}, DialogKind::Ok);
        return;
    case Outcome::Silent: return;
    case Outcome::Unreadable: showDialog(form, ErrorTitle, UnreadableAnswerText, {}, DialogKind::Ok); return;
    case Outcome::ServiceError:
        showDialog(form, ErrorTitle, InterfaceLanguage::errorText(v.code), {}, DialogKind::Ok);
        return;
    case Outcome::Success: break;
    }
    if (!apply)
        return;
    try {
        apply(v.data(), v.converted.get());
    } catch (const std::exception&) {
        showDialog(form, ErrorTitle, UnreadableAnswerText, {}, DialogKind::Ok);
    }
}

const TranslatableText UnwritableNumberText{
    "CommandRoad", QT_TRANSLATE_NOOP("CommandRoad", "Запрос не отправлен: данные содержат недопустимое число.")};
const TranslatableText DamagedBodyText{
    "CommandRoad", QT_TRANSLATE_NOOP("CommandRoad", "Запрос не отправлен: данные запроса повреждены.")};

// Empty when the request's body may go out.
QString bodyRefusal(const ServiceRequest& request)
{
    if (request.bodyUnwritable)
        return UnwritableNumberText;
    if (request.body.empty())
        return {};
    rapidjson::Document d;
    d.Parse(request.body.data(), request.body.size());
    return d.HasParseError() || !d.IsObject() ? DamagedBodyText : QString();
}

// The holder's count of state-changing commands (and holds) on their way.
constexpr const char* InFlightProperty = "zimvaroStateChangesInFlight";

void addInFlight(QObject* holder, int delta)
{
    if (!holder)
        return;
    const int before = holder->property(InFlightProperty).toInt();
    const int after = std::max(0, before + delta);
    holder->setProperty(InFlightProperty, after);
    if ((before > 0) != (after > 0))
        emit stateChangeNotifier()->inFlightChanged(holder, after > 0);
}

} // namespace

WaitOverlay* formWaitLayout(QWidget* form)
{
    return form ? form->findChild<WaitOverlay*>("WaitLayout", Qt::FindDirectChildrenOnly) : nullptr;
}

bool carriesPin(const std::string& command)
{
    static const std::set<std::string> carrying{"GetOperatorList", "GetKKMList",   "SaveKKM",
                                                "DeleteKKM",       "GetOFDList",   "GetVendorId",
                                                "SaveOperator",    "DeleteOperator", "TradeOperation"};
    return carrying.count(command) > 0;
}

bool isStateChangingCommand(const std::string& command)
{
    static const std::set<std::string> changing{"SaveKKM",        "DeleteKKM",      "SaveOperator", "DeleteOperator",
                                                "TradeOperation", "MoneyPlacement", "ZXReport"};
    return changing.count(command) > 0;
}

QObject* stateChangeHolder(QWidget* form, QObject* receiver)
{
    if (auto* page = qobject_cast<QWidget*>(receiver))
        return page;
    return form;
}

bool stateChangeInFlight(const QObject* holder)
{
    return holder && holder->property(InFlightProperty).toInt() > 0;
}

std::shared_ptr<void> holdStateChanges(QObject* holder)
{
    addInFlight(holder, 1);
    QPointer<QObject> guard(holder);
    // A release racing with a press on the UI thread could leave the page held for good.
    return std::shared_ptr<void>(nullptr, [guard](void*) {
        runOnUiThread([guard] {
            if (guard)
                addInFlight(guard.data(), -1);
        });
    });
}

void runOnUiThread(std::function<void()> f)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
    else
        f();
}

StateChangeSignals* stateChangeNotifier()
{
    static StateChangeSignals* notifier = new StateChangeSignals(qApp);
    return notifier;
}

void shutdownServiceRequests()
{
    g_abortAll = true;
    requestPool().waitForDone(3000);
}

void runServiceRequest(QWidget* form, QObject* receiver, ServiceRequest request, ResponseHandler onResponse)
{
    // One press, one change at the service: the wait overlay can be dismissed by a click on its veil while
    // the command still runs, and a second press must not send the deposit, the report or the deletion again.
    const bool changesState = request.changesState.value_or(isStateChangingCommand(request.command));
    QObject* holder = stateChangeHolder(form, receiver);
    if (changesState && stateChangeInFlight(holder)) {
        showDialog(form, StillWaitingTitle, StillWaitingText, {}, DialogKind::Ok);
        return;
    }
    // A body that could not be written, or is no JSON object, is refused here: the client would send {}
    // with the PIN in its place. Nothing is sent, no overlay shown, the page stays as it is.
    if (const QString refusal = bodyRefusal(request); !refusal.isEmpty()) {
        showDialog(form, ErrorTitle, refusal, {}, DialogKind::Ok);
        return;
    }
    // Everything the worker needs is copied here, on the UI thread.
    const Session* session = Session::of(form ? static_cast<const QObject*>(form) : receiver);
    const std::string base = session ? session->settings().url() : std::string();
    const std::string suffix = session ? session->settings().trustedCertSuffix() : std::string();
    if (carriesPin(request.command) &&
        std::none_of(request.params.begin(), request.params.end(), [](const auto& p) { return p.first == "pin"; }))
        request.params.insert(request.params.begin(), {"pin", session ? session->pin() : std::string()});
    if (request.url.empty() && !request.makeUrl)
        request.url = base + request.command;
    // The button that sent a state-changing command looks disabled until the answer.
    QPointer<QAbstractButton> held;
    if (changesState && holder) {
        auto* button = form ? qobject_cast<QAbstractButton*>(form->focusWidget()) : nullptr;
        if (button && button->isEnabled() && button->isVisible()) {
            held = button;
            button->setEnabled(false);
        }
        addInFlight(holder, 1);
    }
    const bool overlay = !request.overlayByCaller;
    if (WaitOverlay* wait = overlay ? formWaitLayout(form) : nullptr)
        wait->reveal();

    QPointer<QWidget> formGuard(form);
    QPointer<QObject> holderGuard(holder);
    QPointer<QObject> guard(receiver ? receiver : form);
    auto deliver = [formGuard, holderGuard, guard, onResponse, changesState, held, overlay](const HttpResponse& r) {
        // Back on the UI thread. The page may send its next change now, even when the answer is dropped.
        if (changesState && holderGuard) {
            addInFlight(holderGuard.data(), -1);
            // Still held by a longer operation of the page (a check after a lost answer): stays disabled.
            if (held && !stateChangeInFlight(holderGuard.data()))
                held->setEnabled(true);
        }
        // A receiver closed meanwhile drops the answer.
        if (!guard)
            return;
        if (WaitOverlay* wait = overlay ? formWaitLayout(formGuard.data()) : nullptr)
            wait->dismiss();
        if (onResponse)
            onResponse(r);
    };

    requestPool().start([request = std::move(request), suffix, deliver]() mutable {
        HttpResponse r;
        try {
            const std::string url = request.makeUrl ? request.makeUrl() : request.url;
            auto client = std::make_unique<HttpClient>(url, HttpRequestMethod::Post);
            client->setRequestBody(request.body);
            client->setTrustedCertSuffix(suffix);
            for (auto& [name, value] : request.params)
                client->setParam(name, value);
            r = HttpClient::send(std::move(client), {},
                                    [](HttpClient*, int64_t, int64_t, bool& abort) { abort = g_abortAll.load(); });
        } catch (const std::exception& e) {
            r = HttpResponse{};
            r.statusCode = -1; // failed before any exchange
            r.statusText = e.what();
        } catch (...) {
            r = HttpResponse{};
            r.statusCode = -1;
            r.statusText = "unknown failure";
        }
        if (request.onWorkerAnswer)
            request.onWorkerAnswer(r);
        // The answer travels by pointer: a large body is not copied on the UI thread.
        auto answer = std::make_shared<HttpResponse>(std::move(r));
        // The worker keeps no copy of `deliver`: what the page's callbacks hold (its hold on the page, a check's
        // open count) is released on the UI thread, never here.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            if (!g_abortAll)
                QMetaObject::invokeMethod(
                    app, [deliver = std::move(deliver), answer] { deliver(*answer); }, Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(app, [dropped = std::move(deliver)] {}, Qt::QueuedConnection);
        }
    });
}

void classifyResponse(QWidget* form, const HttpResponse& r, RoadVariant variant, const SuccessHandler& ok)
{
    Verdict v;
    classifyAnswer(r, variant, v);
    act(form, v, ok ? Apply([&ok](const rapidjson::Value& data, void*) { ok(data); }) : Apply());
}

void road_detail::runConverted(QWidget* form, QObject* receiver, ServiceRequest request, RoadVariant variant,
                               Convert convert, Apply apply)
{
    // Filled on the worker before the answer is posted, read on the UI thread after it arrives.
    auto verdict = std::make_shared<Verdict>();
    request.onWorkerAnswer = [verdict, variant, convert = std::move(convert),
                              before = std::move(request.onWorkerAnswer)](HttpResponse& r) {
        if (before)
            before(r);
        classifyAnswer(r, variant, *verdict);
        // Parsed: the text is not needed any more.
        if (verdict->outcome != Outcome::Silent)
            std::string().swap(r.responseBody);
        if (verdict->outcome != Outcome::Success || !convert)
            return;
        try {
            verdict->converted = convert(verdict->data());
        } catch (...) {
            verdict->outcome = Outcome::Unreadable;
        }
        // The converted result is all the UI thread gets: free the document here, not there.
        rapidjson::Document().Swap(verdict->document);
    };
    QPointer<QWidget> formGuard(form);
    runServiceRequest(form, receiver, std::move(request),
                      [formGuard, verdict, apply = std::move(apply)](const HttpResponse&) {
                          act(formGuard.data(), *verdict, apply);
                      });
}

void runServiceCommand(QWidget* form, QObject* receiver, ServiceRequest request, RoadVariant variant,
                       SuccessHandler onSuccess)
{
    road_detail::runConverted(
        form, receiver, std::move(request), variant, {},
        onSuccess ? Apply([onSuccess = std::move(onSuccess)](const rapidjson::Value& data, void*) { onSuccess(data); })
                  : Apply());
}
