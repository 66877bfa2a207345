/*
 * Puts a wait overlay or a message dialog over a form and checks who then gets clicks, keys, focus
 * and service answers. A test builds a form, covers it by hand or by sending a command, sends key
 * and mouse events through QTest, then reads back counters, focus and dialog texts. Tests that
 * reach the service start a DevServiceFixture, write its port into the one Session shared by the
 * class, and attach the form to that session before sending. Waiting checks run the event loop,
 * while plain ones demand that the effect is there as soon as the call returns.
 */
#include "DevServiceFixture.h"
#include "UiTestHelpers.h"
#include "Session.h"
#include "Settings.h"
#include "CommandRoad.h"
#include "ReportRecords.h"
#include "AddCashBoxDialog.h"
#include "SelectOfdDialog.h"
#include "VendorIdDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QtTest>

#include <limits>

namespace {

// Goes through the test table as an int, so that the enum needs no metatype declaration; the test
// casts it back.
enum class Cover { Wait, Dialog };

// A small form with a field, a default button and a shortcut, as the forms of the program have.
struct KeyForm
{
    // Must stay the first member: the controls below take its address as their parent while they
    // are being initialised. The form owns them, so the raw pointers need no delete.
    QDialog form;
    QLineEdit* first = new QLineEdit(&form);
    QLineEdit* second = new QLineEdit(&form);
    QPushButton* action = new QPushButton("Сохранить", &form);
    // Both counters must stay at 0 while an overlay is up; a key that leaks through to the form
    // shows up here.
    int actions = 0;
    int shortcuts = 0;

    // The lambdas capture this, so an object must stay where it was built. QDialog cannot be
    // copied, which keeps the struct from being copied too.
    KeyForm()
    {
        form.resize(500, 400);
        first->setGeometry(20, 20, 200, 30);
        second->setGeometry(20, 60, 200, 30);
        action->setGeometry(20, 100, 120, 30);
        // In a QDialog, Enter in a line edit presses the default button. A leaked Enter therefore
        // raises actions even though the button itself has no focus.
        action->setDefault(true);
        QObject::connect(action, &QPushButton::clicked, [this] { ++actions; });
        // A QShortcut works for the whole window by default, whichever child has focus. Moving the
        // focus into the overlay is thus not enough to stop Ctrl+S; the overlay has to hold it
        // back as well.
        auto* sc = new QShortcut(QKeySequence("Ctrl+S"), &form);
        QObject::connect(sc, &QShortcut::activated, [this] { ++shortcuts; });
    }
};

// The overlay that takes the keys: inside it, or nowhere at all, but never on a control of the form.
bool focusOffTheForm(QWidget* form, QWidget* overlay)
{
    // isAncestorOf is false for a widget and itself, hence the separate comparison with the
    // overlay. No focus widget at all also counts as off the form.
    QWidget* f = form->focusWidget();
    return !f || overlay->isAncestorOf(f) || f == overlay;
}

// Where the user's key goes: the focused control, or the form when nothing has focus.
QWidget* keyTarget(QWidget* form)
{
    // Ask again before every key, because the key before it may have moved the focus or closed the
    // overlay.
    QWidget* f = form->focusWidget();
    return f ? f : form;
}

} // namespace

// QTest runs the private slots in the order they are declared. A slot with the suffix _data fills
// the table for the slot of the same name, which then runs once per row with a fresh form.
class TestOverlays : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Declared after m_dir so that it is destroyed first, while the temporary directory still
    // exists.
    std::unique_ptr<Session> m_session; // attached to every form of this test that sends a command

private slots:
    void initTestCase()
    {
        initZimvaroUi();
        // Comes before the Session is made, so that a relative path opened from then on falls into
        // the temporary directory and not where the test was started.
        QDir::setCurrent(m_dir.path());
        m_session = std::make_unique<Session>();
        // The same PIN as in the request bodies written out below.
        m_session->settings().setPinCode("1111");
    }

    // The overlay is covered twice, clicked on, clicked away and then dismissed once more. The
    // order matters, since the last step needs an overlay that is already hidden.
    void waitOverlayVeilClickHides()
    {
        QWidget form;
        form.resize(400, 300);
        auto* wait = new WaitOverlay(&form);
        auto* button = new QPushButton("x", &form);
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        wait->reveal();
        wait->reveal(); // twice: still one overlay
        QCOMPARE(form.findChildren<WaitOverlay*>().size(), 1);
        QVERIFY(wait->isRevealed());
        // The overlay starts at the form's origin and has its size, so a point of the form is the
        // same point in the overlay. The click on childAt below relies on this and maps no
        // coordinates.
        QCOMPARE(wait->geometry(), form.rect());
        // The covered form does not react to clicks on its controls.
        QTest::mouseClick(&form, Qt::LeftButton, {}, button->geometry().center());
        QTest::mouseClick(wait->childAt(button->geometry().center()), Qt::LeftButton);
        QCOMPARE(clicks, 0);
        clickVeil(wait, "WaitLayoutRect");
        // A click on the veil may take effect through the event loop, so the state is polled
        // instead of being read once.
        QTRY_VERIFY(!wait->isRevealed());
        QVERIFY(!wait->isVisible());
        bool after = false;
        // The callback has to run even when there is nothing left to hide; a caller that continues
        // its work in it would otherwise hang.
        wait->dismiss([&] { after = true; }); // a later Hide does no harm
        QTRY_VERIFY(after);
    }

    // The position in the list is the index that the callback receives. Its meaning changes with
    // the kind: index 1 is "Отмена" for OkCancel but "Удалить" for Delete, so a handler must not
    // treat one index as consent for every kind.
    void dialogButtonsAndVeil_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("styles");
        QTest::newRow("ok") << int(DialogKind::Ok) << QStringList{"ОК"} << QStringList{"ButtonstyleSecondary"};
        QTest::newRow("ok cancel") << int(DialogKind::OkCancel) << QStringList{"ОК", "Отмена"}
                                   << QStringList{"ButtonstyleSecondary", "ButtonstyleSecondary"};
        QTest::newRow("delete") << int(DialogKind::Delete) << QStringList{"Отмена", "Удалить"}
                                << QStringList{"ButtonstyleSecondary", "ButtonstyleDestructive"};
        QTest::newRow("clear") << int(DialogKind::Clear) << QStringList{"Отмена", "Очистить"}
                               << QStringList{"ButtonstyleSecondary", "ButtonstyleDestructive"};
        QTest::newRow("close") << int(DialogKind::Close) << QStringList{"Отмена", "Закрыть"}
                               << QStringList{"ButtonstyleSecondary", "ButtonstyleDestructive"};
    }
    void dialogButtonsAndVeil()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, styles);
        QWidget form;
        form.resize(600, 500);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QList<int> pressed;
        // Called twice, to compare the first dialog with the one shown after it was closed.
        auto show = [&] {
            showDialog(&form, "Заголовок", "Текст", {}, DialogKind(kind), [&](int i) { pressed << i; });
        };
        show();
        DialogOverlay* d = findDialogLayout(&form);
        QVERIFY(d);
        const auto bs = d->buttons();
        QCOMPARE(bs.size(), buttons.size());
        for (int i = 0; i < bs.size(); ++i) {
            QCOMPARE(bs[i]->text(), buttons[i]);
            QCOMPARE(bs[i]->property("styleLookup").toString(), styles[i]);
        }
        // A lone button has a fixed width and stands at the right; two buttons are only required
        // to be equally wide.
        if (bs.size() == 1) {
            QCOMPARE(bs[0]->width(), 144);
            // The dialog is taken as centred in the 600 wide form, so its right edge lies at
            // dialogWidth / 2 + 300. With a dialog 400 wide that is 500, and the button's right
            // edge must lie beyond 460, within 40 of it.
            QVERIFY(bs[0]->mapTo(d, QPoint(bs[0]->width(), 0)).x() > d->dialogWidth() / 2 + form.width() / 2 - 40);
        } else {
            QCOMPARE(bs[0]->width(), bs[1]->width());
        }
        // A click on the veil closes without the callback.
        clickVeil(d, "DialogLayoutBackgroundRect");
        // Checked without waiting: unlike the wait overlay, the dialog must be gone as soon as the
        // click returns.
        QVERIFY(!d->isVisible());
        QVERIFY(pressed.isEmpty());
        // A button closes with its index; the dialog is reused.
        show();
        // The same pointer must come back. A second overlay stacked on the first would leave
        // findDialogLayout with two to choose from.
        QCOMPARE(findDialogLayout(&form), d);
        // Presses the last button, which is index 0 for the single "ОК" and index 1 for the kinds
        // with two. The list must then hold just that one index, as the veil click before it added
        // nothing.
        pressDialogButton(&form, bs.size() - 1);
        QCOMPARE(pressed, QList<int>{int(bs.size() - 1)});
        QVERIFY(!d->isVisible());
    }

    // Seven keys for two covers and two targets make 28 rows, and the two Escape rows make 30.
    // Escape is tried here on the wait overlay alone, because on a dialog it is an answer and
    // belongs to dialogKeys.
    void keysStayOffTheCoveredForm_data()
    {
        QTest::addColumn<int>("cover");
        QTest::addColumn<bool>("toForm"); // sent to the form itself instead of its focused control
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const int wait = int(Cover::Wait), dialog = int(Cover::Dialog);
        for (auto [name, c] : {std::pair{"wait", wait}, std::pair{"dialog", dialog}}) {
            for (bool toForm : {false, true}) {
                // One operand has to be a QByteArray for the + to build a row name; two plain C
                // strings could not be added.
                const QByteArray where = toForm ? ", to the form" : ", to the focus";
                QTest::newRow(name + QByteArray(" tab") + where) << c << toForm << int(Qt::Key_Tab) << 0;
                QTest::newRow(name + QByteArray(" shift+tab") + where)
                    << c << toForm << int(Qt::Key_Tab) << int(Qt::ShiftModifier);
                QTest::newRow(name + QByteArray(" enter") + where) << c << toForm << int(Qt::Key_Return) << 0;
                QTest::newRow(name + QByteArray(" keypad enter") + where)
                    << c << toForm << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
                QTest::newRow(name + QByteArray(" down") + where) << c << toForm << int(Qt::Key_Down) << 0;
                QTest::newRow(name + QByteArray(" letter") + where) << c << toForm << int(Qt::Key_A) << 0;
                QTest::newRow(name + QByteArray(" shortcut") + where)
                    << c << toForm << int(Qt::Key_S) << int(Qt::ControlModifier);
            }
        }
        QTest::newRow("wait escape") << wait << false << int(Qt::Key_Escape) << 0;
        QTest::newRow("wait escape, to the form") << wait << true << int(Qt::Key_Escape) << 0;
    }
    // Covers a form whose first field has focus, sends the same key up to three times, then
    // uncovers it and checks that focus and Enter are back with the form.
    void keysStayOffTheCoveredForm()
    {
        QFETCH(int, cover);
        QFETCH(bool, toForm);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        KeyForm k;
        k.form.show();
        // Exposed would not be enough: a shortcut fires only in the active window, and without
        // that the zero in shortcuts would prove nothing.
        QVERIFY(QTest::qWaitForWindowActive(&k.form));
        // Focus is set before the overlay comes, which makes this field the place it has to return
        // to at the end.
        k.first->setFocus();
        k.first->setText("ИИН");
        QWidget* overlay = nullptr;
        QList<int> pressed;
        if (Cover(cover) == Cover::Wait) {
            auto* w = new WaitOverlay(&k.form);
            w->reveal();
            overlay = w;
        } else {
            showDialog(&k.form, "Удаление", "Удалить кассу?", {}, DialogKind::Delete, [&](int i) { pressed << i; });
            overlay = findDialogLayout(&k.form);
        }
        // Taking the focus away must have happened by the time the call that shows the overlay
        // returns, since the user's next key can come at once.
        QVERIFY(focusOffTheForm(&k.form, overlay));
        // A few times: no way round to the fields behind. Enter answers the dialog ("Отмена"), after which
        // the form has its keys back.
        for (int i = 0; i < 3 && overlay->isVisible(); ++i) {
            QTest::keyClick(toForm ? &k.form : keyTarget(&k.form), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            // The focus is judged only while the overlay is still up. After an answer it is right
            // for it to be on the form.
            QVERIFY(!overlay->isVisible() || focusOffTheForm(&k.form, overlay));
        }
        // The first button of the Delete dialog has the focus, so Enter or keypad Enter gives {0},
        // and just once, because the loop stops there. Other keys leave the list empty.
        const bool answers = Cover(cover) == Cover::Dialog && (key == Qt::Key_Return || key == Qt::Key_Enter);
        QCOMPARE(pressed, answers ? QList<int>{0} : QList<int>{});
        QCOMPARE(k.actions, 0);
        QCOMPARE(k.shortcuts, 0);
        // A leaked letter would have been added to the text, and this comparison would show it.
        QCOMPARE(k.first->text(), QString("ИИН"));
        QVERIFY(k.form.isVisible()); // not closed by the key
        // When the overlay goes, the user is back where they were.
        if (Cover(cover) == Cover::Wait)
            static_cast<WaitOverlay*>(overlay)->dismiss();
        else if (overlay->isVisible())
            clickVeil(overlay, "DialogLayoutBackgroundRect");
        // Polled because dismiss may need the event loop to finish, and the focus comes back with
        // it.
        QTRY_COMPARE(k.form.focusWidget(), k.first);
        // This Enter shows that the zero in actions above came from the overlay and not from a
        // form that never reacts to Enter.
        QTest::keyClick(k.first, Qt::Key_Return);
        QCOMPARE(k.actions, 1); // and the form has its keys again
    }

    // The keys of a row are pressed one after another and the last one must close the dialog.
    // Escape closes it with no callback at all, so an empty list is the expected result there.
    void dialogKeys_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QList<int>>("pressed"); // callbacks, by button index
        const QList<int> enter{Qt::Key_Return}, escape{Qt::Key_Escape};
        QTest::newRow("ok, enter") << int(DialogKind::Ok) << enter << QList<int>{0};
        QTest::newRow("ok, space") << int(DialogKind::Ok) << QList<int>{Qt::Key_Space} << QList<int>{0};
        // In each kind Enter alone answers with index 0. For OkCancel that is consent, for Delete,
        // Clear and Close it is "Отмена", so a hasty Enter destroys nothing.
        QTest::newRow("ok cancel, enter is ОК") << int(DialogKind::OkCancel) << enter << QList<int>{0};
        QTest::newRow("delete, enter is Отмена") << int(DialogKind::Delete) << enter << QList<int>{0};
        QTest::newRow("clear, enter is Отмена") << int(DialogKind::Clear) << enter << QList<int>{0};
        QTest::newRow("close, enter is Отмена") << int(DialogKind::Close) << enter << QList<int>{0};
        QTest::newRow("ok, escape") << int(DialogKind::Ok) << escape << QList<int>{};
        QTest::newRow("delete, escape") << int(DialogKind::Delete) << escape << QList<int>{};
        // Tab moves from index 0 to index 1, and Enter then presses the focused button, not the
        // one that was focused at the start.
        QTest::newRow("delete, tab to Удалить, enter")
            << int(DialogKind::Delete) << QList<int>{Qt::Key_Tab, Qt::Key_Return} << QList<int>{1};
        QTest::newRow("delete, right and back, enter")
            << int(DialogKind::Delete) << QList<int>{Qt::Key_Right, Qt::Key_Left, Qt::Key_Return}
            << QList<int>{0};
        // With two buttons the focus goes 0, 1, 0. The second Tab has to wrap inside the dialog
        // instead of moving on to the fields behind it.
        QTest::newRow("ok cancel, tab round, enter")
            << int(DialogKind::OkCancel) << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return} << QList<int>{0};
    }
    void dialogKeys()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, keys);
        QFETCH(QList<int>, pressed);
        KeyForm k;
        k.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&k.form));
        k.first->setFocus();
        QList<int> got;
        showDialog(&k.form, "Заголовок", "Текст", {}, DialogKind(kind), [&](int i) { got << i; });
        DialogOverlay* d = findDialogLayout(&k.form);
        // The target is looked up for each key: after a Tab the next key belongs to another
        // button.
        for (int key : keys)
            QTest::keyClick(keyTarget(&k.form), Qt::Key(key));
        QCOMPARE(got, pressed);
        QVERIFY(!d->isVisible());
        QVERIFY(k.form.isVisible()); // Escape closed the dialog, not the window under it
        QCOMPARE(k.actions, 0);
        // No waiting here: closing the dialog must hand the focus back within the key press
        // itself.
        QCOMPARE(k.form.focusWidget(), k.first);
    }

    // Covers the time before the grey starts. The overlay already stops clicks then, but is fully
    // transparent, so that a quick command does not make the form flicker.
    void quickWaitShowsNoGrey()
    {
        QWidget form;
        form.resize(400, 300);
        auto* wait = new WaitOverlay(&form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* panel = wait->findChild<QWidget*>("WaitLayoutBottomPanel");
        auto* button = new QPushButton("x", &form);
        button->setGeometry(10, 10, 80, 30);
        // A child added to a form that is already shown stays hidden until it is shown itself.
        button->show();
        int clicks = 0;
        connect(button, &QPushButton::clicked, [&] { ++clicks; });

        // A fast answer: the form is covered at once, but nothing grey or white is ever drawn.
        wait->reveal();
        QVERIFY(wait->isRevealed());
        QTest::mouseClick(wait->childAt(button->geometry().center()), Qt::LeftButton);
        QCOMPARE(clicks, 0);
        // Short enough to stay within the pause before the fade, yet long enough for the event
        // loop to draw if something were wrongly started.
        QTest::qWait(20);
        QCOMPARE(wait->veilOpacity(), 0.0);
        QVERIFY(!panel->isVisible());
        wait->dismiss();
        // With no grey drawn yet there is nothing to fade out, so the overlay must be hidden when
        // dismiss returns.
        QVERIFY(!wait->isVisible());
        QVERIFY(!wait->isRevealed());
        double most = 0;
        // Watches for about 300 ms after the dismissal. A start of the fade left pending by reveal
        // would fire in this time and bring the grey back over a free form.
        for (int i = 0; i < 30; ++i) {
            QTest::qWait(10);
            most = std::max(most, wait->veilOpacity());
        }
        // QCOMPARE allows a small relative difference for doubles, but next to 0.0 that leaves no
        // room: the slightest opacity fails.
        QCOMPARE(most, 0.0);
        QVERIFY(!wait->isVisible());
    }

    // Catches the veil in three states: still rising, fully shown, and fading out while a dialog
    // takes its place.
    void slowWaitFadesWithoutJumps()
    {
        QWidget form;
        form.resize(400, 300);
        auto* wait = new WaitOverlay(&form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // A slow command: after a moment the veil and the spinner come.
        wait->reveal();
        // One clock for both loops: the first gives up at 2000 ms, the second at 3000 ms counted
        // from the same start, so a stuck fade cannot hang the test.
        QElapsedTimer t;
        t.start();
        // Stops as soon as the grey can be measured, which is early in the fade.
        while (wait->veilOpacity() < 0.05 && t.elapsed() < 2000)
            QTest::qWait(5);
        QVERIFY(wait->findChild<QWidget*>("WaitLayoutBottomPanel")->isVisible());
        // Hidden while it fades in: the grey only goes down from where it is.
        const double atHide = wait->veilOpacity();
        // Makes sure that the fade was caught on its way up; near the full grey, a jump upward
        // could not be told from the normal end.
        QVERIFY(atHide < 0.3);
        wait->dismiss();
        double most = wait->veilOpacity();
        while (wait->isVisible() && t.elapsed() < 3000) {
            QTest::qWait(5);
            // Keeps the highest value seen, because a short flash between two low values is just
            // what must not happen.
            most = std::max(most, wait->veilOpacity());
        }
        // Allows 0.02 for a step already under way: if the grey stood at 0.06 at the dismissal, it
        // may reach 0.08 but no more.
        QVERIFY2(most <= atHide + 0.02, qPrintable(QString("%1 -> %2").arg(atHide).arg(most)));
        QVERIFY(!wait->isRevealed());

        // Fully shown and then a message: the dialog's grey takes over from the fading wait veil.
        wait->reveal();
        QTRY_COMPARE(wait->veilOpacity(), WaitOverlay::VeilMaxOpacity);
        wait->dismiss();
        // Lets the fade begin, so that the dialog arrives over a veil that is neither full nor
        // gone.
        QTest::qWait(30);
        const double waitGrey = wait->veilOpacity();
        showDialog(&form, "Ошибка", "Текст", {}, DialogKind::Ok);
        QVERIFY(!wait->isVisible());
        // Read right after showDialog. If the wait veil stood at 0.2, the dialog must start with
        // at least 0.2; starting at 0 would flash the form bright between the two.
        QVERIFY(findDialogLayout(&form)->veilOpacity() >= waitGrey);
    }

    // A row gives the form, the focused control and a key, then how often the main button is
    // clicked and whether the window closes. Enter goes to the main button even from a check box
    // or another button; when that button is disabled, Enter must do nothing at all.
    void separateWindowKeys_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("focus"); // the control that has focus, or empty for the form's own
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ready"); // the main button is enabled
        QTest::addColumn<int>("presses");
        QTest::addColumn<bool>("closed");
        const int enter = Qt::Key_Return, escape = Qt::Key_Escape;
        QTest::newRow("add, enter in an edit") << "AddCashBoxDialog" << "edKKMToken" << enter << true << 1 << false;
        QTest::newRow("add, keypad enter") << "AddCashBoxDialog" << "edKKMName" << int(Qt::Key_Enter) << true << 1
                                           << false;
        QTest::newRow("add, enter on a check box") << "AddCashBoxDialog" << "cbAutoWithdraw" << enter << true << 1
                                                   << false;
        QTest::newRow("add, not ready") << "AddCashBoxDialog" << "edKKMName" << enter << false << 0 << false;
        // The main button is ready here and still gets no press, because a multi-line field needs
        // Enter for its own line break.
        QTest::newRow("add, enter in the memo") << "AddCashBoxDialog" << "memAdvertisingText" << enter << true << 0
                                                << false;
        QTest::newRow("add, escape") << "AddCashBoxDialog" << "edKKMId" << escape << true << 0 << true;
        QTest::newRow("select, enter") << "SelectOfdDialog" << "cbOfdList" << enter << true << 1 << false;
        QTest::newRow("select, not ready") << "SelectOfdDialog" << "cbOfdList" << enter << false << 0 << false;
        QTest::newRow("select, escape") << "SelectOfdDialog" << "cbOfdList" << escape << true << 0 << true;
        QTest::newRow("vendor id, enter") << "VendorIdDialog" << "" << enter << true << 1 << false;
        QTest::newRow("vendor id, enter on Подробнее") << "VendorIdDialog" << "btnMoreInfo" << enter << true << 1
                                                       << false;
        QTest::newRow("vendor id, escape") << "VendorIdDialog" << "" << escape << true << 0 << true;
    }
    void separateWindowKeys()
    {
        QFETCH(QString, form);
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(bool, ready);
        QFETCH(int, presses);
        QFETCH(bool, closed);
        // A service of its own for each row, so its port has to be written to the settings before
        // the form is attached and shown.
        DevServiceFixture dev;
        QVERIFY(dev.start());
        m_session->settings().setPort(dev.port());
        std::unique_ptr<QDialog> f;
        QString main;
        if (form == "AddCashBoxDialog") {
            f = std::make_unique<AddCashBoxDialog>();
            main = "btnSaveKKM";
        } else if (form == "SelectOfdDialog") {
            f = std::make_unique<SelectOfdDialog>();
            main = "btnGetVendorID";
        } else {
            f = std::make_unique<VendorIdDialog>(); // no OFD given: its main button asks nothing
            main = "btnGetVendorID";
        }
        m_session->attachTo(f.get());
        f->show();
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        // A form with this list fills it from the service. The key may be sent only after the
        // three entries are in and the overlay has gone, or it would go to a covered form.
        if (auto* ofd = f->findChild<QComboBox*>("cbOfdList")) {
            QTRY_COMPARE_WITH_TIMEOUT(ofd->count(), 3, 5000);
            QTRY_VERIFY(overlayGone(f.get()));
            // The rows that are not ready leave the choice as it is, which is what keeps the main
            // button disabled for them.
            if (ready)
                ofd->setCurrentIndex(1);
        }
        // This form needs an id and a token besides the chosen OFD before its main button is
        // enabled.
        if (form == "AddCashBoxDialog" && ready) {
            f->findChild<QLineEdit*>("edKKMId")->setText("12");
            f->findChild<QLineEdit*>("edKKMToken")->setText("34");
        }
        auto* button = f->findChild<QPushButton*>(main);
        QVERIFY(button);
        // Confirms the starting state of the row. Without it, a row expecting 0 presses could pass
        // because the button happened to be disabled.
        QCOMPARE(button->isEnabled(), ready);
        // Nothing else of the form may take Enter over.
        QList<QPushButton*> others = f->findChildren<QPushButton*>();
        others.removeAll(button);
        QSignalSpy mainSpy(button, &QPushButton::clicked);
        // A QSignalSpy cannot be copied, so the list holds shared pointers to the spies.
        QList<std::shared_ptr<QSignalSpy>> otherSpies;
        for (QPushButton* b : others)
            otherSpies << std::make_shared<QSignalSpy>(b, &QPushButton::clicked);
        QWidget* target = f.get();
        if (!focus.isEmpty()) {
            target = f->findChild<QWidget*>(focus);
            QVERIFY(target);
            target->setFocus();
        } else if (f->focusWidget()) {
            // With no control named in the row, the key goes to whatever the form has focused by
            // itself, or to the window if nothing is.
            target = f->focusWidget();
        }
        // The cursor is put at the end so that Enter gives "строка\n"; at the start the line break
        // would come before the word.
        const QString memoBefore = "строка";
        if (auto* memo = qobject_cast<QPlainTextEdit*>(target)) {
            memo->setPlainText(memoBefore);
            memo->moveCursor(QTextCursor::End);
        }
        QTest::keyClick(target, Qt::Key(key));
        QCOMPARE(mainSpy.count(), presses);
        for (const auto& spy : otherSpies)
            QCOMPARE(spy->count(), 0);
        // Closing is expected within the key press, so it is read before any waiting.
        QCOMPARE(!f->isVisible(), closed);
        if (auto* memo = qobject_cast<QPlainTextEdit*>(target))
            QCOMPARE(memo->toPlainText(), memoBefore + "\n"); // Enter keeps its meaning in the memo
        // A pressed main button may have sent a command. Its overlay has to go before the form is
        // deleted and the service is stopped.
        QTRY_VERIFY_WITH_TIMEOUT(overlayGone(f.get()), 5000);
        f.reset();
        dev.stop();
    }

    // Goes through one window in a fixed order: message closed by Escape, message answered by
    // Enter, then the window's own Enter with a command in flight. Each part relies on the focus
    // that the one before it left behind.
    void separateWindowUnderItsOverlays()
    {
        // A message on a separate window: Escape closes the message, not the window; Enter answers it and
        // does not press the window's main button.
        DevServiceFixture dev;
        QVERIFY(dev.start());
        m_session->settings().setPort(dev.port());
        AddCashBoxDialog f;
        m_session->attachTo(&f);
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        auto* ofd = f.findChild<QComboBox*>("cbOfdList");
        QTRY_COMPARE_WITH_TIMEOUT(ofd->count(), 3, 5000);
        QTRY_VERIFY(overlayGone(&f));
        ofd->setCurrentIndex(1);
        auto* token = f.findChild<QLineEdit*>("edKKMToken");
        f.findChild<QLineEdit*>("edKKMId")->setText("12");
        token->setText("34");
        auto* save = f.findChild<QPushButton*>("btnSaveKKM");
        QSignalSpy saves(save, &QPushButton::clicked);
        // The focus is placed before the help button is clicked from code, so it is the token
        // field that has to get it back after each message.
        token->setFocus();
        auto* help = f.findChild<QAbstractButton*>("Button3");
        help->click();
        QCOMPARE(dialogTitle(&f), QString("Токен"));
        QTest::keyClick(keyTarget(&f), Qt::Key_Escape);
        QVERIFY(f.isVisible());
        QCOMPARE(dialogTitle(&f), QString());
        // The Enter that later saves the cash box goes to keyTarget, so it depends on this field
        // having the focus again.
        QCOMPARE(f.focusWidget(), token);
        help->click();
        QTest::keyClick(keyTarget(&f), Qt::Key_Return);
        QCOMPARE(dialogTitle(&f), QString());
        QCOMPARE(saves.count(), 0);
        // Now the window's own keys again: Enter adds the cash box, and while that runs no key gets through.
        dev.server->setFault("SaveKKM", {200, R"({"response_code":0})", true, 700, 1});
        QTest::keyClick(keyTarget(&f), Qt::Key_Return);
        // Exactly one click, and the overlay must be up at once. A gap between the two would let a
        // second Enter save the same cash box twice.
        QCOMPARE(saves.count(), 1);
        QVERIFY(!overlayGone(&f));
        // Enter would click the button again and Escape would close the window while its command
        // is still running; both have to end at the wait overlay.
        QTest::keyClick(keyTarget(&f), Qt::Key_Return);
        QTest::keyClick(keyTarget(&f), Qt::Key_Escape);
        QCOMPARE(saves.count(), 1);
        QVERIFY(f.isVisible());
        // The window closes itself once the answer has come, and Accepted tells its opener that
        // the cash box was saved and not cancelled.
        QTRY_VERIFY_WITH_TIMEOUT(!f.isVisible(), 5000);
        QCOMPARE(f.result(), int(QDialog::Accepted));
        dev.stop();
    }

    void dialogTextAndSize()
    {
        QWidget form;
        form.resize(600, 500);
        form.show();
        // With an empty argument list the percent sign is plain text and must come out unchanged.
        showDialog(&form, "T", "100% готово", {}, DialogKind::Ok);
        QCOMPARE(dialogText(&form), QString("100% готово"));
        // With an argument given, %s is replaced by it, so the text ends in "сбой".
        showDialog(&form, "T", "Произошла ошибка при подготовке данных ККМ: %s", {"сбой"}, DialogKind::Ok);
        QCOMPARE(dialogText(&form), QString("Произошла ошибка при подготовке данных ККМ: сбой"));
        // Measured on the one-sentence message. The panel for twelve repeated sentences must be
        // more than 60 higher, which shows that it grows with the text instead of cutting it off.
        const int shortHeight = form.findChild<QWidget*>("DialogLayoutPanel")->height();
        showDialog(&form, "T", QString("Очень длинный текст сообщения. ").repeated(12), {}, DialogKind::Ok);
        QVERIFY(form.findChild<QWidget*>("DialogLayoutPanel")->height() > shortHeight + 60);
        // A second dialog replaces the first, whose callback is then never called.
        bool first = false;
        showDialog(&form, "A", "a", {}, DialogKind::OkCancel, [&](int) { first = true; });
        showDialog(&form, "B", "b", {}, DialogKind::Ok);
        // Presses "ОК" of the second dialog. Both dialogs have an index 0, so a callback left over
        // from the first would be called here.
        pressDialogButton(&form, 0);
        QVERIFY(!first);
    }

    // Sends the same request twice, first for a form deleted on the way and then for one that
    // stays. The second half shows that the silence in the first came from the deletion and not
    // from a broken request.
    void closingAFormWithARequestInFlight()
    {
        DevServiceFixture dev;
        QVERIFY(dev.start());
        dev.server->setFault("GetKKMList", {200, {}, false, 700, -1});
        m_session->settings().setPort(dev.port());
        bool called = false;
        auto* form = new QWidget;
        m_session->attachTo(form);
        form->resize(300, 200);
        // Owned by the form, so no pointer is kept; the command puts it up and takes it down
        // again.
        new WaitOverlay(form);
        form->show();
        ServiceRequest req;
        req.command = "GetKKMList";
        req.params = {{"pin", std::string("1111")}};
        runServiceCommand(form, form, req, RoadVariant::MainWindow, [&](const rapidjson::Value&) { called = true; });
        delete form; // closed while the request runs
        // The handler refers to a local variable of this test, so a late answer must have had its
        // chance to arrive before the flag is read.
        QTest::qWait(1200);
        QVERIFY(!called);

        // The same request with the form kept: the answer arrives and the overlay goes.
        QWidget kept;
        m_session->attachTo(&kept);
        new WaitOverlay(&kept);
        kept.show();
        runServiceCommand(&kept, &kept, req, RoadVariant::MainWindow, [&](const rapidjson::Value& data) {
            // Becomes true only for an array of five elements, so a wrong answer ends in a timeout
            // just like a missing one.
            called = data.IsArray() && data.Size() == 5;
        });
        QTRY_VERIFY_WITH_TIMEOUT(called, 5000);
        QTRY_VERIFY(overlayGone(&kept));
        dev.stop();
    }

    // The converter works off the UI thread and its result is handed to a handler on it. The rows
    // cover the result being used, being dropped, and never being finished.
    void convertedOffTheUiThread_data()
    {
        QTest::addColumn<bool>("formClosed");
        QTest::addColumn<bool>("converterThrows");
        QTest::newRow("delivered") << false << false;
        QTest::newRow("form closed meanwhile: dropped") << true << false;
        QTest::newRow("converter throws: unreadable") << false << true;
    }
    void convertedOffTheUiThread()
    {
        QFETCH(bool, formClosed);
        QFETCH(bool, converterThrows);
        DevServiceFixture dev;
        QVERIFY(dev.start());
        dev.server->setFault("GetKKMList", {200, {}, false, 300, -1});
        m_session->settings().setPort(dev.port());
        // Counts the converted results alive, so that a dropped one is seen to be freed.
        struct Names
        {
            // Shared by the test and each Names object, so it can still be read after the last of
            // them has gone.
            std::shared_ptr<int> alive;
            std::vector<std::string> names;
            QThread* madeOn = nullptr;
            Names(std::shared_ptr<int> a) : alive(std::move(a)) { ++*alive; }
            // Copies alive instead of moving it: the moved-from object is destroyed later too and
            // still has to count itself down. One move thus takes the count from 1 to 2, and back
            // to 1 when the source goes. Declaring this constructor also rules out copies, so a
            // result can only be moved along.
            Names(Names&& o) noexcept : alive(o.alive), names(std::move(o.names)), madeOn(o.madeOn) { ++*alive; }
            ~Names() { --*alive; }
        };
        auto alive = std::make_shared<int>(0);
        // Turns null when the form is deleted, so it never points to a dead form.
        QPointer<QWidget> form = new QWidget;
        m_session->attachTo(form);
        form->resize(500, 400);
        new WaitOverlay(form);
        form->show();
        QThread* madeOn = nullptr;
        std::vector<std::string> got;
        ServiceRequest req;
        req.command = "GetKKMList";
        req.params = {{"pin", std::string("1111")}};
        // The converter takes what it needs by value, since it can run on another thread while the
        // form is being closed. The handler may refer to locals, as it runs on this thread while
        // the test waits.
        runServiceCommand<Names>(
            form, form, req, RoadVariant::MainWindow,
            [alive, converterThrows](const rapidjson::Value& data) {
                Names n(alive);
                n.madeOn = QThread::currentThread();
                if (converterThrows)
                    throw std::runtime_error("not a list of cash boxes");
                for (const auto& e : data.GetArray())
                    n.names.push_back(e["local_name"].GetString());
                return n;
            },
            [&](Names& n) {
                // Copies the data out, as the converted object does not outlive the delivery.
                madeOn = n.madeOn;
                got = n.names;
            });
        if (formClosed) {
            delete form;
            QTest::qWait(800);
            QVERIFY(got.empty());
            // The answer may have been converted before anyone noticed that the form was gone.
            // Polling for 0 makes sure that such a result is freed and not left waiting for a
            // receiver.
            QTRY_COMPARE(*alive, 0);
            dev.stop();
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(overlayGone(form), 5000);
        if (converterThrows) {
            // An exception in the converter must not end the program or leave the form covered:
            // the overlay goes and the user sees the same text as for an answer that is not JSON.
            QTRY_COMPARE(dialogTitle(form), QString("Ошибка"));
            QCOMPARE(dialogText(form), QString("Сервер прислал ответ, который не удалось прочитать."));
            QVERIFY(got.empty());
        } else {
            QTRY_COMPARE(got.size(), size_t(5));
            QCOMPARE(got.front(), std::string("Касса 1 — торговый зал"));
            // The thread is noted inside the converter. Were it the current one, a long list would
            // freeze the window while it is converted.
            QVERIFY(madeOn && madeOn != QThread::currentThread());
            QCOMPARE(dialogTitle(form), QString());
        }
        delete form;
        QTRY_COMPARE(*alive, 0);
        dev.stop();
    }

    // A body without a JSON form is refused on the form: nothing reaches the service, no overlay, no handler.
    void unwritableBodyIsNotSent_data()
    {
        // The sum counts only when the body is empty; otherwise the body is sent as it is written
        // in the row.
        QTest::addColumn<double>("sum");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("text");
        const QString number = "Запрос не отправлен: данные содержат недопустимое число.";
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        // JSON has no way to write NaN or infinity, so these fail when the body is built, while
        // the rows with a ready body fail when it is looked at before sending.
        QTest::newRow("NaN sum") << nan << "" << number;
        QTest::newRow("infinite sum") << -inf << "" << number;
        // What the writer used to leave behind for a NaN: a key without a value.
        QTest::newRow("broken text") << 0.0 << R"({"pin":"1111","kkm_ofd_id":100213,"operation":0,"sum":})"
                                     << "Запрос не отправлен: данные запроса повреждены.";
        // Valid JSON, but an array. A request body has to be an object, so it gets the same
        // message as the broken text.
        QTest::newRow("no object") << 0.0 << "[1]" << "Запрос не отправлен: данные запроса повреждены.";
    }
    void unwritableBodyIsNotSent()
    {
        QFETCH(double, sum);
        QFETCH(QString, body);
        QFETCH(QString, text);
        DevServiceFixture dev;
        QVERIFY(dev.start());
        m_session->settings().setPort(dev.port());
        QWidget form;
        m_session->attachTo(&form);
        form.resize(500, 400);
        new WaitOverlay(&form);
        form.show();
        ServiceRequest req;
        req.command = "MoneyPlacement";
        // Two ways to fill the request: setBody writes the structure and notes in bodyUnwritable
        // when that fails, while a text assigned to body has to be examined by the send itself.
        if (body.isEmpty())
            req.setBody(TSimpleMoneyPlacementRequest{"1111", 100213, TMoneyPlacementEnum::MONEY_PLACEMENT_DEPOSIT, sum});
        else
            req.body = body.toStdString();
        bool answered = false;
        runServiceCommand(&form, &form, req, RoadVariant::MainWindow, [&](const rapidjson::Value&) { answered = true; });
        // Read without waiting, because the refusal happens inside the call and must not let the
        // overlay appear first.
        QVERIFY(overlayGone(&form));
        QCOMPARE(dialogTitle(&form), QString("Ошибка"));
        QCOMPARE(dialogText(&form), text);
        // Leaves time for a request that slipped out to reach the service before its list of
        // received bodies is checked.
        QTest::qWait(300);
        QVERIFY(!answered);
        QVERIFY(dev.bodies("MoneyPlacement").empty());
        // The same request with a finite sum goes out.
        req.setBody(TSimpleMoneyPlacementRequest{"1111", 100213, TMoneyPlacementEnum::MONEY_PLACEMENT_DEPOSIT, 5.0});
        // The request object is used again, so setBody has to clear the mark left by the failed
        // attempt, or a good request would be refused for good.
        QVERIFY(!req.bodyUnwritable);
        runServiceRequest(&form, &form, req, [&](const HttpResponse& r) { answered = r.statusCode == 200; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 5000);
        // One body in all: the finite one. It also shows that the service does record this
        // command, so the empty list above meant something.
        QCOMPARE(dev.bodies("MoneyPlacement").size(), size_t(1));
        dev.stop();
    }

    // While a command that changes something at the service is on its way from a form (its overlay clicked
    // away), the form sends no second one; reading commands and other forms are not held back.
    void oneStateChangeInFlightPerForm_data()
    {
        // The last column tells whether the command holds back the next one. A report counts as a
        // change, while reading the list of cash boxes does not.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("changes");
        QTest::newRow("money placement")
            << "MoneyPlacement" << R"({"pin":"1111","kkm_ofd_id":200455,"operation":0,"sum":1})" << true;
        QTest::newRow("report") << "ZXReport" << R"({"pin":"1111","kkm_ofd_id":200455,"report_type":1})" << true;
        QTest::newRow("deleting an operator") << "DeleteOperator" << R"({"id":99})" << true;
        QTest::newRow("reading the cash boxes") << "GetKKMList" << "" << false;
    }
    void oneStateChangeInFlightPerForm()
    {
        QFETCH(QString, command);
        QFETCH(QString, body);
        QFETCH(bool, changes);
        DevServiceFixture dev;
        QVERIFY(dev.start());
        m_session->settings().setPort(dev.port());
        m_session->settings().setPinCode("1111");
        dev.server->setFault(command.toStdString(), {200, {}, false, 800, -1});
        QWidget form, other;
        // Each form has its own overlay and its own state, which lets the test show that the
        // second is not held back by the first.
        for (QWidget* w : {&form, &other}) {
            m_session->attachTo(w);
            w->resize(500, 400);
            new WaitOverlay(w);
            w->show();
        }
        auto* button = new QPushButton("Подтвердить", &form);
        button->show();
        // Gets the focus, as a button that the user has just pressed would have.
        button->setFocus();
        ServiceRequest req;
        req.command = command.toStdString();
        req.body = body.toStdString();
        int answers = 0;
        auto count = [&answers](const HttpResponse&) { ++answers; };
        runServiceRequest(&form, &form, req, count);
        // The mark has to be set before the call returns; were it set later, a quick second press
        // would slip in between.
        QCOMPARE(stateChangeInFlight(&form), changes);
        QCOMPARE(button->isEnabled(), !changes); // the pressing button looks disabled until the answer
        // Clicking the overlay away uncovers the form but does not cancel the command, and this is
        // the only way to a second press while the first is unanswered.
        clickVeil(form.findChild<QWidget*>("WaitLayout"), "WaitLayoutRect");
        QTRY_VERIFY(overlayGone(&form));
        runServiceRequest(&form, &form, req, count); // pressed again
        // A refused press is never silent.
        QCOMPARE(dialogTitle(&form), changes ? StillWaitingTitle : QString());
        runServiceRequest(&other, &other, req, count); // another window is not held back
        // For a changing command the repeat is refused, leaving the first one and the one from the
        // other form, 2 answers. For a reading command all three go out.
        QTRY_COMPARE_WITH_TIMEOUT(answers, changes ? 2 : 3, 5000);
        // The wait above ends as soon as the number is reached, so a surplus answer would come
        // only now.
        QTest::qWait(100);
        QCOMPARE(answers, changes ? 2 : 3);
        // Counted at the service too: the refused press must not have been sent, not merely have
        // had its answer ignored.
        QCOMPARE(dev.bodies(command.toStdString()).size(), size_t(changes ? 2 : 3));
        QVERIFY(!stateChangeInFlight(&form));
        QVERIFY(button->isEnabled());
        // Once answered, the form may change something again.
        runServiceRequest(&form, &form, req, count);
        // One more than before, 3 or 4, so the mark was cleared by the answer and not left on the
        // form.
        QTRY_COMPARE_WITH_TIMEOUT(answers, changes ? 3 : 4, 5000);
        dev.stop();
    }

    // A form whose answer is dropped (its receiver gone) is free again all the same.
    void droppedAnswerFreesTheForm()
    {
        DevServiceFixture dev;
        QVERIFY(dev.start());
        m_session->settings().setPort(dev.port());
        dev.server->setFault("SaveKKM", {200, {}, false, 300, -1});
        QWidget form;
        m_session->attachTo(&form);
        new WaitOverlay(&form);
        auto* receiver = new QObject;
        ServiceRequest req;
        req.command = "SaveKKM";
        // The form and the receiver are separate objects here. The receiver decides whether the
        // answer is delivered, while the mark belongs to the form and must be cleared even when
        // nobody takes the answer.
        runServiceRequest(&form, receiver, req, {});
        QVERIFY(stateChangeInFlight(&form));
        delete receiver;
        QTRY_VERIFY_WITH_TIMEOUT(!stateChangeInFlight(&form), 5000);
        dev.stop();
    }

    // The same status can end differently by variant: a 404 gives a message on the main window but
    // is silent on a separate form. A status of 0 means no answer at all, and -1 a failure before
    // any HTTP status existed.
    void classification_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const int main = int(RoadVariant::MainWindow), form = int(RoadVariant::SeparateForm);
        const QString pin5 = "Введен неправильный ПИН-код. Проверьте и введите правильный ПИН";
        QTest::newRow("code 5") << main << 200 << R"({"response_code":5})" << "Ошибка" << pin5;
        // A missing response_code counts as success, so only a code that is present can turn a 200
        // into an error.
        QTest::newRow("no code is success") << main << 200 << R"({"response_data":[]})" << "" << "";
        QTest::newRow("500 empty") << main << 500 << "{}" << "Ошибка" << "";
        QTest::newRow("500 empty, form") << form << 500 << "{}" << "Ошибка" << "";
        QTest::newRow("404, form") << form << 404 << R"({"response_code":3})" << "" << "";
        QTest::newRow("404, main") << main << 404 << R"({"response_code":3})" << "Ошибка"
                                   << "Введенные данные содержат ошибки. Проверьте правильность заполнения всех полей";
        QTest::newRow("not json") << main << 200 << "<html>" << "Ошибка"
                                  << "Сервер прислал ответ, который не удалось прочитать.";
        QTest::newRow("no answer") << main << 0 << "{}" << "Ошибка соединения"
                                   << "Не удается установить соединение с сервером";
        // The text comes from statusText, as the body has nothing to tell here.
        QTest::newRow("worker failure") << main << -1 << "{}" << "Ошибка" << "no scheme";
    }
    void classification()
    {
        QFETCH(int, variant);
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QWidget form;
        form.resize(500, 400);
        form.show();
        HttpResponse r;
        r.statusCode = status;
        // Set in every row, so the test also shows that this text stays out of the messages for
        // other statuses.
        r.statusText = "no scheme";
        r.responseBody = body.toStdString();
        bool ok = false;
        // Needs no service and no session, since the response is made by hand, and the result is
        // there when the call returns.
        classifyResponse(&form, r, RoadVariant(variant), [&](const rapidjson::Value&) { ok = true; });
        QCOMPARE(dialogTitle(&form), title);
        QCOMPARE(dialogText(&form), text);
        // An empty title alone is not success: the 404 on a separate form shows nothing and must
        // not call the handler either.
        QCOMPARE(ok, title.isEmpty() && status == 200);
    }
};

// Creates the application object that the widgets need before running the class. The moc file is
// included after it because a Q_OBJECT class defined in a .cpp file has its generated code
// compiled here.
QTEST_MAIN(TestOverlays)
#include "tst_overlays.moc"
