// Start-up benchmark: starts the real program window (bench_startup_app), the same window with every page
// made before it is shown (bench_startup_allpages) and an empty Qt Widgets window built the same way
// (bench_startup_empty) several times each, alternating, and reports for each the time from the process
// start to the window's first paint and the peak resident memory.
//
//   bench_startup [runs=9]
// The platform is whatever QT_QPA_PLATFORM says (offscreen when unset); under xvfb-run set it to xcb.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Run
{
    double ms = 0;
    double rssMiB = 0;
};

long long nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

bool start(const std::string& exe, Run& out)
{
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipeFd[1], 1);
    posix_spawn_file_actions_addclose(&fa, pipeFd[0]);
    char* args[] = {const_cast<char*>(exe.c_str()), nullptr};
    pid_t pid = 0;
    const long long t0 = nowNs();
    const int err = posix_spawn(&pid, exe.c_str(), &fa, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(pipeFd[1]);
    if (err != 0) {
        close(pipeFd[0]);
        return false;
    }
    std::string text;
    char buf[64];
    for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(pipeFd[0]);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    const long long t1 = std::atoll(text.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || t1 <= t0)
        return false;
    out.ms = (t1 - t0) / 1e6;
    out.rssMiB = ru.ru_maxrss / 1024.0; // KiB on Linux
    return true;
}

void report(const char* name, std::vector<Run> runs, double& bestMs, double& medMs, double& medRss)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
    bestMs = runs.front().ms;
    medMs = runs[runs.size() / 2].ms;
    std::vector<double> rss;
    for (const Run& r : runs)
        rss.push_back(r.rssMiB);
    std::sort(rss.begin(), rss.end());
    medRss = rss[rss.size() / 2];
    std::printf("%-14s first frame: best %7.1f ms, median %7.1f ms;  peak RSS: median %6.1f MiB (min %.1f, max %.1f)\n",
                name, bestMs, medMs, medRss, rss.front(), rss.back());
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 2;
    std::string dir = self;
    dir = dir.substr(0, dir.rfind('/'));
    const std::string app = dir + "/bench_startup_app", empty = dir + "/bench_startup_empty",
                      all = dir + "/bench_startup_allpages";
    // The real window reads and may write its settings file in the working directory: give it one of its own.
    char tmpl[] = "/tmp/bench_startup_XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0)
        return 2;
    std::vector<Run> a, e, p;
    Run warm;
    start(empty, warm); // fills the file cache for all
    start(app, warm);
    start(all, warm);
    for (int i = 0; i < runs; ++i) {
        Run r;
        if (!start(empty, r))
            return std::fprintf(stderr, "empty window failed\n"), 1;
        e.push_back(r);
        if (!start(app, r))
            return std::fprintf(stderr, "main window failed\n"), 1;
        a.push_back(r);
        if (!start(all, r))
            return std::fprintf(stderr, "main window with all pages failed\n"), 1;
        p.push_back(r);
    }
    std::printf("platform: %s, %d runs each\n", std::getenv("QT_QPA_PLATFORM"), runs);
    double eb, em, er, ab, am, ar, pb, pm, pr;
    report("empty window", e, eb, em, er);
    report("main window", a, ab, am, ar);
    report("all pages made", p, pb, pm, pr);
    std::printf("main / empty: best %.2fx, median %.2fx;  extra peak memory: %+.1f MiB\n", ab / eb, am / em, ar - er);
    std::printf("all pages / empty: best %.2fx, median %.2fx;  extra peak memory: %+.1f MiB\n", pb / eb, pm / em,
                pr - er);
    // Table rows for scripts/bench.sh.
    std::printf("| start-up, empty window | %.0f ms (%.0f) | %.1f MiB | |\n", em, eb, er);
    std::printf("| start-up, main window | %.0f ms (%.0f) | %.1f MiB | %.2f× (%.2f×), %+.1f MiB |\n", am, ab, ar,
                am / em, ab / eb, ar - er);
    std::printf("| start-up, every page made | %.0f ms (%.0f) | %.1f MiB | %.2f× (%.2f×), %+.1f MiB |\n", pm, pb, pr,
                pm / em, pb / eb, pr - er);
    return 0;
}
