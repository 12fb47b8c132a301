#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "app/single_instance.h"

// The first claim listens; a later claim on the same socket asks the first to come forward and
// reports that it should leave; a file left by an ended process does not stop a new start.
class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path() const { return dir_.filePath("velmo.sock"); }

private slots:
    void aSecondClaimActivatesTheFirst() {
        SingleInstance first(path());
        QVERIFY(first.claim());
        QVERIFY(first.isListening());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);

        SingleInstance second(path());
        QVERIFY(!second.claim());
        QVERIFY(!second.isListening());
        QVERIFY(activated.wait());
        QCOMPARE(activated.count(), 1);
    }

    void otherBytesOnTheSocketActivateNothing() {
        SingleInstance first(path());
        QVERIFY(first.claim());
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

    void aPathThatCannotBeUsedStillLetsTheProgramStart() {
        SingleInstance lonely(dir_.filePath("no/such/dir/velmo.sock"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot listen on"));
        QVERIFY(lonely.claim());
        QVERIFY(!lonely.isListening());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
