// A ticket of 1,000 positions: how long adding, changing and removing one position takes, totals recomputed
// and the page laid out and painted again. Runs offscreen: bench_ticket [positions] [runs]
#include "FormSetup.h"
#include "PositionEditor.h"
#include "Settings.h"
#include "TicketPage.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Builds the same position for the same index on every run. Index 5 gives quantity 1 + 5 % 7 = 6
// and price 105.25, a tax because it is odd and a discount because it divides by five.
TSimpleItem position(int i)
{
    TSimpleItem r;
    r.type = TItemTypeEnum::ITEM_TYPE_COMMODITY;
    r.commodity.name = "Товар №" + std::to_string(i) + " «Молоко 3,2% 1 л»";
    r.commodity.section_code = "Секция 1";
    r.commodity.quantity = 1 + i % 7;
    // parse() and multiplyMoney() give results that are dereferenced unchecked, so the generated
    // text has to stay a valid amount.
    r.commodity.price = *Currency::parse(std::to_string(100 + i % 900) + ".25");
    r.commodity.sum = *PositionEditor::multiplyMoney(r.commodity.price, r.commodity.quantity);
    r.commodity.measure_unit_code = "796";
    if (i % 2) {
        TSimpleTax t;
        t.taxation_type = 101;
        t.percent = Currency::fromUnits(12);
        t.sum = PositionEditor::vatOf(r.commodity.sum, t.percent);
        t.is_in_total_sum = true;
        r.commodity.taxes.push_back(t);
    }
    if (i % 5 == 0) {
        r.discount.name = "Скидка на позицию " + r.commodity.name;
        r.discount.sum = Currency::fromUnits(10);
    }
    return r;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures
{
    // Kept in the order measured; print() sorts a copy. At least one sample is needed, and with 30
    // the median is the sixteenth smallest, not a mean of the middle two.
    std::vector<double> samples;
    void print(const char* what) const
    {
        std::vector<double> s = samples;
        std::sort(s.begin(), s.end());
        std::printf("%-34s median %6.2f ms  best %6.2f ms  worst %6.2f ms\n", what, s[s.size() / 2], s.front(),
                    s.back());
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, since Qt picks its platform there; it overrides a
    // value from the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initZimvaroUi();
    const int positions = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 30;

    TicketPage page;
    page.resize(900, 800);
    page.show();
    app.processEvents();
    // The controls are looked up by object name. Renaming one in the page makes findChild return
    // null, which is dereferenced here.
    page.findChild<QComboBox*>("cbModifier")->setCurrentIndex(0);
    page.findChild<QLineEdit*>("edModifier")->setText("15.5");
    page.findChild<QComboBox*>("cbTaxationType")->setCurrentIndex(2);

    // The event loop runs once after the whole loop, so this figure holds one round of layout and
    // painting, not one for each position.
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < positions; ++i)
        page.addPosition(position(i), "шт");
    app.processEvents();
    std::printf("%d positions built in %.0f ms (one by one, each with its totals)\n", positions,
                Ms(std::chrono::steady_clock::now() - t0));

    // Each step: the change, the totals, and the event loop run until the page has been laid out and painted.
    auto timed = [&](auto&& step) {
        const auto s = std::chrono::steady_clock::now();
        step();
        app.processEvents();
        return Ms(std::chrono::steady_clock::now() - s);
    };
    Figures add, change, remove, totals;
    // Each round adds one position and removes one, so every round starts with the same count.
    // With 1,000 positions the change hits index 1001 / 2 = 500.
    for (int r = 0; r < runs; ++r) {
        add.samples.push_back(timed([&] { page.addPosition(position(positions + r), "шт"); }));
        change.samples.push_back(timed([&] { page.changePosition(page.positionCount() / 2, position(r + 3), "кг"); }));
        remove.samples.push_back(timed([&] { page.removePosition(0); }));
        totals.samples.push_back(timed([&] { page.calculateTicketTotals(); }));
    }
    // The same at the end of the ticket, where the new items are seen.
    auto* bar = page.findChild<QScrollArea*>("sbTicket")->verticalScrollBar();
    Figures addAtEnd, removeAtEnd;
    for (int r = 0; r < runs; ++r) {
        // The maximum is read again in each round because the page's height may have changed.
        // Scrolling and its repaint are finished before the clock starts.
        bar->setValue(bar->maximum());
        app.processEvents();
        addAtEnd.samples.push_back(timed([&] { page.addPosition(position(r), "шт"); }));
        // After the add, the new position is last, so count - 2 is the one before it: index 999 of
        // 1,001.
        removeAtEnd.samples.push_back(timed([&] { page.removePosition(page.positionCount() - 2); }));
    }
    std::printf("ticket of %d positions, %d runs, offscreen:\n", positions, runs);
    add.print("add one position");
    addAtEnd.print("add one, scrolled to the end");
    removeAtEnd.print("remove one, scrolled to the end");
    change.print("change one position");
    remove.print("remove the first position");
    totals.print("recompute the totals only");
    std::printf("sum to pay %s\n", page.ticketSumToPay().toString().c_str());
    return 0;
}
