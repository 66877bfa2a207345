#pragma once
// Sends one page's command that changes a cash box (a ticket, a deposit or withdrawal, a shift report) so that
// its fate is always known: the cash box's counters are read right before it goes out, and when its answer is
// lost (no answer, or one that cannot be read) they are read again until the change shows, or plainly does
// not, before the page may send again. A result that cannot be told is said to be unknown, and the next
// press of the same command checks the cash box first.
#include "CommandRoad.h"
#include "OperationCheck.h"

#include <QObject>
#include <QPointer>

#include <functional>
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
    };
    using Done = std::function<void(const Outcome&)>;

    // `page` is held (stateChangeInFlight) from the press until the command's fate is known.
    explicit OperationGuard(QWidget* page);

    // Runs `command` for a press on the page; `done` runs on the UI thread unless the page is gone. Lost
    // answers that end in "not registered" or "unknown" are told to the user here and never reach `done`.
    void send(Command command, Done done);
    // A command whose result stayed unknown waits for its next press to be checked.
    bool hasUnresolved() const { return m_unresolved.has_value(); }

    // Milliseconds before each read of the check after a lost answer (20 s in all by default).
    static void setCheckDelays(std::vector<int> delays);

private:
    struct Sent
    {
        Command command;
        CashBoxCounters before;
    };
    QWidget* form() const;
    // Reads the cash box's counters; `done` gets them, or nullopt when the read failed (told to the user
    // only when `report`).
    void readCounters(uint32_t cashBox, bool report, bool overlay,
                      std::function<void(std::optional<CashBoxCounters>)> done);
    void sendChecked(Command command, Done done, std::shared_ptr<void> hold);
    void recheck(Command command, Done done, std::shared_ptr<void> hold);
    void resolve(std::shared_ptr<Sent> sent, Done done, std::shared_ptr<void> hold, size_t attempt);
    void showUnknown(const Sent& sent, const std::optional<CashBoxCounters>& after);

    QWidget* m_page;
    std::optional<Sent> m_unresolved;
};

inline const QString NotRegisteredTitle = QStringLiteral("Операция не выполнена");
inline const QString NotRegisteredText =
    QStringLiteral("Ответ сервера не получен. По данным кассы операция не прошла: её можно отправить снова.");
inline const QString UnknownResultTitle = QStringLiteral("Результат операции неизвестен");
inline const QString CheckingOperationText = QStringLiteral("Проверяем, прошла ли операция…");
inline const QString ConfirmedByCashBoxText =
    QStringLiteral("Ответ сервера не получен, но по данным кассы операция прошла.");
