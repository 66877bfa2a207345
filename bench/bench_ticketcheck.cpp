// What the read of the cash box before a ticket costs: the same exchange sent through the guard (which reads
// GetKKMList first and finds the cash box's counters) and sent alone, against the development service in this
// process with N cash boxes (100 by default). Medians of R runs.
//
//   bench_ticketcheck [cash boxes=100] [runs=30]
#include "BenchService.h"
#include "FormSetup.h"
#include "OperationGuard.h"
#include "Session.h"
#include "Settings.h"
#include "WaitOverlay.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>


#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initZimvaroUi();
    const int n = argc > 1 ? std::atoi(argv[1]) : 100;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 30;

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    BenchService bench;
    std::string error;
    if (!bench.start(n, error))
        return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    Session session;
    session.settings().setPort(static_cast<uint16_t>(bench.port()));
    session.settings().setPinCode("1111");

    QWidget form;
    session.attachTo(&form);
    form.resize(800, 600);
    new WaitOverlay(&form);
    auto* page = new QWidget(&form);
    form.show();
    OperationGuard guard(page);

    // A cheap command stands in for the ticket, so that the read is most of what is measured.
    auto request = [] {
        ServiceRequest r;
        r.command = "GetVersionInfo";
        r.changesState = false;
        return r;
    };
    std::vector<double> alone, guarded;
    for (int i = 0; i < runs + 3; ++i) {
        bool done = false;
        QElapsedTimer t;
        t.start();
        QEventLoop loop;
        runServiceRequest(&form, page, request(), [&](const HttpResponse&) {
            done = true;
            loop.quit();
        });
        if (!done)
            loop.exec();
        const double a = t.nsecsElapsed() / 1e6;
        done = false;
        t.restart();
        OperationGuard::Command c;
        c.request = request();
        c.cashBox = 300000; // the first of MakeData's cash boxes
        guard.send(std::move(c), [&](const OperationGuard::Outcome&) {
            done = true;
            loop.quit();
        });
        if (!done)
            loop.exec();
        const double g = t.nsecsElapsed() / 1e6;
        if (!done)
            return std::fprintf(stderr, "the guarded exchange did not end\n"), 1;
        if (i >= 3) { // the first few warm the HTTP module and the threads
            alone.push_back(a);
            guarded.push_back(g);
        }
    }
    const double ma = median(alone), mg = median(guarded);
    std::printf("cash boxes: %d, %d runs\n", n, runs);
    std::printf("exchange alone              : median %6.2f ms\n", ma);
    std::printf("with the read before sending: median %6.2f ms\n", mg);
    std::printf("the read adds               : median %6.2f ms\n", mg - ma);
    return 0;
}
