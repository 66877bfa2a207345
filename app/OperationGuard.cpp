#include "OperationGuard.h"

#include "Dialogs.h"
#include "DocumentImageWindow.h"
#include "ReportRecords.h"
#include "Session.h"
#include "WaitOverlay.h"

#include <QTimer>
#include <QWidget>

#include <utility>

namespace {
const QString CashBoxMissingText = QStringLiteral("Касса не найдена в списке сервиса. Операция не отправлена.");
const QString& UnknownTitle = UnknownResultTitle;
const QString UnknownText = QStringLiteral(
    "Ответ сервера не получен, и по данным кассы не удалось установить, прошла ли операция. Проверьте последний "
    "документ кассы. Следующее нажатие сначала снова проверит кассу.");
const QString StillUnknownText = QStringLiteral(
    "По данным кассы по-прежнему не удалось установить, прошла ли предыдущая операция. Проверьте последний документ "
    "кассы. Отправить операцию ещё раз?");
const QString SendAgainButton = QStringLiteral("Отправить снова");
const QString CancelButton = QStringLiteral("Отмена");
const QString LastDocumentCaption = QStringLiteral("Последний документ кассы №%1 (смена %2)");

std::vector<int>& checkDelays()
{
    // A few reads spread over 20 s: the service may still be finishing the command when the answer was lost.
    static std::vector<int> delays{0, 2000, 3000, 5000, 10000};
    return delays;
}

// The counters of cash box `ofdId` in a GetKKMList answer; nullopt when the list does not hold it.
std::optional<CashBoxCounters> findCounters(const rapidjson::Value& data, uint32_t ofdId)
{
    if (!data.IsArray())
        throw std::runtime_error("the cash-box list is not an array");
    for (const auto& entry : data.GetArray()) {
        const zj::Value* id = entry.IsObject() ? zj::FindMember(entry, "ofd_id") : nullptr;
        if (!id || !id->IsUint() || id->GetUint() != ofdId)
            continue;
        TKKMObject k;
        zj::ReadFresh(entry, k);
        return countersOf(k);
    }
    return std::nullopt;
}
} // namespace

OperationGuard::OperationGuard(QWidget* page) : QObject(page), m_page(page) {}

void OperationGuard::setCheckDelays(std::vector<int> delays)
{
    if (!delays.empty())
        checkDelays() = std::move(delays);
}

QWidget* OperationGuard::form() const { return m_page->window(); }

void OperationGuard::readCounters(uint32_t cashBox, bool report, bool overlay,
                                  std::function<void(std::optional<CashBoxCounters>)> done)
{
    ServiceRequest req;
    req.command = "GetKKMList";
    req.overlayByCaller = !overlay;
    if (report) {
        // The usual dialogs for a failed read; nothing goes out after one.
        runServiceCommand<std::optional<CashBoxCounters>>(
            form(), this, std::move(req), RoadVariant::MainWindow,
            [cashBox](const rapidjson::Value& data) { return findCounters(data, cashBox); },
            [this, done](std::optional<CashBoxCounters>& counters) {
                if (!counters)
                    showDialog(form(), ErrorTitle, CashBoxMissingText, {}, DialogKind::Ok);
                else
                    done(counters);
            });
        return;
    }
    // Quietly: a failed read is tried again by the caller.
    auto result = std::make_shared<std::optional<CashBoxCounters>>();
    req.onWorkerAnswer = [result, cashBox](HttpResponse& r) {
        AnswerVerdict v;
        classifyAnswer(r, RoadVariant::MainWindow, v);
        if (v.outcome != AnswerOutcome::Success)
            return;
        try {
            *result = findCounters(v.data(), cashBox);
        } catch (...) {
        }
    };
    runServiceRequest(form(), this, std::move(req), [result, done](const HttpResponse&) { done(*result); });
}

void OperationGuard::send(Command command, Done done)
{
    // The page stays held from the press until the command's fate is known.
    auto hold = holdStateChanges(m_page);
    if (m_unresolved && m_unresolved->command.cashBox == command.cashBox &&
        m_unresolved->command.request.body == command.request.body) {
        recheck(std::move(command), std::move(done), std::move(hold));
        return;
    }
    m_unresolved.reset();
    sendChecked(std::move(command), std::move(done), std::move(hold));
}

void OperationGuard::sendChecked(Command command, Done done, std::shared_ptr<void> hold)
{
    const uint32_t cashBox = command.cashBox;
    readCounters(cashBox, true, true,
                 [this, command = std::move(command), done = std::move(done),
                  hold = std::move(hold)](std::optional<CashBoxCounters> before) mutable {
                     auto sent = std::make_shared<Sent>(Sent{std::move(command), *before});
                     ServiceRequest req = sent->command.request;
                     // The guard's own hold keeps the page from sending again; the road must not refuse this one.
                     req.changesState = false;
                     runServiceRequest(form(), this, std::move(req),
                                       [this, sent, done, hold](const HttpResponse& r) {
                                           AnswerVerdict v;
                                           classifyAnswer(r, RoadVariant::MainWindow, v);
                                           if (v.outcome == AnswerOutcome::NoConnection ||
                                               v.outcome == AnswerOutcome::Unreadable) {
                                               resolve(sent, done, hold, 0);
                                               return;
                                           }
                                           Outcome o;
                                           o.response = r;
                                           done(o);
                                       });
                 });
}

void OperationGuard::resolve(std::shared_ptr<Sent> sent, Done done, std::shared_ptr<void> hold, size_t attempt)
{
    const std::vector<int>& delays = checkDelays();
    if (WaitOverlay* wait = formWaitLayout(form()); wait && attempt == 0)
        wait->reveal(CheckingOperationText);
    auto finish = [this] {
        if (WaitOverlay* wait = formWaitLayout(form()))
            wait->dismiss();
    };
    auto read = [this, sent, done, hold, attempt, finish] {
        readCounters(sent->command.cashBox, false, false,
                     [this, sent, done, hold, attempt, finish](std::optional<CashBoxCounters> after) {
                         const bool last = attempt + 1 >= checkDelays().size();
                         const CheckVerdict verdict = after ? judgeChange(sent->before, *after, sent->command.expected)
                                                            : CheckVerdict::Unknown;
                         if (verdict == CheckVerdict::Registered) {
                             finish();
                             Outcome o;
                             o.kind = Outcome::Kind::Confirmed;
                             o.after = *after;
                             done(o);
                             return;
                         }
                         // Something else moved: waiting does not make it clearer.
                         if (after && verdict == CheckVerdict::Unknown) {
                             finish();
                             showUnknown(*sent, after);
                             return;
                         }
                         // Nothing moved (or no answer yet): the service may still be carrying the command out,
                         // so "not registered" is said only by the last read of the whole check.
                         if (last) {
                             finish();
                             if (verdict == CheckVerdict::NotRegistered)
                                 showDialog(form(), NotRegisteredTitle, NotRegisteredText, {}, DialogKind::Ok);
                             else
                                 showUnknown(*sent, after);
                             return;
                         }
                         resolve(sent, done, hold, attempt + 1);
                     });
    };
    const int delay = attempt < delays.size() ? delays[attempt] : 0;
    if (delay <= 0)
        read();
    else
        QTimer::singleShot(delay, this, read);
}

void OperationGuard::showUnknown(const Sent& sent, const std::optional<CashBoxCounters>& after)
{
    m_unresolved = sent;
    showDialog(form(), UnknownTitle, UnknownText, {}, DialogKind::Ok);
    if (!after || after->document == 0)
        return;
    TSimpleReprintRequest last;
    last.pin = Session::pinOf(this);
    last.kkm_ofd_id = sent.command.cashBox;
    last.fr_shift_number = static_cast<int32_t>(after->shift);
    last.shift_document_number = static_cast<int32_t>(after->document);
    last.is_original = false;
    DocumentImageWindow::showDocument(form(), LastDocumentCaption.arg(after->document).arg(after->shift),
                                      std::move(last));
}

void OperationGuard::recheck(Command command, Done done, std::shared_ptr<void> hold)
{
    const Sent pending = *m_unresolved;
    if (WaitOverlay* wait = formWaitLayout(form()))
        wait->reveal(CheckingOperationText);
    readCounters(pending.command.cashBox, false, false,
                 [this, pending, command = std::move(command), done = std::move(done),
                  hold = std::move(hold)](std::optional<CashBoxCounters> after) mutable {
                     if (WaitOverlay* wait = formWaitLayout(form()))
                         wait->dismiss();
                     const CheckVerdict verdict = after ? judgeChange(pending.before, *after, pending.command.expected)
                                                        : CheckVerdict::Unknown;
                     if (verdict == CheckVerdict::Registered) {
                         m_unresolved.reset();
                         Outcome o;
                         o.kind = Outcome::Kind::Confirmed;
                         o.after = *after;
                         done(o);
                         return;
                     }
                     if (verdict == CheckVerdict::NotRegistered) {
                         m_unresolved.reset();
                         sendChecked(std::move(command), std::move(done), std::move(hold));
                         return;
                     }
                     // Still not known: the cashier has seen the last document and decides. The page is free
                     // while the question is open (a click on the veil closes it without an answer).
                     hold.reset();
                     QPointer<OperationGuard> self(this);
                     auto shared = std::make_shared<std::pair<Command, Done>>(std::move(command), std::move(done));
                     showDialogLayout(form(), UnknownTitle, StillUnknownText, {CancelButton, SendAgainButton},
                                      {"ButtonstyleSecondary", "ButtonstyleDestructive"}, [self, shared](int button) {
                                          if (!self || button != 1 || stateChangeInFlight(self->m_page))
                                              return;
                                          self->m_unresolved.reset();
                                          self->sendChecked(std::move(shared->first), std::move(shared->second),
                                                            holdStateChanges(self->m_page));
                                      });
                 });
}
