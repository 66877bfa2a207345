// A language switch on a window in full use: the development service runs in this process on a loopback port with
// N cash boxes and N operators; a main window connected as the administrator makes every page ahead of use, its
// lists and choice lists are loaded with the N entries, and then the language page's buttons switch Russian →
// Kazakh → Russian, several times. Measured for each switch, from the click on the radio button: the time until
// the window has painted the new language; the longest gap between two ticks of a 5 ms timer on the UI thread
// meanwhile (the longest UI-thread stall); for every page (and every other form of the window) the time of its
// QEvent::LanguageChange, its children's included; the main window's own part (its event without its pages'); and
// the part before any widget hears of it (loading and installing the translator, Qt's application-wide event).
// Last, Qt's own share: the same event sent through the same window once every form's translation handler is
// taken off (what each widget does with LanguageChange by itself: changeEvent, its children, an update).
//
//   bench_language [switches=10] [entries=1000]
// The platform is whatever QT_QPA_PLATFORM says (offscreen when unset).
#include "BenchService.h"
#include "StallMeter.h"
#include "FormSetup.h"
#include "FormTranslation.h"
#include "InterfaceLanguage.h"
#include "MainWindow.h"
#include "Session.h"
#include "Settings.h"
#include "UiTestHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

// Times QEvent::LanguageChange at the forms: the whole of its delivery to a form, filters and children included.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!timing || event->type() != QEvent::LanguageChange)
            return QApplication::notify(receiver, event);
        if (receiver == this) { // the translator installed or removed: Qt's application-wide event
            QElapsedTimer t;
            t.start();
            const bool r = QApplication::notify(receiver, event);
            appEventNs += t.nsecsElapsed();
            return r;
        }
        if (!tracked.contains(receiver)) {
            auto* w = qobject_cast<QWidget*>(receiver);
            if (!w || !w->isWindow())
                return QApplication::notify(receiver, event);
            // Another window: a choice list's drop-down, a menu, a separate window.
            QElapsedTimer t;
            t.start();
            const bool r = QApplication::notify(receiver, event);
            otherWindowsNs += t.nsecsElapsed();
            ++otherWindows;
            return r;
        }
        QElapsedTimer t;
        t.start();
        const bool r = QApplication::notify(receiver, event);
        formNs[tracked.value(receiver)] += t.nsecsElapsed();
        return r;
    }

    bool timing = false;
    QMap<QObject*, QString> tracked; // the forms timed, by name
    QMap<QString, qint64> formNs;    // this switch's time per form
    qint64 appEventNs = 0;
    qint64 otherWindowsNs = 0; // the other top-level widgets' LanguageChange
    int otherWindows = 0;
};

TimingApplication* timingApp() { return static_cast<TimingApplication*>(qApp); }

int count(QWidget* w)
{
    if (auto* v = qobject_cast<QAbstractItemView*>(w))
        return v->model() ? v->model()->rowCount(v->rootIndex()) : 0;
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->count();
    return -1;
}

// Opens the page of navigation item `nav` and waits until `list` holds n entries and every overlay is gone.
bool load(QWidget* win, const char* nav, const char* list, int n)
{
    if (!tryClickNavItem(win, nav))
        return std::fprintf(stderr, "no navigation item %s\n", nav), false;
    if (!waitFor([&] { return count(win->findChild<QWidget*>(list)) == n && overlayGone(win); }, 60000, 20))
        return std::fprintf(stderr, "%s did not fill with %d entries\n", list, n), false;
    return true;
}

// A form of the window: a widget with a translation handler of its own.
bool isForm(const QObject* o) { return o->findChild<FormTranslation*>(QString(), Qt::FindDirectChildrenOnly); }

QString formName(const QObject* o)
{
    const QString cls = o->metaObject()->className();
    return o->objectName().isEmpty() || o->objectName() == cls ? cls : cls + " " + o->objectName();
}

struct Switch
{
    double totalMs = 0;  // click → the window painted in the new language
    double stallMs = 0;  // the longest gap between ticks of the 5 ms timer meanwhile
    double clickMs = 0;  // the click handled: the translator loaded and installed, every form's LanguageChange
    double beforeMs = 0; // Qt's application-wide event when the translator comes or goes
    double windowMs = 0; // the main window's LanguageChange, its pages included
    double otherMs = 0;  // the other top-level widgets' LanguageChange (drop-downs of choice lists, menus)
    int otherWindows = 0;
    QMap<QString, double> formMs;
};

bool switchOnce(MainWindow& win, QRadioButton* button, Switch& out)
{
    TimingApplication* app = timingApp();
    app->formNs.clear();
    app->appEventNs = 0;
    app->otherWindowsNs = 0;
    app->otherWindows = 0;
    StallMeter meter;
    QElapsedTimer& clock = meter.clock;
    qint64& endAt = meter.endAt;
    bool clicked = false, endQueued = false;
    PaintWatch watch;
    // The end: the first paint after the click has returned, measured once that paint is over (a zero timer
    // queued in it runs after the whole window has been drawn).
    watch.onPaint = [&](QObject*) {
        if (clicked && !endQueued) {
            endQueued = true;
            QTimer::singleShot(0, [&] { endAt = clock.nsecsElapsed(); });
        }
    };
    app->installEventFilter(&watch);
    const QString windowName = formName(&win);
    app->timing = true;
    meter.start();
    QTest::mouseClick(button, Qt::LeftButton);
    out.clickMs = clock.nsecsElapsed() / 1e6;
    clicked = true;
    app->timing = false;
    QElapsedTimer limit;
    limit.start();
    while (!meter.done && limit.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    meter.stop();
    app->removeEventFilter(&watch);
    if (!meter.done)
        return std::fprintf(stderr, "the window did not paint after the switch\n"), false;
    out.totalMs = endAt / 1e6;
    out.stallMs = meter.longest / 1e6;
    out.windowMs = app->formNs.value(windowName) / 1e6;
    for (auto it = app->formNs.cbegin(); it != app->formNs.cend(); ++it)
        if (it.key() != windowName)
            out.formMs[it.key()] = it.value() / 1e6;
    out.beforeMs = app->appEventNs / 1e6;
    out.otherMs = app->otherWindowsNs / 1e6;
    out.otherWindows = app->otherWindows;
    return true;
}

std::pair<double, double> medianMax(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.back()};
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argc, argv);
    const int switches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int n = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    initZimvaroUi();
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());

    BenchService bench;
    std::string error;
    if (!bench.start(n, error, dir.filePath("data.json")) || !bench.writeSettings())
        return std::fprintf(stderr, "%s\n", error.c_str()), 1;

    auto session = std::make_unique<Session>();
    TKKMOperator op;
    op.id = 1;
    op.role = TKKMOperatorRole::lrAdministrator;
    session->setConnection(&op, "1111");
    MainWindow win(std::move(session));
    win.show();
    if (!QTest::qWaitForWindowExposed(&win) || !waitFor([&] { return win.pagesPrepared(); }, 20000, 5))
        return std::fprintf(stderr, "the pages were not made\n"), 1;
    if (!load(&win, "Кассы", "lbxCashBoxList", n) || !load(&win, "Операторы ККМ", "lbxOperatorList", n) ||
        !load(&win, "Отчеты по кассе", "cbReportCashBoxList", n) ||
        !load(&win, "Внесение / Изъятие", "cbMoneyPlacementCashBoxList", n) ||
        !load(&win, "Пробить чек", "cbTicketCashBoxList", n))
        return 1;
    if (!tryClickNavItem(&win, "Язык интерфейса"))
        return std::fprintf(stderr, "no language page\n"), 1;
    auto* kazakh = win.findChild<QRadioButton*>("rbLangKazakh");
    auto* russian = win.findChild<QRadioButton*>("rbLangRussian");
    if (!kazakh || !russian || !kazakh->isVisible())
        return std::fprintf(stderr, "no language buttons\n"), 1;
    QTest::qWait(300);

    // The forms timed: the window and every widget of it with a translation handler of its own. A form inside
    // another is counted in its own row and again in the one that holds it.
    app.tracked.insert(&win, formName(&win));
    const auto pages = win.findChildren<QWidget*>();
    for (QWidget* w : pages)
        if (isForm(w))
            app.tracked.insert(w, formName(w));
    // Every page, whether a translation handler of its own or its own changeEvent sets its texts.
    auto* stack = win.findChild<QStackedWidget*>("tcMain");
    QStringList pageNames;
    for (int i = 0; stack && i < stack->count(); ++i) {
        pageNames << formName(stack->widget(i));
        app.tracked.insert(stack->widget(i), pageNames.back());
    }

    std::printf("platform: %s, %d entries, %d switches (Russian → Kazakh → Russian …), %lld forms timed\n",
                qgetenv("QT_QPA_PLATFORM").constData(), n, switches, static_cast<long long>(app.tracked.size()));
    std::vector<Switch> toKazakh, toRussian;
    for (int i = 0; i < switches; ++i) {
        const bool toKk = i % 2 == 0;
        Switch s;
        if (!switchOnce(win, toKk ? kazakh : russian, s))
            return 1;
        if (InterfaceLanguage::isKazakh() != toKk)
            return std::fprintf(stderr, "the language did not switch\n"), 1;
        (toKk ? toKazakh : toRussian).push_back(s);
        QTest::qWait(200);
    }

    // The first switch to Kazakh is also the first time the program draws Kazakh text: it is shown on its own
    // and left out of the medians (which need two switches each way).
    const Switch first = toKazakh.front();
    std::printf("first switch to Kazakh: click → painted %.1f ms, longest stall %.1f ms, click handled %.1f ms, "
                "the main window's LanguageChange %.1f ms\n",
                first.totalMs, first.stallMs, first.clickMs, first.windowMs);
    if (toKazakh.size() > 1)
        toKazakh.erase(toKazakh.begin());
    if (toRussian.empty())
        return 0;
    auto row = [](const char* what, const std::vector<double>& kk, const std::vector<double>& ru) {
        const auto [kkMed, kkMax] = medianMax(kk);
        const auto [ruMed, ruMax] = medianMax(ru);
        std::printf("| %s | %.1f ms (%.1f) | %.1f ms (%.1f) |\n", what, kkMed, kkMax, ruMed, ruMax);
    };
    auto pick = [](const std::vector<Switch>& v, auto f) {
        std::vector<double> out;
        for (const Switch& s : v)
            out.push_back(f(s));
        return out;
    };
    std::printf("\n| the switch, %d entries: median (max), the first switch left out | → Kazakh | → Russian |\n"
                "|---|---|---|\n",
                n);
    row("language: click → painted", pick(toKazakh, [](const Switch& s) { return s.totalMs; }),
        pick(toRussian, [](const Switch& s) { return s.totalMs; }));
    row("language: longest UI stall", pick(toKazakh, [](const Switch& s) { return s.stallMs; }),
        pick(toRussian, [](const Switch& s) { return s.stallMs; }));
    row("language: the click handled (translator, every LanguageChange)",
        pick(toKazakh, [](const Switch& s) { return s.clickMs; }),
        pick(toRussian, [](const Switch& s) { return s.clickMs; }));
    row("language: Qt's application event", pick(toKazakh, [](const Switch& s) { return s.beforeMs; }),
        pick(toRussian, [](const Switch& s) { return s.beforeMs; }));
    row("language: the main window's LanguageChange, pages included",
        pick(toKazakh, [](const Switch& s) { return s.windowMs; }),
        pick(toRussian, [](const Switch& s) { return s.windowMs; }));
    auto own = [&](const Switch& s) {
        double pagesMs = 0;
        for (const QString& p : pageNames)
            pagesMs += s.formMs.value(p);
        return s.windowMs - pagesMs;
    };
    row("language: the other top-level widgets' LanguageChange (drop-downs, menus)",
        pick(toKazakh, [](const Switch& s) { return s.otherMs; }),
        pick(toRussian, [](const Switch& s) { return s.otherMs; }));
    std::printf("(%d other top-level widgets)\n", toRussian.front().otherWindows);
    row("language: the main window's own part (without its pages)", pick(toKazakh, own), pick(toRussian, own));
    QStringList names = toKazakh.front().formMs.keys();
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        return pageNames.contains(a) != pageNames.contains(b) ? pageNames.contains(a) : a < b;
    });
    for (const QString& name : names) {
        const QString what = QString("language: %1%2").arg(pageNames.contains(name) ? "page " : "form ", name);
        row(qPrintable(what), pick(toKazakh, [&](const Switch& s) { return s.formMs.value(name); }),
            pick(toRussian, [&](const Switch& s) { return s.formMs.value(name); }));
    }

    // The two halves of the language page's click on their own: the switch (InterfaceLanguage::apply: the
    // translator, every LanguageChange) and keeping the choice (the settings written to disk, synchronised and
    // renamed into place).
    std::vector<double> applyKk, applyRu, saves;
    for (int i = 0; i < switches; ++i) {
        QElapsedTimer t;
        t.start();
        InterfaceLanguage::apply(i % 2 == 0 ? InterfaceLanguage::Russian : InterfaceLanguage::Kazakh);
        (i % 2 == 0 ? applyRu : applyKk).push_back(t.nsecsElapsed() / 1e6);
        QTest::qWait(50);
        t.start();
        win.session().settings().save();
        saves.push_back(t.nsecsElapsed() / 1e6);
        QTest::qWait(50);
    }
    if (!applyKk.empty() && !applyRu.empty())
        row("language: InterfaceLanguage::apply alone, no paint", applyKk, applyRu);
    const auto [saveMed, saveMax] = medianMax(saves);
    std::printf("| language: the settings saved alone (the choice kept) | %.1f ms (%.1f) | |\n", saveMed, saveMax);

    // Qt's own share: LanguageChange through the same window with every form's handler taken off.
    for (FormTranslation* t : win.findChildren<FormTranslation*>())
        t->parent()->removeEventFilter(t);
    std::vector<double> bare;
    for (int i = 0; i < switches; ++i) {
        app.formNs.clear();
        app.timing = true;
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&win, &change);
        app.timing = false;
        bare.push_back(app.formNs.value(formName(&win)) / 1e6);
        QTest::qWait(50);
    }
    const auto [bareMed, bareMax] = medianMax(bare);
    std::printf("| language: the main window's LanguageChange without the forms' handlers (Qt's part) | %.1f ms "
                "(%.1f) | |\n",
                bareMed, bareMax);
    return 0;
}
