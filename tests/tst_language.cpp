// The Kazakh interface: every page, separate window and dialog kind speaks Kazakh after a switch on the language
// page; the choice survives a restart and a switch loses nothing typed or loaded; the error catalogue and the
// measure units speak Kazakh too; Qt's own texts that users meet come from the program's translation.
#include "WindowFixture.h"

#include "AddCashBoxDialog.h"
#include "AddOperatorDialog.h"
#include "DocumentImageWindow.h"
#include "ErrorCatalogue.h"
#include "InterfaceLanguage.h"
#include "PositionEditor.h"
#include "TicketRecords.h"
#include "EntryListModel.h"
#include "SelectOfdDialog.h"
#include "VendorIdDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QXmlStreamReader>

#include <rapidjson/document.h>

namespace {

// Russian texts that are the same words in Kazakh: the only translations allowed to equal their source (texts
// without a Cyrillic letter, such as "₸", "0.00" or a style name, are technical and allowed as they are).
const QStringList SameInBothLanguages = {"ОК",     "ПИН-код", "Касса",  "Касса ",
                                         "Кассир", "Токен",   "Секция", "Чек", "Zimvaro - Конфигуратор"};

struct TsEntry
{
    QString context, source, translation;
};

QList<TsEntry> readTs()
{
    QList<TsEntry> out;
    QFile f(QT_TESTCASE_SOURCEDIR "/../translations/zimvaroconfig_kk.ts");
    if (!f.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader x(&f);
    TsEntry e;
    while (!x.atEnd()) {
        if (!x.readNextStartElement())
            continue;
        if (x.name() == u"name")
            e.context = x.readElementText();
        else if (x.name() == u"source")
            e.source = x.readElementText();
        else if (x.name() == u"translation") {
            e.translation = x.readElementText();
            out.append(e);
        }
    }
    return out;
}

bool hasCyrillic(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

// The settings file of the working folder as it is now. A fresh QFile each time: one kept open across a change of
// the working folder would, on Windows, look in the folder of its first opening.
QByteArray settingsText()
{
    QFile file(QDir::current().filePath(Settings::FileName));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(not readable)");
}

} // namespace

class TestLanguage : public QObject, public WindowFixture
{
    Q_OBJECT

    // Russian sources whose Kazakh differs: shown in Kazakh, any of them is a text left untranslated.
    QSet<QString> m_russianOnly;

    // The navigation item `id` clicked, whatever language its caption is in.
    bool clickNav(NavItem id)
    {
        for (const char* name : {"lbxNavBar", "lbxNavBarFooter"}) {
            auto* list = find<QListWidget>(name);
            for (int i = 0; list && i < list->count(); ++i)
                if (list->item(i)->data(Qt::UserRole).toInt() == static_cast<int>(id)) {
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                      list->visualItemRect(list->item(i)).center());
                    return true;
                }
        }
        return false;
    }
    bool idle(QWidget* form = nullptr)
    {
        return QTest::qWaitFor([&] { return overlayGone(form ? form : win()); }, 5000);
    }
    void switchTo(const char* radio)
    {
        QVERIFY(clickNav(NavItem::Language));
        auto* rb = find<QRadioButton>(radio);
        QVERIFY(rb && rb->isVisible());
        QTest::mouseClick(rb, Qt::LeftButton, {}, QPoint(8, rb->height() / 2));
        QVERIFY(rb->isChecked());
    }
    template <class T>
    T* openForm()
    {
        T* found = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* f = qobject_cast<T*>(w); f && f->isVisible())
                        found = f;
                return found != nullptr;
            },
            3000);
        return shown ? found : nullptr;
    }

    // Every visible text under `root` still equal to a Russian source, named by its control.
    QStringList russianLeft(QWidget* root) const
    {
        QStringList left;
        auto check = [&](const QObject* o, const char* what, const QString& text) {
            if (m_russianOnly.contains(text))
                left << QString("%1 %2: %3").arg(o->objectName(), what, text);
        };
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* w : widgets) {
            if (w != root && !w->isVisibleTo(root))
                continue;
            check(w, "tool tip", w->toolTip());
            if (w->isWindow())
                check(w, "title", w->windowTitle());
            if (auto* l = qobject_cast<QLabel*>(w))
                check(w, "text", l->text());
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                check(w, "text", b->text());
            if (auto* e = qobject_cast<QLineEdit*>(w))
                check(w, "prompt", e->placeholderText());
            if (auto* c = qobject_cast<QComboBox*>(w)) {
                check(w, "prompt", c->placeholderText());
                for (int i = 0; i < c->count(); ++i)
                    check(w, "item", c->itemText(i));
            }
            if (auto* t = qobject_cast<QToolButton*>(w)) {
                if (t->menu())
                    for (const QAction* a : t->menu()->actions())
                        check(w, "menu item", a->text());
                if (t->defaultAction())
                    check(w, "action", t->defaultAction()->text());
            }
        }
        return left;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dev.start());
        for (const TsEntry& e : readTs())
            if (e.translation != e.source)
                m_russianOnly.insert(e.source);
        QVERIFY2(m_russianOnly.size() > 100, "the translation was not read");
    }
    void cleanupTestCase() { m_dev.stop(); }
    void init() { InterfaceLanguage::apply(InterfaceLanguage::Russian); }
    void cleanup()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != win() && w->isVisible())
                w->close();
        m_win.reset();
        InterfaceLanguage::apply(InterfaceLanguage::Russian);
    }

    // A translation equal to its source is either technical or a word both languages share, named here.
    void identicalTranslationsAreWordsBothLanguagesShare()
    {
        QStringList unexplained;
        for (const TsEntry& e : readTs())
            if (e.translation == e.source && hasCyrillic(e.source) && !SameInBothLanguages.contains(e.source))
                unexplained << e.context + ": " + e.source;
        QVERIFY2(unexplained.isEmpty(), qPrintable(unexplained.join('\n')));
    }

    void walkInKazakh_data()
    {
        QTest::addColumn<QString>("place");
        for (const char* place :
             {"connection", "cash boxes", "cash-box details", "cash-box settings", "operators", "operator details",
              "operator settings", "reports", "money placement", "ticket", "about", "language", "dialogs",
              "add cash box", "new cash box and its number", "add operator", "document window"})
            QTest::newRow(place) << QString(place);
    }
    // After the switch every page, window and dialog kind shows no Russian source text.
    void walkInKazakh()
    {
        QFETCH(QString, place);
        QVERIFY(openConnectedWindow(true));
        switchTo("rbLangKazakh");
        QVERIFY(InterfaceLanguage::isKazakh());
        QWidget* shown = win();
        auto openCashBox = [&] {
            QVERIFY(clickNav(NavItem::CashBoxes));
            auto* list = find<QListView>("lbxCashBoxList");
            QTRY_VERIFY_WITH_TIMEOUT(entryCount(list) > 0, 5000);
            QVERIFY(idle());
            list->setCurrentIndex(entryIndex(list, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entryRect(list, 0).center());
            QVERIFY(idle());
        };
        auto openOperator = [&] {
            QVERIFY(clickNav(NavItem::Operators));
            auto* list = find<QListView>("lbxOperatorList");
            QTRY_VERIFY_WITH_TIMEOUT(entryCount(list) > 0, 5000);
            QVERIFY(idle());
            // An operator whose name is not one of the program's texts (the demo's first is "Администратор").
            int row = 0;
            while (row < entryCount(list) && m_russianOnly.contains(entryText(list, row)))
                ++row;
            QVERIFY(row < entryCount(list));
            list->setCurrentIndex(entryIndex(list, row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entryRect(list, row).center());
            QVERIFY(idle());
        };
        auto addMenuAction = [&](int i) {
            QVERIFY(clickNav(NavItem::CashBoxes));
            QVERIFY(idle());
            find<QToolButton>("cbCashBoxAdd")->menu()->actions().at(i)->trigger();
        };
        if (place == "connection") {
            QVERIFY(clickNav(NavItem::Connection));
        } else if (place == "cash boxes") {
            QVERIFY(clickNav(NavItem::CashBoxes));
            QTRY_VERIFY_WITH_TIMEOUT(entryCount(find<QListView>("lbxCashBoxList")) > 0, 5000);
            QVERIFY(idle());
        } else if (place == "cash-box details") {
            openCashBox();
            QCOMPARE(find<QStackedWidget>("tcCashBox")->currentWidget()->objectName(), QString("tiCashBoxInfo"));
        } else if (place == "cash-box settings") {
            openCashBox();
            QTest::mouseClick(find<QPushButton>("btnCashBoxSettings"), Qt::LeftButton);
            QVERIFY(idle());
            QCOMPARE(find<QStackedWidget>("tcCashBox")->currentWidget()->objectName(), QString("tiCashBoxSettings"));
        } else if (place == "operators") {
            QVERIFY(clickNav(NavItem::Operators));
            QTRY_VERIFY_WITH_TIMEOUT(entryCount(find<QListView>("lbxOperatorList")) > 0, 5000);
            QVERIFY(idle());
        } else if (place == "operator details") {
            openOperator();
        } else if (place == "operator settings") {
            openOperator();
            QTest::mouseClick(find<QPushButton>("btnOperatorSettings"), Qt::LeftButton);
            QVERIFY(idle());
        } else if (place == "reports") {
            QVERIFY(clickNav(NavItem::Reports));
            QVERIFY(idle());
        } else if (place == "money placement") {
            QVERIFY(clickNav(NavItem::MoneyPlacement));
            QVERIFY(idle());
        } else if (place == "about") {
            QVERIFY(clickNav(NavItem::About));
            QVERIFY(idle());
        } else if (place == "language") {
            QVERIFY(clickNav(NavItem::Language));
        } else if (place == "dialogs") {
            // Each kind of in-window dialog, one after the other, with its buttons.
            for (DialogKind kind :
                 {DialogKind::Ok, DialogKind::OkCancel, DialogKind::Delete, DialogKind::Clear, DialogKind::Close}) {
                showDialog(win(), "Қате", "Мәтін", {}, kind, {});
                QTRY_VERIFY(!dialogTitle(win()).isEmpty());
                const QStringList left = russianLeft(win());
                QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
                pressDialogButton(win(), 0);
                QTRY_VERIFY(dialogTitle(win()).isEmpty());
            }
            showHelpDialog(win(), "Анықтама", "Мәтін");
            QTRY_VERIFY(!dialogTitle(win()).isEmpty());
        } else if (place == "add cash box") {
            addMenuAction(1);
            shown = openForm<AddCashBoxDialog>();
            QVERIFY(shown);
            QVERIFY(idle(shown));
        } else if (place == "new cash box and its number") {
            addMenuAction(0);
            auto* select = openForm<SelectOfdDialog>();
            QVERIFY(select);
            auto* ofd = find<QComboBox>("cbOfdList", select);
            QTRY_VERIFY_WITH_TIMEOUT(ofd->count() > 0, 5000);
            QVERIFY(idle(select));
            const QStringList left = russianLeft(select);
            QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
            ofd->setCurrentIndex(0);
            QTest::mouseClick(find<QPushButton>("btnGetVendorID", select), Qt::LeftButton);
            shown = openForm<VendorIdDialog>();
            QVERIFY(shown);
            QTRY_VERIFY_WITH_TIMEOUT(!find<QLabel>("lbVendorID", shown)->text().isEmpty(), 5000);
            QVERIFY(idle(shown));
        } else if (place == "add operator") {
            QVERIFY(clickNav(NavItem::Operators));
            QVERIFY(idle());
            win()->findChild<QAction*>("actAddNewOperator")->trigger();
            shown = openForm<AddOperatorDialog>();
            QVERIFY(shown);
            QVERIFY(idle(shown));
        } else if (place == "document window") {
            TSimpleReprintRequest document;
            document.kkm_ofd_id = 200455;
            document.fr_shift_number = 1;
            document.shift_document_number = 1;
            document.is_original = true;
            shown = DocumentImageWindow::showDocument(win(), "Құжат", document);
            QVERIFY(shown);
            QVERIFY(QTest::qWaitForWindowExposed(shown));
            QTest::qWait(100);
        }
        const QStringList left = russianLeft(shown);
        QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
    }

    // The choice is written only once made, and the next start opens in it before the window is shown.
    void choiceSurvivesRestart()
    {
        QVERIFY(openConnectedWindow());
        m_win.reset();
        QVERIFY2(!settingsText().contains("Language"), "written before anyone chose");

        QVERIFY(openConnectedWindow());
        switchTo("rbLangKazakh");
        QVERIFY(settingsText().contains("\"Language\": \"kk\""));

        // A new start: a Russian program reads the file and shows Kazakh from its first paint.
        m_win.reset();
        InterfaceLanguage::apply(InterfaceLanguage::Russian);
        auto session = std::make_unique<Session>();
        m_win = std::make_unique<MainWindow>(std::move(session));
        QVERIFY(InterfaceLanguage::isKazakh());
        QCOMPARE(m_win->windowTitle(), QString("Zimvaro - Конфигуратор"));
        QCOMPARE(find<QPushButton>("btnCheckConnectionToZimvaro")->text(), QString("Қосылу"));
        QCOMPARE(itemTexts(find<QListWidget>("lbxNavBarFooter")), QStringList({"Интерфейс тілі", "Бағдарлама туралы"}));
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get()));
        QVERIFY(clickNav(NavItem::Language));
        QVERIFY(find<QRadioButton>("rbLangKazakh")->isChecked());

        // Back to Russian: kept as well.
        switchTo("rbLangRussian");
        QVERIFY(!InterfaceLanguage::isKazakh());
        QVERIFY(settingsText().contains("\"Language\": \"ru\""));
    }

    // What was typed and loaded stays through a switch and back, and the Russian texts come back byte for byte.
    void draftSurvivesSwitch()
    {
        QVERIFY(openConnectedWindow());
        QVERIFY(clickNav(NavItem::Language)); // made now, so that it is in the Russian picture below
        QVERIFY(clickNav(NavItem::Connection));
        auto* pin = find<QLineEdit>("edAccessPin");
        QTest::keyClicks(pin, "4321");
        // A cash box's settings, loaded from the service, with a new name typed and not saved.
        QVERIFY(clickNav(NavItem::CashBoxes));
        auto* list = find<QListView>("lbxCashBoxList");
        QTRY_VERIFY_WITH_TIMEOUT(entryCount(list) > 0, 5000);
        QVERIFY(idle());
        list->setCurrentIndex(entryIndex(list, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entryRect(list, 0).center());
        QVERIFY(idle());
        const QString org = find<QLabel>("lbKKMOrgTitle")->text();
        QVERIFY(!org.isEmpty());
        QTest::mouseClick(find<QPushButton>("btnCashBoxSettings"), Qt::LeftButton);
        QVERIFY(idle());
        auto* name = find<QLineEdit>("edKKMName");
        name->selectAll();
        name->insert("Касса у входа"); // typed (keyClicks takes Latin letters only)
        auto texts = [this] {
            QStringList out;
            for (QLabel* l : win()->findChildren<QLabel*>())
                out << l->objectName() + "=" + l->text();
            for (QAbstractButton* b : win()->findChildren<QAbstractButton*>())
                out << b->objectName() + "=" + b->text() + "|" + b->toolTip();
            for (QLineEdit* e : win()->findChildren<QLineEdit*>())
                out << e->objectName() + "=" + e->text() + "|" + e->placeholderText();
            out.sort(); // by control: a switch may change the order in which the children are listed
            return out;
        };
        const QStringList russian = texts();
        const size_t requests = m_dev.server->requests().size();

        switchTo("rbLangKazakh");
        QCOMPARE(pin->text(), QString("4321"));
        QCOMPARE(name->text(), QString("Касса у входа"));
        QCOMPARE(find<QLabel>("lbKKMOrgTitle")->text(), org);
        QCOMPARE(find<QStackedWidget>("tcCashBox")->currentWidget()->objectName(), QString("tiCashBoxSettings"));
        QCOMPARE(find<QLabel>("lbCashBoxTabHeader")->text(), QString("Баптаулар"));
        QVERIFY(QStringList({"Ашық", "Жабық"}).contains(find<QLabel>("lbKKMShiftState")->text().section('\r', 0, 0)));
        QCOMPARE(m_dev.server->requests().size(), requests); // nothing asked again

        switchTo("rbLangRussian");
        QCOMPARE(texts(), russian);
    }

    void serviceErrorInKazakh_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("language");
        QTest::newRow("first code, Kazakh") << 1 << "kk";
        QTest::newRow("a later code, Kazakh") << 31 << "kk";
        QTest::newRow("Russian") << 31 << "ru";
    }
    // A service error is shown in the catalogue's text of the language in force.
    void serviceErrorInKazakh()
    {
        QFETCH(int, code);
        QFETCH(QString, language);
        rapidjson::Document catalogue;
        const std::string_view text = errorCatalogue();
        catalogue.Parse(text.data(), text.size());
        QString expected;
        for (const auto& e : catalogue.GetArray())
            if (e["error_code"].GetInt() == code)
                expected = QString::fromUtf8(
                    e[language == "kk" ? "full_description_kaz" : "full_description_rus"].GetString());
        QVERIFY(!expected.isEmpty());

        QVERIFY(openConnectedWindow());
        if (language == "kk")
            switchTo("rbLangKazakh");
        m_dev.server->setFault(
            "GetKKMList", {200, QString(R"({"response_code":%1,"response_data":null})").arg(code).toStdString(), true});
        QVERIFY(clickNav(NavItem::CashBoxes));
        QTRY_COMPARE_WITH_TIMEOUT(dialogText(win()), expected, 5000);
        QCOMPARE(dialogTitle(win()), QString(language == "kk" ? "Қате" : "Ошибка"));
        m_dev.server->clearFaults();
    }

    void measureUnitNames_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("piece, Russian") << "ru"
                                        << "796"
                                        << "Штука";
        QTest::newRow("piece, Kazakh") << "kk"
                                       << "796"
                                       << "Дана";
        QTest::newRow("service, Kazakh") << "kk"
                                         << "5114"
                                         << "Қызмет";
        QTest::newRow("unknown code") << "kk"
                                      << "9999"
                                      << "";
        QTest::newRow("a code matched exactly, not as a number") << "kk"
                                                                 << "6"
                                                                 << "";
    }
    // The position editor's names of the units: by code, in the language in force.
    void measureUnitNames()
    {
        QFETCH(QString, language);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QVERIFY(InterfaceLanguage::apply(language.toStdString()));
        QCOMPARE(InterfaceLanguage::measureUnitName(code.toStdString()), name);
        QCOMPARE(InterfaceLanguage::measureUnitNameKey(), language == "kk" ? "name_kz" : "name_ru");
        if (name.isEmpty())
            return;
        // The editor lists the units by those names and finds a stored position's unit by its code, also after a
        // switch of the language.
        TSimpleItem stored;
        stored.commodity.name = "Товар";
        stored.commodity.measure_unit_code = code.toStdString();
        stored.commodity.quantity = 1;
        PositionEditor editor(stored);
        auto* units = editor.findChild<QComboBox*>("cbMeasure");
        QCOMPARE(units->currentText(), name);
        QVERIFY(InterfaceLanguage::apply(language == "kk" ? "ru" : "kk"));
        QCOMPARE(units->currentData(TagStringRole).toString(), code);
        QCOMPARE(units->currentText(), InterfaceLanguage::measureUnitName(code.toStdString()));
        QVERIFY(units->currentText() != name);
    }

    // Qt's texts users meet: an edit's context menu and the standard buttons.
    void qtTextsInKazakh()
    {
        QVERIFY(InterfaceLanguage::apply(InterfaceLanguage::Kazakh));
        QLineEdit edit("мәтін");
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList items;
        for (const QAction* a : menu->actions())
            if (!a->isSeparator())
                items << a->text().section('\t', 0, 0);
        QCOMPARE(items,
                 QStringList({"&Болдырмау", "&Қайталау", "Қиып &алу", "&Көшіру", "&Қою", "Жою", "Барлығын белгілеу"}));
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                             QDialogButtonBox::No);
        QCOMPARE(box.button(QDialogButtonBox::Ok)->text(), QString("ОК"));
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QString("Болдырмау"));
        QCOMPARE(box.button(QDialogButtonBox::Yes)->text(), QString("&Иә"));
        QCOMPARE(box.button(QDialogButtonBox::No)->text(), QString("&Жоқ"));
    }
};

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
