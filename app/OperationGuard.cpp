#include "OperationGuard.h"

#include "Dialogs.h"
#include "DocumentImageWindow.h"
#include "ReportRecords.h"
#include "Session.h"
#include "WaitOverlay.h"
#include "TranslatableText.h"

#include <QTimer>
#include <QWidget>

#include <utility>

namespace {
const TranslatableText CashBoxMissingText{
    "OperationGuard",
    QT_TRANSLATE_NOOP("OperationGuard", "Касса не найдена в списке сервиса. Операция не отправлена.")};
const QString& UnknownTitle = UnknownResultTitle;
const TranslatableText UnknownText{
    "OperationGuard",
    QT_TRANSLATE_NOOP(
        "OperationGuard",
        "Ответ сервера не получен, и по данным кассы не удалось установить, прошла ли операция. Проверьте последний "
        "документ кассы. Следующее нажатие сначала снова проверит кассу.")};
const TranslatableText StillUnknownText{
    "OperationGuard", QT_TRANSLATE_NOOP("OperationGuard", "По данным кассы по-прежнему не удалось установить, прошла "
                                                          "ли предыдущая операция. Проверьте последний документ "
                                                          "кассы. Отправить операцию ещё раз?")};
const TranslatableText SendAgainButton{"OperationGuard", QT_TRANSLATE_NOOP("OperationGuard", "Отправить снова")};
const TranslatableText CancelButton{"OperationGuard", QT_TRANSLATE_NOOP("OperationGuard", "Отмена")};
const TranslatableText LastDocumentCaption{
    "OperationGuard", QT_TRANSLATE_NOOP("OperationGuard", "Последний документ кассы №%1 (смена %2)")};

std::vector<int>& checkDelays()
{
    // A few reads spread over 20 s: the service may still be finishing the command when the answer was lost.
    static std::vector<int> delays{0, 2000, 3000, 5000, 10000};
    return delays;
}
} // namespace

OperationGuard::OperationGuard(QWidget* page) : QObject(page), m_page(page) {}

void OperationGuard::setCheckDelays(std::vector<int> delays)
{
    if (!delays.empty())
        checkDelays() = std::move(delays);
}

QWidget* OperationGuard::form() const { return m_page->window(); }

std::shared_ptr<void> OperationGuard::openResult()
{
    ++m_openResults;
    QPointer<OperationGuard> self(this);
    return std::shared_ptr<void>(nullptr, [self](void*) {
        runOnUiThread([self] {
            if (self)
                --self->m_openResults;
        });
    });
}

void OperationGuard::readCounters(uint32_t cashBox, bool report, bool overlay,
                                  std::function<void(std::optional<CashBoxCounters>)> done)
{
    ServiceRequest req;
    req.command = "GetKKMList";
    req.overlayByCaller = !overlay;
    if (report) {
        // The usual dialogs for a failed read; nothing goes out after one.
        runServiceCommand<CounterReading>(
            form(), this, std::move(req), RoadVariant::MainWindow,
            [cashBox](const rapidjson::Value& data) { return findCounters(data, cashBox); },
            [this, done](CounterReading& reading) {
                switch (reading.status) {
                case CounterReading::Status::Missing:
                    showDialog(form(), ErrorTitle, CashBoxMissingText, {}, DialogKind::Ok);
                    return;
                case CounterReading::Status::Duplicated:
                    showDialog(form(), ErrorTitle, CashBoxListedTwiceText, {}, DialogKind::Ok);
                    return;
                case CounterReading::Status::Found:
                    // Counters that cannot be read do not stop the command: they only leave a lost answer
                    // without a verdict other than "unknown".
                    done(reading.counters);
                    return;
                }
            });
        return;
    }
    // Quietly: a failed read is tried again by the caller. Read on the worker, handed over with the answer.
    auto result = std::make_shared<std::optional<CashBoxCounters>>();
    req.onWorkerAnswer = [result, cashBox](HttpResponse& r) {
        AnswerVerdict v;
        classifyAnswer(r, RoadVariant::MainWindow, v);
        if (v.outcome != AnswerOutcome::Success)
            return;
        try {
            const CounterReading reading = findCounters(v.data(), cashBox);
            if (reading.status == CounterReading::Status::Found)
                *result = reading.counters;
        } catch (...) {
        }
    };
    runServiceRequest(form(), this, std::move(req), [result, done](const HttpResponse&) { done(*result); });
}

void OperationGuard::send(Command command, Done done)
{
    // The page stays held from the press until the command's fate is known.
    auto hold = holdStateChanges(m_page);
    // Whatever the page now sends (another sum, another payment, another buyer): the cash box's earlier command
    // is settled first.
    if (m_unresolved.count(command.cashBox)) {
        recheck(std::move(command), std::move(done), std::move(hold));
        return;
    }
    sendChecked(std::move(command), std::move(done), std::move(hold));
}

void OperationGuard::sendChecked(Command command, Done done, std::shared_ptr<void> hold, bool replacesReference)
{
    const uint32_t cashBox = command.cashBox;
    readCounters(cashBox, true, true,
                 [this, command = std::move(command), done = std::move(done), hold = std::move(hold),
                  replacesReference](std::optional<CashBoxCounters> before) mutable {
                     // The earlier command's reading is given up only for a fresh one in hand: a read that fails
                     // sends nothing and leaves the next press checking against the old reference.
                     if (replacesReference)
                         m_unresolved.erase(command.cashBox);
                     transmit(std::make_shared<Sent>(Sent{std::move(command), *before, std::move(done)}),
                              std::move(hold));
                 });
}

void OperationGuard::transmit(std::shared_ptr<Sent> sent, std::shared_ptr<void> hold)
{
    ServiceRequest req = sent->command.request;
    // The guard's own hold keeps the page from sending again; the road must not refuse this one.
    req.changesState = false;
    auto open = openResult();
    runServiceRequest(form(), this, std::move(req), [this, sent, hold, open](const HttpResponse& r) {
        AnswerVerdict v;
        classifyAnswer(r, RoadVariant::MainWindow, v);
        const uint32_t cashBox = sent->command.cashBox;
        if (v.outcome == AnswerOutcome::NoConnection || v.outcome == AnswerOutcome::Unreadable) {
            // It may have reached the service, which may carry it out later still: from now on the reading
            // taken before it is what every later press of this cash box is checked against.
            m_unresolved.insert_or_assign(cashBox, *sent);
            resolve(sent, hold, open, 0);
            return;
        }
        // Registered by the service's own word. A refusal keeps an earlier lost command's reference: that one
        // may still come through.
        if (v.outcome == AnswerOutcome::Success)
            m_unresolved.erase(cashBox);
        Outcome o;
        o.response = r;
        sent->done(o);
    });
}

void OperationGuard::confirm(const Sent& sent, const CashBoxCounters& after)
{
    m_unresolved.erase(sent.command.cashBox);
    Outcome o;
    o.kind = Outcome::Kind::Confirmed;
    o.after = after;
    o.sumsAlone = confirmedBySumsAlone(sent.command.expected);
    sent.done(o);
}

void OperationGuard::resolve(std::shared_ptr<Sent> sent, std::shared_ptr<void> hold, std::shared_ptr<void> open,
                             size_t attempt)
{
    const std::vector<int>& delays = checkDelays();
    if (WaitOverlay* wait = formWaitLayout(form()); wait && attempt == 0)
        wait->reveal(CheckingOperationText);
    auto finish = [this] {
        if (WaitOverlay* wait = formWaitLayout(form()))
            wait->dismiss();
    };
    auto read = [this, sent, hold, open, attempt, finish] {
        readCounters(sent->command.cashBox, false, false,
                     [this, sent, hold, open, attempt, finish](std::optional<CashBoxCounters> after) {
                         const bool last = attempt + 1 >= checkDelays().size();
                         const CheckVerdict verdict = after ? judgeChange(sent->before, *after, sent->command.expected)
                                                            : CheckVerdict::Unknown;
                         if (verdict == CheckVerdict::Registered) {
                             finish();
                             confirm(*sent, *after);
                             return;
                         }
                         // Something else moved: waiting does not make it clearer.
                         if (after && after->readable && verdict == CheckVerdict::Unknown) {
                             finish();
                             showUnknown(*sent, after);
                             return;
                         }
                         // Nothing moved (or no answer, or nothing readable yet): the service may still be
                         // carrying the command out, so only the last read of the whole check tells the cashier.
                         // Even then nothing moved means "not yet": the reference stays for the next press.
                         if (last) {
                             finish();
                             if (verdict == CheckVerdict::NotRegistered)
                                 showDialog(form(), NotRegisteredTitle, NotRegisteredText, {}, DialogKind::Ok);
                             else
                                 showUnknown(*sent, after);
                             return;
                         }
                         resolve(sent, hold, open, attempt + 1);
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
    showDialog(form(), UnknownTitle, UnknownText, {}, DialogKind::Ok);
    if (!after || !after->readable || after->document == 0)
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
    const Sent pending = m_unresolved.at(command.cashBox);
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
                         // The earlier command went through: it is what the cashier is shown, and nothing is sent.
                         confirm(pending, *after);
                         return;
                     }
                     if (verdict == CheckVerdict::NotRegistered) {
                         // Still exactly the reference: sent at once, against this very reading. Another read
                         // first would take in a late registration of the earlier command as the new "before".
                         transmit(std::make_shared<Sent>(Sent{std::move(command), *after, std::move(done)}),
                                  std::move(hold));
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
                                          // The cashier takes it on: a fresh reading becomes the reference.
                                          self->sendChecked(std::move(shared->first), std::move(shared->second),
                                                            holdStateChanges(self->m_page), true);
                                      });
                 });
}
