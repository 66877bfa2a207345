/*
 * Checks the error texts and the measure units twice over: through their lookup functions and
 * through the raw JSON behind them. The data-driven slots pass codes to errorTextByCode and
 * measureNameByCode and expect an empty string where nothing matches. The other slots parse the
 * whole JSON and compare its length, member order and end entries with the declared constants. The
 * slots share no state, so their order does not matter.
 */
#include "MeasureUnits.h"
#include "ErrorCatalogue.h"

#include <QtTest>

#include <rapidjson/document.h>

#include <set>

class TestCatalogues : public QObject
{
    Q_OBJECT
private slots:
    void errorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("pin") << 5 << "Введен неправильный ПИН-код. Проверьте и введите правильный ПИН";
        QTest::newRow("pin 403") << 403 << "Введен неправильный ПИН-код. Проверьте и введите правильный ПИН.";
        QTest::newRow("slash") << 2 << "Ошибка в введенных данных/Проверьте введенные данные";
        QTest::newRow("cash") << 58
                              << "В кассе недостаточно наличных для проведения операции. Проверьте сумму или "
                                 "добавьте средства";
        QTest::newRow("ofd list") << 91 << "Список ОФД пустой.";
        // A code without an entry gives an empty text, not an error; 0 and negative numbers behave
        // the same way.
        QTest::newRow("gap") << 6 << "";
        QTest::newRow("zero") << 0 << "";
        QTest::newRow("negative") << -1 << "";
    }
    void errorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(errorTextByCode(code)), text);
    }

    void errorCatalogueShape()
    {
        rapidjson::Document d;
        // The length is passed along, so the parser does not depend on a terminating null byte.
        d.Parse(errorCatalogue().data(), errorCatalogue().size());
        QVERIFY(d.IsArray());
        QCOMPARE(std::size_t(d.Size()), ErrorCatalogueSize);
        std::set<int> codes;
        const char* keys[] = {"error_code", "txt_const", "description", "full_description_rus",
                              "full_description_kaz"};
        for (const auto& e : d.GetArray()) {
            // The count is checked before the loop: QCOMPARE leaves the slot on failure, which
            // keeps keys[i] within its five elements.
            QCOMPARE(e.MemberCount(), 5u);
            int i = 0;
            for (auto m = e.MemberBegin(); m != e.MemberEnd(); ++m, ++i) {
                QCOMPARE(m->name.GetString(), keys[i]);
                // Member 0, error_code, is a number; the four after it must be non-empty strings.
                if (i > 0)
                    QVERIFY(m->value.IsString() && m->value.GetStringLength() > 0);
            }
            // insert reports false in second for a code seen before, so a duplicate entry fails
            // here.
            QVERIFY(codes.insert(e["error_code"].GetInt()).second);
        }
        // std::set keeps its elements sorted, so the last one is the highest code.
        QCOMPARE(*codes.rbegin(), 403);
    }

    void measureUnits_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("piece") << "796" << "name_ru" << "Штука";
        QTest::newRow("piece short") << "796" << "short_name_ru" << "шт";
        QTest::newRow("metre") << "006" << "name_ru" << "Метр";
        // Codes are compared as text: "006" finds the metre, "6" finds nothing.
        QTest::newRow("no zeros") << "6" << "name_ru" << "";
        QTest::newRow("empty") << "" << "name_ru" << "";
        QTest::newRow("unknown") << "166" << "name_ru" << "";
        QTest::newRow("missing key") << "796" << "nope" << "";
        QTest::newRow("kazakh") << "021" << "name_kz" << "Өткел қума метр";
    }
    void measureUnits()
    {
        QFETCH(QString, code);
        QFETCH(QString, key);
        QFETCH(QString, name);
        QCOMPARE(QString::fromStdString(measureNameByCode(code.toStdString(), key.toStdString())), name);
    }

    void measureUnitOrder()
    {
        rapidjson::Document d;
        // The :: is needed because the slot measureUnits hides the free function of the same name.
        d.Parse(::measureUnits().data(), ::measureUnits().size());
        QCOMPARE(std::size_t(d.Size()), MeasureUnitCount);
        QCOMPARE(d[0]["name_ru"].GetString(), "Штука");
        QCOMPARE(d[rapidjson::SizeType(MeasureUnitCount - 1)]["name_ru"].GetString(), "Метр кубический");
        auto m = d[0].MemberBegin();
        for (const char* k : {"name_ru", "name_kz", "short_name_kz", "short_name_ru", "code"})
            QCOMPARE((m++)->name.GetString(), k);
    }
};

QTEST_GUILESS_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
