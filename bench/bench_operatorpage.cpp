// Fills the operators page's list and its cash-box check list with 1,000 and 10,000 entries and reports
// the time the UI thread spends in each fill (the answer already parsed), so that 10k/1k shows how the
// fills grow. Runs offscreen: bench_operatorpage [runs]
#include "OperatorPage.h"
#include "BindingCheckList.h"
#include "CashBoxRecords.h"
#include "OperatorRecords.h"
#include "FormSetup.h"

#include <QApplication>
#include <QListView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The n operators are built as typed records and serialized, so the text goes through the same
// field mapping as the program's own types. Ids run from 1 to n.
std::string operatorsJson(int n)
{
    std::vector<TKKMOperator> list(n);
    for (int i = 0; i < n; ++i) {
        TKKMOperator& o = list[i];
        o.id = i + 1;
        o.name = "Кассир №" + std::to_string(i) + " Иванова Айгерим";
        o.access_pin = std::to_string(100000 + i);
        // Cycles through the role values 0 to 3, so the list mixes roles instead of repeating one.
        o.role = static_cast<TKKMOperatorRole>(i % 4);
        // Only indexes divisible by 3 get an address: 0, 3, 6 and so on. The others have an empty
        // one.
        o.email = i % 3 ? "" : "op" + std::to_string(i) + "@example.kz";
        o.owner_id = 1;
        o.bindings = {i, i + 1, i + 2};
    }
    return zj::toJson(list);
}

std::string cashBoxesJson(int n)
{
    std::vector<TKKMObject> list(n);
    for (int i = 0; i < n; ++i) {
        TKKMObject& k = list[i];
        k.ID = i + 1;
        k.ofd_id = 100000 + i;
        k.local_name = "Касса №" + std::to_string(i);
        // The LL suffix keeps the sum in 64 bits, as the base alone exceeds a 32-bit int.
        k.vendor_id = "SWK00" + std::to_string(125000000000LL + i);
        k.reg_info.kkm = {"1", std::to_string(i), "0101" + std::to_string(20000000 + i), "SN", "1"};
        k.reg_info.org = {"ТОО", "Астана", "190840012345", 2, "47111", 1};
    }
    return zj::toJson(list);
}

// Keeps the minimum because interruptions by other processes only add time. The callable runs once
// per pass, so it must be able to repeat the same work on what the previous pass left.
template <class F>
double bestMs(int runs, F&& f)
{
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        QApplication::processEvents(); // the layout and paint that the fill leaves behind count too
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin while being constructed. It
    // replaces any value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initZimvaroUi();
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    OperatorPage page;
    page.resize(480, 600);
    // A hidden page would get no paint events, and the timings would miss that work.
    page.show();
    auto* checks = page.findChild<BindingCheckList*>("lbxCheckCashBoxForOperator");

    double list[2] = {}, fill[2] = {}, partition[2] = {};
    const int sizes[2] = {1000, 10000};
    for (int s = 0; s < 2; ++s) {
        rapidjson::Document ops, kkms;
        const std::string opsText = operatorsJson(sizes[s]), kkmText = cashBoxesJson(sizes[s]);
        ops.Parse(opsText.c_str());
        kkms.Parse(kkmText.c_str());
        std::vector<int64_t> bound;
        // Odd IDs only: 1, 3, 5 up to 999 for 1,000 boxes, which makes 500 bound.
        for (int i = 1; i <= sizes[s]; i += 2)
            bound.push_back(i);
        list[s] = bestMs(runs, [&] { page.fillOperatorList(ops); });
        fill[s] = bestMs(runs, [&] { checks->fill(kkms, bound); });
        // Every other entry checked: one partition moves half of them.
        partition[s] = bestMs(runs, [&] {
            // Refilling undoes the previous pass's reordering, so each partition has entries to
            // move. The fill's own best time is then subtracted: 12 ms together less 10 ms of
            // filling gives 2 ms.
            checks->fill(kkms, bound);
            checks->keepCheckedOnTop();
        }) - fill[s];
    }
    std::printf("best of %d runs, ms            1,000     10,000   10k/1k\n", runs);
    // A ratio near 10 means linear growth, near 100 quadratic.
    std::printf("operator list fill          %8.1f   %8.1f   %6.1f\n", list[0], list[1], list[1] / list[0]);
    std::printf("cash-box check list fill    %8.1f   %8.1f   %6.1f\n", fill[0], fill[1], fill[1] / fill[0]);
    // The partition time is a difference of two separate minima and may be zero or negative, so
    // the divisor is held at 0.01 ms or more.
    std::printf("checked-first partition     %8.1f   %8.1f   %6.1f\n", partition[0], partition[1],
                partition[1] / std::max(0.01, partition[0]));
    return 0;
}
