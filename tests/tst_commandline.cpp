// The program's command line, run as users and scripts run it: a separate process with no display and an
// environment that holds nothing but PATH.
#include <QtTest>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

// A data row becomes one run of the program in a fresh temporary directory. It is judged by its
// exit code, both output streams and the files it leaves behind.
class TestCommandLine : public QObject
{
    Q_OBJECT
private:
    struct Run
    {
        // These defaults survive when the program cannot start or overruns its time, so such a run
        // fails the NormalExit check and is not taken for an answer.
        QProcess::ExitStatus status = QProcess::CrashExit;
        int code = -1;
        QString out, err;
    };

    // Runs the built program in an empty working directory.
    static Run runProgram(const QStringList& args, const QString& workDir)
    {
        QProcess p;
        // A default-constructed environment is empty rather than a copy of this process's own, so
        // a display variable set for the tests does not reach the program.
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(workDir);
        p.start(QStringLiteral(ZIMVARO_CONFIG_EXE), args);
        Run r;
        // A program that opens a window and waits, instead of answering and leaving, ends up in
        // this branch after 20 seconds and does not hang the test.
        if (!p.waitForStarted(10000) || !p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished(5000);
            return r;
        }
        r.status = p.exitStatus();
        r.code = p.exitCode();
        // Read after the exit, when both streams are complete. The messages are Cyrillic, hence
        // the UTF-8 decoding.
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private slots:
    void answersWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("exactOut");     // compared whole when not empty
        QTest::addColumn<QStringList>("outHas");   // each must appear in stdout
        QTest::addColumn<QStringList>("errHas");   // each must appear in stderr; stderr empty when none

        const QString version = "ZimvaroConfig 1.0.4\n";
        const QStringList helpLines{"Использование: ZimvaroConfig", "--help", "--version"};
        const QStringList noErr;
        const QString seeHelp = "ZimvaroConfig --help";

        QTest::newRow("version") << QStringList{"--version"} << 0 << version << QStringList{} << noErr;
        QTest::newRow("help") << QStringList{"--help"} << 0 << QString() << helpLines << noErr;
        QTest::newRow("short help") << QStringList{"-h"} << 0 << QString() << helpLines << noErr;
        // Help is answered with exit code 0 even after an unknown option. --version has no such
        // precedence: behind -x the run ends with 2.
        QTest::newRow("help wins over a wrong option")
            << QStringList{"--bogus", "--help"} << 0 << QString() << helpLines << noErr;
        // "offscreen" must be consumed as the value of -platform; otherwise it would count as a
        // stray argument and give 2.
        QTest::newRow("Qt option before version")
            << QStringList{"-platform", "offscreen", "--version"} << 0 << version << QStringList{} << noErr;
        // The value sits inside the argument, so the next argument must still be read as an option
        // of its own.
        QTest::newRow("Qt option with inline value")
            << QStringList{"-style=fusion", "--version"} << 0 << version << QStringList{} << noErr;
        QTest::newRow("unknown long option")
            << QStringList{"--bogus"} << 2 << QString() << QStringList{}
            << QStringList{"Неизвестный параметр командной строки: «--bogus»", seeHelp};
        QTest::newRow("unknown option before version")
            << QStringList{"-x", "--version"} << 2 << QString() << QStringList{}
            << QStringList{"Неизвестный параметр командной строки: «-x»", seeHelp};
        QTest::newRow("stray argument")
            << QStringList{"receipt.txt"} << 2 << QString() << QStringList{}
            << QStringList{"Лишний аргумент командной строки: «receipt.txt»", seeHelp};
        // Nothing follows the option, so there is no value to consume, and the message has to name
        // the option.
        QTest::newRow("Qt option without its value")
            << QStringList{"-platform"} << 2 << QString() << QStringList{}
            << QStringList{"После параметра «-platform» нужно значение", seeHelp};
    }

    void answersWithoutDisplay()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, exactOut);
        QFETCH(QStringList, outHas);
        QFETCH(QStringList, errHas);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const Run r = runProgram(args, dir.path());
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.code, exitCode);
        if (!exactOut.isEmpty())
            QCOMPARE(r.out, exactOut);
        for (const QString& s : outHas)
            QVERIFY2(r.out.contains(s), qPrintable(r.out));
        // The two streams exclude each other: a row without expected errors wants stderr empty,
        // and a row with them wants stdout empty. That is why the failing rows can leave exactOut
        // empty.
        if (errHas.isEmpty())
            QCOMPARE(r.err, QString());
        else
            QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        for (const QString& s : errHas)
            QVERIFY2(r.err.contains(s), qPrintable(r.err));
        // Answering the command line writes no settings file and nothing else.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
