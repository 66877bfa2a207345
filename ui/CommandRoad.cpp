#include "CommandRoad.h"

#include "Settings.h"
#include "ErrorCatalogue.h"
#include "Dialogs.h"
#include "FormSetup.h"
#include "WaitOverlay.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <exception>

namespace {

std::atomic<bool> g_abortAll{false};

QThreadPool& RequestPool()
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

WaitOverlay* FormWaitLayout(QWidget* form)
{
    return form ? form->findChild<WaitOverlay*>("WaitLayout", Qt::FindDirectChildrenOnly) : nullptr;
}

int ResponseCode(const rapidjson::Value& body)
{
    const zj::Value* c = zj::FindMember(body, "response_code");
    if (!c || c->IsNull())
        return 0;
    if (c->IsInt())
        return c->GetInt();
    return -1; // present but not an integer: no code of the catalogue
}

const QString UnwritableNumberText = QStringLiteral("Запрос не отправлен: данные содержат недопустимое число.");
const QString DamagedBodyText = QStringLiteral("Запрос не отправлен: данные запроса повреждены.");

// Empty when the request's body may go out.
QString BodyRefusal(const ServiceRequest& request)
{
    if (request.bodyUnwritable)
        return UnwritableNumberText;
    if (request.body.empty())
        return {};
    rapidjson::Document d;
    d.Parse(request.body.data(), request.body.size());
    return d.HasParseError() || !d.IsObject() ? DamagedBodyText : QString();
}

} // namespace

std::string Settings_PinCode() { return AppSettings ? AppSettings->PinCode() : std::string(); }

void ShutdownServiceRequests()
{
    g_abortAll = true;
    RequestPool().waitForDone(3000);
}

void RunServiceRequest(QWidget* form, QObject* receiver, ServiceRequest request, ResponseHandler onResponse)
{
    // A body that could not be written, or is no JSON object, is refused here: the client would send {}
    // with the PIN in its place. Nothing is sent, no overlay shown, the page stays as it is.
    if (const QString refusal = BodyRefusal(request); !refusal.isEmpty()) {
        ShowDialog(form, ErrorTitle, refusal, {}, DialogKind::dkOK);
        return;
    }
    // Everything the worker needs is copied here, on the UI thread.
    const std::string base = AppSettings ? AppSettings->URL() : std::string();
    const std::string suffix = AppSettings ? AppSettings->TrustedCertSuffix() : std::string();
    if (request.url.empty() && !request.makeUrl)
        request.url = base + request.command;
    if (WaitOverlay* wait = FormWaitLayout(form))
        wait->Show();

    QPointer<QWidget> formGuard(form);
    QPointer<QObject> guard(receiver ? receiver : form);
    auto deliver = [formGuard, guard, onResponse](HttpResponse r) {
        // Back on the UI thread: a receiver closed meanwhile drops the answer.
        if (!guard)
            return;
        if (WaitOverlay* wait = FormWaitLayout(formGuard.data()))
            wait->Hide();
        if (onResponse)
            onResponse(r);
    };

    RequestPool().start([request = std::move(request), suffix, deliver]() mutable {
        HttpResponse r;
        try {
            const std::string url = request.makeUrl ? request.makeUrl() : request.url;
            auto client = std::make_unique<HttpClient>(url, HttpRequestMethod::rmPOST);
            client->RequestBody = request.body;
            client->TrustedCertSuffix = suffix;
            for (auto& [name, value] : request.params)
                client->SetParam(name, value);
            r = HttpClient::Send(std::move(client), {},
                                    [](HttpClient*, int64_t, int64_t, bool& abort) { abort = g_abortAll.load(); });
        } catch (const std::exception& e) {
            r = HttpResponse{};
            r.Status_Code = -1; // failed before any exchange
            r.Status_Text = e.what();
        } catch (...) {
            r = HttpResponse{};
            r.Status_Code = -1;
            r.Status_Text = "unknown failure";
        }
        if (QCoreApplication* app = QCoreApplication::instance(); app && !g_abortAll)
            QMetaObject::invokeMethod(app, [deliver, r] { deliver(r); }, Qt::QueuedConnection);
    });
}

void ClassifyResponse(QWidget* form, const HttpResponse& r, RoadVariant variant, const SuccessHandler& ok)
{
    if (r.Status_Code < 0) {
        ShowDialog(form, ErrorTitle, QString::fromStdString(r.Status_Text), {}, DialogKind::dkOK);
        return;
    }
    if (r.Status_Code == 0) {
        ShowDialog(form, ConnectionErrorTitle, ConnectionErrorText, {}, DialogKind::dkOK);
        return;
    }
    if (r.Status_Code != 200 && variant == RoadVariant::SeparateForm &&
        !(r.Status_Code == 400 || r.Status_Code == 403 || r.Status_Code == 500 || r.Status_Code == 501))
        return;
    rapidjson::Document d;
    d.Parse(r.Response_Body.data(), r.Response_Body.size());
    if (d.HasParseError() || !d.IsObject()) {
        ShowDialog(form, ErrorTitle, UnreadableAnswerText, {}, DialogKind::dkOK);
        return;
    }
    const int code = ResponseCode(d);
    if (r.Status_Code != 200 || code != 0) {
        ShowDialog(form, ErrorTitle, QString::fromStdString(GetErrorTextByCode(code)), {}, DialogKind::dkOK);
        return;
    }
    if (!ok)
        return;
    static const rapidjson::Value null;
    const zj::Value* data = zj::FindMember(d, "response_data");
    try {
        ok(data ? *data : null);
    } catch (const std::exception&) {
        ShowDialog(form, ErrorTitle, UnreadableAnswerText, {}, DialogKind::dkOK);
    }
}

void RunServiceCommand(QWidget* form, QObject* receiver, ServiceRequest request, RoadVariant variant,
                       SuccessHandler onSuccess)
{
    QPointer<QWidget> formGuard(form);
    RunServiceRequest(form, receiver, std::move(request),
                      [formGuard, variant, onSuccess = std::move(onSuccess)](const HttpResponse& r) {
                          ClassifyResponse(formGuard.data(), r, variant, onSuccess);
                      });
}
