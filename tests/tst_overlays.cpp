#include "DevServiceFixture.h"
#include "UiTestHelpers.h"
#include "Settings.h"
#include "CommandRoad.h"
#include "ReportRecords.h"

#include <QtTest>

#include <limits>

class TestOverlays : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        InitZimvaroUi();
        QDir::setCurrent(m_dir.path());
        CreateSettings();
    }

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
        wait->Show();
        wait->Show(); // twice: still one overlay
        QCOMPARE(form.findChildren<WaitOverlay*>().size(), 1);
        QVERIFY(wait->IsVisible());
        QCOMPARE(wait->geometry(), form.rect());
        // The covered form does not react to clicks on its controls.
        QTest::mouseClick(&form, Qt::LeftButton, {}, button->geometry().center());
        QTest::mouseClick(wait->childAt(button->geometry().center()), Qt::LeftButton);
        QCOMPARE(clicks, 0);
        ClickVeil(wait, "WaitLayoutRect");
        QTRY_VERIFY(!wait->IsVisible());
        QVERIFY(!wait->isVisible());
        bool after = false;
        wait->Hide([&] { after = true; }); // a later Hide does no harm
        QTRY_VERIFY(after);
    }

    void dialogButtonsAndVeil_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("styles");
        QTest::newRow("ok") << int(DialogKind::dkOK) << QStringList{"ОК"} << QStringList{"ButtonstyleSecondary"};
        QTest::newRow("ok cancel") << int(DialogKind::dkOKCancel) << QStringList{"ОК", "Отмена"}
                                   << QStringList{"ButtonstyleSecondary", "ButtonstyleSecondary"};
        QTest::newRow("delete") << int(DialogKind::dkDelete) << QStringList{"Отмена", "Удалить"}
                                << QStringList{"ButtonstyleSecondary", "ButtonstyleDestructive"};
        QTest::newRow("clear") << int(DialogKind::dkClear) << QStringList{"Отмена", "Очистить"}
                               << QStringList{"ButtonstyleSecondary", "ButtonstyleDestructive"};
        QTest::newRow("close") << int(DialogKind::dkClose) << QStringList{"Отмена", "Закрыть"}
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
        auto show = [&] {
            ShowDialog(&form, "Заголовок", "Текст", {}, DialogKind(kind), [&](int i) { pressed << i; });
        };
        show();
        DialogOverlay* d = FindDialogLayout(&form);
        QVERIFY(d);
        const auto bs = d->Buttons();
        QCOMPARE(bs.size(), buttons.size());
        for (int i = 0; i < bs.size(); ++i) {
            QCOMPARE(bs[i]->text(), buttons[i]);
            QCOMPARE(bs[i]->property("styleLookup").toString(), styles[i]);
        }
        if (bs.size() == 1) {
            QCOMPARE(bs[0]->width(), 144);
            QVERIFY(bs[0]->mapTo(d, QPoint(bs[0]->width(), 0)).x() > d->GetDialogWidth() / 2 + form.width() / 2 - 40);
        } else {
            QCOMPARE(bs[0]->width(), bs[1]->width());
        }
        // A click on the veil closes without the callback.
        ClickVeil(d, "DialogLayoutBackgroundRect");
        QVERIFY(!d->isVisible());
        QVERIFY(pressed.isEmpty());
        // A button closes with its index; the dialog is reused.
        show();
        QCOMPARE(FindDialogLayout(&form), d);
        PressDialogButton(&form, bs.size() - 1);
        QCOMPARE(pressed, QList<int>{int(bs.size() - 1)});
        QVERIFY(!d->isVisible());
    }

    void dialogTextAndSize()
    {
        QWidget form;
        form.resize(600, 500);
        form.show();
        ShowDialog(&form, "T", "100% готово", {}, DialogKind::dkOK);
        QCOMPARE(DialogText(&form), QString("100% готово"));
        ShowDialog(&form, "T", "Произошла ошибка при подготовке данных ККМ: %s", {"сбой"}, DialogKind::dkOK);
        QCOMPARE(DialogText(&form), QString("Произошла ошибка при подготовке данных ККМ: сбой"));
        const int shortHeight = form.findChild<QWidget*>("DialogLayoutPanel")->height();
        ShowDialog(&form, "T", QString("Очень длинный текст сообщения. ").repeated(12), {}, DialogKind::dkOK);
        QVERIFY(form.findChild<QWidget*>("DialogLayoutPanel")->height() > shortHeight + 60);
        // A second dialog replaces the first, whose callback is then never called.
        bool first = false;
        ShowDialog(&form, "A", "a", {}, DialogKind::dkOKCancel, [&](int) { first = true; });
        ShowDialog(&form, "B", "b", {}, DialogKind::dkOK);
        PressDialogButton(&form, 0);
        QVERIFY(!first);
    }

    void closingAFormWithARequestInFlight()
    {
        DevServiceFixture dev;
        QVERIFY(dev.start());
        dev.server->SetFault("GetKKMList", {200, {}, false, 700, -1});
        AppSettings->setPort(dev.port());
        bool called = false;
        auto* form = new QWidget;
        form->resize(300, 200);
        new WaitOverlay(form);
        form->show();
        ServiceRequest req;
        req.command = "GetKKMList";
        req.params = {{"pin", std::string("1111")}};
        RunServiceCommand(form, form, req, RoadVariant::MainWindow, [&](const rapidjson::Value&) { called = true; });
        delete form; // closed while the request runs
        QTest::qWait(1200);
        QVERIFY(!called);

        // The same request with the form kept: the answer arrives and the overlay goes.
        QWidget kept;
        new WaitOverlay(&kept);
        kept.show();
        RunServiceCommand(&kept, &kept, req, RoadVariant::MainWindow, [&](const rapidjson::Value& data) {
            called = data.IsArray() && data.Size() == 5;
        });
        QTRY_VERIFY_WITH_TIMEOUT(called, 5000);
        QTRY_VERIFY(OverlayGone(&kept));
        dev.stop();
    }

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
        dev.server->SetFault("GetKKMList", {200, {}, false, 300, -1});
        AppSettings->setPort(dev.port());
        // Counts the converted results alive, so that a dropped one is seen to be freed.
        struct Names
        {
            std::shared_ptr<int> alive;
            std::vector<std::string> names;
            QThread* madeOn = nullptr;
            Names(std::shared_ptr<int> a) : alive(std::move(a)) { ++*alive; }
            Names(Names&& o) noexcept : alive(o.alive), names(std::move(o.names)), madeOn(o.madeOn) { ++*alive; }
            ~Names() { --*alive; }
        };
        auto alive = std::make_shared<int>(0);
        QPointer<QWidget> form = new QWidget;
        form->resize(500, 400);
        new WaitOverlay(form);
        form->show();
        QThread* madeOn = nullptr;
        std::vector<std::string> got;
        ServiceRequest req;
        req.command = "GetKKMList";
        req.params = {{"pin", std::string("1111")}};
        RunServiceCommand<Names>(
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
                madeOn = n.madeOn;
                got = n.names;
            });
        if (formClosed) {
            delete form;
            QTest::qWait(800);
            QVERIFY(got.empty());
            QTRY_COMPARE(*alive, 0);
            dev.stop();
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(OverlayGone(form), 5000);
        if (converterThrows) {
            QTRY_COMPARE(DialogTitle(form), QString("Ошибка"));
            QCOMPARE(DialogText(form), QString("Сервер прислал ответ, который не удалось прочитать."));
            QVERIFY(got.empty());
        } else {
            QTRY_COMPARE(got.size(), size_t(5));
            QCOMPARE(got.front(), std::string("Касса 1 — торговый зал"));
            QVERIFY(madeOn && madeOn != QThread::currentThread());
            QCOMPARE(DialogTitle(form), QString());
        }
        delete form;
        QTRY_COMPARE(*alive, 0);
        dev.stop();
    }

    // A body without a JSON form is refused on the form: nothing reaches the service, no overlay, no handler.
    void unwritableBodyIsNotSent_data()
    {
        QTest::addColumn<double>("sum");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("text");
        const QString number = "Запрос не отправлен: данные содержат недопустимое число.";
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        QTest::newRow("NaN sum") << nan << "" << number;
        QTest::newRow("infinite sum") << -inf << "" << number;
        // What the writer used to leave behind for a NaN: a key without a value.
        QTest::newRow("broken text") << 0.0 << R"({"pin":"1111","kkm_ofd_id":100213,"operation":0,"sum":})"
                                     << "Запрос не отправлен: данные запроса повреждены.";
        QTest::newRow("no object") << 0.0 << "[1]" << "Запрос не отправлен: данные запроса повреждены.";
    }
    void unwritableBodyIsNotSent()
    {
        QFETCH(double, sum);
        QFETCH(QString, body);
        QFETCH(QString, text);
        DevServiceFixture dev;
        QVERIFY(dev.start());
        AppSettings->setPort(dev.port());
        QWidget form;
        form.resize(500, 400);
        new WaitOverlay(&form);
        form.show();
        ServiceRequest req;
        req.command = "MoneyPlacement";
        if (body.isEmpty())
            req.SetBody(TSimpleMoneyPlacementRequest{"1111", 100213, TMoneyPlacementEnum::MONEY_PLACEMENT_DEPOSIT, sum});
        else
            req.body = body.toStdString();
        bool answered = false;
        RunServiceCommand(&form, &form, req, RoadVariant::MainWindow, [&](const rapidjson::Value&) { answered = true; });
        QVERIFY(OverlayGone(&form));
        QCOMPARE(DialogTitle(&form), QString("Ошибка"));
        QCOMPARE(DialogText(&form), text);
        QTest::qWait(300);
        QVERIFY(!answered);
        QVERIFY(dev.bodies("MoneyPlacement").empty());
        // The same request with a finite sum goes out.
        req.SetBody(TSimpleMoneyPlacementRequest{"1111", 100213, TMoneyPlacementEnum::MONEY_PLACEMENT_DEPOSIT, 5.0});
        QVERIFY(!req.bodyUnwritable);
        RunServiceRequest(&form, &form, req, [&](const HttpResponse& r) { answered = r.Status_Code == 200; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 5000);
        QCOMPARE(dev.bodies("MoneyPlacement").size(), size_t(1));
        dev.stop();
    }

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
        r.Status_Code = status;
        r.Status_Text = "no scheme";
        r.Response_Body = body.toStdString();
        bool ok = false;
        ClassifyResponse(&form, r, RoadVariant(variant), [&](const rapidjson::Value&) { ok = true; });
        QCOMPARE(DialogTitle(&form), title);
        QCOMPARE(DialogText(&form), text);
        QCOMPARE(ok, title.isEmpty() && status == 200);
    }
};

QTEST_MAIN(TestOverlays)
#include "tst_overlays.moc"
