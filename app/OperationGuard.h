#pragma once
// Sends one page's command that changes a cash box (a ticket, a deposit or withdrawal, a shift report) so that
// its fate is always known: the cash box's counters are read right before it goes out, and when its answer is
// lost (no answer, or one that cannot be read) they are read again until the change shows, or plainly does
// not, before the page may send again. The service may still carry a command out after every read, so the
// reading taken before it stays the reference for its cash box until the change has been seen: the next
// press of the page for that cash box checks against it before anything else goes out.
#include "CommandRoad.h"
#include "OperationCheck.h"
#include "TranslatableText.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

class OperationGuard : public QObject
{
    Q_OBJECT
public:
    struct Command
    {
        ServiceRequest request; // the command itself; the guard holds the page while it is on its way
        uint32_t cashBox = 0;   // ofd_id of the cash box it changes
        ExpectedChange expected;
    };
    struct Outcome
    {
        enum class Kind {
            Answered,  // the service answered: classify `response` as usual
            Confirmed, // the answer was lost, and the cash box shows the command registered (`after`)
        };
        Kind kind = Kind::Answered;
        HttpResponse response;
        CashBoxCounters after;
        // Confirmed by sums that another client's operation could equally have made (confirmedBySumsAlone).
        bool sumsAlone = false;
    };
    using Done = std::function<void(const Outcome&)>;

    // `page` is held (stateChangeInFlight) from the press until the command's fate is known.
    explicit OperationGuard(QWidget* page);

    // Runs `command` for a press on the page; `done` runs on the UI thread unless the page is gone. Lost
    // answers that end in "not registered" or "unknown" are told to the user here and never reach `done`.
    // While an earlier command of the same cash box has no certain fate, the press checks the cash box against
    // the reading taken before that command, whatever `command` now holds: registered, the earlier command's
    // `done` runs and nothing is sent; nothing moved, `command` goes out; anything else, the cashier decides.
    void send(Command command, Done done);
    // Some command of this page may have reached the service and its fate is not known yet: on its way, being
    // checked, or left unknown or not yet registered after a lost answer.
    bool resultOpen() const { return m_openResults > 0 || !m_unresolved.empty(); }
    // The cash box has a command whose answer was lost and whose fate is not certain.
    bool hasUnresolved(uint32_t cashBox) const { return m_unresolved.count(cashBox) > 0; }

    // Milliseconds before each read of the check after a lost answer (20 s in all by default).
    static void setCheckDelays(std::vector<int> delays);

private:
    struct Sent
    {
        Command command;
        CashBoxCounters before; // read before the first send whose answer was lost: the reference until its fate is known
        Done done;
    };
    QWidget* form() const;
    // Reads the cash box's counters; `done` gets them, or nullopt when the read failed (told to the user
    // only when `report`).
    void readCounters(uint32_t cashBox, bool report, bool overlay,
                      std::function<void(std::optional<CashBoxCounters>)> done);
    // With `replacesReference`, the cash box's earlier reading is dropped once the new one has been read.
    void sendChecked(Command command, Done done, std::shared_ptr<void> hold, bool replacesReference = false);
    void transmit(std::shared_ptr<Sent> sent, std::shared_ptr<void> hold);
    void recheck(Command command, Done done, std::shared_ptr<void> hold);
    void resolve(std::shared_ptr<Sent> sent, std::shared_ptr<void> hold, std::shared_ptr<void> open, size_t attempt);
    void showUnknown(const Sent& sent, const std::optional<CashBoxCounters>& after);
    void confirm(const Sent& sent, const CashBoxCounters& after);
    // Counts a command as open (resultOpen) for as long as the returned token lives.
    std::shared_ptr<void> openResult();

    QWidget* m_page;
    // By cash box: the command whose answer was lost and the reading taken before it.
    std::map<uint32_t, Sent> m_unresolved;
    int m_openResults = 0;
};

inline const TranslatableText NotRegisteredTitle{"OperationGuard",
                                                 QT_TRANSLATE_NOOP("OperationGuard", "Ответ сервера не получен")};
inline const TranslatableText NotRegisteredText{
    "OperationGuard",
    QT_TRANSLATE_NOOP("OperationGuard", "По данным кассы операция пока не прошла: её можно отправить снова.")};
inline const TranslatableText UnknownResultTitle{"OperationGuard",
                                                 QT_TRANSLATE_NOOP("OperationGuard", "Результат операции неизвестен")};
inline const TranslatableText CheckingOperationText{
    "OperationGuard", QT_TRANSLATE_NOOP("OperationGuard", "Проверяем, прошла ли операция…")};
inline const TranslatableText ConfirmedByCashBoxText{
    "OperationGuard",
    QT_TRANSLATE_NOOP("OperationGuard", "Ответ сервера не получен, но по данным кассы операция прошла.")};
inline const TranslatableText CheckDocumentNumberText{
    "OperationGuard", QT_TRANSLATE_NOOP("OperationGuard", "Проверьте номер документа на чеке.")};
inline const TranslatableText CashBoxListedTwiceText{
    "OperationGuard",
    QT_TRANSLATE_NOOP("OperationGuard", "Касса указана в списке сервиса несколько раз. Операция не отправлена.")};
inline const TranslatableText CloseWithOpenResultText{
    "OperationGuard",
    QT_TRANSLATE_NOOP("OperationGuard", "Результат последней операции неизвестен. Закрыть программу?")};
