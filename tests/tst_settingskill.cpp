// The settings file under SIGKILL at random moments of a stream of saves: afterwards it always parses and
// holds either the last completed save or the one that was on its way, byte for byte.
#include "Settings.h"
#include "SettingsGeneration.h"

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads what the saver wrote into `out` until `stop` is in it or the pipe ends; false at the end of the pipe.
bool readUntil(int fd, QByteArray& out, const QByteArray& stop)
{
    char buf[4096];
    while (stop.isEmpty() || !out.contains(stop)) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out.append(buf, n);
    }
    return true;
}

} // namespace

class TestSettingsKill : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QTemporaryDir m_scratch;
    std::map<uint32_t, QByteArray> m_expected;

    // The exact bytes that save number `n` writes.
    const QByteArray& expectedFile(uint32_t n)
    {
        auto it = m_expected.find(n);
        if (it != m_expected.end())
            return it->second;
        const QString path = m_scratch.filePath(Settings::FileName);
        Settings s(path.toStdString());
        applySettingsGeneration(s, n);
        s.save();
        return m_expected[n] = readAll(path);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_scratch.isValid());
        QVERIFY(QFileInfo(QStringLiteral(SETTINGS_SAVER)).isExecutable());
    }

    void killedSaveLeavesOldOrNewFile_data()
    {
        QTest::addColumn<int>("kills");
        QTest::addColumn<int>("maxDelayMicroseconds");
        // Right after start-up (often inside the first save) and spread over many saves.
        QTest::newRow("early") << 150 << 1500;
        QTest::newRow("spread") << 150 << 20000;
    }

    void killedSaveLeavesOldOrNewFile()
    {
        QFETCH(int, kills);
        QFETCH(int, maxDelayMicroseconds);
        const QString path = m_dir.filePath(Settings::FileName);
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        qInfo("seed %u", seed);

        // Generation 0 is in place before the first kill.
        uint32_t current = 0;
        QVERIFY(QFile::remove(path) || !QFileInfo::exists(path));
        {
            Settings s(path.toStdString());
            applySettingsGeneration(s, current);
            s.save();
        }
        QCOMPARE(readAll(path), expectedFile(current));

        int landedOnNew = 0;
        for (int i = 0; i < kills; ++i) {
            int fds[2];
            QCOMPARE(pipe(fds), 0);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, fds[0]);
            posix_spawn_file_actions_addclose(&actions, fds[1]);
            const std::string file = path.toStdString();
            const std::string first = std::to_string(current);
            char* argv[] = {const_cast<char*>(SETTINGS_SAVER), const_cast<char*>(file.c_str()),
                            const_cast<char*>(first.c_str()), nullptr};
            pid_t pid = 0;
            const int spawned = posix_spawn(&pid, SETTINGS_SAVER, &actions, nullptr, argv, environ);
            posix_spawn_file_actions_destroy(&actions);
            close(fds[1]);
            QCOMPARE(spawned, 0);

            QByteArray said;
            const bool ready = readUntil(fds[0], said, "ready\n");
            if (ready)
                usleep(random.bounded(maxDelayMicroseconds + 1));
            ::kill(pid, SIGKILL);
            int status = 0;
            QCOMPARE(waitpid(pid, &status, 0), pid);
            readUntil(fds[0], said, {});
            close(fds[0]);
            QVERIFY2(ready, said.constData());
            QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the saver ended on its own");

            // The last save the saver reported as done; the next one may have been done too, unreported.
            uint32_t done = current;
            const QList<QByteArray> lines = said.split('\n');
            for (const QByteArray& line : lines) {
                bool ok = false;
                const uint32_t n = line.toUInt(&ok);
                if (ok)
                    done = n;
            }
            const QByteArray now = readAll(path);
            const bool isOld = now == expectedFile(done);
            const bool isNew = now == expectedFile(done + 1);
            if (!isOld && !isNew)
                QFAIL(qPrintable(QStringLiteral("kill %1: after save %2 the file is neither save %2 nor %3:\n%4")
                                     .arg(i)
                                     .arg(done)
                                     .arg(done + 1)
                                     .arg(QString::fromUtf8(now.left(400)))));
            current = isNew ? done + 1 : done;
            landedOnNew += isNew;

            // And it parses: a fresh start reads that generation's values.
            Settings loaded(file);
            loaded.load();
            Settings want("unused");
            applySettingsGeneration(want, current);
            QCOMPARE(loaded.host(), want.host());
            QCOMPARE(loaded.port(), want.port());
            QCOMPARE(loaded.printerName(), want.printerName());
            QCOMPARE(loaded.defaultTicketFields().KKMId, current);
            QCOMPARE(readAll(path), now); // loading an existing file does not write it
        }
        qInfo("%d kills, %d of them after an unreported completed save; last save %u", kills, landedOnNew, current);
        // A kill between linking the finished temporary file into the folder and renaming it over the settings
        // leaves that file behind under the settings' name plus six random letters. It is never half-written:
        // every file left beside the settings holds one whole save.
        QDir dir(m_dir.path());
        int leftOver = 0;
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (name == Settings::FileName)
                continue;
            ++leftOver;
            QVERIFY2(name.startsWith(Settings::FileName + QLatin1Char('.')), qPrintable(name));
            Settings left(dir.filePath(name).toStdString());
            left.load();
            const QByteArray text = readAll(dir.filePath(name));
            QVERIFY2(left.defaultTicketFields().KKMId > 0 &&
                         text == expectedFile(left.defaultTicketFields().KKMId),
                     qPrintable(name));
            QVERIFY(dir.remove(name));
        }
        qInfo("%d temporary files left by the kills, each a whole save", leftOver);
        // Kills spread over milliseconds let saves through; the early ones may all land before the first save is
        // done (a sanitizer build starts the saver slowly), which still shows the old file is kept.
        if (maxDelayMicroseconds > 5000)
            QVERIFY(current > 0);
    }
};

QTEST_GUILESS_MAIN(TestSettingsKill)
#include "tst_settingskill.moc"
