/*
 * Starts the built program as a child process and judges it by its exit code and by what it writes
 * to standard error. Each case arranges the two .env files, calls run() and checks the result.
 * init() clears the user's file before each case, but assets/.env stays from one case to the next,
 * so a case that depends on it writes or removes it first.
 */
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include "app/single_instance.h"
#include "test_program.h"

// Runs the real program from a copy beside its own assets directory, as it is installed.
class TestAppStartup : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString program_;

    // `exitCode` is the child's own code, -1 when it did not finish and -2 when it crashed, so a
    // comparison with 0 catches all of these.
    struct Run {
        int exitCode;
        QString stderrText;
    };
    Run run(const QProcessEnvironment& extra = {}) {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        // Lets the program draw without a display, so the test also runs on a machine that has
        // none.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELMO_EXIT_AFTER_FIRST_FRAME", "1");
        // The user's configuration and runtime directories of this test only.
        env.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", dir_.filePath("runtime"));
        // Inserted last, so a caller's values win over the ones set above.
        env.insert(extra);
        p.setProcessEnvironment(env);
        // Some directory other than the program's own, so assets/.env cannot be found merely
        // through the current directory.
        p.setWorkingDirectory(QDir::tempPath());
        p.start(program_, {});
        // Also false when the program could not be started at all, so -1 does not always mean that
        // a minute went by.
        if (!p.waitForFinished(60000)) {
            p.kill();
            return {-1, "did not finish"};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromUtf8(p.readAllStandardError())};
    }
    void writeEnv(const QByteArray& content, const QString& relative = "assets/.env") {
        QFile f(dir_.filePath(relative));
        // A failed QVERIFY returns from this helper only: the case is marked as failed, but its
        // remaining lines still run.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        program_ = dir_.filePath("velmo");
        QVERIFY(QFile::copy(VELMO_APP_BINARY, program_));
        QVERIFY(QDir(dir_.path()).mkpath("assets"));
        // Created in advance because opening a file for writing does not create its missing
        // directories.
        QVERIFY(QDir(dir_.path()).mkpath("config/velmo"));
        QVERIFY(QDir(dir_.path()).mkpath("runtime"));
        // A runtime directory is expected to be open to its owner alone.
        QVERIFY(QFile::setPermissions(dir_.filePath("runtime"), QFileDevice::ReadOwner |
                                                                    QFileDevice::WriteOwner |
                                                                    QFileDevice::ExeOwner));
    }
    // Runs before every case and every data row. A missing file is no error here.
    void init() { QFile::remove(dir_.filePath("config/velmo/.env")); }

    // Without a usable configuration the program asks for the server on its first screen;
    // the console says why, for whoever started it from a terminal.
    void withoutConfigurationItAsksForTheServer() {
        QFile::remove(dir_.filePath("assets/.env"));
        const auto result = run();
        QVERIFY2(result.exitCode == 0, qPrintable(result.stderrText));
        QVERIFY2(result.stderrText.contains("not found"), qPrintable(result.stderrText));
        QVERIFY2(result.stderrText.contains("asking for the server"),
                 qPrintable(result.stderrText));
        // Both places a user can put the file are named.
        QVERIFY2(result.stderrText.contains(dir_.filePath("config/velmo/.env")),
                 qPrintable(result.stderrText));
        QVERIFY2(result.stderrText.contains(dir_.filePath("assets/.env")),
                 qPrintable(result.stderrText));
    }

    void theUsersConfigurationWinsOverTheAssets() {
        // In the first half the assets file is usable and the user's file holds only a comment.
        // The message about the user's file shows that it is chosen even then, with no falling
        // back to the assets.
        writeEnv("API_URL=http://127.0.0.1:1\nAPP_NAME=Velmo\n");
        writeEnv("# nothing here\n", "config/velmo/.env");
        auto result = run();
        QVERIFY2(result.exitCode == 0, qPrintable(result.stderrText));
        QVERIFY2(result.stderrText.contains(dir_.filePath("config/velmo/.env") + " is empty"),
                 qPrintable(result.stderrText));

        // In the second half only the user's file exists, so not being asked for the server proves
        // that its address was used.
        QFile::remove(dir_.filePath("assets/.env"));
        writeEnv("API_URL=http://127.0.0.1:1\nAPP_NAME=Velmo\n", "config/velmo/.env");
        result = run();
        QVERIFY2(result.exitCode == 0, qPrintable(result.stderrText));
        QVERIFY2(!result.stderrText.contains("asking for the server"),
                 qPrintable(result.stderrText));
    }

    void aSecondStartBringsTheFirstForwardAndLeaves() {
        // This test stands in for the running program on the child's socket.
        SingleInstance running(dir_.filePath("runtime/velmo.sock"));
        // Claimed before the child starts, so the child is certain to come second.
        QVERIFY(running.claim());
        running.acceptActivations();
        QSignalSpy activated(&running, &SingleInstance::activationRequested);
        QFile::remove(dir_.filePath("assets/.env"));  // it must leave before reading it
        const auto result = run();
        QVERIFY2(result.exitCode == 0, qPrintable(result.stderrText));
        QVERIFY2(result.stderrText.contains("already running"), qPrintable(result.stderrText));
        // run() blocks without turning this thread's event loop, so the signal may arrive only
        // during wait(). The count is looked at first because wait() needs a new signal and would
        // time out on one already received.
        QVERIFY(activated.count() == 1 || activated.wait());
    }

    // The three rows separate two messages: a file with no settings "is empty", while a missing
    // API_URL or a host name without a scheme "is not usable".
    void anAddressThatIsNotUsableIsAskedForAgain_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("said");
        QTest::newRow("empty file") << QByteArray("# nothing here\n") << "is empty";
        QTest::newRow("no API_URL") << QByteArray("APP_NAME=Velmo\n") << "is not usable";
        QTest::newRow("not http") << QByteArray("API_URL=rastreo.ejemplo.com\n") << "is not usable";
    }
    void anAddressThatIsNotUsableIsAskedForAgain() {
        QFETCH(QByteArray, content);
        QFETCH(QString, said);
        // Goes to assets/.env, which is the file that counts here because init() has removed the
        // user's.
        writeEnv(content);
        const auto result = run();
        QVERIFY2(result.exitCode == 0, qPrintable(result.stderrText));
        QVERIFY2(result.stderrText.contains(said), qPrintable(result.stderrText));
        QVERIFY2(result.stderrText.contains("asking for the server"),
                 qPrintable(result.stderrText));
    }

    void aConfigurationThatCannotBeReadIsAskedForAgain() {
        // A folder where the file should be: unreadable as a file for every user.
        QVERIFY(QDir(dir_.path()).mkpath("config/velmo/.env"));
        const auto result = run();
        // Removed before the checks, because a failing check leaves the function at once and
        // init() cannot remove a folder with QFile::remove.
        QDir(dir_.filePath("config/velmo/.env")).removeRecursively();
        QVERIFY2(result.exitCode == 0, qPrintable(result.stderrText));
        QVERIFY2(result.stderrText.contains("cannot be read"), qPrintable(result.stderrText));
    }

    // No server is started for this address, so the first screen has to appear without an answer
    // from it.
    void withAConfigurationItReachesItsFirstFrame() {
        writeEnv("API_URL=http://127.0.0.1:1\nAPP_NAME=Velmo\n");
        const auto result = run();
        QVERIFY2(result.exitCode == 0, qPrintable(result.stderrText));
    }
};

// This process needs no GUI of its own, since the windows belong to the child.
VELMO_TEST_GUILESS_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
