/*
 * Checks things that are tied to map coordinates: point items, popups, camera requests made before
 * a view is attached, and a polygon editor built in QML. The tests think in view pixels: they take
 * the coordinate under a known pixel, fix an item to it, change the camera or a size, and map a
 * point of the item back to the view to see that the two still meet. ItemsFixture supplies the
 * ready view; tests about attaching or QML build their own window and view. In either case the
 * view has to go before the scheduler or controller it was given.
 */
#include <QtQml/qqmlextensionplugin.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "map/map_camera_controller.h"
#include "map/map_point_item.h"
#include "map/map_popup_item.h"
#include "map/map_view.h"
#include "map/polygon_editor.h"
#include "map_scene.h"
#include "test_program.h"

// Links in the module's plugin by name when it is built statically. Nothing else refers to it, so
// without this line the QML test's "import Velmo.Map" could not be resolved.
Q_IMPORT_QML_PLUGIN(Velmo_MapPlugin)

namespace {

using P = QGeoCoordinate;

// The distance is measured in a straight line and the limit itself still counts as near. It is in
// pixels by default, but the tests also use it on unit vectors, with a tolerance to suit.
bool near(QPointF a, QPointF b, double tolerance = 0.01) {
    return QLineF(a, b).length() <= tolerance;
}

// An 800 x 600 map at zoom 10 in a window, on the manual clock.
struct ItemsFixture : MapScene {
    // The base class has been constructed by now, so the view exists and only its camera is left
    // to set.
    ItemsFixture() { view->moveTo(P(20, -100), 10); }
    // Runs before the base class and its members are destroyed, so the view and anything released
    // with deleteLater() go while the rest of the scene is still there.
    ~ItemsFixture() {
        delete view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace

class TestMapItems : public QObject {
    Q_OBJECT

private slots:
    // Sixteen rows: four pairs of anchor and rotation, each with four changes.
    void aPointItemKeepsItsAnchorOnItsCoordinate_data() {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QString>("change");
        // An anchor is a fraction of the item's size: (0.5, 1.0) on a 40 x 20 item is the point
        // (20, 20), the middle of its bottom edge. The turned poses with an anchor off the centre
        // reveal a wrong pivot, which a centred, unturned one would hide.
        const QList<QPair<QPointF, double>> poses{
            {{0.5, 0.5}, 0}, {{0.5, 1.0}, 0}, {{0.0, 0.25}, 90}, {{0.5, 1.0}, 30}};
        for (const auto& [anchor, rotation] : poses)
            for (const char* change : {"pan", "zoom", "view resized", "item resized"})
                QTest::addRow("(%g, %g) turned %g, %s", anchor.x(), anchor.y(), rotation, change)
                    << anchor << rotation << QString::fromLatin1(change);
    }
    void aPointItemKeepsItsAnchorOnItsCoordinate() {
        QFETCH(QPointF, anchor);
        QFETCH(double, rotation);
        QFETCH(QString, change);
        ItemsFixture f;
        auto* item = new MapPointItem(f.view);
        item->setSize({40, 20});
        item->setAnchorPoint(anchor);
        item->setRotation(rotation);
        const P at = f.view->screenToCoordinate({300, 200});
        item->setCoordinate(at);
        // Reads the size at each call, so after the item grows to 64 x 48 the anchor (0.5, 1.0) is
        // looked up at (32, 48). mapToItem() takes the item's rotation into account.
        const auto anchorOnView = [&] {
            return item->mapToItem(
                f.view, QPointF(anchor.x() * item->width(), anchor.y() * item->height()));
        };
        QVERIFY(near(anchorOnView(), QPointF(300, 200)));
        // What was at (520, 220) moves to the middle at (400, 300), so everything shifts by (-120,
        // 80) and the anchor should arrive at (180, 280).
        if (change == "pan") f.view->setCenter(f.view->screenToCoordinate({520, 220}));
        if (change == "zoom") f.view->setZoom(12.5);
        if (change == "view resized") f.view->setSize({500, 420});
        if (change == "item resized") item->setSize({64, 48});
        const QPointF expected = f.view->coordinateToScreen(at);
        // Makes sure the change really moved the coordinate on screen; otherwise the next check
        // would pass with an item that never follows. Resizing the item leaves the camera alone,
        // so that row is let through.
        QVERIFY(!near(expected, QPointF(300, 200)) || change == "item resized");
        QVERIFY2(near(anchorOnView(), expected),
                 qPrintable(QStringLiteral("anchor at %1,%2, coordinate at %3,%4")
                                .arg(anchorOnView().x())
                                .arg(anchorOnView().y())
                                .arg(expected.x())
                                .arg(expected.y())));
        // Placing the item must not write to its own rotation.
        QCOMPARE(item->rotation(), rotation);
    }

    // A course given as the item's rotation points along that course on the map when the item
    // follows the bearing; otherwise it stays turned on screen. The anchor stays put either way.
    void aPointItemTurnsWithTheMapWhenAsked_data() {
        QTest::addColumn<bool>("follows");
        QTest::addColumn<double>("course");
        QTest::addColumn<double>("bearing");
        // The row with bearing 0 looks the same whether or not the item follows the map; the two
        // others tell the cases apart.
        for (bool follows : {true, false})
            for (const auto& [course, bearing] :
                 {std::pair{0.0, 30.0}, std::pair{90.0, -90.0}, std::pair{45.0, 0.0}})
                QTest::addRow("%s, course %g, bearing %g", follows ? "follows" : "on screen",
                              course, bearing)
                    << follows << course << bearing;
    }
    void aPointItemTurnsWithTheMapWhenAsked() {
        QFETCH(bool, follows);
        QFETCH(double, course);
        QFETCH(double, bearing);
        ItemsFixture f;
        auto* item = new MapPointItem(f.view);
        item->setSize({20, 40});
        item->setAnchorPoint({0.5, 1.0});  // turned about its foot
        item->setFollowsMapBearing(follows);
        item->setRotation(course);
        const P at = f.view->screenToCoordinate({300, 200});
        item->setCoordinate(at);
        // Set last, so the item has to react to a change of bearing and not just read it when it
        // is placed.
        f.view->setBearing(bearing);

        // The anchor is the middle of the bottom edge, and the next point is the middle of the top
        // edge. The line from one to the other, divided by its length, is the direction in which
        // the item points.
        const QPointF foot = item->mapToItem(f.view, QPointF(10, 40));
        const QPointF head = item->mapToItem(f.view, QPointF(10, 0));
        QVERIFY(near(foot, f.view->coordinateToScreen(at)));
        const QPointF up = (head - foot) / QLineF(foot, head).length();
        QPointF expected;
        if (follows) {
            // The expected direction is found without the item: a second coordinate 500 m along
            // the course is projected through the same camera. Over so short a stretch the great
            // circle and a straight line on the map agree.
            const QPointF ahead = f.view->coordinateToScreen(at.atDistanceAndAzimuth(500, course));
            expected = (ahead - foot) / QLineF(foot, ahead).length();
        } else {
            // Screen y grows downwards, hence the minus on the cosine: course 0 gives (0, -1),
            // straight up, and course 90 gives (1, 0), to the right.
            const double r = qDegreesToRadians(course);
            expected = QPointF(std::sin(r), -std::cos(r));
        }
        QVERIFY2(near(up, expected, 1e-3), qPrintable(QStringLiteral("up %1,%2 expected %3,%4")
                                                          .arg(up.x())
                                                          .arg(up.y())
                                                          .arg(expected.x())
                                                          .arg(expected.y())));
        QCOMPARE(item->rotation(), course);
    }

    void aPopupStandsUprightAboveItsPoint() {
        ItemsFixture f;
        auto* popup = new MapPopupItem(f.view);
        popup->setSize({120, 60});
        popup->setMargin(30);
        const P at = f.view->screenToCoordinate({300, 200});
        popup->setCoordinate(at);
        // Siblings have z = 0 unless told otherwise, so a positive value draws the popup above
        // them.
        QVERIFY(popup->z() > 0);
        // The changes pile up on one popup: the zoom starts from the panned map and the turn from
        // the zoomed one.
        for (const QString& change : QStringList{"none", "pan", "zoom", "turn"}) {
            if (change == "pan") f.view->setCenter(f.view->screenToCoordinate({520, 220}));
            if (change == "zoom") f.view->setZoom(12.5);
            if (change == "turn") f.view->setBearing(40);
            const QPointF point = f.view->coordinateToScreen(at);
            const QPointF bottomLeft = popup->mapToItem(f.view, QPointF(0, 60));
            const QPointF bottomRight = popup->mapToItem(f.view, QPointF(120, 60));
            // The margin is the gap between the point and the popup's bottom edge. For a point at
            // (300, 200) the middle of that edge belongs at (300, 170), and the popup covers the
            // 60 px above it.
            QVERIFY2(near((bottomLeft + bottomRight) / 2, point - QPointF(0, 30)),
                     qPrintable(change));
            QVERIFY(near(bottomRight - bottomLeft, QPointF(120, 0)));  // upright
        }
    }

    // The controller keeps the last move or fit asked for before a view attaches; the view
    // applies a fit once it has a size.
    void aFitAskedForBeforeAttachLandsOnAttach_data() {
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<bool>("sizedBeforeAttach");
        QTest::addColumn<QString>("lands");
        // Six rows: three orders of requests, with the view sized before or after it is attached.
        // Where both are asked for, the later one must win.
        for (bool sized : {true, false}) {
            const char* when = sized ? "view sized" : "view sized later";
            QTest::addRow("fit, %s", when) << QStringList{"fit"} << sized << "fit";
            QTest::addRow("move then fit, %s", when)
                << QStringList{"move", "fit"} << sized << "fit";
            QTest::addRow("fit then move, %s", when)
                << QStringList{"fit", "move"} << sized << "move";
        }
    }
    void aFitAskedForBeforeAttachLandsOnAttach() {
        QFETCH(QStringList, requests);
        QFETCH(bool, sizedBeforeAttach);
        QFETCH(QString, lands);
        // Far from the bounds below and at another zoom, so landing on the wrong request cannot
        // pass unnoticed.
        const P moveCenter(10, -80);
        const double moveZoom = 7;
        GeoBounds bounds;
        bounds.extend(19.2, -99.4);
        bounds.extend(19.6, -98.9);
        MapCameraController controller;
        for (const QString& r : requests) {
            if (r == "fit") controller.fitBounds(bounds, 40, 16);
            if (r == "move") controller.move(moveCenter, moveZoom);
        }

        // Where a fit on a sized, attached view puts the camera.
        ItemsFixture reference;
        // Takes the same arguments as the controller's fit, so the two results can be compared
        // directly.
        reference.view->fitBounds(bounds, 40, 16);

        ManualScheduler scheduler;
        QQuickWindow window;
        auto* view = new MapView(window.contentItem());
        view->setScheduler(&scheduler);
        if (sizedBeforeAttach) view->setSize({800, 600});
        // In the "sized later" rows the view still has no size here. A fit depends on the size, so
        // it has to wait for the setSize() that follows.
        view->setController(&controller);
        if (!sizedBeforeAttach) view->setSize({800, 600});
        QVERIFY(controller.isAttached());
        if (lands == "fit") {
            QCOMPARE(view->zoom(), reference.view->zoom());
            // The reference view's centre must appear at the middle of this 800 x 600 view.
            // Comparing in pixels avoids choosing a tolerance in degrees.
            QVERIFY(near(view->coordinateToScreen(reference.view->center()), QPointF(400, 300)));
        } else {
            QCOMPARE(view->zoom(), moveZoom);
            QVERIFY(near(view->coordinateToScreen(moveCenter), QPointF(400, 300)));
        }
        delete view;
    }

    // Only the first editor is shown by a layer; the second merely binds its points to the
    // first's. A drag on screen therefore has to change the first list and also announce the
    // change, or the second would keep the old one.
    void anEditorMadeInQmlEditsItsOwnPoints() {
        ManualScheduler scheduler;
        QQmlEngine engine;
        // The module's QML files are looked up in the resources compiled into the program.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtPositioning
            import Velmo.Map
            MapView {
                width: 800
                height: 600
                readonly property PolygonEditor first: firstEditor
                readonly property PolygonEditor second: secondEditor
                PolygonEditorLayer {
                    editor: PolygonEditor {
                        id: firstEditor
                        points: [QtPositioning.coordinate(20.2, -100.2),
                                 QtPositioning.coordinate(20.2, -99.8),
                                 QtPositioning.coordinate(19.8, -100.0)]
                    }
                }
                PolygonEditor {
                    id: secondEditor
                    points: firstEditor.points
                }
            }
        )",
                          QUrl());
        // The created object has no parent, so this pointer owns the view and everything inside
        // it.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* view = qobject_cast<MapView*>(root.get());
        // QML has already made the view, so the manual clock can be set only now, before the first
        // camera move.
        view->setScheduler(&scheduler);
        view->moveTo(P(20, -100), 10);
        auto* first = root->property("first").value<PolygonEditor*>();
        auto* second = root->property("second").value<PolygonEditor*>();
        QVERIFY(first && second);
        QCOMPARE(first->points().size(), 3);
        QCOMPARE(second->points(), first->points());

        QQuickWindow window;
        window.resize(800, 600);
        // Sets the visual parent only; the view is still owned by root.
        view->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<P> before = first->points();
        // The second point, at (20.2, -99.8), is the triangle's upper right corner. Mouse events
        // take whole pixels, so its position is rounded.
        const QPoint from = view->coordinateToScreen(before[1]).toPoint();
        const QPoint to = from + QPoint(-70, 50);
        QTRY_VERIFY(window.contentItem()->childAt(from.x(), from.y()) != nullptr);
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(&window, from + (to - from) * step / 8);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, to);

        QCOMPARE(first->points().size(), 3);
        // The rounding of the press can be off by half a pixel on each axis, about 0.71 px in all,
        // and the drag carries that along; hence a tolerance of 1 px.
        QVERIFY(near(view->coordinateToScreen(first->points()[1]), to, 1.0));
        QCOMPARE(first->points()[0], before[0]);
        QCOMPARE(first->points()[2], before[2]);
        // What QML reads is the edited list, and a copy bound to it follows.
        QCOMPARE(first->property("points").value<QList<P>>(), first->points());
        QCOMPARE(second->points(), first->points());
        // Takes the view out of the window, then destroys it and flushes deferred deletes while
        // the engine and the scheduler are still alive.
        view->setParentItem(nullptr);
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

VELMO_TEST_MAIN(TestMapItems)
#include "tst_map_items.moc"
