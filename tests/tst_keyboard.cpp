#include "DevServiceFixture.h"
#include "UiTestHelpers.h"
#include "AddCashBoxDialog.h"
#include "AddOperatorDialog.h"
#include "CurrentOperator.h"
#include "DocumentImageWindow.h"
#include "MainWindow.h"
#include "PositionEditor.h"
#include "SelectOfdDialog.h"
#include "Settings.h"
#include "TicketPage.h"
#include "VendorIdDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

// The program driven by keys alone: the order in which Tab visits the controls of every page and window, the
// mark that shows which control has focus, and one whole session of work without the mouse.
class TestKeyboard : public QObject
{
    Q_OBJECT
    DevServiceFixture m_dev;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainWindow> m_win;

    static QWidget* focused() { return QApplication::focusWidget(); }
    static QString focusName() { return focused() ? focused()->objectName() : QString("<none>"); }
    static void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QWidget* target = focused() ? focused() : QApplication::activeWindow();
        QVERIFY2(target, "no window takes keys");
        QTest::keyClick(target, k, m);
    }
    static void type(const QString& text)
    {
        QVERIFY2(focused(), "nothing has focus");
        QTest::keyClicks(focused(), text);
    }
    // Tab until `name` has focus; fails when Tab never reaches it.
    static bool tabTo(const QString& name, Qt::Key k = Qt::Key_Tab)
    {
        for (int i = 0; i < 60 && focusName() != name; ++i)
            QTest::keyClick(focused() ? focused() : QApplication::activeWindow(), k);
        if (focusName() != name)
            qWarning("Tab does not reach %s", qPrintable(name));
        return focusName() == name;
    }
    // The names of the controls that Tab visits, once round, starting from `first`.
    static QStringList tabCycle(const QString& first)
    {
        QStringList seen;
        for (int i = 0; i < 80; ++i) {
            QWidget* f = focused();
            if (!f || (!seen.isEmpty() && f->objectName() == seen.first()))
                break;
            seen << f->objectName();
            QTest::keyClick(f, Qt::Key_Tab);
        }
        const qsizetype at = seen.indexOf(first);
        return at < 0 ? seen : seen.mid(at) + seen.mid(0, at);
    }

    void writeSettings()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QDir::setCurrent(m_dir->path());
        QFile f(Settings::FileName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QString("{\"host\":\"127.0.0.1\",\"port\":%1,\"HTTPScheme\":\"http://\",\"ShowCashierPages\":true}")
                    .arg(m_dev.port())
                    .toUtf8());
        f.close();
        CurrentOperator = {};
        CreateSettings();
    }
    void openMainWindow()
    {
        m_win = std::make_unique<MainWindow>();
        m_win->show();
        m_win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_win.get()));
    }
    void idle(QWidget* form)
    {
        QTRY_VERIFY_WITH_TIMEOUT(OverlayGone(form), 8000);
    }
    QWidget* page() { return m_win->findChild<QStackedWidget*>("tcMain")->currentWidget(); }
    template <class T>
    static T* shownForm()
    {
        T* form = nullptr;
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                         for (QWidget* w : QApplication::topLevelWidgets())
                                             if (auto* f = qobject_cast<T*>(w); f && f->isVisible())
                                                 return (form = f) != nullptr;
                                         return false;
                                     }()),
                                     5000);
        }();
        return form;
    }

private slots:
    void initTestCase()
    {
        InitZimvaroUi();
        QVERIFY(m_dev.start());
    }
    void init() { writeSettings(); }
    void cleanup()
    {
        m_win.reset();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                w->close();
    }

    // Each kind of button looks different while it has focus: the user sees where Space and Enter act.
    void focusMarks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("lookup");
        QTest::newRow("main button") << "QPushButton" << "";
        QTest::newRow("secondary button") << "QPushButton" << "ButtonstyleSecondary";
        QTest::newRow("destructive button") << "QPushButton" << "ButtonstyleDestructive";
        QTest::newRow("breadcrumb") << "QPushButton" << "BreadcrumbButtonStyle";
        QTest::newRow("help button") << "QToolButton" << "HelpButtonStyle";
        QTest::newRow("copy button") << "QToolButton" << "CopyButtonStyle";
        QTest::newRow("add button") << "QToolButton" << "AddButtonStyle";
        QTest::newRow("ticket item button") << "QToolButton" << "TicketItemButtonStyle";
        QTest::newRow("radio button") << "QRadioButton" << "";
        QTest::newRow("check box") << "QCheckBox" << "";
        QTest::newRow("navigation list") << "QListWidget" << "NavBarListStyle";
        QTest::newRow("page list") << "QListWidget" << "PageListStyle";
    }
    void focusMarks()
    {
        QFETCH(QString, kind);
        QFETCH(QString, lookup);
        QWidget host;
        auto* lay = new QVBoxLayout(&host);
        auto* other = new QLineEdit(&host);
        lay->addWidget(other);
        QWidget* w = nullptr;
        if (kind == "QPushButton")
            w = new QPushButton("Сохранить", &host);
        else if (kind == "QToolButton")
            w = new QToolButton(&host), static_cast<QToolButton*>(w)->setText("?");
        else if (kind == "QRadioButton")
            w = new QRadioButton("Наличные", &host);
        else if (kind == "QCheckBox")
            w = new QCheckBox("Печатать", &host);
        else {
            auto* list = new QListWidget(&host);
            list->addItems({"Кассы", "Операторы ККМ"});
            list->setCurrentRow(0);
            w = list;
        }
        w->setProperty("styleLookup", lookup);
        w->setFocusPolicy(Qt::StrongFocus);
        lay->addWidget(w);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        other->setFocus(Qt::TabFocusReason);
        const QImage plain = w->grab().toImage();
        QTest::keyClick(other, Qt::Key_Tab);
        QCOMPARE(focused(), w);
        const QImage marked = w->grab().toImage();
        QCOMPARE(marked.size(), plain.size()); // the mark does not move the control
        QVERIFY2(marked != plain, "a focused control looks the same as one without focus");
    }

    // Tab walks the controls of each page in the order they are seen, top to bottom and left to right; the
    // navigation column comes first and is reachable too.
    void pageTabOrder_data()
    {
        QTest::addColumn<QString>("nav");
        QTest::addColumn<QStringList>("order");
        const QStringList navs = {"lbxNavBar", "lbxNavBarFooter"};
        QTest::newRow("connection") << "Подключение"
                                    << navs + QStringList{"btnHelpConnectionSettings", "cbHTTPScheme", "edZimvaroHost",
                                                          "edZimvaroPort", "btnHelpAccessPin", "edAccessPin",
                                                          "btnCheckConnectionToZimvaro"};
        QTest::newRow("cash-box list") << "Кассы"
                                       << navs + QStringList{"cbCashBoxAddPageHeader", "sbCashBoxList", "lbxCashBoxList"};
        QTest::newRow("operator list")
            << "Операторы ККМ" << navs + QStringList{"cbOperatorAddPageHeader", "sbOperatorList", "lbxOperatorList"};
        QTest::newRow("reports") << "Отчеты по кассе"
                                 << navs + QStringList{"cbReportCashBoxList", "rbReportTypeOperators"};
        QTest::newRow("money placement")
            << "Внесение / Изъятие"
            << navs + QStringList{"cbMoneyPlacementCashBoxList", "rbMoneyPlacementDeposit", "btnHelpMoneyPlacementSum",
                                  "edMoneyPlacementSum"};
        QTest::newRow("ticket") << "Пробить чек"
                                << navs + QStringList{"cbTicketCashBoxList", "cbOperationType", "cbTaxationType",
                                                      "cbModifier", "edModifier", "btnClearTicket", "btnAddItem",
                                                      "edCash", "edCard", "edMobile", "edClientID"};
        QTest::newRow("about") << "О приложении" << navs;
    }
    void pageTabOrder()
    {
        QFETCH(QString, nav);
        QFETCH(QStringList, order);
        openMainWindow();
        m_win->findChild<QLineEdit*>("edAccessPin")->setText("1111");
        QTest::mouseClick(m_win->findChild<QPushButton*>("btnCheckConnectionToZimvaro"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(DialogTitle(m_win.get()), QString("Соединение установлено"), 8000);
        PressDialogButton(m_win.get(), 0);
        ClickNavItem(m_win.get(), nav);
        idle(m_win.get());
        m_win->findChild<QWidget*>("lbxNavBar")->setFocus(Qt::TabFocusReason);
        QCOMPARE(tabCycle(order.first()), order);
    }

    // The same for the separate windows.
    void windowTabOrder_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("position editor")
            << "PositionEditor"
            << QStringList{"edItemName",     "cbSectionCode", "btnHelpBarcode",  "btnHelpExciseStamp",
                           "edBarcode",      "edExciseStamp", "btnHelpPhysicalLabel", "btnHelpProductId",
                           "edPhysicalLabel", "edProductId",  "edPrice",          "edQuantity",
                           "cbMeasure",      "cbModifier",    "edModifier",       "cbTax"};
        QTest::newRow("vendor id") << "VendorIdDialog"
                                   << QStringList{"btnGetVendorID", "btnMoreInfo", "btnCopyVendorID", "btnCopyYear"};
        QTest::newRow("document window") << "DocumentImageWindow" << QStringList{"VertScrollBox1", "cbPrinterId"};
    }
    void windowTabOrder()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        AppSettings->LoadSettings();
        AppSettings->setPinCode("1111");
        std::unique_ptr<QDialog> form;
        if (window == "PositionEditor")
            form = std::make_unique<PositionEditor>();
        else if (window == "VendorIdDialog")
            form = std::make_unique<VendorIdDialog>();
        else if (window == "DocumentImageWindow")
            form = std::make_unique<DocumentImageWindow>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        idle(form.get());
        if (!focused())
            key(Qt::Key_Tab);
        QCOMPARE(tabCycle(order.first()), order);
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
