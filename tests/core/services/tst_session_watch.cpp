// The lost session's waits: a load that failed while the session was lost runs again once
// when it is resumed, never on a controller closed meanwhile, and never after a sign-out.
#include <QtTest>

#include "core/container/controller.h"
#include "core/services/session_watch.h"
#include "test_program.h"

class TestSessionWatch : public QObject {
    Q_OBJECT

private slots:
    void aWaitingLoadRunsOnceWhenResumedOnlyOnAnOpenController_data() {
        QTest::addColumn<bool>("lost");
        QTest::addColumn<bool>("closed");  // the controller closes before the resume
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<int>("runs");
        QTest::newRow("resumed") << true << false << false << 1;
        QTest::newRow("not lost: the failure is the load's own") << false << false << false << 0;
        QTest::newRow("closed meanwhile") << true << true << false << 0;
        QTest::newRow("signed out instead") << true << false << true << 0;
    }
    void aWaitingLoadRunsOnceWhenResumedOnlyOnAnOpenController() {
        QFETCH(bool, lost);
        QFETCH(bool, closed);
        QFETCH(bool, signedOut);
        QFETCH(int, runs);
        SessionWatch watch;
        Controller controller;
        if (lost) watch.markLost();
        int ran = 0;
        QCOMPARE(watch.retryWhenResumed(controller.scope(), [&ran] { ++ran; }), lost);
        if (closed) controller.close();
        if (signedOut) watch.clear();
        watch.markResumed();
        // A second loss and resume finds nothing left waiting.
        watch.markLost();
        watch.markResumed();
        QCOMPARE(ran, runs);
        QVERIFY(!watch.lost());
    }
};

VELMO_TEST_MAIN(TestSessionWatch)
#include "tst_session_watch.moc"
