/*
 * Drives Settings through real files in one temporary folder: a test puts bytes at a path or
 * leaves it absent, calls load() or save(), then compares the getters or the raw file content. A
 * second Settings object on the same path often reloads the result, so that a value held only in
 * memory cannot pass for a saved one. Encoding tests replace the code page with table-driven or
 * UTF-8 converters, which makes their outcome independent of the machine. They also read the
 * output back with a small parser that ignores byte-order marks, to show that the file stays
 * readable that way.
 */
#include "Settings.h"

#include <QtTest>

#include "JsonMapping.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <iterator>

namespace {

// Gives an empty array both for an empty file and for one that cannot be opened, so a comparison
// with empty bytes does not prove that the file exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open is recorded as a test failure, but QVERIFY returns from this helper, not from its
// caller. The data is flushed and the file closed when `f` goes out of scope, so a Settings object
// can load it right after the call.
void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Windows' Western code page (1252) as Windows converts: a letter it lacks becomes "?", and the five bytes it
// leaves undefined read as the control characters of the same number.
const char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

Settings::CodePage windows1252()
{
    Settings::CodePage c;
    c.encode = [](const QString& text) {
        QByteArray out;
        for (QChar ch : text) {
            const char16_t u = ch.unicode();
            char b = '?';
            // Outside 0x80..0x9F the byte equals the code unit, as with é, U+00E9 to E9. Other
            // units are searched in the table, where the index gives the byte: € is entry 0 and
            // becomes 0x80. Ж is in neither place and stays "?".
            if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
                b = static_cast<char>(u);
            else if (const auto* at = std::find(std::begin(Cp1252High), std::end(Cp1252High), u);
                     at != std::end(Cp1252High))
                b = static_cast<char>(0x80 + (at - std::begin(Cp1252High)));
            out += b;
        }
        return out;
    };
    c.decode = [](const QByteArray& bytes) {
        QString out;
        for (char b : bytes) {
            // Plain char may be signed; without the cast, bytes from 0x80 up could be negative,
            // miss the table range and turn into wrong letters.
            const auto u = static_cast<unsigned char>(b);
            out += QChar(u >= 0x80 && u < 0xA0 ? Cp1252High[u - 0x80] : char16_t(u));
        }
        return out;
    };
    return c;
}

Settings::CodePage utf8CodePage()
{
    // The braces fill the members in order, the encoder first and the decoder second.
    return {[](const QString& text) { return text.toUtf8(); },
            [](const QByteArray& bytes) { return QString::fromUtf8(bytes); }};
}

// The text fields as the program read its file before it knew a byte-order mark: the whole file decoded from
// the system's code page, then parsed as JSON. Empty when that program could not parse the file (it then
// overwrote it with its defaults).
QStringList readAsBefore(const QByteArray& raw, const Settings::CodePage& codePage)
{
    // A leading byte-order mark gets no special treatment: under windows1252() the bytes EF BB BF
    // become the letters "ï»¿" in front of the JSON text.
    const QByteArray utf8 = codePage.decode(raw).toUtf8();
    rapidjson::Document d;
    zj::parseDocument(d, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    // RapidJSON's operator[] asserts on a missing member, so the nested object is checked before
    // it is used. The host, HTTPScheme and PrinterName keys are a precondition: callers pass files
    // written by save(), which holds them.
    if (d.HasParseError() || !d.IsObject() || !d.HasMember("DefaultTicketFieldsValue"))
        return {};
    auto str = [](const rapidjson::Value& v) { return QString::fromUtf8(v.GetString(), v.GetStringLength()); };
    // The order is host, scheme, section code, printer name; callers list their expected texts in
    // the same order.
    return {str(d["host"]), str(d["HTTPScheme"]), str(d["DefaultTicketFieldsValue"]["SectionCode"]),
            str(d["PrinterName"])};
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the one of the same name. The temporary folder belongs to the object and
// is shared by the whole run, so files other than the settings file outlive the test that made
// them.
class TestSettings : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_path;

private slots:
    // Qt Test calls this before each test function and again before each data row, so every row
    // starts without a settings file.
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        // The name is relative, so this works only after the working folder has been changed
        // above. The result is ignored because on the first run there is nothing to remove.
        QFile::remove(Settings::FileName);
        m_path = m_dir.filePath(Settings::FileName);
    }

    void firstStartWritesDefaults()
    {
        // A program starts with the settings file of its working folder.
        Settings settings(QDir::current().filePath(Settings::FileName).toStdString());
        QCOMPARE(QString::fromStdString(settings.filePath()), m_path);
        // With no file at the path, load() itself creates one, and the rest of the test examines
        // that file.
        settings.load();
        const QByteArray text = readAll(m_path);
        rapidjson::Document d;
        d.Parse(text.constData());
        QVERIFY(d.IsObject());
        const char* keys[] = {"host", "port", "HTTPScheme", "DefaultTicketFieldsValue", "PrinterName"};
        // The count is compared first because the loop below indexes `keys` once per member; a
        // surplus key would run past the array. RapidJSON iterates in file order, so the loop
        // checks the order of the keys as well as their names.
        QCOMPARE(d.MemberCount(), std::size(keys));
        int i = 0;
        for (auto m = d.MemberBegin(); m != d.MemberEnd(); ++m)
            QCOMPARE(m->name.GetString(), keys[i++]);
        QCOMPARE(d["host"].GetString(), "127.0.0.1");
        QCOMPARE(d["port"].GetInt(), 8080);
        QCOMPARE(d["HTTPScheme"].GetString(), "http://");
        const auto& t = d["DefaultTicketFieldsValue"];
        QCOMPARE(t["KKMId"].GetUint(), 0u);
        QCOMPARE(t["OperationType"].GetInt(), -1);
        QCOMPARE(t["TaxationType"].GetInt(), -1);
        QCOMPARE(t["SectionCode"].GetString(), "");
        QCOMPARE(d["PrinterName"].GetString(), "");
        QVERIFY(text.contains('\n')); // indented
        QCOMPARE(settings.url(), std::string("http://127.0.0.1:8080/"));
    }

    void loading_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("operationType");
        QTest::addColumn<QString>("printer");
        QTest::newRow("full") << QByteArray("{\"host\":\"10.0.0.5\",\"port\":9090,\"HTTPScheme\":\"https://\","
            "\"DefaultTicketFieldsValue\":{\"KKMId\":3,\"OperationType\":2,\"TaxationType\":0,\"SectionCode\":\"1\"},"
            "\"PrinterName\":\"PDF\"}") << "10.0.0.5" << 9090 << "https://10.0.0.5:9090/" << 2 << "PDF";
        QTest::newRow("missing host and port")
            << QByteArray("{\"HTTPScheme\":\"http://\"}") << "" << 0 << "http://:0/" << -1 << "";
        QTest::newRow("no ticket fields")
            << QByteArray("{\"host\":\"h\",\"port\":1,\"HTTPScheme\":\"ftp://\",\"PrinterName\":\"P\"}") << "h" << 1
            << "ftp://h:1/" << -1 << "P";
        // Text that does not parse leaves the starting values as they were, unlike an object with
        // missing keys.
        QTest::newRow("invalid json") << QByteArray("{\"host\": \"x\",") << "127.0.0.1" << 8080
                                      << "http://127.0.0.1:8080/" << -1 << "";
        // A value of the wrong type stops the load: what was read before it stays.
        QTest::newRow("wrong type midway")
            << QByteArray("{\"host\":\"partly\",\"port\":\"80\",\"HTTPScheme\":\"https://\",\"PrinterName\":\"P\"}") << "partly"
            << 8080 << "http://partly:8080/" << -1 << "";
        // This is valid JSON but not an object, and it has the same effect as text that does not
        // parse.
        QTest::newRow("array") << QByteArray("[1,2]") << "127.0.0.1" << 8080 << "http://127.0.0.1:8080/" << -1
                               << "";
    }
    void loading()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, url);
        QFETCH(int, operationType);
        QFETCH(QString, printer);
        writeAll(m_path, file);
        Settings s(m_path.toStdString());
        s.load();
        QCOMPARE(QString::fromStdString(s.host()), host);
        QCOMPARE(s.port(), port);
        QCOMPARE(QString::fromStdString(s.url()), url);
        QCOMPARE(s.defaultTicketFields().OperationType, operationType);
        QCOMPARE(QString::fromStdString(s.printerName()), printer);
        QCOMPARE(readAll(m_path), file); // loading never rewrites an existing file
    }

    void nullTicketFieldsKeepTheOtherSettings()
    {
        writeAll(m_path, "{\"host\":\"10.1.2.3\",\"port\":9443,\"HTTPScheme\":\"https://\","
                         "\"DefaultTicketFieldsValue\":null,\"PrinterName\":\"Kitchen\","
                         "\"TrustedCertSuffix\":\".zimvaro.local\",\"ServiceDefaultPin\":\"2468\"}");
        Settings s(m_path.toStdString());
        // Values unlike the defaults are set first, so the checks below prove that a null resets
        // the ticket fields and does not merely leave them untouched.
        s.defaultTicketFields() = TicketFields{7, 2, 1, "5"};
        s.load();
        QCOMPARE(s.host(), std::string("10.1.2.3"));
        QCOMPARE(s.port(), 9443);
        QCOMPARE(s.httpScheme(), std::string("https://"));
        QCOMPARE(s.printerName(), std::string("Kitchen"));
        QCOMPARE(s.trustedCertSuffix(), std::string(".zimvaro.local"));
        QCOMPARE(s.serviceDefaultPin(), std::string("2468"));
        const TicketFields& tf = s.defaultTicketFields();
        QCOMPARE(tf.KKMId, 0u);
        QCOMPARE(tf.OperationType, -1);
        QCOMPARE(tf.TaxationType, -1);
        QCOMPARE(tf.SectionCode, std::string());
        // The next save writes the ticket fields as an object again.
        s.save();
        rapidjson::Document d;
        // The temporary array lives until the end of this statement, and Parse copies the strings
        // into the document, so `d` stays valid afterwards.
        d.Parse(readAll(m_path).constData());
        QVERIFY(d["DefaultTicketFieldsValue"].IsObject());
        QCOMPARE(d["DefaultTicketFieldsValue"]["OperationType"].GetInt(), -1);
    }

    void serviceDefaultPin_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("keyWritten");
        // The macro has to expand to a string literal, since QStringLiteral works on literals at
        // compile time.
        const QString built = QStringLiteral(ZIMVARO_DEFAULT_SERVICE_PIN);
        // The closing brace is left off so that a row can append a further key before it ends the
        // object.
        const QByteArray base = "{\"host\":\"127.0.0.1\",\"port\":8080,\"HTTPScheme\":\"http://\"";
        QTest::newRow("absent: the build's PIN") << base + "}" << built << false;
        // An empty text counts as no PIN at all: the built-in one applies and the key disappears
        // with the next save.
        QTest::newRow("empty: the build's PIN") << base + ",\"ServiceDefaultPin\":\"\"}" << built << false;
        QTest::newRow("set: the file's PIN") << base + ",\"ServiceDefaultPin\":\"9876\"}" << "9876" << true;
    }
    void serviceDefaultPin()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, pin);
        QFETCH(bool, keyWritten);
        // Out of the box the help text has a PIN to quote.
        QVERIFY(!Settings::builtInServiceDefaultPin().empty());
        QCOMPARE(Settings::builtInServiceDefaultPin(), std::string(ZIMVARO_DEFAULT_SERVICE_PIN));
        // Even an object that was never loaded answers with the built-in PIN.
        QCOMPARE(Settings(m_path.toStdString()).serviceDefaultPin(), Settings::builtInServiceDefaultPin());
        writeAll(m_path, file);
        Settings s(m_path.toStdString());
        s.load();
        QCOMPARE(QString::fromStdString(s.serviceDefaultPin()), pin);
        // The build's PIN never reaches the file; a PIN from the file stays there.
        s.save();
        QCOMPARE(readAll(m_path).contains("ServiceDefaultPin"), keyWritten);
    }

    // Absent and false both read as off, yet they are saved differently: an explicit false is
    // written again, while an absent or unusable value leaves no key. Settings therefore has to
    // remember more than the bool that showCashierPages() returns.
    void showCashierPages_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QByteArray>("written"); // what the next save writes for the key; empty: no key
        const QByteArray base = "{\"host\":\"127.0.0.1\",\"port\":8080,\"HTTPScheme\":\"http://\"";
        QTest::newRow("absent: hidden, never written") << base + "}" << false << QByteArray();
        QTest::newRow("true") << base + ",\"ShowCashierPages\":true}" << true << QByteArray("true");
        QTest::newRow("false stays false") << base + ",\"ShowCashierPages\":false}" << false << QByteArray("false");
        QTest::newRow("not a switch: absent") << base + ",\"ShowCashierPages\":\"yes\"}" << false << QByteArray();
        QTest::newRow("null: absent") << base + ",\"ShowCashierPages\":null}" << false << QByteArray();
    }
    void showCashierPages()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, on);
        QFETCH(QByteArray, written);
        writeAll(m_path, file);
        Settings s(m_path.toStdString());
        s.load();
        QCOMPARE(s.showCashierPages(), on);
        QCOMPARE(s.host(), std::string("127.0.0.1")); // the other keys are read as ever
        s.save();
        const QByteArray saved = readAll(m_path);
        QCOMPARE(saved.contains("ShowCashierPages"), !written.isEmpty());
        // The space after the colon comes from save(); the input rows have none, so a match cannot
        // come from the original text.
        if (!written.isEmpty())
            QVERIFY(saved.contains("\"ShowCashierPages\": " + written));
        // Read back, the switch is what it was.
        Settings again(m_path.toStdString());
        again.load();
        QCOMPARE(again.showCashierPages(), on);
    }

    // The cash-box limits: each key read when it is a whole number of hours in 1..8760, and written back only then,
    // so that an older version's file gains no key and a value set by hand survives a save.
    void cashBoxLimits_data()
    {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QList<int>>("limits"); // shift warning, shift limit, offline warning, offline limit
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("absent: the defaults, never written") << QByteArray() << QList<int>{20, 24, 48, 72}
                                                             << QByteArray();
        // The keys are independent of one another: a limit of 12 is accepted although the shift
        // warning stays at its default of 20.
        QTest::newRow("one key set") << QByteArray(",\"ShiftLimitHours\":12") << QList<int>{20, 12, 48, 72}
                                     << QByteArray("\"ShiftLimitHours\": 12");
        // 72 equals the default, but the key stood in the file, so save() keeps it. Comparing the
        // value with the default would not be enough to decide that.
        QTest::newRow("a default written by hand stays")
            << QByteArray(",\"OfflineLimitHours\":72") << QList<int>{20, 24, 48, 72}
            << QByteArray("\"OfflineLimitHours\": 72");
        QTest::newRow("all four") << QByteArray(",\"ShiftWarningHours\":10,\"ShiftLimitHours\":12,"
                                                "\"OfflineWarningHours\":24,\"OfflineLimitHours\":36")
                                  << QList<int>{10, 12, 24, 36} << QByteArray("\"OfflineWarningHours\": 24");
        QTest::newRow("0 hours: absent") << QByteArray(",\"ShiftLimitHours\":0") << QList<int>{20, 24, 48, 72}
                                         << QByteArray();
        // The upper bound is 365 × 24 = 8760 hours, and 8761 is the first value beyond it.
        QTest::newRow("beyond a year: absent") << QByteArray(",\"OfflineLimitHours\":8761")
                                               << QList<int>{20, 24, 48, 72} << QByteArray();
        QTest::newRow("text: absent, the rest still read")
            << QByteArray(",\"ShiftLimitHours\":\"24\",\"PrinterName\":\"P\"") << QList<int>{20, 24, 48, 72}
            << QByteArray();
        QTest::newRow("fraction: absent") << QByteArray(",\"ShiftWarningHours\":20.5") << QList<int>{20, 24, 48, 72}
                                          << QByteArray();
    }
    void cashBoxLimits()
    {
        QFETCH(QByteArray, keys);
        QFETCH(QList<int>, limits);
        QFETCH(QByteArray, written);
        // The fragments in `keys` begin with their own comma, so an empty one still leaves valid
        // JSON.
        writeAll(m_path, "{\"host\":\"127.0.0.1\",\"port\":8080,\"HTTPScheme\":\"http://\"" + keys + "}");
        Settings s(m_path.toStdString());
        s.load();
        const CashBoxLimits l = s.cashBoxLimits();
        // The extra parentheses are needed: the preprocessor would otherwise split QCOMPARE's
        // arguments at the commas inside the braces.
        QCOMPARE((QList<int>{l.shiftWarningHours, l.shiftLimitHours, l.offlineWarningHours, l.offlineLimitHours}),
                 limits);
        s.save();
        const QByteArray saved = readAll(m_path);
        // The four limit keys all end in "Hours", so one search shows whether any of them was
        // written.
        QCOMPARE(saved.contains("Hours"), !written.isEmpty());
        QVERIFY2(written.isEmpty() || saved.contains(written), saved.constData());
        Settings again(m_path.toStdString());
        again.load();
        QVERIFY(again.cashBoxLimits() == l);
        // Set in the program, a value is written only when it is not the default.
        CashBoxLimits changed;
        // The other three values are defaults. In the row that loaded a shift limit of 12, setting
        // it back to 24 this way has to remove its key, even though the file held one.
        changed.offlineLimitHours = 48;
        again.setCashBoxLimits(changed);
        again.save();
        const QByteArray resaved = readAll(m_path);
        QVERIFY2(resaved.contains("\"OfflineLimitHours\": 48") && !resaved.contains("ShiftLimitHours"),
                 resaved.constData());
    }

    void saveDropsUnknownKeysAndNeverWritesThePin()
    {
        QByteArray file = "{\"host\":\"a\",\"port\":1,\"HTTPScheme\":\"http://\",\"Extra\":[1],\"PrinterName\":\"Ё\"}";
#ifdef Q_OS_WIN
        file.prepend("\xEF\xBB\xBF"); // the text is UTF-8, which a Windows code page is not
#endif
        writeAll(m_path, file);
        Settings s(m_path.toStdString());
        s.load();
        s.setPinCode("SECRET-4321");
        s.defaultTicketFields().SectionCode = "7";
        s.save();
        const QByteArray text = readAll(m_path);
        QVERIFY(!text.contains("Extra"));
        QVERIFY(!text.contains("SECRET-4321"));
        // The search is case-sensitive: it would find a key such as "pin" but not the "Pin" in
        // ServiceDefaultPin.
        QVERIFY(!text.contains("pin"));
        QVERIFY(!text.contains("TrustedCertSuffix"));
        Settings again(m_path.toStdString());
        again.load();
        QCOMPARE(again.printerName(), std::string("Ё"));
        QCOMPARE(again.defaultTicketFields().SectionCode, std::string("7"));
        QVERIFY(again.pinCode().empty());
        // Optional keys appear only once set, and load back.
        again.setTrustedCertSuffix(".zimvaro.local");
        again.save();
        Settings third(m_path.toStdString());
        third.load();
        QCOMPARE(third.trustedCertSuffix(), std::string(".zimvaro.local"));
        QVERIFY(readAll(m_path).contains("TrustedCertSuffix"));
    }

    void failedSaveKeepsOldFile()
    {
        // Saving into a folder that does not exist fails silently.
        Settings s(m_dir.filePath("missing/dir/ZimvaroConfig.conf").toStdString());
        // save() gives the caller no result here, so the missing file is the only sign of the
        // failure.
        s.save();
        QVERIFY(!QFile::exists(m_dir.filePath("missing/dir/ZimvaroConfig.conf")));
        // An atomic save leaves no temporary files behind.
        Settings ok(m_path.toStdString());
        ok.save();
        // The whole folder is compared, so a test that leaves another plain file in it must be
        // declared after this one.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{Settings::FileName});
    }

    void fileMarkedAsUtf8IsReadAsUtf8()
    {
        // What a system whose code page lacks a text's letters writes: UTF-8 behind a byte-order mark.
        writeAll(m_path, "\xEF\xBB\xBF{\"host\":\"a\",\"port\":1,\"PrinterName\":\"Касса Ё\"}");
        Settings s(m_path.toStdString());
        s.load();
        QCOMPARE(s.host(), std::string("a"));
        QCOMPARE(s.printerName(), std::string("Касса Ё"));
        s.save();
        Settings again(m_path.toStdString());
        again.load();
        QCOMPARE(again.printerName(), std::string("Касса Ё"));
    }

    // Written where the code page lacks some letters, the file stays plain text of that code page, the letters it
    // lacks escaped, and the program as it was before reads every text back exactly.
    void textsTheCodePageLacks_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QByteArray>("written"); // how the printer's name stands in the file
        QTest::newRow("Western letters stay letters")
            << "Caf\u00e9 M\u00fcller \u20ac" << "1" << QByteArray("\"Caf\xE9 M\xFCller \x80\"");
        QTest::newRow("Cyrillic escaped") << "Касса №1" << "Отдел"
                                          << QByteArray("\"\\u041A\\u0430\\u0441\\u0441\\u0430 \\u21161\"");
        QTest::newRow("Western kept beside escaped") << "Caf\u00e9 Ж" << "" << QByteArray("\"Caf\xE9 \\u0416\"");
        // U+1F9FE less 0x10000 is 0xF9FE; its upper ten bits, 0x3E, give D83E, and its lower ten,
        // 0x1FE, give DDFE.
        QTest::newRow("beyond the BMP: a surrogate pair")
            << "Чек \U0001F9FE" << "7" << QByteArray("\"\\u0427\\u0435\\u043A \\uD83E\\uDDFE\"");
        QTest::newRow("quote and backslash still escaped by JSON")
            << "\"Ж\"\\x" << "" << QByteArray("\"\\\"\\u0416\\\"\\\\x\"");
    }
    void textsTheCodePageLacks()
    {
        QFETCH(QString, printer);
        QFETCH(QString, section);
        QFETCH(QByteArray, written);
        Settings s(m_path.toStdString());
        s.setCodePage(windows1252());
        // The Cyrillic host puts letters that 1252 lacks into every row, including the one whose
        // printer name fits the code page.
        s.setHost("касса.local");
        s.setPrinterName(printer.toStdString());
        s.defaultTicketFields().SectionCode = section.toStdString();
        s.save();
        const QByteArray raw = readAll(m_path);
        const QStringList expected{"касса.local", "http://", section, printer};
        // An encoder that let a missing letter through as "?" would fail here, because the lost
        // letter cannot be recovered from the file.
        QCOMPARE(readAsBefore(raw, windows1252()), expected);
        QVERIFY2(!raw.startsWith("\xEF\xBB\xBF"), raw.constData());
        QVERIFY2(raw.contains("\"PrinterName\": " + written), raw.constData());
        QVERIFY(raw.contains("\"host\": \"\\u043A\\u0430\\u0441\\u0441\\u0430.local\""));
        Settings again(m_path.toStdString());
        // The code page has to be set before load(), since a byte such as E9 for é can only be
        // read with the right one.
        again.setCodePage(windows1252());
        again.load();
        QCOMPARE(QString::fromStdString(again.host()), expected[0]);
        QCOMPARE(QString::fromStdString(again.defaultTicketFields().SectionCode), section);
        QCOMPARE(QString::fromStdString(again.printerName()), printer);
    }

    // Where every letter fits the code page the file is its plain encoding, byte for byte; a UTF-8 system
    // writes Cyrillic as it is.
    void textsTheCodePageHoldsArePlain_data()
    {
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QString>("printer");
        QTest::newRow("1252, Western letters") << false << "Caf\u00e9 \u20ac";
        // The receipt sign stays as its four UTF-8 bytes; no surrogate escapes appear when the
        // code page can hold the character.
        QTest::newRow("UTF-8, Cyrillic") << true << "Касса №1 \U0001F9FE";
    }
    void textsTheCodePageHoldsArePlain()
    {
        QFETCH(bool, utf8);
        QFETCH(QString, printer);
        const Settings::CodePage codePage = utf8 ? utf8CodePage() : windows1252();
        Settings s(m_path.toStdString());
        s.setCodePage(codePage);
        s.setPrinterName(printer.toStdString());
        s.save();
        // This fixes the exact layout: two spaces per level, this key order and no line break at
        // the end. The printer name is inserted unescaped, so rows must not use quotes,
        // backslashes or control characters in it.
        const QString text = "{\n  \"host\": \"127.0.0.1\",\n  \"port\": 8080,\n  \"HTTPScheme\": \"http://\",\n"
                             "  \"DefaultTicketFieldsValue\": {\n    \"KKMId\": 0,\n    \"OperationType\": -1,\n"
                             "    \"TaxationType\": -1,\n    \"SectionCode\": \"\"\n  },\n  \"PrinterName\": \"" +
                             printer + "\"\n}";
        QCOMPARE(readAll(m_path), codePage.encode(text));
    }

    // A file the last version marked as UTF-8 is read, and the next save writes it as the code page's text.
    void markedFileIsRewrittenInTheCodePage()
    {
        writeAll(m_path, "\xEF\xBB\xBF{\"host\":\"a\",\"port\":1,\"HTTPScheme\":\"http://\",\"PrinterName\":\"Касса Ё\"}");
        Settings s(m_path.toStdString());
        s.setCodePage(windows1252());
        // The mark outranks the code page set above. Read as 1252, the two UTF-8 bytes of Ё, D0
        // 81, would come out as Ð and a control character.
        s.load();
        QCOMPARE(s.printerName(), std::string("Касса Ё"));
        s.save();
        const QByteArray raw = readAll(m_path);
        QVERIFY(!raw.startsWith("\xEF\xBB\xBF"));
        // The section code is empty because the input had no ticket fields and save() writes their
        // defaults.
        QCOMPARE(readAsBefore(raw, windows1252()), QStringList({"a", "http://", "", "Касса Ё"}));
    }

    void symbolicLinkIsFollowed()
    {
#ifdef Q_OS_WIN
        // QSKIP returns from the test, so on Windows the code below is compiled but not run.
        QSKIP("QFile::link makes a shortcut (.lnk) on Windows, not a symbolic link");
#endif
        // This file stays in the shared folder after the test, because init() removes nothing but
        // the settings name.
        const QString real = m_dir.filePath("real.conf");
        writeAll(real, "{\"host\":\"linked\",\"port\":5}");
        // The first argument is the target and the second the new link. Linking fails if the name
        // is taken, so it relies on init() having removed the settings file.
        QVERIFY(QFile::link(real, m_path));
        Settings s(m_path.toStdString());
        s.load();
        QCOMPARE(s.host(), std::string("linked"));
        s.setPort(6);
        s.save();
        // Replacing the file at the link's own path would turn the link into a plain file and
        // leave the target with port 5. The target's first text has no 6, so finding one shows
        // that the save reached it.
        QVERIFY(QFileInfo(m_path).isSymLink());
        QVERIFY(readAll(real).contains("6"));
        // Removing a symbolic link deletes the link itself, not the file it points to.
        QFile::remove(m_path);
    }
};

// The guiless main creates a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
