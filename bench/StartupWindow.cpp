// One start of a window, for the start-up benchmark: the process is started by bench_startup, builds
// either the real main window (ZIMVARO_REAL_WINDOW) or an empty QWidget of the same size the same way, and
// at the window's first paint writes the monotonic clock (ns) to stdout and quits. With ZIMVARO_ALL_PAGES the
// main window also makes every page before it is shown (the program makes them when first opened): the
// start-up cost of a window with all its pages present.
#ifdef ZIMVARO_REAL_WINDOW
#include "CommandRoad.h"
#include "FormSetup.h"
#include "MainWindow.h"
#include "Settings.h"
#endif
#ifdef ZIMVARO_ALL_PAGES
#include "AboutPage.h"
#include "CashBoxPage.h"
#include "LangPage.h"
#include "MoneyPlacementPage.h"
#include "OperatorPage.h"
#include "ReportsPage.h"
#endif

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

long long nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

class FirstFrame : public QObject
{
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            const long long t = nowNs();
            // Quit after the paint has been flushed.
            QTimer::singleShot(0, qApp, [t] {
                std::printf("%lld\n", t);
                std::fflush(stdout);
                qApp->quit();
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstFrame first;
#ifdef ZIMVARO_REAL_WINDOW
    initZimvaroUi();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { shutdownServiceRequests(); });
    int rc = 0;
    {
        MainWindow w;
        w.installEventFilter(&first);
#ifdef ZIMVARO_ALL_PAGES
        // Hidden children of the window, as the pages are once made.
        for (QWidget* page : std::initializer_list<QWidget*>{new CashBoxPage(&w), new OperatorPage(&w),
                                                             new ReportsPage(&w), new MoneyPlacementPage(&w),
                                                             new LangPage(&w), new AboutPage(&w)}) {
            page->hide();
            applyFormFont(page);
        }
#endif
        w.show();
        rc = app.exec();
    }
    return rc;
#else
    QWidget w;
    w.setFixedSize(800, 627);
    w.installEventFilter(&first);
    w.show();
    return app.exec();
#endif
}
