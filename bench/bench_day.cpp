// A day at the till: one main window, connected as the administrator, works through a shop's day against the
// development service (the real zimvaro-devservice program, started here on a free loopback port, so that this
// process holds only the window's memory, descriptors and threads). Everything goes through the pages as a
// person would drive them, by objectName:
//   - N tickets (2,000 by default) of 1–20 positions each, every position through "Добавить позицию" and the
//     position editor, paid in cash (with change), by card, mobile or mixed; each receipt window waits for its
//     picture and is closed, which empties the page;
//   - a cash-box list and an operator list load every 4 tickets (500 of each in a full day);
//   - a deposit or withdrawal every 10 tickets (200), on the money page, its "Успешно!" dismissed;
//   - an X report every 100 tickets, and a Z report after the last ticket, each report window closed.
// The service keeps no shift length: one shift is the whole day, opened by the cash box's open shift in the
// demo data and closed by the Z report. Sales only put cash into the drawer; a withdrawal takes back at most
// what the deposit before it brought, so the drawer never runs short.
//
// Reported: resident memory now and at its peak (VmRSS, VmHWM) and the heap in use (mallinfo2) after the
// warm-up tickets and at the end, with a line every 100 tickets; open descriptors (/proc/self/fd) and threads
// (/proc/self/task) at the start and the end, each read once the request threads have expired (idle for 6 s);
// and the tickets' times, the median over the tickets after the warm-up against the median over the last ones,
// in wall time and in the UI thread's processor time (which a loaded machine moves far less).
//
//   bench_day [tickets=2000] [seed=20261217]
// ZIMVARO_DEVSERVICE=path names the service program (default: ../devservice/zimvaro-devservice beside this one).
// The platform is whatever QT_QPA_PLATFORM says (offscreen when unset). Linux only.
#include "CashierSettings.h"
#include "DialogOverlay.h"
#include "Dialogs.h"
#include "DocumentImageWindow.h"
#include "FormSetup.h"
#include "MainWindow.h"
#include "PositionEditor.h"
#include "Settings.h"
#include "TicketPage.h"
#include "TwoLineItemDelegate.h"
#include "UiTestHelpers.h"
#include "WaitOverlay.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr uint32_t CashBox = 100213; // the demo cash box with an open shift and cash in its drawer
constexpr int CashBoxes = 5;         // in the demo data
constexpr int IdleMs = 6000; // the request threads expire after 5 s without work

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "bench_day: %s\n", qPrintable(what));
    std::fflush(stdout);
    std::_Exit(1);
}

// ---- the process ----

struct Usage
{
    double rssMiB = 0, hwmMiB = 0, heapMiB = 0;
    int fds = 0, threads = 0;
};

int countEntries(const char* dir)
{
    int n = 0;
    if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        closedir(d);
    }
    return n;
}

Usage readUsage()
{
    Usage u;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            long kib = 0;
            if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1)
                u.rssMiB = kib / 1024.0;
            else if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
                u.hwmMiB = kib / 1024.0;
        }
        std::fclose(f);
    }
    const struct mallinfo2 mi = mallinfo2();
    u.heapMiB = static_cast<double>(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
    u.fds = countEntries("/proc/self/fd") - 1; // less the one opendir holds
    u.threads = countEntries("/proc/self/task");
    return u;
}

// ---- the event loop ----

// Runs the event loop for `ms`, deferred deletions included.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ---- the development service, a program of its own ----

pid_t g_service = 0;

int startService(const std::string& exe)
{
    int out[2];
    if (pipe(out) != 0)
        fail("pipe");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    char* args[] = {const_cast<char*>(exe.c_str()), const_cast<char*>("--port"), const_cast<char*>("0"),
                    const_cast<char*>("--quiet"), nullptr};
    const int err = posix_spawn(&g_service, exe.c_str(), &fa, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(out[1]);
    if (err != 0)
        fail(QString("cannot start %1: %2").arg(exe.c_str(), std::strerror(err)));
    // "zimvaro-devservice listening on http://127.0.0.1:PORT/"
    std::string line;
    char c;
    while (line.find('\n') == std::string::npos && read(out[0], &c, 1) == 1)
        line += c;
    close(out[0]); // it writes nothing more with --quiet
    const size_t colon = line.rfind(':');
    const int port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
    if (port <= 0)
        fail(QString("the service said: %1").arg(line.c_str()));
    return port;
}

void stopService()
{
    if (g_service > 0) {
        kill(g_service, SIGTERM);
        waitpid(g_service, nullptr, 0);
        g_service = 0;
    }
}

// ---- the window ----

MainWindow* g_win = nullptr;

template <class T = QWidget>
T* find(const char* name)
{
    T* w = g_win->findChild<T*>(name);
    if (!w)
        fail(QString("no control %1").arg(name));
    return w;
}

void pressButtonOfDialog(QWidget* form, int index)
{
    if (!tryPressDialogButton(form, index))
        fail("no dialog button to press");
}

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

void clickNavItem(const QString& text)
{
    if (!tryClickNavItem(g_win, text))
        fail("no navigation item " + text);
}

// A list or combo is loaded afresh once its model has been filled again since it was marked.
bool g_refilled = true;
QMetaObject::Connection g_resetWatch, g_insertWatch;
void markOld(QWidget* w)
{
    QObject::disconnect(g_resetWatch);
    QObject::disconnect(g_insertWatch);
    g_refilled = false;
    if (QAbstractItemModel* m = itemModelOf(w)) {
        g_resetWatch = QObject::connect(m, &QAbstractItemModel::modelReset, [] { g_refilled = true; });
        g_insertWatch = QObject::connect(m, &QAbstractItemModel::rowsInserted, [] { g_refilled = true; });
    }
}

bool fresh(QWidget* w, int n)
{
    const QAbstractItemModel* m = itemModelOf(w);
    const int count = m ? m->rowCount() : 0;
    return g_refilled && count > 0 && (n < 0 || count == n);
}

// Opens the navigation item and waits until `listName` under it has been loaded afresh.
void openPage(const QString& nav, const char* listName, int n)
{
    g_refilled = true; // a list not made yet is filled when it is first shown
    if (QWidget* before = g_win->findChild<QWidget*>(listName))
        markOld(before);
    clickNavItem(nav);
    if (!waitFor([&] {
            QWidget* w = g_win->findChild<QWidget*>(listName);
            return w && fresh(w, n) && overlayGone(g_win);
        }))
        fail(QString("%1: %2 not loaded (dialog «%3»)").arg(nav, listName, dialogTitle(g_win)));
}

void pickCashBox(QComboBox* c)
{
    const int i = c->findData(static_cast<qulonglong>(CashBox), TagRole);
    if (i < 0)
        fail("the cash box is not listed");
    if (c->currentIndex() != i)
        c->setCurrentIndex(i);
}

QList<DocumentImageWindow*> documentWindows() { return g_win->findChildren<DocumentImageWindow*>(); }

// Waits for the one document window, for its picture, and closes it.
void closeDocumentWindow(const char* what)
{
    if (!waitFor([] { return documentWindows().size() == 1 || !dialogTitle(g_win).isEmpty(); }))
        fail(QString("%1: no document window").arg(what));
    if (documentWindows().size() != 1)
        fail(QString("%1: «%2» %3").arg(what, dialogTitle(g_win), dialogText(g_win)));
    QPointer<DocumentImageWindow> w = documentWindows().front();
    if (!waitFor([&] { return !w->bitmap().isNull() || !dialogTitle(w).isEmpty(); }) || w->bitmap().isNull())
        fail(QString("%1: the picture did not come («%2»)").arg(what, dialogTitle(w)));
    w->close();
    if (!waitFor([&] { return w.isNull(); }))
        fail(QString("%1: the window stayed").arg(what));
}

// ---- the day ----

struct Position
{
    QString name, price, modifier;
    double quantity = 1;
    int tax = 0, modifierType = 0;
};

const char* const Goods[] = {"Хлеб белый",    "Молоко 3.2% 1 л", "Сыр Российский", "Яблоки",    "Кефир 1%",
                             "Масло сливочное", "Чай зелёный",   "Сахар 1 кг",     "Гречка",    "Шоколад",
                             "Вода 1.5 л",     "Колбаса",         "Яйца С1 10 шт",  "Рис 900 г", "Печенье"};

class Day
{
public:
    explicit Day(unsigned seed) : m_rng(seed) {}

    // Wall times, and the UI thread's own processor time, which other programs on a shared machine hardly move.
    struct TicketTime
    {
        double total = 0, send = 0, perPosition = 0;
        double cpu = 0, cpuPerPosition = 0;
        int positions = 0;
    };

    // One ticket, from the first "Добавить позицию" to the page emptied after its receipt was closed.
    TicketTime sellTicket(int number)
    {
        auto* page = g_win->findChild<TicketPage*>();
        auto* addItem = find<QPushButton>("btnAddItem");
        const int positions = randomInt(1, 20);
        TicketTime t;
        t.positions = positions;
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadCpuMs();
        for (int p = 0; p < positions; ++p) {
            const int before = page->positionCount();
            click(addItem);
            PositionEditor* e = nullptr;
            if (!waitFor([&] { return (e = g_win->findChild<PositionEditor*>()) && e->isVisible(); }))
                fail(QString("ticket %1: no position editor").arg(number));
            fillEditor(e, makePosition());
            click(e->findChild<QPushButton*>("btnAddTickect"));
            if (!waitFor([&] { return page->positionCount() == before + 1 && !g_win->findChild<PositionEditor*>()->isVisible(); }))
                fail(QString("ticket %1: position %2 not added («%3» %4)")
                         .arg(number)
                         .arg(p + 1)
                         .arg(dialogTitle(e), dialogText(e)));
        }
        t.perPosition = clock.nsecsElapsed() / 1e6 / positions;
        t.cpuPerPosition = (threadCpuMs() - cpuStart) / positions;

        auto* taxation = find<QComboBox>("cbTaxationType");
        taxation->setCurrentIndex(randomInt(0, 3) == 0 ? 2 : 0);
        auto* modifier = find<QLineEdit>("edModifier");
        find<QComboBox>("cbModifier")->setCurrentIndex(0);
        const qint64 items = centsOf(find<QLabel>("lbSumToPay")->text());
        if (randomInt(0, 9) == 0 && items > 1000)
            modifier->setText(QString::number(randomInt(1, static_cast<int>(std::min<qint64>(items / 100 / 10, 500)))));
        const qint64 total = centsOf(find<QLabel>("lbSumToPay")->text());
        pay(total);

        const qint64 sendAt = clock.nsecsElapsed();
        auto* complete = find<QPushButton>("btnCompleteTIcket");
        if (!complete->isEnabled())
            fail(QString("ticket %1: cannot be sent").arg(number));
        click(complete);
        closeDocumentWindow(qPrintable(QString("ticket %1").arg(number)));
        t.send = (clock.nsecsElapsed() - sendAt) / 1e6;
        if (!waitFor([&] { return page->positionCount() == 0 && overlayGone(g_win); }))
            fail(QString("ticket %1: the page was not emptied").arg(number));
        t.total = clock.nsecsElapsed() / 1e6;
        t.cpu = threadCpuMs() - cpuStart;
        ++m_tickets;
        return t;
    }

    // Back on the ticket page after another page: its cash-box list loaded, the cash box and the sale chosen.
    void enterTicketPage()
    {
        openPage("Пробить чек", "cbTicketCashBoxList", CashBoxes);
        pickCashBox(find<QComboBox>("cbTicketCashBoxList"));
        auto* operation = find<QComboBox>("cbOperationType");
        if (operation->currentIndex() != 2)
            operation->setCurrentIndex(2); // "Продажа"
    }

    void loadLists()
    {
        openPage("Кассы", "lbxCashBoxList", CashBoxes);
        openPage("Операторы ККМ", "lbxOperatorList", -1);
        m_listLoads += 2;
    }

    // A deposit of 1,000–20,000 ₸, then next time a withdrawal of the same.
    void placeMoney()
    {
        openPage("Внесение / Изъятие", "cbMoneyPlacementCashBoxList", CashBoxes);
        pickCashBox(find<QComboBox>("cbMoneyPlacementCashBoxList"));
        const bool withdraw = m_deposited > 0;
        const int sum = withdraw ? m_deposited : randomInt(1, 20) * 1000;
        click(find<QRadioButton>(withdraw ? "rbMoneyPlacementWithDrawal" : "rbMoneyPlacementDeposit"));
        find<QLineEdit>("edMoneyPlacementSum")->setText(QString::number(sum));
        click(find<QPushButton>("btnMoneyPlacement"));
        if (!waitFor([] { return !dialogTitle(g_win).isEmpty(); }) || dialogTitle(g_win) != QString("Успешно!"))
            fail(QString("money placement: «%1» %2").arg(dialogTitle(g_win), dialogText(g_win)));
        pressButtonOfDialog(g_win, 0);
        if (!waitFor([] { return overlayGone(g_win) && dialogTitle(g_win).isEmpty(); }))
            fail("money placement: the page stayed covered");
        m_deposited = withdraw ? 0 : sum;
        ++m_placements;
    }

    void makeReport(bool z)
    {
        openPage("Отчеты по кассе", "cbReportCashBoxList", CashBoxes);
        pickCashBox(find<QComboBox>("cbReportCashBoxList"));
        click(find<QRadioButton>(z ? "rbReportTypeZ" : "rbReportTypeX"));
        click(find<QPushButton>("btnBuildReport"));
        if (z) {
            if (dialogTitle(g_win) != QString("Закрыть смену"))
                fail("Z report: no question");
            pressButtonOfDialog(g_win, 1);
        }
        closeDocumentWindow(z ? "Z report" : "X report");
        ++(z ? m_zReports : m_xReports);
    }

    int tickets() const { return m_tickets; }
    int listLoads() const { return m_listLoads; }
    int placements() const { return m_placements; }
    int xReports() const { return m_xReports; }
    int zReports() const { return m_zReports; }

private:
    int randomInt(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    // Prices keep price × quantity in whole tiyn, so that every total is exact in two decimals.
    Position makePosition()
    {
        Position p;
        p.name = QString::fromUtf8(Goods[randomInt(0, static_cast<int>(std::size(Goods)) - 1)]);
        static const double quantities[] = {1, 1, 1, 1, 2, 2, 3, 5, 0.5, 1.5, 0.25};
        p.quantity = quantities[randomInt(0, static_cast<int>(std::size(quantities)) - 1)];
        const bool weighed = p.quantity != static_cast<int>(p.quantity);
        const int tiyn = weighed ? randomInt(5, 2500) * 400 : randomInt(50, 500000);
        p.price = QString("%1.%2").arg(tiyn / 100).arg(tiyn % 100, 2, 10, QChar('0'));
        p.tax = randomInt(0, 2);
        // One position in ten has a discount of a few whole tenge, one in twenty a markup.
        const int m = randomInt(0, 19);
        const double sum = tiyn * p.quantity / 100;
        if (m < 2 && sum >= 10) {
            p.modifierType = 0;
            p.modifier = QString::number(randomInt(1, static_cast<int>(std::min(sum / 2, 300.0))));
        } else if (m == 2) {
            p.modifierType = 1;
            p.modifier = QString::number(randomInt(1, 100));
        }
        return p;
    }

    static void fillEditor(PositionEditor* e, const Position& p)
    {
        e->findChild<QLineEdit*>("edItemName")->setText(p.name);
        e->findChild<QComboBox*>("cbSectionCode")->setCurrentIndex(0);
        e->findChild<QLineEdit*>("edPrice")->setText(p.price);
        e->findChild<QComboBox*>("cbMeasure")->setCurrentIndex(0);
        e->findChild<QDoubleSpinBox*>("edQuantity")->setValue(p.quantity);
        e->findChild<QComboBox*>("cbTax")->setCurrentIndex(p.tax);
        e->findChild<QComboBox*>("cbModifier")->setCurrentIndex(p.modifierType);
        e->findChild<QLineEdit*>("edModifier")->setText(p.modifier);
    }

    static qint64 centsOf(const QString& shown)
    {
        const QStringList parts = QString(shown).remove(' ').split('.');
        if (parts.size() != 2)
            fail("sum to pay shown as «" + shown + "»");
        return parts[0].toLongLong() * 100 + parts[1].toLongLong();
    }
    static QString moneyText(qint64 cents)
    {
        return QString("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QChar('0'));
    }

    // Six tickets in ten in cash (mostly with change), two by card, one by mobile, one card and cash mixed.
    void pay(qint64 total)
    {
        auto* cash = find<QLineEdit>("edCash");
        auto* card = find<QLineEdit>("edCard");
        auto* mobile = find<QLineEdit>("edMobile");
        const int kind = randomInt(0, 9);
        auto roundUp = [](qint64 cents, qint64 step) { return (cents + step - 1) / step * step; };
        if (kind < 6) {
            static const qint64 steps[] = {1, 10000, 50000, 100000, 500000};
            cash->setText(moneyText(std::max<qint64>(roundUp(total, steps[randomInt(0, 4)]), 1)));
        } else if (kind < 8) {
            card->setText(moneyText(total));
        } else if (kind < 9) {
            mobile->setText(moneyText(total));
        } else {
            const qint64 byCard = total / 200 * 100; // half, whole tenge
            card->setText(moneyText(byCard));
            cash->setText(moneyText(std::max<qint64>(roundUp(total - byCard, 10000), 1)));
        }
    }

    std::mt19937 m_rng;
    int m_deposited = 0;
    int m_tickets = 0, m_listLoads = 0, m_placements = 0, m_xReports = 0, m_zReports = 0;
};

void printUsage(const char* when, int tickets, const Usage& u)
{
    std::printf("%-26s tickets %5d: RSS %6.1f MiB, peak %6.1f MiB, heap in use %6.1f MiB, %3d descriptors, %2d threads\n",
                when, tickets, u.rssMiB, u.hwmMiB, u.heapMiB, u.fds, u.threads);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int tickets = argc > 1 ? std::max(3, std::atoi(argv[1])) : 2000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 20261217u;
    // Warm-up and the windows compared: 100 tickets each in a full day, a third of a short one.
    const int window = std::min(100, tickets / 3);

    std::string service = qEnvironmentVariable("ZIMVARO_DEVSERVICE").toStdString();
    if (service.empty()) {
        char self[4096] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            fail("cannot find myself");
        service = std::string(self);
        service = service.substr(0, service.rfind('/')) + "/../devservice/zimvaro-devservice";
    }
    const int port = startService(service);
    std::atexit(stopService);

    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    initZimvaroUi();
    QTemporaryDir dir;
    if (!useCashierSettings(dir.path(), port))
        fail("cannot write the settings");

    std::printf("platform %s, %d tickets, seed %u, service %s on port %d, load %s\n",
                qgetenv("QT_QPA_PLATFORM").constData(), tickets, seed, service.c_str(), port,
                qPrintable(QString(QByteArray(
                    [] {
                        QFile l("/proc/loadavg");
                        return l.open(QIODevice::ReadOnly) ? l.readAll().left(14) : QByteArray();
                    }()))));
    QElapsedTimer dayClock;
    dayClock.start();
    {
        MainWindow win;
        g_win = &win;
        win.resize(1100, 760);
        win.show();
        if (!QTest::qWaitForWindowExposed(&win))
            fail("window not shown");
        find<QLineEdit>("edAccessPin")->setText("1111");
        click(find<QPushButton>("btnCheckConnectionToZimvaro"));
        if (!waitFor([] { return dialogTitle(g_win) == QString("Соединение установлено"); }, 10000))
            fail("not connected: «" + dialogTitle(g_win) + "»");
        pressButtonOfDialog(g_win, 0);

        Day day(seed);
        day.enterTicketPage();
        settle(IdleMs);
        const Usage start = readUsage();
        printUsage("start (idle)", 0, start);

        std::vector<Day::TicketTime> times;
        Usage warm{};
        for (int i = 1; i <= tickets; ++i) {
            times.push_back(day.sellTicket(i));
            bool left = false;
            if (i % 4 == 0) {
                day.loadLists();
                left = true;
            }
            if (i % 10 == 5) {
                day.placeMoney();
                left = true;
            }
            if (i % 100 == 0 || i == tickets) {
                day.makeReport(false);
                left = true;
            }
            if (i == tickets)
                day.makeReport(true);
            else if (left)
                day.enterTicketPage();
            if (i == window) {
                settle(300);
                warm = readUsage();
                printUsage("after the warm-up", i, warm);
            } else if (i % 100 == 0) {
                // With the median ticket of these hundred: the trend over the day.
                std::vector<double> wall, cpu;
                for (int k = i - 100; k < i; ++k) {
                    wall.push_back(times[k].total);
                    cpu.push_back(times[k].cpu);
                }
                printUsage(qPrintable(QString::asprintf("ticket %4.0f ms, cpu %4.0f", median(wall), median(cpu))), i,
                           readUsage());
            }
        }
        settle(IdleMs);
        Usage end = readUsage();
        printUsage("end (idle)", tickets, end);
        if (end.fds != start.fds || end.threads != start.threads) {
            // Threads slow to expire on a loaded machine, or something still running: half a minute more tells.
            settle(30000);
            end = readUsage();
            printUsage("end (idle 36 s)", tickets, end);
        }
        const double dayS = dayClock.elapsed() / 1000.0;

        auto windowOf = [&](int from, auto field) {
            std::vector<double> v;
            for (int i = from; i < from + window && i < static_cast<int>(times.size()); ++i)
                v.push_back(times[i].*field);
            return median(v);
        };
        const int firstFrom = window, lastFrom = tickets - window; // tickets window+1..2·window, and the last
        std::printf("\nthe day: %d tickets (%.1f positions on average), %d list loads, %d deposits and "
                    "withdrawals, %d X reports, %d Z report; %.0f s\n",
                    day.tickets(),
                    [&] {
                        double s = 0;
                        for (auto& t : times)
                            s += t.positions;
                        return s / times.size();
                    }(),
                    day.listLoads(), day.placements(), day.xReports(), day.zReports(), dayS);
        struct Row
        {
            const char* name;
            double Day::TicketTime::*field;
        };
        const Row rows[] = {{"ticket, first click to page emptied", &Day::TicketTime::total},
                            {"one position through the editor", &Day::TicketTime::perPosition},
                            {"send to receipt shown with its picture", &Day::TicketTime::send},
                            {"ticket, UI thread's processor time", &Day::TicketTime::cpu},
                            {"one position, UI thread's processor time", &Day::TicketTime::cpuPerPosition}};
        std::printf("median over tickets %d–%d against %d–%d:\n", firstFrom + 1, firstFrom + window, lastFrom + 1,
                    tickets);
        for (const Row& r : rows) {
            const double a = windowOf(firstFrom, r.field), b = windowOf(lastFrom, r.field);
            std::printf("  %-40s %7.1f ms -> %7.1f ms  (%+.1f %%)\n", r.name, a, b, (b / a - 1) * 100);
        }
        std::printf("memory after the warm-up -> end: RSS %.1f -> %.1f MiB (%+.1f), peak %.1f -> %.1f MiB (%+.1f), "
                    "heap in use %.1f -> %.1f MiB (%+.1f)\n",
                    warm.rssMiB, end.rssMiB, end.rssMiB - warm.rssMiB, warm.hwmMiB, end.hwmMiB,
                    end.hwmMiB - warm.hwmMiB, warm.heapMiB, end.heapMiB, end.heapMiB - warm.heapMiB);
        std::printf("descriptors %d -> %d, threads %d -> %d (start -> end, both idle)\n", start.fds, end.fds,
                    start.threads, end.threads);
        // Table rows for scripts/bench.sh.
        const double a = windowOf(firstFrom, &Day::TicketTime::total), b = windowOf(lastFrom, &Day::TicketTime::total);
        const double ca = windowOf(firstFrom, &Day::TicketTime::cpu), cb = windowOf(lastFrom, &Day::TicketTime::cpu);
        std::printf("| day, %d tickets: ticket %d vs %d (median) | %.0f ms vs %.0f ms (%+.0f %%); UI thread %.0f vs "
                    "%.0f ms (%+.0f %%) | | |\n",
                    tickets, firstFrom + 1, tickets, a, b, (b / a - 1) * 100, ca, cb, (cb / ca - 1) * 100);
        std::printf("| day, %d tickets: memory growth after warm-up (RSS / heap) | %+.1f / %+.1f MiB | | |\n", tickets,
                    end.rssMiB - warm.rssMiB, end.heapMiB - warm.heapMiB);
        std::printf("| day, %d tickets: descriptors, threads (start → end) | %d → %d, %d → %d | | |\n", tickets,
                    start.fds, end.fds, start.threads, end.threads);
        g_win = nullptr;
    }
    stopService();
    return 0;
}
