// Where the main window's start-up goes: the same start as bench_startup_app (and the empty window as
// bench_startup_empty), with the monotonic clock read at each step, and variants that leave one piece out or
// add one, to measure what each costs on the way to the first frame.
//
//   bench_startup_phases [runs=15] [variant,variant,...]
// Each run starts this program again as a child for one variant ("--one VARIANT"); the driver takes the time
// from spawning the child, and the child writes the clock at each step. Variants, all alternating:
//   empty         an empty 800×627 window, as bench_startup_empty
//   empty-text    the same with one label of text: what the font database costs any window that draws text
//   main          the main window, as bench_startup_app
//   main-icon     the same with the program's window icon (the SVG main.cpp sets; bench_startup_app has none)
//   main-nostyle  the main window without the style book (the sheet set empty again before the window is made)
//   main-cups     the main window with libcups loaded at start (LD_PRELOAD), as when the program linked it
//   empty-consolas, empty-dejavu, empty-families
//                 the window with text, in the controls' family "Consolas" alone (not installed on a Linux
//                 desktop: fontconfig's fallback search finds another), in an installed monospaced family, and
//                 in the family the controls take (formFontFamilies: "Consolas" where installed)
//   bare-empty    bench_startup_empty itself, linked with Qt Widgets alone (the clock at its first paint only)
//   bare-cups     the same with libcups loaded at start (LD_PRELOAD), as the program links it: what CUPS and the
//                 libraries it brings (TLS, Kerberos, Avahi, ...) cost every start
// The platform is whatever QT_QPA_PLATFORM says (offscreen when unset). Linux only.
#include "CommandRoad.h"
#include "FormSetup.h"
#include "MainWindow.h"
#include "Settings.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

long long nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// The steps of one start, in order; each child writes "step ns" for those it passes.
const char* const Steps[] = {"main", "settings", "qapplication", "style", "window", "shown", "painted"};

void mark(const char* step) { std::printf("%s %lld\n", step, nowNs()); }

class FirstFrame : public QObject
{
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            mark("painted");
            // Out at once, once the paint is flushed: a profile of this child (valgrind --tool=callgrind
            // bench_startup_phases --one VARIANT) then holds the way to the first frame and nothing after it.
            QTimer::singleShot(0, qApp, [] {
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool m_seen = false;
};

int runOne(int argc, char** argv, const std::string& variant)
{
    mark("main");
    const bool real = variant.rfind("main", 0) == 0;
    if (real) {
        mark("settings");
    }
    QApplication app(argc, argv);
    mark("qapplication");
    FirstFrame first;
    if (!real) {
        QWidget w;
        w.setFixedSize(800, 627);
        if (variant == "empty-consolas" || variant == "empty-dejavu") {
            QFont f = QApplication::font();
            f.setFamily(variant == "empty-consolas" ? "Consolas" : "DejaVu Sans Mono");
            QApplication::setFont(f);
        } else if (variant == "empty-families") {
            QFont f = QApplication::font();
            f.setFamilies(formFontFamilies());
            QApplication::setFont(f);
        }
        if (variant != "empty") {
            auto* lay = new QVBoxLayout(&w);
            lay->addWidget(new QLabel("Подключение к сервису", &w));
        }
        mark("window");
        w.installEventFilter(&first);
        w.show();
        mark("shown");
        return app.exec();
    }
    if (variant == "main-icon")
        app.setWindowIcon(QIcon(QStringLiteral(":/zimvaroconfig.svg")));
    initZimvaroUi();
    if (variant == "main-nostyle")
        qApp->setStyleSheet(QString());
    mark("style");
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { shutdownServiceRequests(); });
    int rc = 0;
    {
        MainWindow w;
        mark("window");
        w.installEventFilter(&first);
        w.show();
        mark("shown");
        rc = app.exec();
    }
    return rc;
}

struct Run
{
    std::map<std::string, double> at; // ms from the spawn
    double rssMiB = 0;
};

bool startRun(const std::string& exe, const std::string& variant, Run& out)
{
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipeFd[1], 1);
    posix_spawn_file_actions_addclose(&fa, pipeFd[0]);
    // The bare variants start the empty window's own program, beside this one.
    const bool bare = variant.rfind("bare-", 0) == 0;
    const std::string program = bare ? exe.substr(0, exe.rfind('/')) + "/bench_startup_empty" : exe;
    char* args[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--one"),
                    const_cast<char*>(variant.c_str()), nullptr};
    if (bare)
        args[1] = nullptr;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0)
            env.emplace_back(*e);
    if (variant == "bare-cups" || variant == "main-cups")
        env.emplace_back("LD_PRELOAD=libcups.so.2");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const long long t0 = nowNs();
    const int err = posix_spawn(&pid, program.c_str(), &fa, nullptr, args, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(pipeFd[1]);
    if (err != 0) {
        close(pipeFd[0]);
        return false;
    }
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(pipeFd[0]);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    char step[32];
    long long ns = 0;
    // bench_startup_empty writes the clock at its first paint alone.
    if (bare && std::sscanf(text.c_str(), "%lld", &ns) == 1)
        text = "painted " + std::to_string(ns) + "\n";
    for (const char* p = text.c_str(); std::sscanf(p, "%31s %lld", step, &ns) == 2;) {
        out.at[step] = (ns - t0) / 1e6;
        p = std::strchr(p, '\n');
        if (!p)
            break;
        ++p;
    }
    out.rssMiB = ru.ru_maxrss / 1024.0;
    return out.at.count("painted") > 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--one") == 0) {
        const std::string variant = argv[2];
        int qtArgc = 1;
        return runOne(qtArgc, argv, variant);
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::vector<std::string> variants{"bare-empty", "bare-cups", "empty", "empty-text", "empty-consolas", "empty-dejavu", "empty-families",
                                      "main", "main-cups", "main-icon", "main-nostyle"};
    if (argc > 2) {
        variants.clear();
        for (char* v = std::strtok(argv[2], ","); v; v = std::strtok(nullptr, ","))
            variants.emplace_back(v);
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 2;
    char tmpl[] = "/tmp/bench_startup_phases_XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0)
        return 2;
    std::map<std::string, std::vector<Run>> all;
    for (const std::string& v : variants) {
        Run warm;
        startRun(self, v, warm); // the file cache filled
    }
    for (int i = 0; i < runs; ++i)
        for (const std::string& v : variants) {
            Run r;
            if (!startRun(self, v, r))
                return std::fprintf(stderr, "%s failed\n", v.c_str()), 1;
            all[v].push_back(r);
        }
    std::printf("platform: %s, %d runs each; medians in ms from the spawn, and of each step\n",
                std::getenv("QT_QPA_PLATFORM"), runs);
    std::printf("%-13s", "variant");
    for (const char* s : Steps)
        std::printf(" %14s", s);
    std::printf(" %9s %8s\n", "total", "peak RSS");
    double emptyTotal = 0;
    for (const std::string& v : variants) {
        std::printf("%-13s", v.c_str());
        double prev = 0;
        for (const char* s : Steps) {
            std::vector<double> at, step;
            for (const Run& r : all[v]) {
                auto it = r.at.find(s);
                if (it == r.at.end())
                    continue;
                // The step's own time: from the previous step this run passed.
                double before = 0;
                for (const char* p : Steps) {
                    if (std::strcmp(p, s) == 0)
                        break;
                    if (auto q = r.at.find(p); q != r.at.end())
                        before = q->second;
                }
                at.push_back(it->second);
                step.push_back(it->second - before);
            }
            if (at.empty())
                std::printf(" %14s", "-");
            else
                std::printf(" %6.1f (%5.1f)", median(step), median(at));
            prev = at.empty() ? prev : median(at);
        }
        std::vector<double> rss;
        for (const Run& r : all[v])
            rss.push_back(r.rssMiB);
        if (v == variants.front())
            emptyTotal = prev;
        std::printf(" %6.1f ms %5.1f MiB", prev, median(rss));
        if (emptyTotal > 0 && v != variants.front())
            std::printf("  %.2f× %s", prev / emptyTotal, variants.front().c_str());
        std::printf("\n");
    }
    return 0;
}
