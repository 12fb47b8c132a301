/*
 * Drives ToastService with a hand-moved clock, so the three-second limits are checked to the
 * millisecond without real waiting. The scheduler is declared before the service that uses it and
 * therefore outlives it.
 */
#include <QSignalSpy>
#include <QtTest>

#include "base/manual_scheduler.h"
#include "core/services/toast_service.h"
#include "test_program.h"

using namespace std::chrono_literals;

// Toasts queue and show one after another, each for three seconds of the scheduler's time.
class TestToastService : public QObject {
    Q_OBJECT
private slots:
    void toastsQueueOneAfterAnotherForThreeSecondsEach() {
        ManualScheduler s;
        ToastService toasts(s);
        QSignalSpy changes(&toasts, &ToastService::changed);
        toasts.showError("uno");
        toasts.showSuccess("dos");
        toasts.show("Aviso", "tres", QColor("red"));
        QVERIFY(toasts.visible());
        QCOMPARE(toasts.title(), QStringLiteral("Error"));
        QCOMPARE(toasts.message(), QStringLiteral("uno"));
        // The visible toast is not counted: three were shown, one is on screen, two wait.
        QCOMPARE(toasts.queued(), std::size_t(2));

        s.advance(2999ms);
        QCOMPARE(toasts.message(), QStringLiteral("uno"));
        s.advance(1ms);
        QCOMPARE(toasts.title(), QStringLiteral("Éxito"));
        QCOMPARE(toasts.message(), QStringLiteral("dos"));
        QVERIFY(!toasts.hasBackground());
        s.advance(3s);
        QCOMPARE(toasts.message(), QStringLiteral("tres"));
        QVERIFY(toasts.hasBackground());
        s.advance(3s);
        QVERIFY(!toasts.visible());
        // One signal for each visible change: "uno", "dos", "tres", then hidden. Queueing behind a
        // visible toast emits none.
        QCOMPARE(changes.count(), 4);
    }

    void dismissShowsTheNextAtOnceWithAFreshThreeSeconds() {
        ManualScheduler s;
        ToastService toasts(s);
        toasts.showError("uno");
        s.advance(2s);
        toasts.showError("dos");
        toasts.dismiss();
        QCOMPARE(toasts.message(), QStringLiteral("dos"));
        // "uno" had one second left when dismissed; if its timer were still running, "dos" would
        // vanish during this step.
        s.advance(2999ms);
        QVERIFY(toasts.visible());
        s.advance(1ms);
        QVERIFY(!toasts.visible());
    }
};

VELMO_TEST_MAIN(TestToastService)
#include "tst_toast_service.moc"
