// Drives the main window against an in-process development service and saves pictures of its states.
// Run under a display (scripts/screenshots.sh uses Xvfb): zimvaro-screenshots OUTPUT_DIR
#include "DevServer.h"
#include "DocumentRenderer.h"
#include "MainWindow.h"
#include "Settings.h"
#include "TwoLineItemDelegate.h"
#include "DialogOverlay.h"
#include "Dialogs.h"
#include "FormSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

// Starts a development service on a free port inside this process, then leads one main window
// through connecting, cash boxes, tickets, warnings and the Kazakh pages, saving a picture of each
// state. main() is one long script: each step builds on the page, dialog and choices left by
// earlier ones, so moving a step changes the pictures after it. Between steps wait() keeps the
// event loop running, which lets answers, timers and fades proceed. Widgets are looked up by
// object name and forms mostly by class name, so renaming either in the interface means changing
// it here too.
std::string_view EmbeddedDemoData();

namespace {

// Runs a nested event loop instead of sleeping, so painting, timers and network answers continue.
// It waits for a time and not for a condition: a step that gets slower needs a larger number at
// its call.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void save(QWidget* w, const QString& dir, const QString& name)
{
    wait(450); // let the fades finish
    const QString file = QDir(dir).filePath(name);
    // A picture that cannot be written is only reported; the run continues with the next one.
    if (w->grab().save(file))
        std::printf("saved %s\n", qPrintable(file));
    else
        std::fprintf(stderr, "could not save %s\n", qPrintable(file));
}

// Entries are matched by their accessible text in the language shown at that moment: "Кассы" finds
// the page before the switch to Kazakh, "Кассалар" after it. A text that matches nothing leaves
// the current page open.
void clickNav(QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::AccessibleTextRole).toString() == text) {
            // Setting the row from code does not emit itemClicked, so the signal is emitted by
            // hand to give the page change a click would give.
            list->setCurrentRow(i);
            emit list->itemClicked(list->item(i));
        }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The path is made absolute before the current directory moves to a temporary one below; a
    // relative "shots" would otherwise end up there and vanish with it.
    const QString out = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath()).absolutePath();
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "could not make the folder %s\n", qPrintable(out));
        return 1;
    }
    initZimvaroUi();

    // Declared before the server that refers to it, so it is destroyed after the server.
    DevService service;
    std::string error;
    service.loadSeed(std::string(EmbeddedDemoData()), error);
    service.Render = renderDocumentPng;
    DevServer::Options o;
    // Port 0 lets the system pick a free port. The real number is known only after start() and is
    // read from server.port() for the settings.
    o.port = 0;
    o.log = false;
    DevServer server(service, o);
    if (server.start(error) < 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    // Lives until main() returns, so the directory holding the settings file exists for the whole
    // run.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    {
        // The settings are saved, and this object is gone, before the main window is made, so the
        // window starts with the port of this server.
        Settings settings(QDir::current().filePath(Settings::FileName).toStdString());
        settings.setPort(server.port());
        settings.setShowCashierPages(true);
        settings.save();
    }

    auto* win = new MainWindow;
    win->show();
    save(win, out, "01-first-start.png");

    win->findChild<QLineEdit*>("edAccessPin")->setText("1111");
    win->findChild<QPushButton*>("btnCheckConnectionToZimvaro")->click();
    wait(800);
    save(win, out, "02-connected-dialog.png");
    // Guarded because a dialog is there only if the answer came within the wait above.
    if (auto* d = findDialogLayout(win))
        d->dismiss();
    save(win, out, "03-connected.png");

    win->findChild<QAbstractButton*>("btnHelpAccessPin")->click();
    save(win, out, "04-help-dialog.png");
    findDialogLayout(win)->dismiss();

    clickNav(win->findChild<QListWidget*>("lbxNavBarFooter"), "О приложении");
    wait(600);
    save(win, out, "05-about.png");

    // The cash-box page: list, details of a cash box with an open shift, its settings.
    clickNav(win->findChild<QListWidget*>("lbxNavBar"), "Кассы");
    wait(700);
    save(win, out, "06-cash-boxes.png");
    auto* list = win->findChild<QListView*>("lbxCashBoxList");
    // As with the navigation list, choosing an entry from code emits no clicked signal, so the
    // next line sends it.
    list->setCurrentIndex(list->model()->index(0, 0));
    emit list->clicked(list->currentIndex());
    wait(700);
    save(win, out, "07-cash-box-details.png");
    win->findChild<QPushButton*>("btnCashBoxSettings")->click();
    save(win, out, "08-cash-box-settings.png");

    // The three forms of adding.
    auto shootDialog = [&](const char* className, const QString& name) {
        // Takes the first visible top-level window of the named class and returns null when there
        // is none, so callers can skip what depends on it. Comparing class names avoids including
        // each dialog's header.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits(className)) {
                // The wait starts only once the form has been found: a form must already be
                // visible when this is called, and the time is for its contents to load and fade
                // in.
                wait(900);
                w->grab().save(QDir(out).filePath(name));
                std::printf("saved %s\n", qPrintable(QDir(out).filePath(name)));
                return w;
            }
        return static_cast<QWidget*>(nullptr);
    };
    // Calls the page's method by name, so it has to stay a slot or be invokable. It must also
    // return while the form is still open, because the picture is taken after the call.
    QMetaObject::invokeMethod(win->findChild<QObject*>("tiCashBox"), "addExistingCashBox");
    if (QWidget* f = shootDialog("AddCashBoxDialog", "09-add-cash-box.png")) {
        f->close();
    }
    QMetaObject::invokeMethod(win->findChild<QObject*>("tiCashBox"), "createNewCashBox");
    if (QWidget* f = shootDialog("SelectOfdDialog", "10-select-ofd.png")) {
        auto* cb = f->findChild<QComboBox*>("cbOfdList");
        // An operator has to be chosen before the button below asks for a factory number.
        cb->setCurrentIndex(0);
        f->findChild<QPushButton*>("btnGetVendorID")->click();
        // The inner form was opened from the operator form, so it is closed first.
        if (QWidget* g = shootDialog("VendorIdDialog", "11-get-vendor-id.png"))
            g->close();
        f->close();
    }

    // The ticket page: a draft of three positions, the editor in both modes, and the receipt.
    clickNav(win->findChild<QListWidget*>("lbxNavBar"), "Пробить чек");
    wait(800);
    auto* ticket = win->findChild<QWidget*>("tiTicket");
    auto* kkms = ticket->findChild<QComboBox*>("cbTicketCashBoxList");
    kkms->setCurrentIndex(0);
    ticket->findChild<QComboBox*>("cbOperationType")->setCurrentIndex(2);
    // Adds one position through the real editor: opens it, fills it in and presses its add button.
    // `tax` is an index in the VAT list, not a rate, and `shot` names a picture of the filled
    // editor or is null for none.
    auto addPosition = [&](const QString& name, const QString& price, double qty, int tax, const QString& discount,
                           const char* shot) {
        ticket->findChild<QPushButton*>("btnAddItem")->click();
        wait(300);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits("PositionEditor")) {
                w->findChild<QLineEdit*>("edItemName")->setText(name);
                w->findChild<QComboBox*>("cbSectionCode")->setCurrentIndex(0);
                w->findChild<QLineEdit*>("edPrice")->setText(price);
                w->findChild<QComboBox*>("cbMeasure")->setCurrentIndex(0);
                w->findChild<QDoubleSpinBox*>("edQuantity")->setValue(qty);
                w->findChild<QComboBox*>("cbTax")->setCurrentIndex(tax);
                w->findChild<QLineEdit*>("edModifier")->setText(discount);
                // Taken before the button below is pressed, while the filled form is still on the
                // screen.
                if (shot)
                    shootDialog("PositionEditor", shot);
                w->findChild<QPushButton*>("btnAddTickect")->click();
            }
        wait(200);
    };
    addPosition("Сыр «Российский»", "2450", 1.25, 2, "150", "13-position-editor-add.png");
    addPosition("Хлеб ржаной", "180", 2, 0, "", nullptr);
    addPosition("Молоко 3,2%", "520", 1, 2, "", nullptr);
    // The positions come to 2450 × 1.25 + 180 × 2 + 520 = 3942.50 before the modifier of 150, so
    // 5000 in cash covers the ticket either way.
    ticket->findChild<QLineEdit*>("edCash")->setText("5000");
    ticket->findChild<QLineEdit*>("edClientID")->setText("870412300415");
    // File numbers follow the order of presentation, not of shooting: picture 13 was already taken
    // while the first position was being added.
    save(win, out, "12-ticket.png");
    // value(0) gives null for an empty list, so a ticket without an edit button skips this
    // picture.
    if (auto* edit = ticket->findChildren<QAbstractButton*>("btnEdit").value(0)) {
        edit->click();
        if (QWidget* f = shootDialog("PositionEditor", "14-position-editor-edit.png"))
            f->close();
    }
    ticket->findChild<QPushButton*>("btnCompleteTIcket")->click();
    wait(1500);
    save(win, out, "15-ticket-sent.png");
    if (QWidget* f = shootDialog("DocumentImageWindow", "16-receipt.png")) {
        f->close();
        wait(500);
        save(win, out, "17-ticket-after-receipt.png");
    }

    // A ticket whose answer is lost while another document appears on the cash box: the result is unknown, and
    // the cash box's last document is shown.
    addPosition("Хлеб ржаной", "180", 2, 0, "", nullptr);
    // The single position costs 180 × 2 = 360, which 500 covers.
    ticket->findChild<QLineEdit*>("edCash")->setText("500");
    DevFault lost;
    lost.kind = "close";
    // Only one TradeOperation is struck; later tickets are answered normally.
    lost.times = 1;
    lost.alsoCommand = "ZXReport";
    // The body is built from the cash box chosen in the combo at this moment, so the report lands
    // on the same cash box as the ticket. The PIN is the one entered at the start.
    lost.alsoBody = "{\"pin\":\"1111\",\"kkm_ofd_id\":" +
                    std::to_string(kkms->currentData(TagRole).toULongLong()) + ",\"report_type\":1}";
    // Must be in place before the ticket is sent by the click below.
    server.setFault("TradeOperation", lost);
    ticket->findChild<QPushButton*>("btnCompleteTIcket")->click();
    wait(2500);
    if (QWidget* f = shootDialog("DocumentImageWindow", "19-last-document.png"))
        f->close();
    save(win, out, "18-ticket-result-unknown.png");

    // The VAT rates of 2026 and the warnings before a cash box blocks: one cash box with its shift open 22 h 40 min
    // and offline for 50 h, the demo's first one with its shift open for more than a day.
    service.setCashBoxClock(200455, minutesBeforeNow(22 * 60 + 40), minutesBeforeNow(50 * 60));
    // Here only an offline start is given, 75 × 60 = 4500 minutes back, while the cash box above
    // gets both moments: 22 × 60 + 40 = 1360 minutes for the shift and 3000 for being offline.
    // Both are set before the pages that show the warnings are opened again.
    service.setCashBoxClock(100214, std::nullopt, minutesBeforeNow(75 * 60));
    // The unknown result may have left a dialog over the window; it would cover the next pictures.
    if (auto* d = findDialogLayout(win))
        d->dismiss();
    clickNav(win->findChild<QListWidget*>("lbxNavBar"), "Кассы");
    wait(900);
    save(win, out, "20-cash-boxes-warnings.png");
    clickNav(win->findChild<QListWidget*>("lbxNavBar"), "Пробить чек");
    wait(900);
    // Chosen by ID because the position in the list is not fixed. The literal is unsigned long
    // long, the type the tag is stored in.
    kkms->setCurrentIndex(kkms->findData(200455ull, TagRole));
    ticket->findChild<QComboBox*>("cbOperationType")->setCurrentIndex(2);
    ticket->findChild<QComboBox*>("cbTaxationType")->setCurrentIndex(3);
    addPosition("Сыр «Российский»", "2450", 1, 3, "", nullptr);
    addPosition("Масло сливочное", "1100", 1, 3, "", nullptr);
    // 2450 + 1100 = 3550, so the cash covers this ticket too.
    ticket->findChild<QLineEdit*>("edCash")->setText("5000");
    save(win, out, "21-ticket-vat-16.png");
    auto* scroll = ticket->findChild<QScrollArea*>("sbTicket");
    // The totals are at the end of the page, so the view is moved to the bottom for the next
    // picture.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    save(win, out, "22-ticket-vat-16-totals.png");
    // The editor's VAT choice dropped down: every rate at once.
    ticket->findChild<QPushButton*>("btnAddItem")->click();
    wait(300);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("PositionEditor")) {
            auto* tax = w->findChild<QComboBox*>("cbTax");
            tax->setCurrentIndex(3);
            tax->showPopup();
            wait(600);
            // The dropped-down list is a window of its own and would be absent from a grab of the
            // editor, so the whole screen is taken.
            QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(out).filePath("23-position-editor-vat-rates.png"));
            std::printf("saved %s\n", qPrintable(QDir(out).filePath("23-position-editor-vat-rates.png")));
            // The list is closed before the editor it belongs to.
            tax->hidePopup();
            w->close();
        }
    wait(300);
    // Past the shift limit the notice offers to close the shift.
    kkms->setCurrentIndex(kkms->findData(100213ull, TagRole));
    // The totals picture left the page scrolled to its end.
    scroll->verticalScrollBar()->setValue(0);
    save(win, out, "24-ticket-shift-limit.png");

    // The window in Kazakh, switched on the language page as a user does: the pages whose words grow most.
    clickNav(win->findChild<QListWidget*>("lbxNavBarFooter"), "Язык интерфейса");
    wait(300);
    // click() emits the signals of a user's choice. From here on clickNav() needs the Kazakh
    // names.
    win->findChild<QRadioButton*>("rbLangKazakh")->click();
    save(win, out, "kk-language.png");
    clickNav(win->findChild<QListWidget*>("lbxNavBar"), "Қосылу");
    save(win, out, "kk-connection.png");
    clickNav(win->findChild<QListWidget*>("lbxNavBar"), "Кассалар");
    wait(700);
    save(win, out, "kk-cash-boxes.png");
    // `list` was found before the language changed; this relies on the switch translating the
    // existing widgets instead of building new ones.
    list->setCurrentIndex(list->model()->index(0, 0));
    emit list->clicked(list->currentIndex());
    wait(700);
    save(win, out, "kk-cash-box.png");
    win->findChild<QPushButton*>("btnCashBoxSettings")->click();
    save(win, out, "kk-cash-box-settings.png");
    QMetaObject::invokeMethod(win->findChild<QObject*>("tiCashBox"), "addExistingCashBox");
    if (QWidget* f = shootDialog("AddCashBoxDialog", "kk-add-cash-box.png"))
        f->close();
    clickNav(win->findChild<QListWidget*>("lbxNavBar"), "БКМ операторлары");
    wait(700);
    auto* operators = win->findChild<QListView*>("lbxOperatorList");
    operators->setCurrentIndex(operators->model()->index(0, 0));
    emit operators->clicked(operators->currentIndex());
    wait(500);
    win->findChild<QPushButton*>("btnOperatorSettings")->click();
    wait(700);
    save(win, out, "kk-operator-settings.png");
    clickNav(win->findChild<QListWidget*>("lbxNavBar"), "Касса бойынша есептер");
    wait(700);
    save(win, out, "kk-reports.png");
    clickNav(win->findChild<QListWidget*>("lbxNavBar"), "Салу / Алу");
    wait(700);
    save(win, out, "kk-money-placement.png");
    clickNav(win->findChild<QListWidget*>("lbxNavBar"), "Чек шығару");
    wait(700);
    save(win, out, "kk-ticket.png");
    win->findChild<QPushButton*>("btnAddItem")->click();
    wait(700);
    // The editor is a separate window, so a grab of the main window would not contain it.
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(out).filePath("kk-position-editor.png"));
    std::printf("saved %s\n", qPrintable(QDir(out).filePath("kk-position-editor.png")));
    // Here the editor is found by its object name among the window's children, not by class name
    // among the top-level windows.
    if (auto* editor = win->findChild<QDialog*>("PositionEditor"))
        editor->close();
    wait(300);
    clickNav(win->findChild<QListWidget*>("lbxNavBarFooter"), "Бағдарлама туралы");
    wait(600);
    save(win, out, "kk-about.png");

    // The window goes first, while the server it talks to is still running and the application
    // object still exists.
    delete win;
    server.stop();
    return 0;
}
