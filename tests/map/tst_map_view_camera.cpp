/*
 * Exercises the map camera: when a view becomes ready, how moves start, finish and interrupt one
 * another, and how a controller, taps, drags and the wheel drive it. Time passes only when a test
 * advances the scene's scheduler, so an animation can be examined at an exact instant. Results
 * awaited through a controller need the Qt event loop to turn as well, after the scheduler has
 * moved.
 */
#include <qcoro/qcorotask.h>
#include <QQuickWindow>
#include <QtTest>

#include "map/map_camera_controller.h"
#include "map/map_view.h"
#include "map_scene.h"
#include "test_program.h"

using namespace std::chrono_literals;

namespace {

// Runs up to its `co_await` as soon as it is called, so the move is under way when the caller gets
// control back. The tests drop the returned task and the coroutine carries on; `c` and `result`
// must therefore outlive the wait. An empty `result` means still waiting, which differs from
// false, an interrupted move.
QCoro::Task<void> awaitMove(MapCameraController* c, QGeoCoordinate to, double zoom,
                            std::optional<bool>* result) {
    *result = co_await c->animatedMove(to, zoom, 1000, QEasingCurve(QEasingCurve::InOutQuad));
}

}  // namespace

class TestMapViewCamera : public QObject {
    Q_OBJECT

    using Fixture = MapScene;

private slots:
    void readyOnceItHasASize() {
        MapView view;
        QSignalSpy ready(&view, &MapView::mapReady);
        QVERIFY(!view.isReady());
        // A zero width does not count as a size, and later resizes do not signal again.
        view.setSize({0, 100});
        QCOMPARE(ready.count(), 0);
        view.setSize({100, 100});
        view.setSize({200, 100});
        QCOMPARE(ready.count(), 1);
    }

    void animatedMoveEndsAtTheTargetAndSignalsOnce() {
        Fixture f;
        f.view->moveTo({10, 10}, 5);
        QSignalSpy finished(f.view, &MapView::moveFinished);
        const int id = f.view->animateTo(QGeoCoordinate(20, 30), 12, 1000, QEasingCurve::InOutQuad);
        QVERIFY(id > 0);
        f.scheduler.advance(500ms);
        // Only bounds are checked, so the path of the zoom between 5 and 12 stays free to change.
        QVERIFY(f.view->zoom() > 5 && f.view->zoom() < 12);
        QCOMPARE(finished.count(), 0);
        // 500 + 600 ms runs past the 1000 ms duration; the overshoot must not produce a second
        // report.
        f.scheduler.advance(600ms);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), id);
        QCOMPARE(finished.at(0).at(1).toBool(), true);
        QCOMPARE(f.view->zoom(), 12.0);
        QVERIFY(std::abs(f.view->center().latitude() - 20) < 1e-9);
        QVERIFY(std::abs(f.view->center().longitude() - 30) < 1e-9);
        QVERIFY(!f.view->isAnimating());
    }

    void aNewMoveInterruptsTheRunningOne() {
        Fixture f;
        QSignalSpy finished(f.view, &MapView::moveFinished);
        const int first = f.view->animateTo(QGeoCoordinate(20, 30), 12, 1000);
        f.scheduler.advance(100ms);
        // An immediate move reports the interrupted one, with false, before it returns, and adds
        // no report of its own.
        f.view->moveTo({0, 0}, 4);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), first);
        QCOMPARE(finished.at(0).at(1).toBool(), false);
        QCOMPARE(f.view->zoom(), 4.0);
    }

    void moveToWhereTheCameraIsCompletesAtOnce() {
        Fixture f;
        f.view->moveTo({20, 30}, 12);
        // The id 0 means that no animation was started; started ones have positive ids.
        QCOMPARE(f.view->animateTo(f.view->center(), 12, 1000), 0);
    }

    void awaitableMoveResumesWhenTheAnimationEnds() {
        Fixture f;
        MapCameraController controller;
        f.view->setController(&controller);
        std::optional<bool> result;
        awaitMove(&controller, {40, -3}, 15, &result);
        // One millisecond short of the end. Turning the event loop here shows that the result is
        // really absent, not just undelivered.
        f.scheduler.advance(999ms);
        QCoreApplication::processEvents();
        QVERIFY(!result);
        f.scheduler.advance(20ms);
        // The awaiting coroutine resumes from the event loop.
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        QCOMPARE(controller.zoom(), 15.0);
    }

    // A move interrupted, and the next one interrupted too, before the event loop runs: two
    // reports are queued while one wait is on. The wait ends with the first, once, and the
    // second reaches nothing of it (under ASan, a wait resumed twice is a use after free).
    void twoReportsInOneTurnEndTheWaitOnce() {
        Fixture f;
        MapCameraController controller;
        f.view->setController(&controller);
        std::optional<bool> result;
        awaitMove(&controller, {40, -3}, 15, &result);
        QVERIFY(f.view->animateTo(QGeoCoordinate(10, 10), 8, 1000) > 0);
        f.view->moveTo({0, 0}, 4);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!*result);
        // Another turn gives a leftover second report its chance to do harm.
        QCoreApplication::processEvents();
        QCOMPARE(f.view->zoom(), 4.0);
    }

    void controllerKeepsAMoveUntilAttached() {
        MapCameraController controller;
        // With no view yet the move is held, then applied within `setController`.
        controller.move({19.4, -99.1}, 15);
        Fixture f;
        f.view->setController(&controller);
        QCOMPARE(f.view->zoom(), 15.0);
        QVERIFY(std::abs(f.view->center().latitude() - 19.4) < 1e-9);
    }

    void fitWaitsForTheSize() {
        MapView view;
        view.fitCoordinates({QGeoCoordinate(19, -100), QGeoCoordinate(21, -98)}, 50);
        view.setSize({800, 600});
        QVERIFY(std::abs(view.center().longitude() - (-99)) < 1e-9);
        // Padding leaves 700 x 500 px, and the tighter direction decides the zoom, so the corner
        // need touch the 50 px margin on one axis only.
        const QPointF nw = view.coordinateToScreen({21, -100});
        QVERIFY(std::abs(nw.x() - 50) < 1e-6 || std::abs(nw.y() - 50) < 1e-6);
    }

    void tapReportsItsCoordinateAndLongPressIsNotATap() {
        Fixture f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.view->moveTo({24.262996, -101.483663}, 5);
        QSignalSpy taps(f.view, &MapView::tapped);
        QSignalSpy longs(f.view, &MapView::longPressed);
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(400, 300));
        f.scheduler.advance(1s);  // no second click came: a tap
        QCOMPARE(taps.count(), 1);
        const auto c = taps.at(0).at(1).value<QGeoCoordinate>();
        QVERIFY(std::abs(c.latitude() - 24.262996) < 1e-3);
        QTest::mousePress(&f.window, Qt::LeftButton, {}, QPoint(100, 100));
        // The hold must elapse before the release, or the press would not count as long.
        f.scheduler.advance(600ms);
        QTest::mouseRelease(&f.window, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(longs.count(), 1);
        QCOMPARE(taps.count(), 1);
    }

    void dragPansAndWheelZoomsAboutTheCursor() {
        Fixture f;
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.view->moveTo({0, 0}, 6);
        const QGeoCoordinate under = f.view->screenToCoordinate({200, 200});
        QTest::mousePress(&f.window, Qt::LeftButton, {}, QPoint(200, 200));
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(&f.window, QPoint(200 + 10 * i, 200 + 5 * i));
        QTest::mouseRelease(&f.window, Qt::LeftButton, {}, QPoint(300, 250));
        // Ten steps of (10, 5) end at (300, 250), and the coordinate grabbed at the press must
        // have followed the pointer there.
        QVERIFY(QLineF(f.view->coordinateToScreen(under), QPointF(300, 250)).length() < 0.5);

        const QPointF cursor(600, 100);
        const QGeoCoordinate at = f.view->screenToCoordinate(cursor);
        // An angle delta of 240 is two standard wheel notches of 120, which here add one zoom
        // level, 6 to 7, without advancing the scheduler.
        QWheelEvent wheel(cursor, f.window.mapToGlobal(cursor), {}, {0, 240}, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&f.window, &wheel);
        QCOMPARE(f.view->zoom(), 7.0);
        QVERIFY(QLineF(f.view->coordinateToScreen(at), cursor).length() < 1e-6);
    }
};

VELMO_TEST_MAIN(TestMapViewCamera)
#include "tst_map_view_camera.moc"
