// Every service command the program sends, against every way the service can fail it: the dialog the command's
// page promises (or none), the wait overlay gone, the page and what the user typed as they were, no crash.
// And every window closed while its request is still on its way: the late answer is dropped quietly.
#include "AddCashBoxDialog.h"
#include "AddOperatorDialog.h"
#include "CashBoxPage.h"
#include "CommandRoad.h"
#include "ConnectedSettings.h"
#include "Session.h"
#include "DevServiceFixture.h"
#include "DocumentImageWindow.h"
#include "ErrorCatalogue.h"
#include "HttpClient.h"
#include "MainWindow.h"
#include "OperationGuard.h"
#include "OperatorPage.h"
#include "SelectOfdDialog.h"
#include "TicketPage.h"
#include "Settings.h"
#include "TwoLineItemDelegate.h"
#include "UiTestHelpers.h"
#include "VendorIdDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The ways a command can fail, as the service or the wire produce them.
enum class Fault { Down, Closed, NoAnswer, EmptyStatus500, Status404WithCode, NotJson, Truncated, WrongTypes, Huge };

struct FaultInfo
{
    Fault fault;
    const char* name;
};
const FaultInfo Faults[] = {
    {Fault::Down, "service down"},
    {Fault::Closed, "connection closed unanswered"},
    {Fault::NoAnswer, "no answer in time"},
    {Fault::EmptyStatus500, "500 with an empty body"},
    {Fault::Status404WithCode, "404 with a catalogue code"},
    {Fault::NotJson, "not JSON"},
    {Fault::Truncated, "truncated body"},
    {Fault::WrongTypes, "wrong types"},
    {Fault::Huge, "body above the size cap"},
};

// Short limits for this test: a silent service is given up on within about a second (the silence is checked
// about once a second), and a body above a quarter of a megabyte is refused.
HttpClientLimits testLimits()
{
    HttpClientLimits l;
    l.connectionTimeout = 2000;
    l.responseTimeout = 300;
    l.totalTimeout = 8000;
    l.maxBodySize = 256 * 1024;
    return l;
}
constexpr int HugeBody = 320 * 1024;
constexpr int NoAnswerDelayMs = 6000; // the service's wait, ended early when the service stops

constexpr int CatalogueCode = 5;
const char* NotJsonBody = "<html><body><h1>502 Bad Gateway</h1></body></html>";
// For commands whose answer is read from "response_data".
const char* WrongDataBody = R"({"response_code":0,"response_data":"x"})";
// For commands whose answer is only "response_code".
const char* WrongCodeBody = R"({"response_code":"0"})";

// What the test has made for one row.
struct Bench
{
    DevServiceFixture dev;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<MainWindow> win;
    std::unique_ptr<QWidget> form; // a separate window, when the command is sent from one
    std::unique_ptr<Session> session; // of a separate window opened on its own
    DocumentImageWindow::PrinterSource printers;
    size_t heldFrom = 0; // requests of the held-back command before it was held back

    // Holds the answers to `command` back until well after a window has been closed.
    void hold(const std::string& command)
    {
        heldFrom = dev.bodies(command).size();
        dev.server->setFault(command, {200, {}, false, 600, -1});
    }

    template <class T = QWidget>
    T* find(const char* name, QWidget* in = nullptr)
    {
        return findControl<T>(in ? in : (form ? form.get() : win.get()), name);
    }

    bool openWindow(bool cashierPages = false)
    {
        dir = std::make_unique<QTemporaryDir>();
        auto connected = connectedSession(*dir, static_cast<quint16>(dev.port()), cashierPages);
        if (!connected)
            return false;
        win = std::make_unique<MainWindow>(std::move(connected));
        win->resize(1200, 760);
        win->show();
        return QTest::qWaitForWindowExposed(win.get());
    }
    // Settings only, for a separate window opened on its own.
    bool settingsOnly()
    {
        dir = std::make_unique<QTemporaryDir>();
        session = connectedSession(*dir, static_cast<quint16>(dev.port()));
        return session != nullptr;
    }

    bool idle(QWidget* w)
    {
        QElapsedTimer t;
        t.start();
        while (!overlayGone(w) && t.elapsed() < 8000)
            QTest::qWait(10);
        return overlayGone(w);
    }

    // Clicks the navigation item and waits for the page's first answer.
    bool enter(const QString& item, const std::string& command)
    {
        const size_t before = dev.bodies(command).size();
        clickNavItem(win.get(), item);
        QElapsedTimer t;
        t.start();
        while (dev.bodies(command).size() == before && t.elapsed() < 8000)
            QTest::qWait(10);
        return dev.bodies(command).size() > before && idle(win.get());
    }

    QString page() { return win->findChild<QStackedWidget*>("tcMain")->currentWidget()->objectName(); }

    static QString texts(QListView* l)
    {
        QStringList out;
        for (int i = 0; i < entryCount(l); ++i)
            out << entryText(l, i) + (entryHidden(l, i) ? "(hidden)" : "");
        return out.join('|');
    }

    bool clickEntry(QListView* l, const QString& text)
    {
        for (int i = 0; i < entryCount(l); ++i)
            if (entryText(l, i) == text) {
                l->setCurrentIndex(entryIndex(l, i));
                l->scrollTo(entryIndex(l, i));
                QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, entryRect(l, i).center());
                return true;
            }
        qWarning("no entry %s", qPrintable(text));
        return false;
    }

    // Presses the destructive button of the confirmation shown on `host`.
    void confirm(QWidget* host)
    {
        DialogOverlay* d = findDialogLayout(host);
        if (d && d->isVisible() && d->buttons().size() > 1)
            QTest::mouseClick(d->buttons()[1], Qt::LeftButton);
        else
            qWarning("no confirmation shown");
    }
};

// How the program is made to send one command, and what of its page must survive a failure.
struct CommandRow
{
    const char* command;
    RoadVariant variant;     // separate forms leave statuses other than 400, 403, 500 and 501 unreported
    bool quiet = false;      // the command reports no failure at all
    const char* wrongBody;   // the "wrong types" answer
    QString wrongText;       // the text shown for it
    // Brings the program to the point where one click sends the command, the user's input typed; false when
    // it could not. The command's fault is switched on after this.
    std::function<bool(Bench&)> prepare;
    // Sends the command.
    std::function<void(Bench&)> trigger;
    // The window that covers itself while the command runs and shows its dialogs.
    std::function<QWidget*(Bench&)> host;
    // What of the page and its input a failed answer must leave as it was.
    std::function<QString(Bench&)> state;
};

QWidget* mainHost(Bench& b) { return b.win.get(); }
QWidget* formHost(Bench& b) { return b.form.get(); }

// The cash-box page, its list loaded.
bool openCashBoxes(Bench& b)
{
    if (!b.openWindow() || !b.enter("Кассы", "GetKKMList"))
        return false;
    return entryCount(b.find<QListView>("lbxCashBoxList")) == 5;
}

QString cashBoxPageState(Bench& b)
{
    return QString("%1 view %2 search «%3» list %4")
        .arg(b.page())
        .arg(b.find<QStackedWidget>("tcCashBox")->currentIndex())
        .arg(b.find<QLineEdit>("sbCashBoxList")->text(), Bench::texts(b.find<QListView>("lbxCashBoxList")));
}

// The ticket page with a draft ready to send: a cash box, a sale, one position, cash and a buyer.
bool prepareTicket(Bench& b)
{
    if (!b.openWindow(true) || !b.enter("Пробить чек", "GetKKMList"))
        return false;
    auto* boxes = b.find<QComboBox>("cbTicketCashBoxList");
    boxes->setCurrentIndex(boxes->findData(200455ull, TagRole));
    b.find<QComboBox>("cbOperationType")->setCurrentIndex(2);
    TSimpleItem item;
    item.type = TItemTypeEnum::ITEM_TYPE_COMMODITY;
    item.commodity.name = "Хлеб";
    item.commodity.section_code = "Секция 1";
    item.commodity.measure_unit_code = "796";
    item.commodity.quantity = 2;
    item.commodity.price = Currency::fromUnits(150);
    item.commodity.sum = Currency::fromUnits(300);
    b.win->findChild<TicketPage*>()->addPosition(item, "шт");
    b.find<QLineEdit>("edCash")->setText("500");
    b.find<QLineEdit>("edClientID")->setText("870412300415");
    return b.find<QPushButton>("btnCompleteTIcket")->isEnabled();
}

QString ticketState(Bench& b)
{
    auto* page = b.win->findChild<TicketPage*>();
    return QString("%1 cash box %2 operation %3 positions %4 «%5» cash «%6» buyer «%7» to pay %8 receipts %9")
        .arg(b.page())
        .arg(b.find<QComboBox>("cbTicketCashBoxList")->currentIndex())
        .arg(b.find<QComboBox>("cbOperationType")->currentIndex())
        .arg(page->positionCount())
        .arg(page->positionCount() ? page->positionTagString(0) : QString(), b.find<QLineEdit>("edCash")->text(),
             b.find<QLineEdit>("edClientID")->text(), b.find<QLabel>("lbSumToPay")->text())
        .arg(b.win->findChildren<DocumentImageWindow*>().size());
}

const std::vector<CommandRow>& commandRows()
{
    static const std::vector<CommandRow> rows = {
        {"GetOperatorList", RoadVariant::MainWindow, false, WrongDataBody, UnreadableAnswerText,
         [](Bench& b) {
             if (!b.openWindow())
                 return false;
             b.find<QLineEdit>("edAccessPin")->setText("2468");
             return true;
         },
         [](Bench& b) { QTest::mouseClick(b.find<QPushButton>("btnCheckConnectionToZimvaro"), Qt::LeftButton); },
         mainHost,
         [](Bench& b) {
             return QString("%1 pin «%2» host «%3» operator %4 navigation %5 stored pin %6")
                 .arg(b.page(), b.find<QLineEdit>("edAccessPin")->text(), b.find<QLineEdit>("edZimvaroHost")->text())
                 .arg(b.win->session().connectedOperator().id)
                 .arg(Bench::texts(b.find<QListWidget>("lbxNavBar")))
                 .arg(QString::fromStdString(b.win->session().pin()));
         }},
        {"GetVersionInfo", RoadVariant::MainWindow, false,
         R"({"response_code":0,"response_data":{"current":{"versionName":5}}})", UnreadableAnswerText,
         [](Bench& b) { return b.openWindow(); },
         [](Bench& b) { clickNavItem(b.win.get(), "О приложении"); }, mainHost,
         [](Bench& b) {
             return QString("%1 version «%2»").arg(b.page(), b.find<QLabel>("lbZimvaroVer")->text());
         }},
        {"GetKKMList", RoadVariant::MainWindow, false, R"({"response_code":0,"response_data":{"ID":1}})",
         UnreadableAnswerText,
         [](Bench& b) {
             if (!openCashBoxes(b))
                 return false;
             b.find<QLineEdit>("sbCashBoxList")->setText("Касса");
             return true;
         },
         [](Bench& b) { clickNavItem(b.win.get(), "Кассы"); }, mainHost, cashBoxPageState},
        {"SaveKKM", RoadVariant::MainWindow, false, WrongCodeBody, UnreadableAnswerText,
         [](Bench& b) {
             if (!openCashBoxes(b) || !b.clickEntry(b.find<QListView>("lbxCashBoxList"), "Касса 2 — экспресс") ||
                 !b.idle(b.win.get()))
                 return false;
             QTest::mouseClick(b.find<QPushButton>("btnCashBoxSettings"), Qt::LeftButton);
             b.find<QLineEdit>("edKKMName")->setText("Касса 2 — у окна");
             return b.find<QPushButton>("btnSaveCashBoxSettings")->isEnabled();
         },
         [](Bench& b) { QTest::mouseClick(b.find<QPushButton>("btnSaveCashBoxSettings"), Qt::LeftButton); },
         mainHost,
         [](Bench& b) {
             return cashBoxPageState(b) + QString(" name «%1» token «%2»")
                                              .arg(b.find<QLineEdit>("edKKMName")->text(),
                                                   b.find<QLineEdit>("edKKMToken")->text());
         }},
        {"DeleteKKM", RoadVariant::MainWindow, false, WrongCodeBody, UnreadableAnswerText,
         [](Bench& b) {
             if (!openCashBoxes(b))
                 return false;
             b.find<QLineEdit>("sbCashBoxList")->setText("экспресс");
             return b.clickEntry(b.find<QListView>("lbxCashBoxList"), "Касса 2 — экспресс") && b.idle(b.win.get());
         },
         [](Bench& b) {
             QTest::mouseClick(b.find<QPushButton>("btnDeleteCashBox"), Qt::LeftButton);
             b.confirm(b.win.get());
         },
         mainHost, cashBoxPageState},
        // The details of a cash box name its OFD with a second command.
        {"GetOFDList", RoadVariant::MainWindow, false, R"({"response_code":0,"response_data":{"name":7}})",
         UnreadableAnswerText,
         [](Bench& b) {
             if (!openCashBoxes(b))
                 return false;
             b.find<QLineEdit>("sbCashBoxList")->setText("зал");
             return true;
         },
         [](Bench& b) { b.clickEntry(b.find<QListView>("lbxCashBoxList"), "Касса 1 — торговый зал"); }, mainHost,
         [](Bench& b) { return cashBoxPageState(b) + " OFD «" + b.find<QLabel>("lbKKMOfdName")->text() + "»"; }},
        {"GetVendorId", RoadVariant::SeparateForm, false, WrongDataBody, UnreadableAnswerText,
         [](Bench& b) {
             if (!b.settingsOnly())
                 return false;
             auto* f = new VendorIdDialog;
             b.form.reset(f);
             b.session->attachTo(f);
             f->setOfdUid("3C9E5B1A0D7F4E2C8B6A9F1E2D3C4B5A");
             f->setOfdName("ОФД «Тумар Транзит»");
             f->show();
             QElapsedTimer t;
             t.start();
             while (b.find<QLabel>("lbVendorID")->text().isEmpty() && t.elapsed() < 8000)
                 QTest::qWait(10);
             return !b.find<QLabel>("lbVendorID")->text().isEmpty() && b.idle(f);
         },
         [](Bench& b) { QTest::mouseClick(b.find<QPushButton>("btnGetVendorID"), Qt::LeftButton); }, formHost,
         [](Bench& b) {
             return QString("shown %1 vendor «%2» year «%3» OFD «%4»")
                 .arg(b.form->isVisible())
                 .arg(b.find<QLabel>("lbVendorID")->text(), b.find<QLabel>("lbYear")->text(),
                      b.find<QLabel>("lbOfdName")->text());
         }},
        {"SaveOperator", RoadVariant::SeparateForm, false, WrongCodeBody, UnreadableAnswerText,
         [](Bench& b) {
             if (!b.openWindow() || !b.enter("Операторы ККМ", "GetOperatorList"))
                 return false;
             QTest::mouseClick(b.find<QToolButton>("cbOperatorAddPageHeader"), Qt::LeftButton);
             QElapsedTimer t;
             t.start();
             AddOperatorDialog* f = nullptr;
             while (!f && t.elapsed() < 8000) {
                 f = b.win->findChild<AddOperatorDialog*>();
                 QTest::qWait(10);
             }
             if (!f || !b.idle(f))
                 return false;
             b.find<QLineEdit>("edOperatorName", f)->setText("Кассир Данияр");
             b.find<QLineEdit>("edOperatorPin", f)->setText("5821");
             b.find<QComboBox>("cbOperatorRole", f)->setCurrentIndex(3);
             return entryCount(b.find<QListView>("lbxCheckCashBoxForOperator", f)) == 5;
         },
         [](Bench& b) {
             auto* f = b.win->findChild<AddOperatorDialog*>();
             QTest::mouseClick(b.find<QPushButton>("btnSaveOperator", f), Qt::LeftButton);
         },
         [](Bench& b) -> QWidget* { return b.win->findChild<AddOperatorDialog*>(); },
         [](Bench& b) {
             auto* f = b.win->findChild<AddOperatorDialog*>();
             if (!f)
                 return QString("form gone");
             return QString("shown %1 name «%2» pin «%3» role %4 cash boxes %5 operators %6")
                 .arg(f->isVisible())
                 .arg(b.find<QLineEdit>("edOperatorName", f)->text(), b.find<QLineEdit>("edOperatorPin", f)->text())
                 .arg(b.find<QComboBox>("cbOperatorRole", f)->currentIndex())
                 .arg(Bench::texts(b.find<QListView>("lbxCheckCashBoxForOperator", f)),
                      Bench::texts(b.find<QListView>("lbxOperatorList", b.win.get())));
         }},
        {"DeleteOperator", RoadVariant::MainWindow, false, WrongCodeBody, UnreadableAnswerText,
         [](Bench& b) {
             if (!b.openWindow() || !b.enter("Операторы ККМ", "GetOperatorList"))
                 return false;
             b.find<QLineEdit>("sbOperatorList")->setText("ерлан");
             return b.clickEntry(b.find<QListView>("lbxOperatorList"), "Кассир Ерлан") && b.idle(b.win.get());
         },
         [](Bench& b) {
             QTest::mouseClick(b.find<QPushButton>("btnDeleteOperator"), Qt::LeftButton);
             b.confirm(b.win.get());
         },
         mainHost,
         [](Bench& b) {
             return QString("%1 sub-page %2 search «%3» list %4")
                 .arg(b.page())
                 .arg(b.find<QStackedWidget>("tsOperators")->currentIndex())
                 .arg(b.find<QLineEdit>("sbOperatorList")->text(),
                      Bench::texts(b.find<QListView>("lbxOperatorList")));
         }},
        {"TradeOperation", RoadVariant::MainWindow, false, WrongDataBody, UnreadableAnswerText,
         [](Bench& b) { return prepareTicket(b); },
         [](Bench& b) { QTest::mouseClick(b.find<QPushButton>("btnCompleteTIcket"), Qt::LeftButton); }, mainHost,
         ticketState},
        {"MoneyPlacement", RoadVariant::MainWindow, false, WrongCodeBody, QString(),
         [](Bench& b) {
             if (!b.openWindow(true) || !b.enter("Внесение / Изъятие", "GetKKMList"))
                 return false;
             auto* boxes = b.find<QComboBox>("cbMoneyPlacementCashBoxList");
             boxes->setCurrentIndex(boxes->findData(200455ull, TagRole));
             b.find<QRadioButton>("rbMoneyPlacementWithDrawal")->setChecked(true);
             b.find<QLineEdit>("edMoneyPlacementSum")->setText("1000.50"); // the cash box holds 1500
             return b.find<QPushButton>("btnMoneyPlacement")->isEnabled();
         },
         [](Bench& b) { QTest::mouseClick(b.find<QPushButton>("btnMoneyPlacement"), Qt::LeftButton); }, mainHost,
         [](Bench& b) {
             return QString("%1 cash box %2 withdrawal %3 deposit %4 sum «%5»")
                 .arg(b.page())
                 .arg(b.find<QComboBox>("cbMoneyPlacementCashBoxList")->currentIndex())
                 .arg(b.find<QRadioButton>("rbMoneyPlacementWithDrawal")->isChecked())
                 .arg(b.find<QRadioButton>("rbMoneyPlacementDeposit")->isChecked())
                 .arg(b.find<QLineEdit>("edMoneyPlacementSum")->text());
         }},
        {"ZXReport", RoadVariant::MainWindow, false, WrongDataBody, UnreadableAnswerText,
         [](Bench& b) {
             if (!b.openWindow(true) || !b.enter("Отчеты по кассе", "GetKKMList"))
                 return false;
             auto* boxes = b.find<QComboBox>("cbReportCashBoxList");
             boxes->setCurrentIndex(boxes->findData(200455ull, TagRole));
             b.find<QRadioButton>("rbReportTypeX")->setChecked(true);
             return b.find<QPushButton>("btnBuildReport")->isEnabled();
         },
         [](Bench& b) { QTest::mouseClick(b.find<QPushButton>("btnBuildReport"), Qt::LeftButton); }, mainHost,
         [](Bench& b) {
             return QString("%1 cash box %2 X %3 document windows %4")
                 .arg(b.page())
                 .arg(b.find<QComboBox>("cbReportCashBoxList")->currentIndex())
                 .arg(b.find<QRadioButton>("rbReportTypeX")->isChecked())
                 .arg(b.win->findChildren<DocumentImageWindow*>().size());
         }},
        // The picture of a document: nothing is ever reported, the picture stays blank.
        {"GetDocumentImage", RoadVariant::SeparateForm, true, WrongDataBody, QString(),
         [](Bench& b) {
             if (!b.settingsOnly())
                 return false;
             auto* f = new DocumentImageWindow;
             b.form.reset(f);
             b.session->attachTo(f);
             b.printers.names = [] { return QStringList{"Receipt-80"}; };
             b.printers.print = [](const QString&, const QImage&, const QString&) { return PrintOutcome{}; };
             f->setPrinters(b.printers);
             TSimpleReprintRequest document;
             document.pin = "1111";
             document.kkm_ofd_id = 200455;
             document.fr_shift_number = 1;
             document.shift_document_number = 1;
             document.is_original = true; // a copy's failures are told, an original's are not
             f->setReprintRequest(document);
             f->setWindowTitle("Чек");
             b.session->settings().setPrinterName("Receipt-80");
             return true;
         },
         [](Bench& b) { b.form->show(); }, formHost,
         [](Bench& b) {
             auto* f = static_cast<DocumentImageWindow*>(b.form.get());
             return QString("shown %1 picture %2 printer %3 print %4")
                 .arg(f->isVisible())
                 .arg(f->bitmap().isNull() ? "none" : "some")
                 .arg(b.find<QComboBox>("cbPrinterId")->currentText())
                 .arg(b.find<QPushButton>("btnPrintDocument")->isEnabled());
         }},
    };
    return rows;
}

const CommandRow* findCommand(const QString& command)
{
    for (const CommandRow& r : commandRows())
        if (command == r.command)
            return &r;
    return nullptr;
}

struct Expected
{
    QString title; // empty: no dialog
    QString text;
    bool kept = true; // the page and its input stay as they were (a failure)
};

// A ticket, a money placement and a report are checked against their cash box when their answer is lost.
bool checkedAfterLoss(const CommandRow& row)
{
    const QString c = row.command;
    return c == "TradeOperation" || c == "MoneyPlacement" || c == "ZXReport";
}

// What such a command shows when its answer was lost (or could not be read) but the cash box shows it done.
Expected confirmedAnswer(const CommandRow& row)
{
    const QString c = row.command;
    if (c == "TradeOperation")
        return {"Чек зарегистрирован", ConfirmedByCashBoxText + " " + CheckDocumentNumberText, false};
    if (c == "MoneyPlacement")
        return {"Успешно!", "Изъятие средств выполнено успешно.\n" + ConfirmedByCashBoxText, false};
    return {"Отчет сформирован", ConfirmedByCashBoxText, false};
}

Expected expectedDialog(const CommandRow& row, Fault fault)
{
    if (row.quiet)
        return {};
    if (checkedAfterLoss(row)) {
        switch (fault) {
        case Fault::Closed:   // carried out, then the connection dropped
        case Fault::NoAnswer: // carried out after the program gave up waiting
        case Fault::Huge: return confirmedAnswer(row);
        case Fault::Truncated: // these answers stood in for the service, which did nothing
        case Fault::NotJson: return {NotRegisteredTitle, NotRegisteredText};
        case Fault::WrongTypes:
            // Code 0 is success, whatever else the answer holds.
            if (row.command == QString("TradeOperation"))
                return {"Чек зарегистрирован",
                        "Сервис не сообщил номер документа. Копию чека можно получить на странице «Отчеты по "
                        "кассе», в разделе «Копия документа».",
                        false};
            if (row.command == QString("ZXReport"))
                return {"Отчет сформирован",
                        "Сервис не сообщил номер документа. Копию отчета можно получить в разделе «Копия "
                        "документа».",
                        false};
            // A code that is no number cannot be read; the answer stood in for the service, which did nothing.
            return {NotRegisteredTitle, NotRegisteredText};
        default: break;
        }
    }
    switch (fault) {
    case Fault::Down:
    case Fault::Closed:
    case Fault::NoAnswer:
    case Fault::Truncated:
    case Fault::Huge: return {ConnectionErrorTitle, ConnectionErrorText};
    case Fault::EmptyStatus500: return {ErrorTitle, QString()};
    case Fault::Status404WithCode:
        if (row.variant == RoadVariant::SeparateForm)
            return {};
        return {ErrorTitle, QString::fromStdString(errorTextByCode(CatalogueCode))};
    case Fault::NotJson: return {ErrorTitle, UnreadableAnswerText};
    case Fault::WrongTypes: return {ErrorTitle, row.wrongText};
    }
    return {};
}

// Switches the fault on for the next `command`; false when the service could not be made to fail so.
bool arm(Bench& b, const CommandRow& row, Fault fault)
{
    DevFault f;
    f.times = 1;
    switch (fault) {
    case Fault::Down: b.dev.server->stop(); return true;
    case Fault::Closed: f.kind = "close"; break;
    case Fault::NoAnswer: f.delayMs = NoAnswerDelayMs; break;
    case Fault::EmptyStatus500:
        f.status = 500;
        f.replaceBody = true;
        break;
    case Fault::Status404WithCode:
        f.status = 404;
        f.body = QString(R"({"response_code":%1})").arg(CatalogueCode).toStdString();
        f.replaceBody = true;
        break;
    case Fault::NotJson:
        f.body = NotJsonBody;
        f.replaceBody = true;
        break;
    case Fault::Truncated:
        f.kind = "truncate";
        // A successful answer of which only the first half arrives.
        f.body = R"({"response_code":0,"response_data":[{"name":"ОФД «Дала Дата»","uid":"76A4"}]})";
        f.replaceBody = true;
        break;
    case Fault::WrongTypes:
        f.body = row.wrongBody;
        f.replaceBody = true;
        break;
    case Fault::Huge:
        f.kind = "huge";
        f.size = HugeBody;
        break;
    }
    b.dev.server->setFault(row.command, f);
    return true;
}

// A window closed while its request is on its way.
struct ClosingRow
{
    const char* name;
    const char* command; // held back by the service until after the window is closed
    // Opens the window and sends the command; returns the window to close (the main window when that is what
    // is closed), or nullptr when it could not.
    std::function<QWidget*(Bench&)> open;
};

template <class T>
T* waitForForm()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 8000) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<T*>(w); f && f->isVisible())
                return f;
        QTest::qWait(10);
    }
    return nullptr;
}

const std::vector<ClosingRow>& closingRows()
{
    static const std::vector<ClosingRow> rows = {
        {"main window, cash-box list reloading", "GetKKMList",
         [](Bench& b) -> QWidget* {
             if (!openCashBoxes(b))
                 return nullptr;
             b.hold("GetKKMList");
             clickNavItem(b.win.get(), "Кассы");
             return b.win.get();
         }},
        {"main window, a ticket on its way", "TradeOperation",
         [](Bench& b) -> QWidget* {
             if (!prepareTicket(b))
                 return nullptr;
             b.hold("TradeOperation");
             QTest::mouseClick(b.find<QPushButton>("btnCompleteTIcket"), Qt::LeftButton);
             return b.win.get();
         }},
        {"main window, connection check", "GetOperatorList",
         [](Bench& b) -> QWidget* {
             if (!b.openWindow())
                 return nullptr;
             b.hold("GetOperatorList");
             b.find<QLineEdit>("edAccessPin")->setText("1111");
             QTest::mouseClick(b.find<QPushButton>("btnCheckConnectionToZimvaro"), Qt::LeftButton);
             return b.win.get();
         }},
        {"main window, with the add-operator form loading", "GetKKMList",
         [](Bench& b) -> QWidget* {
             if (!b.openWindow() || !b.enter("Операторы ККМ", "GetOperatorList"))
                 return nullptr;
             b.hold("GetKKMList");
             QTest::mouseClick(b.find<QToolButton>("cbOperatorAddPageHeader"), Qt::LeftButton);
             return waitForForm<AddOperatorDialog>() ? b.win.get() : nullptr;
         }},
        {"add cash box form, OFD list", "GetOFDList",
         [](Bench& b) -> QWidget* {
             if (!openCashBoxes(b))
                 return nullptr;
             b.hold("GetOFDList");
             QMetaObject::invokeMethod(b.find("tiCashBox"), "addExistingCashBox");
             return waitForForm<AddCashBoxDialog>();
         }},
        {"OFD choice form, OFD list", "GetOFDList",
         [](Bench& b) -> QWidget* {
             if (!openCashBoxes(b))
                 return nullptr;
             b.hold("GetOFDList");
             QMetaObject::invokeMethod(b.find("tiCashBox"), "createNewCashBox");
             return waitForForm<SelectOfdDialog>();
         }},
        {"factory number form", "GetVendorId",
         [](Bench& b) -> QWidget* {
             if (!b.openWindow())
                 return nullptr;
             b.hold("GetVendorId");
             auto* f = new VendorIdDialog(b.win.get());
             f->setAttribute(Qt::WA_DeleteOnClose);
             f->setOfdUid("3C9E5B1A0D7F4E2C8B6A9F1E2D3C4B5A");
             f->show();
             return f;
         }},
        {"add-operator form, cash-box list", "GetKKMList",
         [](Bench& b) -> QWidget* {
             if (!b.openWindow() || !b.enter("Операторы ККМ", "GetOperatorList"))
                 return nullptr;
             b.hold("GetKKMList");
             QTest::mouseClick(b.find<QToolButton>("cbOperatorAddPageHeader"), Qt::LeftButton);
             return waitForForm<AddOperatorDialog>();
         }},
        {"add-operator form, saving", "SaveOperator",
         [](Bench& b) -> QWidget* {
             if (!b.openWindow() || !b.enter("Операторы ККМ", "GetOperatorList"))
                 return nullptr;
             QTest::mouseClick(b.find<QToolButton>("cbOperatorAddPageHeader"), Qt::LeftButton);
             auto* f = waitForForm<AddOperatorDialog>();
             if (!f || !b.idle(f))
                 return nullptr;
             b.find<QLineEdit>("edOperatorName", f)->setText("Кассир Данияр");
             b.find<QLineEdit>("edOperatorPin", f)->setText("5821");
             b.find<QComboBox>("cbOperatorRole", f)->setCurrentIndex(3);
             b.hold("SaveOperator");
             QTest::mouseClick(b.find<QPushButton>("btnSaveOperator", f), Qt::LeftButton);
             return f;
         }},
        {"document window", "GetDocumentImage",
         [](Bench& b) -> QWidget* {
             if (!b.openWindow())
                 return nullptr;
             b.hold("GetDocumentImage");
             TSimpleReprintRequest r;
             r.pin = "1111";
             r.kkm_ofd_id = 200455;
             r.fr_shift_number = 1;
             r.shift_document_number = 1;
             r.is_original = true;
             return DocumentImageWindow::showDocument(b.win.get(), "Чек", r);
         }},
    };
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestFaultMatrix : public QObject
{
    Q_OBJECT
    std::unique_ptr<Bench> m_bench;

private slots:
    void initTestCase()
    {
        // The check after a lost answer reads the cash box for about 8 s here instead of 20 s: long enough to
        // see a command that the service carries out 6 s late.
        OperationGuard::setCheckDelays({0, 1000, 2000, 2000, 3000});
        initZimvaroUi();
        HttpClient::setDefaultLimits(testLimits());
    }
    void cleanupTestCase() { HttpClient::setDefaultLimits({}); }

    void init()
    {
        m_bench = std::make_unique<Bench>();
        QVERIFY(m_bench->dev.start());
    }
    void cleanup()
    {
        // The windows first: a request still on its way is dropped, never delivered to a freed window.
        if (m_bench) {
            m_bench->form.reset();
            m_bench->win.reset();
            m_bench->dev.stop();
        }
        m_bench.reset();
    }

    // The switch as a test outside this process reaches it: each way of failing, as the client meets it.
    void faultKindsOnTheWire_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("switchStatus");
        QTest::addColumn<QString>("failure"); // part of the client's failure text
        QTest::newRow("close") << R"({"command":"GetKKMList","kind":"close"})" << 200 << "Empty reply";
        QTest::newRow("truncate") << R"({"command":"GetKKMList","kind":"truncate"})" << 200 << "bytes remaining";
        QTest::newRow("huge") << R"({"command":"GetKKMList","kind":"huge","size":300000})" << 200 << "exceeds";
        QTest::newRow("unknown kind") << R"({"command":"GetKKMList","kind":"explode"})" << 400 << "";
    }
    void faultKindsOnTheWire()
    {
        QFETCH(QString, fault);
        QFETCH(int, switchStatus);
        QFETCH(QString, failure);
        const std::string base = m_bench->dev.server->baseUrl();
        HttpClient hook(base + "_test/fault", HttpRequestMethod::Post);
        hook.setRequestBody(fault.toStdString());
        QCOMPARE(hook.send().statusCode, switchStatus);
        HttpClient client(base + "GetKKMList", HttpRequestMethod::Post);
        client.setParam("pin", std::string("1111"));
        const HttpResponse r = client.send();
        if (failure.isEmpty()) {
            QCOMPARE(r.statusCode, 200); // no fault switched on
        } else {
            QCOMPARE(r.statusCode, 0);
            QVERIFY2(QString::fromStdString(r.statusText).contains(failure), r.statusText.c_str());
            QCOMPARE(r.responseBody, std::string("{}"));
        }
    }

    void commandFails_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<Fault>("fault");
        for (const CommandRow& row : commandRows())
            for (const FaultInfo& f : Faults)
                QTest::newRow(qPrintable(QString("%1 / %2").arg(row.command, f.name))) << QString(row.command)
                                                                                       << f.fault;
    }

    void commandFails()
    {
        QFETCH(QString, command);
        QFETCH(Fault, fault);
        const CommandRow* row = findCommand(command);
        QVERIFY(row);
        Bench& b = *m_bench;
        QVERIFY2(row->prepare(b), "the command could not be made ready to send");
        QWidget* host = row->host(b);
        QVERIFY(host);
        QVERIFY(overlayGone(host));
        QCOMPARE(dialogTitle(host), QString());
        const size_t sent = b.dev.bodies(row->command).size();
        QVERIFY(arm(b, *row, fault));

        row->trigger(b);
        const QString before = row->state(b);
        if (host->findChild<WaitOverlay*>("WaitLayout", Qt::FindDirectChildrenOnly)) {
            QVERIFY2(!overlayGone(host), "the command did not go out");
            QTRY_VERIFY_WITH_TIMEOUT(overlayGone(host), 15000);
        } else {
            // A window without a wait overlay: the answer is given time to arrive (or to stay away).
            if (fault != Fault::Down)
                QTRY_COMPARE_WITH_TIMEOUT(b.dev.bodies(row->command).size(), sent + 1, 5000);
            QTest::qWait(fault == Fault::NoAnswer ? 2500 : 300);
        }
        if (fault != Fault::Down)
            QCOMPARE(b.dev.bodies(row->command).size(), sent + 1);
        const Expected expected = expectedDialog(*row, fault);
        if (expected.title.isEmpty()) {
            QTest::qWait(50);
            QCOMPARE(dialogTitle(host), QString());
        } else {
            QTRY_COMPARE(dialogTitle(host), expected.title);
            QCOMPARE(dialogText(host), expected.text);
        }
        if (expected.kept)
            QCOMPARE(row->state(b), before);
    }

    void closingWithARequestInFlight_data()
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < closingRows().size(); ++i)
            QTest::newRow(closingRows()[i].name) << int(i);
    }

    // Closed before the answer: the answer is dropped, nothing pops up, nothing is touched after it is freed.
    void closingWithARequestInFlight()
    {
        QFETCH(int, index);
        const ClosingRow& row = closingRows()[size_t(index)];
        Bench& b = *m_bench;
        QPointer<QWidget> window = row.open(b);
        QVERIFY2(window, "the window could not be opened");
        QTRY_COMPARE_WITH_TIMEOUT(b.dev.bodies(row.command).size(), b.heldFrom + 1, 5000);
        if (window == b.win.get()) {
            b.win->close();
            b.win.reset(); // the program ends with its main window
        } else {
            window->close();
            QTRY_VERIFY(!window); // freed on closing
        }
        QTest::qWait(900); // the held-back answer arrives meanwhile
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != b.win.get())
                QVERIFY2(!w->isVisible(), qPrintable("shown after the close: " + w->objectName()));
        if (b.win) {
            QVERIFY(overlayGone(b.win.get()));
            QCOMPARE(dialogTitle(b.win.get()), QString());
        }
    }
};

QTEST_MAIN(TestFaultMatrix)
#include "tst_faultmatrix.moc"
