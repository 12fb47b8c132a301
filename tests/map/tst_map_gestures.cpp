#include <QKeyEvent>
#include <QWheelEvent>
#include <QtTest>

#include "base/manual_scheduler.h"
#include "map/gestures/double_click_zoom_gesture.h"
#include "map/gestures/drag_gesture.h"
#include "map/gestures/keyboard_gesture.h"
#include "map/gestures/map_gesture_target.h"
#include "map/gestures/pinch_gesture.h"
#include "map/gestures/rotation_gesture.h"
#include "map/gestures/wheel_zoom_gesture.h"
#include "test_program.h"

using namespace std::chrono_literals;

namespace {

// An 800 x 600 camera at zoom 10 for the gestures to act on, without a view. An animated move
// lands at once where it would end.
struct FakeMap : MapGestureTarget {
    MapCamera cam{MapCamera::toWorld(QGeoCoordinate(20, -100)), 10, 0, QSizeF(800, 600)};
    ManualScheduler clock;
    int animations = 0;
    int stops = 0;

    const MapCamera& camera() const override { return cam; }
    double minimumZoom() const override { return MapCamera::kMinimumZoom; }
    double maximumZoom() const override { return MapCamera::kMaximumZoom; }
    void setCamera(const MapCamera& next) override { cam = next; }
    void animateTo(QPointF centerWorld, double zoom, int, QEasingCurve) override {
        ++animations;
        cam.setCenterWorld(centerWorld);
        cam.setZoom(zoom);
    }
    void stopMotion() override { ++stops; }
    Scheduler& scheduler() override { return clock; }
};

// The six gestures over one camera, as a view holds them.
struct Gestures {
    FakeMap map;
    DragGesture drag{map};
    WheelZoomGesture wheel{map};
    DoubleClickZoomGesture doubleClick{map};
    RotationGesture rotation;
    PinchGesture pinch{map, rotation};
    KeyboardGesture keyboard{map};
};

enum class Input { Drag, Wheel, DoubleClick, Pinch, Key };

// Two fingers 200 px apart about (400, 300) that spread to 400 px and turn by 90 degrees.
bool pinch(PinchGesture& g) {
    bool took = g.touch(QEvent::TouchBegin, {{300, 300}, {500, 300}});
    took = g.touch(QEvent::TouchUpdate, {{380, 250}, {420, 350}}) && took;
    took = g.touch(QEvent::TouchUpdate, {{400, 100}, {400, 500}}) && took;
    return g.touch(QEvent::TouchEnd, {{400, 100}, {400, 500}}) && took;
}

}  // namespace

Q_DECLARE_METATYPE(Input)

class TestMapGestures : public QObject {
    Q_OBJECT

private slots:
    // Each gesture on its own: switched on it takes its event and moves the camera as it should
    // (the world point under `from` ends under `to`, at that zoom and bearing); switched off it
    // takes nothing and leaves the camera alone, so the view lets the event go on.
    void aGestureActsOnlyWhileOn_data() {
        QTest::addColumn<Input>("input");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("pinchOn");
        QTest::addColumn<bool>("rotationOn");
        QTest::addColumn<bool>("on");  // the gesture under test
        QTest::addColumn<bool>("took");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("bearing");
        const QPointF middle(400, 300), cursor(200, 150);
        // The drag: pressed at (400, 300), moved to (500, 350).
        QTest::newRow("drag on") << Input::Drag << 0 << true << true << true << true << middle
                                 << QPointF(500, 350) << 10.0 << 0.0;
        QTest::newRow("drag off") << Input::Drag << 0 << true << true << false << false << middle
                                  << middle << 10.0 << 0.0;
        // Two notches of the wheel at the cursor: one level in about it.
        QTest::newRow("wheel on") << Input::Wheel << 0 << true << true << true << true << cursor
                                  << cursor << 11.0 << 0.0;
        QTest::newRow("wheel off") << Input::Wheel << 0 << true << true << false << false << cursor
                                   << cursor << 10.0 << 0.0;
        QTest::newRow("double click on") << Input::DoubleClick << 0 << true << true << true << true
                                         << cursor << cursor << 11.0 << 0.0;
        QTest::newRow("double click off") << Input::DoubleClick << 0 << true << true << false
                                          << false << cursor << cursor << 10.0 << 0.0;
        // The pinch doubles the fingers' distance about the middle and turns them by 90 degrees.
        QTest::newRow("pinch on, rotation off") << Input::Pinch << 0 << true << false << true
                                                << true << middle << middle << 11.0 << 0.0;
        QTest::newRow("pinch off") << Input::Pinch << 0 << false << true << false << false << middle
                                   << middle << 10.0 << 0.0;
        QTest::newRow("rotation on") << Input::Pinch << 0 << true << true << true << true << middle
                                     << middle << 11.0 << 90.0;
        QTest::newRow("rotation off") << Input::Pinch << 0 << true << false << false << true
                                      << middle << middle << 11.0 << 0.0;
        // An arrow shows what lies that way.
        const double step = KeyboardGesture::kPanStep;
        QTest::newRow("left on") << Input::Key << int(Qt::Key_Left) << true << true << true << true
                                 << middle - QPointF(step, 0) << middle << 10.0 << 0.0;
        QTest::newRow("down on") << Input::Key << int(Qt::Key_Down) << true << true << true << true
                                 << middle + QPointF(0, step) << middle << 10.0 << 0.0;
        QTest::newRow("plus on") << Input::Key << int(Qt::Key_Plus) << true << true << true << true
                                 << middle << middle << 11.0 << 0.0;
        QTest::newRow("equal on") << Input::Key << int(Qt::Key_Equal) << true << true << true
                                  << true << middle << middle << 11.0 << 0.0;
        QTest::newRow("minus on") << Input::Key << int(Qt::Key_Minus) << true << true << true
                                  << true << middle << middle << 9.0 << 0.0;
        QTest::newRow("another key on") << Input::Key << int(Qt::Key_A) << true << true << true
                                        << false << middle << middle << 10.0 << 0.0;
        QTest::newRow("left off") << Input::Key << int(Qt::Key_Left) << true << true << false
                                  << false << middle << middle << 10.0 << 0.0;
        QTest::newRow("plus off") << Input::Key << int(Qt::Key_Plus) << true << true << false
                                  << false << middle << middle << 10.0 << 0.0;
    }
    void aGestureActsOnlyWhileOn() {
        QFETCH(Input, input);
        QFETCH(int, key);
        QFETCH(bool, pinchOn);
        QFETCH(bool, rotationOn);
        QFETCH(bool, on);
        QFETCH(bool, took);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(double, zoom);
        QFETCH(double, bearing);
        Gestures g;
        g.pinch.setEnabled(pinchOn);
        g.rotation.setEnabled(rotationOn);
        const QPointF world = g.map.cam.screenToWorld(from);
        bool taken = false;
        switch (input) {
            case Input::Drag:
                g.drag.setEnabled(on);
                g.drag.press(from, 0);
                taken = g.drag.move(to, 16, true);
                break;
            case Input::Wheel: {
                g.wheel.setEnabled(on);
                const QWheelEvent e(from, from, {}, {0, 240}, Qt::NoButton, {}, Qt::NoScrollPhase,
                                    false);
                taken = g.wheel.wheel(e);
                break;
            }
            case Input::DoubleClick:
                g.doubleClick.setEnabled(on);
                taken = g.doubleClick.doubleClick(from);
                break;
            case Input::Pinch:
                taken = pinch(g.pinch);
                break;
            case Input::Key: {
                g.keyboard.setEnabled(on);
                const QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
                taken = g.keyboard.keyPress(e);
                break;
            }
        }
        QCOMPARE(taken, took);
        QVERIFY2(QLineF(g.map.cam.worldToScreen(world), to).length() < 1e-6,
                 qPrintable(QStringLiteral("(%1, %2)")
                                .arg(g.map.cam.worldToScreen(world).x())
                                .arg(g.map.cam.worldToScreen(world).y())));
        QVERIFY(qFuzzyCompare(g.map.cam.zoom(), zoom));
        QVERIFY(std::abs(g.map.cam.rotation() - bearing) < 1e-9);
    }

    // What moves the camera at once stops a running animation or fling first; what animates
    // leaves that to the animated move.
    void anImmediateMoveStopsTheMotionFirst_data() {
        QTest::addColumn<Input>("input");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("stops");
        QTest::addColumn<int>("animations");
        QTest::newRow("wheel") << Input::Wheel << 0 << 1 << 0;
        QTest::newRow("pinch") << Input::Pinch << 0 << 1 << 0;
        QTest::newRow("arrow") << Input::Key << int(Qt::Key_Up) << 1 << 0;
        QTest::newRow("plus") << Input::Key << int(Qt::Key_Plus) << 0 << 1;
        QTest::newRow("double click") << Input::DoubleClick << 0 << 0 << 1;
    }
    void anImmediateMoveStopsTheMotionFirst() {
        QFETCH(Input, input);
        QFETCH(int, key);
        QFETCH(int, stops);
        QFETCH(int, animations);
        Gestures g;
        switch (input) {
            case Input::Wheel: {
                const QWheelEvent e({400, 300}, {400, 300}, {}, {0, 120}, Qt::NoButton, {},
                                    Qt::NoScrollPhase, false);
                QVERIFY(g.wheel.wheel(e));
                break;
            }
            case Input::Pinch:
                QVERIFY(pinch(g.pinch));
                break;
            case Input::Key: {
                const QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
                QVERIFY(g.keyboard.keyPress(e));
                break;
            }
            case Input::DoubleClick:
                QVERIFY(g.doubleClick.doubleClick({400, 300}));
                break;
            case Input::Drag:
                QFAIL("no row");
        }
        QCOMPARE(g.map.stops, stops);
        QCOMPARE(g.map.animations, animations);
    }

    // A drag moves the map only once the view counts the press as a drag, and from where the
    // pointer was then: what it moved within the tap's slop is not made up.
    void aDragMovesTheMapOnlyWhileDragging() {
        Gestures g;
        const QPointF world = g.map.cam.screenToWorld({404, 300});
        g.drag.press({400, 300}, 0);
        QVERIFY(!g.drag.move({404, 300}, 8, false));
        QVERIFY(g.drag.move({504, 350}, 16, true));
        QVERIFY(QLineF(g.map.cam.worldToScreen(world), QPointF(504, 350)).length() < 1e-6);
    }

    // A quick release flings on while on (slowing down until it stops), nothing while off; a
    // drag that stopped before its release, or was too slow, does not fling.
    void aQuickReleaseFlingsWhileOn_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<quint64>("releaseAfter");  // ms after the last move
        QTest::addColumn<double>("pxPerMove");      // every 16 ms
        QTest::addColumn<bool>("flings");
        QTest::newRow("on, quick") << true << quint64(10) << 20.0 << true;
        QTest::newRow("off, quick") << false << quint64(10) << 20.0 << false;
        QTest::newRow("on, held before the release") << true << quint64(50) << 20.0 << false;
        QTest::newRow("on, too slow") << true << quint64(10) << 0.5 << false;
    }
    void aQuickReleaseFlingsWhileOn() {
        QFETCH(bool, on);
        QFETCH(quint64, releaseAfter);
        QFETCH(double, pxPerMove);
        QFETCH(bool, flings);
        Gestures g;
        g.drag.setEnabled(on);
        g.drag.press({400, 300}, 0);
        quint64 t = 0;
        for (int i = 1; i <= 8; ++i) g.drag.move({400 + pxPerMove * i, 300}, t += 16, true);
        const QPointF releasedAt = g.map.cam.centerWorld();
        QCOMPARE(g.drag.release(t + releaseAfter), flings);
        QCOMPARE(g.drag.isFlinging(), flings);
        g.map.clock.advance(100ms);
        QCOMPARE(g.map.cam.centerWorld() != releasedAt, flings);
        if (flings) {
            // The map goes on the way the pointer went: the centre moves west.
            QVERIFY(g.map.cam.centerWorld().x() < releasedAt.x());
            g.map.clock.advance(5s);
            QVERIFY(!g.drag.isFlinging());
        }
    }

    void aFlingStopsWhenTold() {
        Gestures g;
        g.drag.press({400, 300}, 0);
        for (int i = 1; i <= 8; ++i) g.drag.move({400 + 20.0 * i, 300}, quint64(16 * i), true);
        QVERIFY(g.drag.release(16 * 8 + 10));
        g.drag.stopFling();
        const QPointF stoppedAt = g.map.cam.centerWorld();
        g.map.clock.advance(1s);
        QCOMPARE(g.map.cam.centerWorld(), stoppedAt);
    }

    // Turning about a point keeps that point where it is; switched off nothing turns.
    void aTurnKeepsItsPivot_data() {
        QTest::addColumn<bool>("on");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void aTurnKeepsItsPivot() {
        QFETCH(bool, on);
        RotationGesture rotation;
        rotation.setEnabled(on);
        MapCamera cam(MapCamera::toWorld(QGeoCoordinate(20, -100)), 10, 30, QSizeF(800, 600));
        const QPointF pivot(150, 420);
        const QPointF world = cam.screenToWorld(pivot);
        QCOMPARE(rotation.turn(cam, pivot, 45), on);
        QCOMPARE(cam.rotation(), on ? 75.0 : 30.0);
        QVERIFY(QLineF(cam.worldToScreen(world), pivot).length() < 1e-6);
    }

    // One finger is no pinch, and ends one that ran.
    void oneFingerIsNoPinch() {
        Gestures g;
        QVERIFY(!g.pinch.touch(QEvent::TouchBegin, {{300, 300}}));
        QVERIFY(g.pinch.touch(QEvent::TouchUpdate, {{300, 300}, {500, 300}}));
        QVERIFY(g.pinch.isPinching());
        QVERIFY(!g.pinch.touch(QEvent::TouchUpdate, {{300, 300}}));
        QVERIFY(!g.pinch.isPinching());
        QCOMPARE(g.map.cam.zoom(), 10.0);
    }
};

VELMO_TEST_MAIN(TestMapGestures)
#include "tst_map_gestures.moc"
