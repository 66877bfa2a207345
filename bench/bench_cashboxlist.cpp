// Cash-box list benchmark: the development service runs in this process on a loopback port, started from a
// generated data file with 1,000 and then 10,000 cash boxes. For each run a fresh main window is shown,
// connected as the administrator, and the navigation item "Кассы" is clicked. Measured: click → the list
// holds every entry, the wait overlay is gone and the list has painted; and the longest gap between two
// ticks of a 5 ms timer on the UI thread in that time (the longest UI-thread stall).
//
//   bench_cashboxlist [runs=5] [sizes=1000,10000]
// The platform is whatever QT_QPA_PLATFORM says (offscreen when unset).
#include "CurrentOperator.h"
#include "DevServer.h"
#include "DevService.h"
#include "FormSetup.h"
#include "MainWindow.h"
#include "Settings.h"
#include "WaitOverlay.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string ReadFile(const QString& path)
{
    std::ifstream f(path.toStdString(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The demo data with its cash boxes repeated to `n`, each with its own ID, OFD ID and name.
std::string MakeData(int n)
{
    rapidjson::Document d;
    const std::string demo = ReadFile(ZIMVARO_DEMO_DATA);
    d.Parse(demo.data(), demo.size());
    rapidjson::Value& boxes = d["cash_boxes"];
    rapidjson::Value seed(boxes, d.GetAllocator());
    boxes.SetArray();
    auto& a = d.GetAllocator();
    for (int i = 0; i < n; ++i) {
        rapidjson::Value k(seed[static_cast<rapidjson::SizeType>(i % seed.Size())], a);
        k["ofd_id"].SetInt(300000 + i);
        k["ID"].SetInt(i + 1);
        const std::string name = "Касса №" + std::to_string(i + 1) + " — зал " + std::to_string(i % 7 + 1);
        k["local_name"].SetString(name.c_str(), static_cast<rapidjson::SizeType>(name.size()), a);
        boxes.PushBack(k, a);
    }
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> w(sb);
    d.Accept(w);
    return sb.GetString();
}

struct Result
{
    double ms = 0;
    double stallMs = 0;
};

bool OverlayGone(QWidget* form)
{
    auto* w = form->findChild<WaitOverlay*>("WaitLayout", Qt::FindDirectChildrenOnly);
    return !w || (!w->IsVisible() && !w->isVisible());
}

class PaintWatch : public QObject
{
public:
    std::function<void()> onPaint;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && onPaint)
            onPaint();
        return QObject::eventFilter(o, e);
    }
};

bool RunOnce(int n, Result& out)
{
    CurrentOperator = {};
    CurrentOperator.id = 1;
    CurrentOperator.role = TKKMOperatorRole::lrAdministrator;
    MainWindow win;
    win.show();
    if (!QTest::qWaitForWindowExposed(&win))
        return false;
    QTest::qWait(300);
    QListWidget* nav = win.findChild<QListWidget*>("lbxNavBar");
    QListWidgetItem* item = nullptr;
    for (int i = 0; nav && i < nav->count(); ++i)
        if (nav->item(i)->data(Qt::AccessibleTextRole).toString() == QStringLiteral("Кассы"))
            item = nav->item(i);
    if (!item)
        return false;

    QElapsedTimer clock;
    qint64 lastTick = 0, longest = 0, endAt = -1;
    bool done = false;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
        if (endAt >= 0)
            done = true; // the gap that held the end has been counted
    });
    PaintWatch watch;
    QListWidget* list = nullptr; // the page may not exist before the click
    watch.onPaint = [&] {
        if (endAt < 0 && list && list->count() == n && OverlayGone(&win))
            endAt = clock.nsecsElapsed();
    };
    ticks.start();
    clock.start();
    QTest::mouseClick(nav->viewport(), Qt::LeftButton, {}, nav->visualItemRect(item).center());
    list = win.findChild<QListWidget*>("lbxCashBoxList");
    if (!list)
        return false;
    list->viewport()->installEventFilter(&watch);
    QElapsedTimer limit;
    limit.start();
    while (!done && limit.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ticks.stop();
    if (!done)
        return false;
    out.ms = endAt / 1e6;
    out.stallMs = longest / 1e6;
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
    InitZimvaroUi();
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());

    std::printf("platform: %s, %d runs per size\n", qgetenv("QT_QPA_PLATFORM").constData(), runs);
    std::vector<double> medians;
    for (int n : sizes) {
        // The data file, as `zimvaro-devservice --data FILE` would read it.
        const QString file = dir.filePath(QString("cashboxes-%1.json").arg(n));
        {
            std::ofstream f(file.toStdString(), std::ios::binary);
            f << MakeData(n);
        }
        DevService service;
        std::string error;
        if (!service.LoadSeed(ReadFile(file), error))
            return std::fprintf(stderr, "%s\n", error.c_str()), 1;
        DevServer::Options o;
        o.port = 0;
        o.log = false;
        DevServer server(service, o);
        if (server.Start(error) <= 0)
            return std::fprintf(stderr, "%s\n", error.c_str()), 1;
        QFile s(Settings::FileName);
        if (!s.open(QIODevice::WriteOnly))
            return 1;
        s.write(QString("{\"host\":\"127.0.0.1\",\"port\":%1,\"HTTPScheme\":\"http://\"}").arg(server.Port()).toUtf8());
        s.close();
        CreateSettings();
        AppSettings->setPinCode("1111");

        std::vector<Result> rs;
        for (int r = 0; r < runs; ++r) {
            Result x;
            if (!RunOnce(n, x))
                return std::fprintf(stderr, "run with %d cash boxes failed\n", n), 1;
            rs.push_back(x);
        }
        std::sort(rs.begin(), rs.end(), [](const Result& a, const Result& b) { return a.ms < b.ms; });
        std::vector<double> stalls;
        for (const Result& x : rs)
            stalls.push_back(x.stallMs);
        std::sort(stalls.begin(), stalls.end());
        std::printf("%6d cash boxes: click → list shown, overlay gone: best %7.1f ms, median %7.1f ms;"
                    "  longest UI stall: median %6.1f ms, max %6.1f ms\n",
                    n, rs.front().ms, rs[rs.size() / 2].ms, stalls[stalls.size() / 2], stalls.back());
        medians.push_back(rs[rs.size() / 2].ms);
        AppSettings.reset();
    }
    if (medians.size() == 2)
        std::printf("ratio %d / %d (medians): %.2f\n", sizes[1], sizes[0], medians[1] / medians[0]);
    return 0;
}
