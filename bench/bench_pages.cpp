// Lists of every page, end to end: the development service runs in this process on a loopback port, started
// from a generated data file with N cash boxes and N operators (1,000 and then 10,000 by default). For each run
// a fresh main window is shown, connected as the administrator; an unmeasured preparation brings it to where
// the measured click happens. Measured: click → the list (or combo) holds all N entries, every wait overlay is
// gone (its 200 ms fade included) and the window has painted that state; the longest gap between two ticks
// of a 5 ms timer on the UI thread meanwhile (the longest UI-thread stall); the program's own part of it, from the
// answer's first change to the list's model until the list has painted its entries (the fade and the service's
// time left out); and, for a list with a search field, the time of one key typed into it (a letter, a second
// letter, and each of the two erased), until the list has painted the result.
//
//   bench_pages [runs=5] [sizes=1000,10000] [scenario,scenario,...]
// Scenarios: cashboxes, cashboxes-again, operators, operator-settings, add-operator, and one per row of ChoiceLists below.
// The platform is whatever QT_QPA_PLATFORM says (offscreen when unset).
#include "BenchService.h"
#include "StallMeter.h"
#include "Session.h"
#include "DevServer.h"
#include "DevService.h"
#include "FormSetup.h"
#include "MainWindow.h"
#include "Settings.h"
#include "UiTestHelpers.h"
#include "WaitOverlay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// The cash-box choice lists: the navigation item that opens the page and the combo it fills.
struct ChoiceListRow
{
    const char* scenario;
    const char* navItem;
    const char* combo;
};
const ChoiceListRow ChoiceLists[] = {
    {"reports-combo", "Отчеты по кассе", "cbReportCashBoxList"},
    {"money-combo", "Внесение / Изъятие", "cbMoneyPlacementCashBoxList"},
    {"ticket-combo", "Пробить чек", "cbTicketCashBoxList"},
};

template <class T = QWidget>
T* find(QWidget* in, const char* name)
{
    return in ? in->findChild<T*>(name) : nullptr;
}

int count(QWidget* w)
{
    if (auto* v = qobject_cast<QAbstractItemView*>(w))
        return v->model() ? v->model()->rowCount(v->rootIndex()) : 0;
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->count();
    return -1;
}

// The add-operator window, once open.
QDialog* openDialog(QWidget* win)
{
    for (QDialog* d : win->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (d->isVisible())
            return d;
    return nullptr;
}

struct Scenario
{
    QString name;
    std::function<bool(QWidget* win)> prepare;      // unmeasured: brings the window to the click
    std::function<bool(QWidget* win)> click;        // the measured click
    std::function<QWidget*(QWidget* win)> list;     // the list or combo that must fill
    std::function<QWidget*(QWidget* win)> form;     // whose wait overlay must be gone
    std::function<void(QWidget* win)> cleanup;
    const char* search = nullptr;                   // the list's search field in `form`, if it has one
};

std::vector<Scenario> allScenarios()
{
    std::vector<Scenario> out;
    auto mainForm = [](QWidget* win) { return win; };
    auto none = [](QWidget*) { return true; };
    out.push_back({"cashboxes", none, [](QWidget* w) { return tryClickNavItem(w, "Кассы"); },
                   [](QWidget* w) { return find(w, "lbxCashBoxList"); }, mainForm, {}, "sbCashBoxList"});
    // The page made and loaded once already (another page shown meanwhile): the list alone, without the
    // page's first construction. The list counts once its model has changed after the click.
    out.push_back({"cashboxes-again",
                   [](QWidget* w) {
                       if (!tryClickNavItem(w, "Кассы") ||
                           !waitFor([&] { return count(find(w, "lbxCashBoxList")) > 0 && overlayGone(w); }, 60000, 20))
                           return false;
                       return tryClickNavItem(w, "Подключение");
                   },
                   [](QWidget* w) { return tryClickNavItem(w, "Кассы"); },
                   [](QWidget* w) { return find(w, "lbxCashBoxList"); }, mainForm, {}, "sbCashBoxList"});
    out.push_back({"operators", none, [](QWidget* w) { return tryClickNavItem(w, "Операторы ККМ"); },
                   [](QWidget* w) { return find(w, "lbxOperatorList"); }, mainForm, {}, "sbOperatorList"});
    // The list of operators is loaded and the first one opened; measured: "Настройки" → binding check list.
    auto openOperator = [](QWidget* w) {
        if (!tryClickNavItem(w, "Операторы ККМ"))
            return false;
        auto* list = find<QAbstractItemView>(w, "lbxOperatorList");
        if (!waitFor([&] { return count(list) > 0 && overlayGone(w); }, 60000, 20))
            return false;
        QApplication::processEvents();
        const QModelIndex first = list->model()->index(0, 0);
        list->scrollTo(first);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
        QTest::qWait(50);
        auto* settings = find(w, "btnOperatorSettings");
        return settings && settings->isVisible();
    };
    out.push_back({"operator-settings", openOperator,
                   [](QWidget* w) {
                       QTest::mouseClick(find(w, "btnOperatorSettings"), Qt::LeftButton);
                       return true;
                   },
                   [](QWidget* w) { return find(find(w, "tiOperatorSettings"), "lbxCheckCashBoxForOperator"); },
                   mainForm, {}, "edSearchCashBoxForOperator"});
    // Measured: "Добавить" on the operators list → the add-operator window's check list.
    out.push_back({"add-operator", openOperator,
                   [](QWidget* w) {
                       // Back to the list, where the header's "Добавить" is.
                       QTest::mouseClick(find(w, "btnOperatorList"), Qt::LeftButton);
                       QApplication::processEvents();
                       QTest::mouseClick(find(w, "cbOperatorAddPageHeader"), Qt::LeftButton);
                       return true;
                   },
                   [](QWidget* w) { return find(openDialog(w), "lbxCheckCashBoxForOperator"); },
                   [](QWidget* w) { return static_cast<QWidget*>(openDialog(w)); },
                   [](QWidget* w) {
                       if (QDialog* d = openDialog(w)) {
                           QPointer<QDialog> g(d);
                           d->reject();
                           waitFor([&] { return g.isNull(); }, 2000, 20);
                       }
                   },
                   "sbCashBox"});
    for (const ChoiceListRow& row : ChoiceLists) {
        const QString nav = row.navItem;
        const char* combo = row.combo;
        out.push_back({row.scenario, none, [nav](QWidget* w) { return tryClickNavItem(w, nav); },
                       [combo](QWidget* w) { return find(w, combo); }, mainForm, {}});
    }
    return out;
}

struct Result
{
    double ms = 0;
    double stallMs = 0;
    double popupMs = -1; // a combo's drop-down opened on the filled combo: the UI thread's time for it
    double ownMs = -1;   // the answer's first change to the list's model → the list painted with its entries
    double keyMs = -1;   // the slowest key typed into the list's search, until painted (-1: no search)
    double aheadMs = -1;      // the window shown → every page made and styled ahead of use
    double aheadStallMs = -1; // the longest UI-thread stall meanwhile (one step of that work)
};

// From the window shown until the pages are made ahead of use: how long, and the longest gap between ticks of a
// 5 ms timer on the UI thread meanwhile.
void measurePagesAhead(MainWindow& win, Result& out)
{
    StallMeter meter;
    meter.start();
    waitFor([&] { return win.pagesPrepared(); }, 10000, 1);
    out.aheadMs = meter.clock.nsecsElapsed() / 1e6;
    QTest::qWait(10); // the gap that holds the last step
    out.aheadStallMs = meter.longest / 1e6;
}

bool runOnce(const Scenario& s, int n, Result& out)
{
    auto session = std::make_unique<Session>();
    TKKMOperator op;
    op.id = 1;
    op.role = TKKMOperatorRole::lrAdministrator;
    session->setConnection(&op, "1111");
    MainWindow win(std::move(session));
    win.show();
    if (!QTest::qWaitForWindowExposed(&win))
        return false;
    measurePagesAhead(win, out);
    QTest::qWait(200);
    if (!s.prepare(&win))
        return std::fprintf(stderr, "%s: preparation failed\n", qPrintable(s.name)), false;
    QTest::qWait(300); // overlays of the preparation faded, the window idle

    StallMeter meter;
    QElapsedTimer& clock = meter.clock;
    qint64& endAt = meter.endAt;
    const bool& done = meter.done;
    bool clicked = false;
    // The end is the first paint after the state is reached.
    PaintWatch watch;
    // Looked up once found: a search of the whole window on every paint would itself stall the UI thread.
    QPointer<QWidget> list, form;
    // The program's own part: from the answer's first change to the list's model (the UI thread taking it over)
    // until the list has painted its entries (measured after that paint, from a zero timer queued in it).
    qint64 appliedAt = -1, ownEndAt = -1;
    bool ownEndQueued = false;
    std::vector<QMetaObject::Connection> watched;
    auto watchModel = [&] {
        QAbstractItemModel* m = itemModelOf(list);
        if (!m || !watched.empty())
            return;
        auto mark = [&] {
            if (appliedAt < 0)
                appliedAt = clock.nsecsElapsed();
        };
        watched.push_back(QObject::connect(m, &QAbstractItemModel::modelAboutToBeReset, mark));
        watched.push_back(QObject::connect(m, &QAbstractItemModel::rowsAboutToBeInserted, mark));
        watched.push_back(QObject::connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, mark));
        watched.push_back(QObject::connect(m, &QAbstractItemModel::layoutAboutToBeChanged, mark));
    };
    auto isList = [&](QObject* o) {
        auto* area = qobject_cast<QAbstractScrollArea*>(list.data());
        return o == list.data() || (area && o == area->viewport());
    };
    watch.onPaint = [&](QObject* painted) {
        if (!clicked || (endAt >= 0 && ownEndQueued))
            return;
        if (!list) {
            list = s.list(&win);
            watchModel();
        }
        if (!form)
            form = s.form(&win);
        // Full: it holds n entries, put in by this click's answer.
        const bool full = list && appliedAt >= 0 && count(list) == n;
        if (full && !ownEndQueued && isList(painted)) {
            ownEndQueued = true;
            QTimer::singleShot(0, [&] { ownEndAt = clock.nsecsElapsed(); });
        }
        if (endAt < 0 && full && overlayGone(form) && overlayGone(&win))
            endAt = clock.nsecsElapsed();
    };
    qApp->installEventFilter(&watch);
    meter.start();
    const bool ok = s.click(&win);
    clicked = true;
    // The page or window of the list is made by the click; its answer comes later.
    list = s.list(&win);
    watchModel();
    QElapsedTimer limit;
    limit.start();
    while (ok && !(done && ownEndAt >= 0) && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    meter.stop();
    qApp->removeEventFilter(&watch);
    for (const auto& c : watched)
        QObject::disconnect(c);
    if (done && ownEndAt >= 0)
        out.ownMs = (ownEndAt - appliedAt) / 1e6;
    // One key typed into the search at a time, each until the list has painted the result: a letter that finds
    // a tenth of the entries, a second letter, then both erased.
    auto* search = s.search && form ? form->findChild<QLineEdit*>(s.search) : nullptr;
    if (done && search && search->isVisible()) {
        QTest::qWait(50);
        double slowest = 0;
        for (int key : {int(Qt::Key_7), int(Qt::Key_7), int(Qt::Key_Backspace), int(Qt::Key_Backspace)}) {
            QElapsedTimer t;
            t.start();
            if (key == Qt::Key_Backspace)
                QTest::keyClick(search, Qt::Key_Backspace);
            else
                QTest::keyClick(search, char(key));
            for (int i = 0; i < 3; ++i) { // the view's delayed layout, then its paint
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            slowest = std::max(slowest, t.nsecsElapsed() / 1e6);
            QTest::qWait(20);
        }
        if (!search->text().isEmpty() || count(list) != n)
            return std::fprintf(stderr, "%s: the search did not come back to every entry\n", qPrintable(s.name)),
                   false;
        out.keyMs = slowest;
    }
    if (auto* combo = qobject_cast<QComboBox*>(list.data()); done && combo) {
        QElapsedTimer t;
        t.start();
        combo->showPopup();
        QCoreApplication::processEvents(); // its first paint
        out.popupMs = t.nsecsElapsed() / 1e6;
        combo->hidePopup();
        QTest::qWait(50);
    }
    // BENCH_SHOT=dir: a picture of the filled list, a combo dropped down (to look at, not measured).
    if (const QString shots = qEnvironmentVariable("BENCH_SHOT"); done && !shots.isEmpty()) {
        const QString base = QString("%1/%2-%3").arg(shots, s.name).arg(n);
        if (auto* combo = qobject_cast<QComboBox*>(list.data())) {
            combo->setCurrentIndex(2);
            combo->showPopup();
            QTest::qWait(300);
            combo->view()->window()->grab().save(base + "-open.png");
            std::printf("drop-down: %d entries shown, scroll bar %s\n",
                        combo->view()->viewport()->height() / std::max(1, combo->view()->sizeHintForRow(0)),
                        combo->view()->verticalScrollBar()->isVisible() ? "visible" : "hidden");
            combo->hidePopup();
        }
        QTest::qWait(100);
        (form ? form->window() : &win)->grab().save(base + ".png");
    }
    if (s.cleanup)
        s.cleanup(&win);
    if (!done)
        return std::fprintf(stderr, "%s: the list did not fill (%d entries wanted)\n", qPrintable(s.name), n), false;
    out.ms = endAt / 1e6;
    out.stallMs = meter.longest / 1e6;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int> sizes{1000, 10000};
    if (argc > 2) {
        sizes.clear();
        for (const QString& s : QString(argv[2]).split(','))
            sizes.push_back(s.toInt());
    }
    std::vector<Scenario> scenarios = allScenarios();
    if (argc > 3) {
        const QStringList wanted = QString(argv[3]).split(',');
        std::erase_if(scenarios, [&](const Scenario& s) { return !wanted.contains(s.name); });
    }
    initZimvaroUi();
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());

    std::printf("platform: %s, %d runs per size\n", qgetenv("QT_QPA_PLATFORM").constData(), runs);
    // medians[scenario][size]
    std::vector<std::vector<Result>> best(scenarios.size()), median(scenarios.size()), worstStall(scenarios.size());
    std::vector<std::vector<std::pair<double, double>>> popup(scenarios.size()); // median, max; -1: no combo
    std::vector<std::vector<std::pair<double, double>>> own(scenarios.size()), keys(scenarios.size()); // the same
    for (int n : sizes) {
        // The data file, as `zimvaro-devservice --data FILE` would read it.
        BenchService bench;
        std::string error;
        if (!bench.start(n, error, dir.filePath(QString("data-%1.json").arg(n))) || !bench.writeSettings())
            return std::fprintf(stderr, "%s\n", error.c_str()), 1;

        for (size_t si = 0; si < scenarios.size(); ++si) {
            std::vector<Result> rs;
            for (int r = 0; r < runs; ++r) {
                Result x;
                if (!runOnce(scenarios[si], n, x))
                    return std::fprintf(stderr, "%s with %d entries failed\n", qPrintable(scenarios[si].name), n), 1;
                rs.push_back(x);
            }
            std::vector<double> stalls, popups, owns, typed, ahead, aheadStalls;
            for (const Result& x : rs) {
                ahead.push_back(x.aheadMs);
                aheadStalls.push_back(x.aheadStallMs);
                stalls.push_back(x.stallMs);
                popups.push_back(x.popupMs);
                owns.push_back(x.ownMs);
                typed.push_back(x.keyMs);
            }
            auto medianMax = [](std::vector<double>& v) {
                std::sort(v.begin(), v.end());
                return std::pair<double, double>{v[v.size() / 2], v.back()};
            };
            const auto [aheadMedian, aheadMax] = medianMax(ahead);
            const auto [aheadStall, aheadStallMax] = medianMax(aheadStalls);
            std::printf("%-18s %6d: pages made ahead of use in: median %6.1f ms, max %6.1f ms;  longest UI stall "
                        "meanwhile: median %6.1f ms, max %6.1f ms\n",
                        qPrintable(scenarios[si].name), n, aheadMedian, aheadMax, aheadStall, aheadStallMax);
            own[si].push_back(medianMax(owns));
            keys[si].push_back(medianMax(typed));
            std::sort(popups.begin(), popups.end());
            popup[si].push_back({popups[popups.size() / 2], popups.back()});
            if (popups.front() >= 0)
                std::printf("%-18s %6d: drop-down of the filled combo opens in: median %6.1f ms, max %6.1f ms\n",
                            qPrintable(scenarios[si].name), n, popups[popups.size() / 2], popups.back());
            std::sort(stalls.begin(), stalls.end());
            std::sort(rs.begin(), rs.end(), [](const Result& a, const Result& b) { return a.ms < b.ms; });
            best[si].push_back(rs.front());
            median[si].push_back({rs[rs.size() / 2].ms, stalls[stalls.size() / 2]});
            worstStall[si].push_back({0, stalls.back()});
            std::printf("%-18s %6d: click → filled, overlay gone: best %7.1f ms, median %7.1f ms;"
                        "  longest UI stall: median %6.1f ms, max %6.1f ms\n",
                        qPrintable(scenarios[si].name), n, rs.front().ms, median[si].back().ms,
                        median[si].back().stallMs, stalls.back());
            std::printf("%-18s %6d: answer → list painted (own work): median %6.1f ms, max %6.1f ms", qPrintable(scenarios[si].name),
                        n, own[si].back().first, own[si].back().second);
            if (keys[si].back().first >= 0)
                std::printf(";  a key typed into the search: median %6.1f ms, max %6.1f ms", keys[si].back().first,
                            keys[si].back().second);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    // One table row per scenario and size, for scripts/bench.sh.
    for (size_t si = 0; si < scenarios.size(); ++si)
        for (size_t z = 0; z < sizes.size(); ++z) {
            const double ratio = z > 0 ? median[si][z].ms / median[si][0].ms : 0;
            const QString typing = keys[si][z].first >= 0
                                       ? QString::asprintf("%.1f ms (max %.1f)", keys[si][z].first, keys[si][z].second)
                                       : QString();
            std::printf("| %s, %d | %.0f ms (%.0f) | %.0f ms (max %.0f) | %.1f ms (max %.1f) | %s | %s |\n",
                        qPrintable(scenarios[si].name), sizes[z], median[si][z].ms, best[si][z].ms,
                        median[si][z].stallMs, worstStall[si][z].stallMs, own[si][z].first, own[si][z].second,
                        qPrintable(typing), z > 0 ? qPrintable(QString::asprintf("%.1f", ratio)) : "");
            if (popup[si][z].first >= 0)
                std::printf("| %s opened (drop-down), %d | %.1f ms (max %.1f) | | | | |\n", qPrintable(scenarios[si].name),
                            sizes[z], popup[si][z].first, popup[si][z].second);
        }
    return 0;
}
