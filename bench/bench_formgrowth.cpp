// What a window or widget leaves behind once it is gone: each case is made, shown and destroyed N times (after
// a warm-up) over the main window, under the program's style book, and the heap in use (mallinfo2) it grew by
// is divided by N. A case that frees everything stays near 0 bytes; one that leaves something behind shows it
// per window (run it with two counts: a fixed loss per window stays the same, a cache that levels off falls),
// with the UI thread's processor time for one.
//
//   bench_formgrowth [count=1000] [case name contains]
// Offscreen unless QT_QPA_PLATFORM says otherwise. Linux (glibc) only.
#include "ChoiceList.h"
#include "DocumentImageWindow.h"
#include "FormSetup.h"
#include "MainWindow.h"
#include "PositionEditor.h"
#include "Settings.h"
#include "TicketPositionItem.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

#include <malloc.h>

namespace {

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

size_t heapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

struct Case
{
    const char* name;
    std::function<void(QWidget* host)> once; // makes, shows and destroys one
};

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QApplication app(argc, argv);
    initZimvaroUi();
    MainWindow win;
    win.show();
    if (!QTest::qWaitForWindowExposed(&win))
        return 1;

    // The position editor as the ticket page opens it (a separate window that frees itself on closing).
    auto editor = [](QWidget* host) {
        auto* e = new PositionEditor(host->window());
        e->setAttribute(Qt::WA_DeleteOnClose);
        e->open();
        QCoreApplication::processEvents();
        QPointer<PositionEditor> gone(e);
        e->close();
        settle();
        if (gone)
            std::fprintf(stderr, "the editor stayed\n");
    };
    // The one editor of a ticket page, shown again for the next position and kept over the window in between
    // (TicketPage::positionEditor); and the same taken from the window and given back to it, which a widget pays
    // for by being polished again with all its children.
    std::unique_ptr<PositionEditor> kept;
    auto reused = [&kept](QWidget* host) {
        if (!kept)
            kept = std::make_unique<PositionEditor>(host->window());
        kept->startNew();
        kept->open();
        QCoreApplication::processEvents();
        kept->close();
        settle();
    };
    std::unique_ptr<PositionEditor> moved;
    auto reparented = [&moved](QWidget* host) {
        if (!moved)
            moved = std::make_unique<PositionEditor>(host->window());
        else
            moved->setParent(host->window(), moved->windowFlags());
        moved->startNew();
        moved->open();
        QCoreApplication::processEvents();
        moved->close();
        moved->setParent(nullptr, moved->windowFlags());
        settle();
    };
    // The receipt window, made for every ticket (here without a document to ask for).
    auto receipt = [](QWidget* host) {
        auto* w = new DocumentImageWindow(host->window());
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->open();
        QCoreApplication::processEvents();
        w->close();
        settle();
    };
    // An empty dialog kept over the main window and shown again: by QDialog::open() or show() (window-modal from
    // the start or not), ended by close() as the window's close button does, accept() as an OK button does, or
    // only hidden. Each case keeps its own dialog.
    enum class Ending { Close, Accept, Hide };
    auto keptDialog = [](bool windowModal, bool byOpen, Ending ending) {
        auto dialog = std::make_shared<std::unique_ptr<QDialog>>(); // the case's own, made on its first run
        return [dialog, windowModal, byOpen, ending](QWidget* host) {
            if (!*dialog) {
                *dialog = std::make_unique<QDialog>(host->window());
                if (windowModal)
                    (*dialog)->setWindowModality(Qt::WindowModal);
            }
            byOpen ? (*dialog)->open() : (*dialog)->show();
            QCoreApplication::processEvents();
            switch (ending) {
            case Ending::Close: (*dialog)->close(); break;
            case Ending::Accept: (*dialog)->accept(); break;
            case Ending::Hide: (*dialog)->hide(); break;
            }
            settle();
        };
    };
    // A new empty dialog each time, as the receipt window is made: what Qt itself keeps of a window made and gone.
    auto emptyNew = [](QWidget* host) {
        auto* d = new QDialog(host->window());
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->open();
        QCoreApplication::processEvents();
        d->close();
        settle();
    };
    auto combo = [](QWidget* host) {
        auto* c = new QComboBox(host);
        c->addItems({"Без НДС", "НДС 0%", "НДС 12%"});
        c->show();
        QCoreApplication::processEvents();
        delete c;
    };
    // A choice list as the program sets one up (setupChoiceList), and a combo given only its own style sheet,
    // as setupChoiceList gives it.
    auto choiceList = [](QWidget* host) {
        auto* c = new QComboBox(host);
        setupChoiceList(c, "Выберите секцию");
        c->addItems({"Секция 1", "Секция 2", "Секция 3"});
        c->show();
        QCoreApplication::processEvents();
        delete c;
    };
    auto ownSheet = [](QWidget* host) {
        auto* c = new QComboBox(host);
        c->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
        c->addItems({"Без НДС", "НДС 0%", "НДС 12%"});
        c->show();
        QCoreApplication::processEvents();
        delete c;
    };
    auto label = [](QWidget* host) {
        auto* l = new QLabel("Хлеб белый", host);
        l->show();
        QCoreApplication::processEvents();
        delete l;
    };
    auto item = [](QWidget* host) {
        auto* i = new TicketPositionItem(host);
        i->show();
        QCoreApplication::processEvents();
        delete i;
    };
    const Case cases[] = {
        {"position editor", editor},
        {"position editor, one shown again", reused},
        {"position editor, one shown again, parentless between", reparented},
        {"receipt window (DocumentImageWindow)", receipt},
        {"empty dialog opened again, closed", keptDialog(false, true, Ending::Close)},
        {"empty dialog opened again, accepted", keptDialog(false, true, Ending::Accept)},
        {"empty dialog, a new one each time", emptyNew},
        {"empty dialog shown again, hidden", keptDialog(true, false, Ending::Hide)},
        {"empty dialog window-modal from the start, opened again, closed", keptDialog(true, true, Ending::Close)},
        {"empty dialog opened again, hidden", keptDialog(false, true, Ending::Hide)},
        {"empty dialog shown again, closed", keptDialog(true, false, Ending::Close)},
        {"ticket position item", item},
        {"choice list (setupChoiceList)", choiceList},
        {"combo box (3 entries)", combo},
        {"combo box with its own style sheet", ownSheet},
        {"label", label},
    };
    std::printf("heap in use left behind per window or widget made, shown and destroyed (%d times, after 50)\n",
                count);
    const QString only = argc > 2 ? QString(argv[2]) : QString();
    for (const Case& c : cases) {
        if (!QString(c.name).contains(only))
            continue;
        for (int i = 0; i < 50; ++i)
            c.once(&win);
        settle();
        const size_t before = heapInUse();
        const double cpuBefore = threadCpuMs();
        for (int i = 0; i < count; ++i)
            c.once(&win);
        settle();
        const double cpu = (threadCpuMs() - cpuBefore) / count;
        const double per = (static_cast<double>(heapInUse()) - static_cast<double>(before)) / count;
        std::printf("  %-38s %8.0f bytes each, %6.2f ms of the UI thread each\n", c.name, per, cpu);
        std::fflush(stdout);
    }
    return 0;
}
