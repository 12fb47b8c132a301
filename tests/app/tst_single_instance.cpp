#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/single_instance.h"
#include "test_program.h"

// The first claim takes the lock and listens; a later claim asks the first to come forward
// and reports that it should leave; a request held until the window exists; a file left by
// an ended process does not stop a new start; the socket never lands in a shared place; two
// processes starting at once end as one instance.
class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path() const { return dir_.filePath("velmo.sock"); }

    static void makeDir(const QString& path, QFileDevice::Permissions mode) {
        QVERIFY(QDir().mkpath(path));
        QVERIFY(QFile::setPermissions(path, mode));
    }
    static constexpr auto kPrivate =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

private slots:
    void aSecondClaimActivatesTheFirst() {
        SingleInstance first(path());
        QVERIFY(first.claim());
        QVERIFY(first.isListening());
        QVERIFY(first.holdsLock());
        first.acceptActivations();
        QSignalSpy activated(&first, &SingleInstance::activationRequested);

        SingleInstance second(path());
        QVERIFY(!second.claim());
        QVERIFY(!second.isListening());
        QVERIFY(!second.holdsLock());
        QVERIFY(activated.wait());
        QCOMPARE(activated.count(), 1);
        // The live socket is still there for the next start.
        QVERIFY(first.isListening());
        QVERIFY(QFile::exists(path()));
    }

    void aRequestBeforeTheWindowExistsIsHonouredOnceItDoes() {
        SingleInstance first(path());
        QVERIFY(first.claim());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);
        SingleInstance second(path());
        QVERIFY(!second.claim());
        SingleInstance third(path());
        QVERIFY(!third.claim());
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(activated.count(), 0);
        // Both requests were read (the connections close) before the window exists.
        QTRY_COMPARE(first.findChildren<QLocalSocket*>().size(), 0);
        first.acceptActivations();
        QCOMPARE(activated.count(), 1);
    }

    void otherBytesOnTheSocketActivateNothing() {
        SingleInstance first(path());
        QVERIFY(first.claim());
        first.acceptActivations();
        QSignalSpy activated(&first, &SingleInstance::activationRequested);
        QLocalSocket stranger;
        stranger.connectToServer(path());
        QVERIFY(stranger.waitForConnected(5000));
        stranger.write("raise the window please\n");
        QVERIFY(stranger.waitForBytesWritten(5000));
        QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(activated.count(), 0);
    }

    void aFileLeftAtThePathIsReplaced() {
        {
            QFile stale(path());
            QVERIFY(stale.open(QIODevice::WriteOnly));
        }
        SingleInstance first(path());
        QVERIFY(first.claim());
        QVERIFY(first.isListening());
    }

    void aLockAndSocketLeftByAKilledProcessAreTakenOver() {
        QTemporaryDir box;
        const QString socket = box.filePath("velmo.sock");
        QProcess killed;
        killed.start(VELMO_CLAIMER, {socket});
        QTRY_VERIFY_WITH_TIMEOUT(killed.canReadLine(), 20000);
        QCOMPARE(killed.readLine().trimmed(), QByteArray("first"));
        killed.kill();  // no clean-up: the lock file and the socket file stay
        QVERIFY(killed.state() == QProcess::NotRunning || killed.waitForFinished());
        QVERIFY(QFile::exists(socket + ".lock"));
        QVERIFY(QFile::exists(socket));
        SingleInstance next(socket);
        QVERIFY(next.claim());
        QVERIFY(next.holdsLock());
        QVERIFY(next.isListening());
    }

    void aPathThatCannotBeUsedStillLetsTheProgramStart() {
        SingleInstance lonely(dir_.filePath("no/such/dir/velmo.sock"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot take the lock file"));
        QVERIFY(lonely.claim());
        QVERIFY(!lonely.isListening());
    }

    void withoutAPlaceItRunsWithoutTheCheck() {
        SingleInstance lonely{QString()};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("running without the check"));
        QVERIFY(lonely.claim());
        QVERIFY(!lonely.isListening());
    }

    void theSocketStaysInAPrivatePlace_data() {
        QTest::addColumn<QString>("runtimeMode");  // "private", "shared", "unset"
        QTest::addColumn<bool>("cacheUsable");
        QTest::addColumn<QString>("expectedDir");  // relative to the test's folder; "" none
        QTest::newRow("private runtime dir") << "private" << true << "run";
        QTest::newRow("shared runtime dir: the cache") << "shared" << true << "cache/velmo";
        QTest::newRow("no runtime dir: the cache") << "unset" << true << "cache/velmo";
        QTest::newRow("nothing private: no socket") << "shared" << false << "";
    }
    void theSocketStaysInAPrivatePlace() {
        QFETCH(QString, runtimeMode);
        QFETCH(bool, cacheUsable);
        QFETCH(QString, expectedDir);
        QTemporaryDir box;
        const QString run = box.filePath("run");
        makeDir(run, runtimeMode == "shared" ? kPrivate | QFileDevice::ReadOther |
                                                   QFileDevice::WriteOther | QFileDevice::ExeOther
                                             : kPrivate);
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
        if (runtimeMode == "unset")
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", run.toLocal8Bit());
        if (cacheUsable) {
            qputenv("XDG_CACHE_HOME", box.filePath("cache").toLocal8Bit());
        } else {
            // The cache's velmo folder is a shared one.
            makeDir(box.filePath("cache/velmo"), kPrivate | QFileDevice::ReadOther |
                                                     QFileDevice::WriteOther |
                                                     QFileDevice::ExeOther);
            qputenv("XDG_CACHE_HOME", box.filePath("cache").toLocal8Bit());
        }
        QString why;
        const QString socket = SingleInstance::defaultSocketPath(&why);
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        qputenv("XDG_CACHE_HOME", oldCache);
        if (expectedDir.isEmpty()) {
            QVERIFY2(socket.isEmpty(), qPrintable(socket));
            QVERIFY2(why.contains("may be entered by other users"), qPrintable(why));
            return;
        }
        QCOMPARE(socket, box.filePath(expectedDir + "/velmo.sock"));
        QCOMPARE(QFile::permissions(box.filePath(expectedDir)) & 0x7077, kPrivate);
    }

    void twoStartsAtTheSameMomentEndAsOne() {
        // Several rounds of two processes claiming at once. Exactly one stays, the other
        // brings it forward, and the socket of the one that stays is never taken away.
        for (int round = 0; round < 5; ++round) {
            QTemporaryDir box;
            const QString socket = box.filePath("velmo.sock");
            QProcess a, b;
            a.start(VELMO_CLAIMER, {socket});
            b.start(VELMO_CLAIMER, {socket});
            QVERIFY(a.waitForStarted() && b.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(a.canReadLine() && b.canReadLine(), 20000);
            const QByteArray lineA = a.readLine().trimmed(), lineB = b.readLine().trimmed();
            const QList<QByteArray> lines{lineA, lineB};
            QVERIFY2(lines.count("first") == 1 && lines.count("second") == 1,
                     qPrintable(QStringLiteral("round %1: %2 / %3")
                                    .arg(round)
                                    .arg(QString::fromLatin1(lineA), QString::fromLatin1(lineB))));
            QProcess& first = lineA == "first" ? a : b;
            QProcess& second = lineA == "first" ? b : a;
            // It may have left already (waitForFinished is false for a process that ended).
            QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(20000));
            QCOMPARE(second.exitCode(), 0);
            QTRY_VERIFY_WITH_TIMEOUT(first.canReadLine(), 20000);
            QCOMPARE(first.readLine().trimmed(), QByteArray("activated"));
            // A third start still finds the first listening.
            SingleInstance third(socket);
            QVERIFY(!third.claim());
            first.closeWriteChannel();
            QVERIFY(first.state() == QProcess::NotRunning || first.waitForFinished(20000));
            QCOMPARE(first.exitCode(), 0);
        }
    }
};

VELMO_TEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
