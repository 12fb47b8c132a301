/*
 * Sends synthetic mouse, wheel, key and touch events to a map in a real window and checks whether
 * they turn into taps, marker or cluster clicks, or camera moves. Each test builds its own
 * InputFixture, waits until the window is exposed and then sends events in window pixels. Timed
 * work such as the tap delay or a fling runs on a manual clock, so a test has to advance the
 * scheduler before it can see the result. Camera moves are mostly judged by taking the coordinate
 * under a pixel before the gesture and asking afterwards where that coordinate lies on screen.
 */
#include <QGuiApplication>
#include <QPointingDevice>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardItemModel>
#include <QStyleHints>
#include <QtTest>

#include "base/manual_scheduler.h"
#include "map/map_view.h"
#include "map/marker_layer.h"
#include "test_program.h"

using namespace std::chrono_literals;

namespace {

// The model's two roles are known to the layer by the names given in setItemRoleNames(); add()
// fills them by number, so both places must use these constants.
constexpr int kInputCoordinateRole = Qt::UserRole + 1;
constexpr int kInputKeyRole = Qt::UserRole + 2;

// Read from the platform's style hints, so the tests that step up to the limit hold whatever the
// setting is. With 400 ms, for example, a test would advance 399 ms and then 1 ms more.
std::chrono::milliseconds doubleClickInterval() {
    return std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

// An 800 x 600 map at zoom 10 with one marker at (200, 300) and a cluster of two at (600, 300),
// driven with real mouse, key and touch events. The marker's delegate is laid out as the home
// map's: an 80 x 80 box of which only the drawn 24 x 24 disc in its middle takes clicks. The
// cluster's delegate takes clicks on its 40 x 40 disc.
struct InputFixture {
    // Members are destroyed in reverse order, so the scheduler and the engine outlive the window
    // and the model. The view holds on to the scheduler by pointer and is gone even earlier, in
    // the destructor's body.
    ManualScheduler scheduler;
    QQmlEngine engine;
    QQuickWindow window;
    QStandardItemModel model;
    // A raw pointer to an item made under the window's content item. The destructor deletes it by
    // hand, and the layer, made under the view, needs no delete of its own.
    MapView* view;
    MarkerLayer* layer;
    // What the delegates' click areas counted: "marker" and "cluster".
    QQmlPropertyMap clicks;

    // The order of steps matters: the view needs its size and camera before add() can turn screen
    // points into coordinates, and the role names, context and delegates are in place before the
    // model is handed to the layer.
    InputFixture() {
        window.resize(800, 600);
        view = new MapView(window.contentItem());
        view->setScheduler(&scheduler);
        view->setSize({800, 600});
        view->moveTo(QGeoCoordinate(20, -100), 10);
        layer = new MarkerLayer(view);
        layer->setSize({800, 600});
        // An item made in C++ has no QML context of its own; this ties the layer to the engine and
        // its root context, where the delegates find "clicks".
        QQmlEngine::setContextForObject(layer, engine.rootContext());
        // Both keys must exist before a delegate runs its "+= 1": an absent key reads as
        // undefined, and the sum would not be a number.
        clicks.insert("marker", 0);
        clicks.insert("cluster", 0);
        engine.rootContext()->setContextProperty("clicks", &clicks);
        model.setItemRoleNames({{kInputCoordinateRole, "coordinate"}, {kInputKeyRole, "key"}});
        // The outer Item has no MouseArea. The box about (200, 300) reaches to (240, 340) and the
        // disc only to (212, 312), so a click at (230, 330) is in the box but on nothing that
        // takes it.
        layer->setProperty("delegate",
                           QVariant::fromValue(component(
                               "Item { width: 80; height: 80\n"
                               "  Rectangle { anchors.centerIn: parent; width: 24; height: 24\n"
                               "    MouseArea { anchors.fill: parent;"
                               "                onClicked: clicks.marker += 1 } } }")));
        // The disc is larger than its 30 x 30 item and sticks out 5 px on each side. It still gets
        // clicks there, because a Qt Quick item that does not clip lets its children take events
        // outside its own bounds.
        layer->setProperty("clusterDelegate",
                           QVariant::fromValue(component(
                               "Item { width: 30; height: 30\n"
                               "  Rectangle { anchors.centerIn: parent; width: 40; height: 40\n"
                               "    MouseArea { anchors.fill: parent;"
                               "                onClicked: clicks.cluster += 1 } } }")));
        layer->setModel(&model);
        add(QPointF(200, 300));
        // The next two points are 5 px apart at this zoom, close enough to be shown as one
        // cluster, and 400 px away from the single marker.
        add(QPointF(600, 300));
        add(QPointF(605, 300));
        window.show();
        // Lays the delegates out at once, so that the first event a test sends already finds them
        // in place.
        layer->layoutNow();
    }
    // The view goes while the scheduler, engine and model still exist. Objects released with
    // deleteLater() would otherwise still be pending when the engine is destroyed, so they are
    // flushed here.
    ~InputFixture() {
        delete view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The script may store the sum as an integer or a double; toInt() takes either.
    int markerClicks() const { return clicks.value("marker").toInt(); }
    int clusterClicks() const { return clicks.value("cluster").toInt(); }
    // The engine is the component's parent and deletes it, so callers only pass the pointer on. A
    // mistake in the QML is merely printed as a warning and the component is returned all the
    // same, so the test then fails at some later check.
    QQmlComponent* component(const char* qml) {
        auto* c = new QQmlComponent(&engine, &engine);
        c->setData(QByteArray("import QtQuick\n") + qml, QUrl());
        if (c->isError()) qWarning() << c->errorString();
        return c;
    }
    // Places the item by the camera of the moment, so the pixel is right only until the map moves.
    // The key is the row count before the append, which gives 0, 1 and 2 for the fixture's three
    // items. The model takes ownership of the item.
    void add(QPointF screen) {
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue(view->screenToCoordinate(screen)), kInputCoordinateRole);
        item->setData(model.rowCount(), kInputKeyRole);
        model.appendRow(item);
    }
    // The pointer travels in eight moves instead of one jump. Multiplying before dividing makes
    // the last move land exactly on the target: for 90 px, 90 * 8 / 8 is 90, while dividing first
    // would round 90 / 8 to 11 and end at 88.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(&window, from + (to - from) * step / 8);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
    }
    // Two fingers 200 px apart about (400, 300) that spread to 400 px and turn by 90 degrees.
    void pinch() {
        // Static, so that repeated pinches share one registered device; Qt deletes it together
        // with the application.
        static QPointingDevice* const touch = QTest::createTouchDevice();
        // Each of these statements builds a temporary that sends its points as a single touch
        // event when it is destroyed at the semicolon. That way both fingers land, move and lift
        // together.
        QTest::touchEvent(&window, touch).press(0, {300, 300}).press(1, {500, 300});
        // The midpoint stays at (400, 300) throughout, so the gesture does not pan. This step has
        // turned the line between the fingers by about 68 degrees with 108 px between them; the
        // next one completes the 90 degrees at 400 px.
        QTest::touchEvent(&window, touch).move(0, {380, 250}).move(1, {420, 350});
        QTest::touchEvent(&window, touch).move(0, {400, 100}).move(1, {400, 500});
        QTest::touchEvent(&window, touch).release(0, {400, 100}).release(1, {400, 500});
    }
    // Where the camera is, to tell whether a gesture moved it.
    QList<double> cameraState() const {
        // The order counts: eachGestureStopsWhenSwitchedOff() reads the zoom as [2] and the
        // bearing as [3].
        return {view->center().latitude(), view->center().longitude(), view->zoom(),
                view->bearing()};
    }
};

// Pinch and Rotation send the same two-finger input; they differ in the property that is switched
// and in the number that is checked afterwards.
enum class Gesture { Drag, Wheel, DoubleClick, Pinch, Rotation, Keys };

// An item under the map that takes the wheel and key events that come to it.
class EventCatcher : public QQuickItem {
public:
    using QQuickItem::QQuickItem;
    int wheels = 0;
    int keys = 0;

protected:
    void wheelEvent(QWheelEvent* e) override {
        // Accepting ends the event's way up through the parent items, so an event that gets this
        // far is counted once.
        ++wheels;
        e->accept();
    }
    void keyPressEvent(QKeyEvent* e) override {
        ++keys;
        e->accept();
    }
};

}  // namespace

// Needed to carry a Gesture in a QVariant, which is how addColumn() and QFETCH pass it. The macro
// specialises a template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Gesture)

class TestMapInput : public QObject {
    Q_OBJECT

private slots:
    // The tap is held back for the whole double-click interval, because until then the click might
    // be the first half of a double click. The test looks 1 ms before the limit and right on it,
    // which pins the delay from both sides.
    void aClickIsOneTapOnceNoSecondClickCanFollow() {
        InputFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QSignalSpy taps(f.view, &MapView::tapped);
        const QGeoCoordinate under = f.view->screenToCoordinate({400, 450});
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(400, 450));
        f.scheduler.advance(doubleClickInterval() - 1ms);
        QCOMPARE(taps.count(), 0);
        f.scheduler.advance(1ms);
        QCOMPARE(taps.count(), 1);
        QCOMPARE(taps.at(0).at(0).toPointF(), QPointF(400, 450));
        QCOMPARE(taps.at(0).at(1).value<QGeoCoordinate>(), under);
        // A timer that fired again would show up here as a second tap.
        f.scheduler.advance(5s);
        QCOMPARE(taps.count(), 1);
    }

    // The zoom rises by one level, from 10 to 11, and the coordinate under the cursor stays within
    // half a pixel. The cursor is 150 px below the middle on purpose: at the middle itself, a zoom
    // about the view's centre would pass as well.
    void aDoubleClickZoomsAboutTheCursorAndIsNoTap() {
        InputFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QSignalSpy taps(f.view, &MapView::tapped);
        const QPointF cursor(400, 450);
        const QGeoCoordinate under = f.view->screenToCoordinate(cursor);
        QTest::mouseDClick(&f.window, Qt::LeftButton, {}, cursor.toPoint());
        // Long enough both for the zoom to finish and for a wrongly pending tap to fire.
        f.scheduler.advance(5s);
        QCOMPARE(taps.count(), 0);
        QCOMPARE(f.view->zoom(), 11.0);
        QVERIFY(QLineF(f.view->coordinateToScreen(under), cursor).length() < 0.5);
    }

    // The cursor is 5 px off the marker's centre on each axis, on its disc, so the delegate's
    // MouseArea lies over the map there. The map must notice the double click all the same.
    void aDoubleClickOnAMarkerZoomsTheMap() {
        InputFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QSignalSpy taps(f.view, &MapView::tapped);
        const QPointF cursor(205, 305);
        const QGeoCoordinate under = f.view->screenToCoordinate(cursor);
        QTest::mouseDClick(&f.window, Qt::LeftButton, {}, cursor.toPoint());
        f.scheduler.advance(5s);
        QCOMPARE(f.view->zoom(), 11.0);
        QVERIFY(QLineF(f.view->coordinateToScreen(under), cursor).length() < 0.5);
        QCOMPARE(taps.count(), 0);
    }

    // The same path as a mouse drag from the marker, but made by a finger, since touch reaches the
    // items by its own kind of event. The press must not end up as a click on the marker.
    void aTouchDragThatStartsOnAMarkerPansTheMap() {
        InputFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        static QPointingDevice* const finger = QTest::createTouchDevice();
        const QPoint from(200, 300), to(80, 390);
        const QGeoCoordinate under = f.view->screenToCoordinate(from);
        QTest::touchEvent(&f.window, finger).press(0, from);
        for (int step = 1; step <= 8; ++step)
            QTest::touchEvent(&f.window, finger).move(0, from + (to - from) * step / 8);
        QTest::touchEvent(&f.window, finger).release(0, to);
        // The message recomputes the distance, so a failure shows by how many pixels the map
        // missed the finger.
        QVERIFY2(
            QLineF(f.view->coordinateToScreen(under), to).length() < 0.5,
            qPrintable(QString::number(QLineF(f.view->coordinateToScreen(under), to).length())));
        QCOMPARE(f.markerClicks(), 0);
    }

    void aDragThatStartsOnAnItemPansTheMap_data() {
        QTest::addColumn<QPoint>("from");
        QTest::newRow("marker") << QPoint(200, 300);
        // The cluster's points lie at x = 600 and 605, so their middle is at 602.5 and this press
        // falls on its disc.
        QTest::newRow("cluster") << QPoint(602, 300);
        QTest::newRow("beside a marker, in its box") << QPoint(230, 330);
    }
    void aDragThatStartsOnAnItemPansTheMap() {
        QFETCH(QPoint, from);
        InputFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QSignalSpy taps(f.view, &MapView::tapped);
        const QGeoCoordinate under = f.view->screenToCoordinate(from);
        // The three rows end at (80, 390), (482, 390) and (110, 420), all well inside the window.
        const QPoint to = from + QPoint(-120, 90);
        f.drag(from, to);
        // Checked before the clock is advanced: the fling runs on the scheduler's time, so at this
        // moment the grabbed coordinate still sits under the release point.
        QVERIFY(QLineF(f.view->coordinateToScreen(under), to).length() < 0.5);
        f.scheduler.advance(5s);         // the fling runs out
        QCOMPARE(f.view->zoom(), 10.0);  // the cluster did not zoom in
        QCOMPARE(f.markerClicks() + f.clusterClicks(), 0);
        QCOMPARE(taps.count(), 0);
    }

    // In each row exactly one of the three counts is 1, so a click that reached two receivers, or
    // none, fails the test.
    void aClickGoesToWhatIsDrawnThereAndElseIsAMapTap_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("markerClicks");
        QTest::addColumn<int>("clusterClicks");
        QTest::addColumn<int>("taps");
        QTest::newRow("marker") << QPoint(205, 305) << 1 << 0 << 0;
        QTest::newRow("cluster") << QPoint(602, 300) << 0 << 1 << 0;
        QTest::newRow("beside a marker, in its box") << QPoint(230, 330) << 0 << 0 << 1;
    }
    void aClickGoesToWhatIsDrawnThereAndElseIsAMapTap() {
        QFETCH(QPoint, at);
        QFETCH(int, markerClicks);
        QFETCH(int, clusterClicks);
        QFETCH(int, taps);
        InputFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QSignalSpy tapSpy(f.view, &MapView::tapped);
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, at);
        // A tap comes only after the double-click interval. The last row needs this wait to see
        // its tap, and the other two need it to show that none follows.
        f.scheduler.advance(5s);
        QCOMPARE(f.markerClicks(), markerClicks);
        QCOMPARE(f.clusterClicks(), clusterClicks);
        QCOMPARE(tapSpy.count(), taps);
    }

    // Twelve rows: six gestures, each with its property on and off. The "on" rows prove that the
    // input really moves the camera; without them an "off" row could pass because the events had
    // missed the map.
    void eachGestureStopsWhenSwitchedOff_data() {
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<bool>("enabled");
        const QList<std::tuple<const char*, Gesture, QByteArray>> gestures{
            {"drag", Gesture::Drag, "dragEnabled"},
            {"wheel", Gesture::Wheel, "wheelEnabled"},
            {"double click", Gesture::DoubleClick, "doubleClickZoomEnabled"},
            {"pinch", Gesture::Pinch, "pinchEnabled"},
            {"rotation", Gesture::Rotation, "rotationEnabled"},
            {"keys", Gesture::Keys, "keyboardEnabled"},
        };
        for (const auto& [name, gesture, property] : gestures)
            for (bool enabled : {true, false})
                QTest::addRow("%s %s", name, enabled ? "on" : "off")
                    << gesture << property << enabled;
    }
    void eachGestureStopsWhenSwitchedOff() {
        QFETCH(Gesture, gesture);
        QFETCH(QByteArray, property);
        QFETCH(bool, enabled);
        InputFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // setProperty() returns false for a name the class does not declare, so a misspelt row
        // fails here instead of testing nothing.
        QVERIFY(f.view->setProperty(property, enabled));
        if (gesture == Gesture::Keys) f.view->forceActiveFocus();
        const QList<double> before = f.cameraState();
        switch (gesture) {
            case Gesture::Drag:
                f.drag({400, 450}, {300, 400});
                break;
            case Gesture::Wheel: {
                const QPointF at(400, 450);
                // An angle delta of 240 is 30 degrees, two notches of an ordinary wheel; the pixel
                // delta is left empty. The event is sent straight to the window, which finds the
                // item under the point.
                QWheelEvent wheel(at, f.window.mapToGlobal(at), {}, {0, 240}, Qt::NoButton, {},
                                  Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(&f.window, &wheel);
                break;
            }
            case Gesture::DoubleClick:
                QTest::mouseDClick(&f.window, Qt::LeftButton, {}, QPoint(400, 450));
                break;
            case Gesture::Pinch:
            case Gesture::Rotation:
                f.pinch();
                break;
            case Gesture::Keys:
                QTest::keyClick(&f.window, Qt::Key_Plus);
                break;
        }
        // Lets animated moves end before the camera is read again.
        f.scheduler.advance(5s);
        const QList<double> after = f.cameraState();
        if (gesture == Gesture::Pinch) {
            // Without the pinch one finger still drags; the zoom tells.
            QCOMPARE(after[2] != before[2], enabled);
        } else if (gesture == Gesture::Rotation) {
            // The pinch still zooms; only the turn depends on the switch.
            QCOMPARE(after[3] != before[3], enabled);
            QVERIFY(after[2] > before[2]);
        } else {
            // Comparing with the flag serves both kinds of row: the camera must have changed when
            // the gesture is on and must hold the very same numbers when it is off.
            QCOMPARE(after != before, enabled);
        }
    }

    // A gesture that is off, or a map that is not interactive, lets the event go on to what
    // lies under the map; a key that is no gesture's goes on too.
    void anEventNoGestureTakesGoesOn_data() {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("key");  // 0: the wheel
        QTest::addColumn<int>("wheelsUnder");
        QTest::addColumn<int>("keysUnder");
        QTest::newRow("wheel on") << QByteArray("wheelEnabled") << true << 0 << 0 << 0;
        QTest::newRow("wheel off") << QByteArray("wheelEnabled") << false << 0 << 1 << 0;
        QTest::newRow("wheel, not interactive")
            << QByteArray("interactive") << false << 0 << 1 << 0;
        QTest::newRow("plus on") << QByteArray("keyboardEnabled") << true << int(Qt::Key_Plus) << 0
                                 << 0;
        QTest::newRow("plus off") << QByteArray("keyboardEnabled") << false << int(Qt::Key_Plus)
                                  << 0 << 1;
        QTest::newRow("arrow, not interactive")
            << QByteArray("interactive") << false << int(Qt::Key_Left) << 0 << 1;
        QTest::newRow("another key")
            << QByteArray("keyboardEnabled") << true << int(Qt::Key_A) << 0 << 1;
    }
    // Each row sends one event and counts what arrives under the map. The "on" rows expect 0
    // below, as the map keeps the event; the others expect 1.
    void anEventNoGestureTakesGoesOn() {
        QFETCH(QByteArray, property);
        QFETCH(bool, enabled);
        QFETCH(int, key);
        QFETCH(int, wheelsUnder);
        QFETCH(int, keysUnder);
        InputFixture f;
        auto* under = new EventCatcher(f.window.contentItem());
        under->setSize({800, 600});
        // Makes the map a child of the catcher, because an event an item ignores is offered to its
        // parent item. Only the visual parent changes, so the fixture's destructor still deletes
        // the view as before.
        f.view->setParentItem(under);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // Key events start at the item with active focus. Without this line they would not start
        // at the map, and the rows would say nothing about what it lets through.
        f.view->forceActiveFocus();
        QVERIFY(f.view->setProperty(property, enabled));
        if (key == 0) {
            const QPointF at(400, 450);
            QWheelEvent wheel(at, f.window.mapToGlobal(at), {}, {0, 240}, Qt::NoButton, {},
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&f.window, &wheel);
        } else {
            QTest::keyClick(&f.window, Qt::Key(key));
        }
        QCOMPARE(under->wheels, wheelsUnder);
        QCOMPARE(under->keys, keysUnder);
    }

    // With the zoom off there is no second click worth waiting for, so taps come at once and the
    // scheduler is never advanced. The first click makes one, and the double click adds two more
    // for a total of 3.
    void aDoubleClickWithoutZoomIsTwoTaps() {
        InputFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.view->setProperty("doubleClickZoomEnabled", false);
        QSignalSpy taps(f.view, &MapView::tapped);
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(400, 450));
        QCOMPARE(taps.count(), 1);  // nothing to wait for
        QTest::mouseDClick(&f.window, Qt::LeftButton, {}, QPoint(400, 450));
        QCOMPARE(taps.count(), 3);
    }

    void keysPanAndZoomOnlyWithFocus_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QPointF>("nowInTheMiddle");  // where the new centre was on screen
        QTest::addColumn<double>("zoom");
        // Taken from the view, so the rows follow the constant. If the step were 100, the left key
        // would bring what was at (300, 300) to the middle.
        const double step = MapView::kKeyPanStep;
        QTest::newRow("left") << int(Qt::Key_Left) << QPointF(400 - step, 300) << 10.0;
        QTest::newRow("right") << int(Qt::Key_Right) << QPointF(400 + step, 300) << 10.0;
        QTest::newRow("up") << int(Qt::Key_Up) << QPointF(400, 300 - step) << 10.0;
        QTest::newRow("down") << int(Qt::Key_Down) << QPointF(400, 300 + step) << 10.0;
        QTest::newRow("plus") << int(Qt::Key_Plus) << QPointF(400, 300) << 11.0;
        QTest::newRow("minus") << int(Qt::Key_Minus) << QPointF(400, 300) << 9.0;
    }
    void keysPanAndZoomOnlyWithFocus() {
        QFETCH(int, key);
        QFETCH(QPointF, nowInTheMiddle);
        QFETCH(double, zoom);
        InputFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        const QList<double> before = f.cameraState();
        // The first key press comes before the map has focus and must leave the camera as it was,
        // even after a second in which an animation could have run.
        QTest::keyClick(&f.window, Qt::Key(key));
        f.scheduler.advance(1s);
        QCOMPARE(f.cameraState(), before);

        // A click gives the map the focus.
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(400, 450));
        QVERIFY(f.view->hasActiveFocus());
        // Taken just before the second key press, under the camera that press starts from.
        const QGeoCoordinate target = f.view->screenToCoordinate(nowInTheMiddle);
        QTest::keyClick(&f.window, Qt::Key(key));
        f.scheduler.advance(1s);
        QVERIFY(QLineF(f.view->coordinateToScreen(target), QPointF(400, 300)).length() < 0.5);
        QCOMPARE(f.view->zoom(), zoom);
    }

    void resetBearingTurnsTheMapNorthUp() {
        InputFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // The two fingers turn by 90 degrees, which gives the map a bearing to reset.
        f.pinch();
        QVERIFY(f.view->bearing() != 0);
        // Called by name through the meta-object, the way QML reaches it.
        QMetaObject::invokeMethod(f.view, "resetBearing");
        QCOMPARE(f.view->bearing(), 0.0);
    }
};

// The Q_OBJECT class is declared in a source file, so its generated code is included below, after
// the class is complete.
VELMO_TEST_MAIN(TestMapInput)
#include "tst_map_input.moc"
