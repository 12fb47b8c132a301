#include <QtQml/qqmlextensionplugin.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "map/map_camera_controller.h"
#include "map/map_point_item.h"
#include "map/map_view.h"
#include "map/polygon_editor.h"
#include "map_scene.h"

Q_IMPORT_QML_PLUGIN(Velmo_MapPlugin)

namespace {

using P = QGeoCoordinate;

bool near(QPointF a, QPointF b, double tolerance = 0.01) {
    return QLineF(a, b).length() <= tolerance;
}

// An 800 x 600 map at zoom 10 in a window, on the manual clock.
struct Fixture : MapScene {
    Fixture() { view->moveTo(P(20, -100), 10); }
    ~Fixture() {
        delete view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace

class TestMapItems : public QObject {
    Q_OBJECT

private slots:
    void aPointItemKeepsItsAnchorOnItsCoordinate_data() {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QString>("change");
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
        Fixture f;
        auto* item = new MapPointItem(f.view);
        item->setSize({40, 20});
        item->setAnchorPoint(anchor);
        item->setRotation(rotation);
        const P at = f.view->screenToCoordinate({300, 200});
        item->setCoordinate(at);
        const auto anchorOnView = [&] {
            return item->mapToItem(
                f.view, QPointF(anchor.x() * item->width(), anchor.y() * item->height()));
        };
        QVERIFY(near(anchorOnView(), QPointF(300, 200)));
        if (change == "pan") f.view->setCenter(f.view->screenToCoordinate({520, 220}));
        if (change == "zoom") f.view->setZoom(12.5);
        if (change == "view resized") f.view->setSize({500, 420});
        if (change == "item resized") item->setSize({64, 48});
        const QPointF expected = f.view->coordinateToScreen(at);
        QVERIFY(!near(expected, QPointF(300, 200)) || change == "item resized");
        QVERIFY2(near(anchorOnView(), expected),
                 qPrintable(QStringLiteral("anchor at %1,%2, coordinate at %3,%4")
                                .arg(anchorOnView().x())
                                .arg(anchorOnView().y())
                                .arg(expected.x())
                                .arg(expected.y())));
        QCOMPARE(item->rotation(), rotation);
    }

    // The controller keeps the last move or fit asked for before a view attaches; the view
    // applies a fit once it has a size.
    void aFitAskedForBeforeAttachLandsOnAttach_data() {
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<bool>("sizedBeforeAttach");
        QTest::addColumn<QString>("lands");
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
        Fixture reference;
        reference.view->fitBounds(bounds, 40, 16);

        ManualScheduler scheduler;
        QQuickWindow window;
        auto* view = new MapView(window.contentItem());
        view->setScheduler(&scheduler);
        if (sizedBeforeAttach) view->setSize({800, 600});
        view->setController(&controller);
        if (!sizedBeforeAttach) view->setSize({800, 600});
        QVERIFY(controller.isAttached());
        if (lands == "fit") {
            QCOMPARE(view->zoom(), reference.view->zoom());
            QVERIFY(near(view->coordinateToScreen(reference.view->center()), QPointF(400, 300)));
        } else {
            QCOMPARE(view->zoom(), moveZoom);
            QVERIFY(near(view->coordinateToScreen(moveCenter), QPointF(400, 300)));
        }
        delete view;
    }

    void anEditorMadeInQmlEditsItsOwnPoints() {
        ManualScheduler scheduler;
        QQmlEngine engine;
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
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* view = qobject_cast<MapView*>(root.get());
        view->setScheduler(&scheduler);
        view->moveTo(P(20, -100), 10);
        auto* first = root->property("first").value<PolygonEditor*>();
        auto* second = root->property("second").value<PolygonEditor*>();
        QVERIFY(first && second);
        QCOMPARE(first->points().size(), 3);
        QCOMPARE(second->points(), first->points());

        QQuickWindow window;
        window.resize(800, 600);
        view->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<P> before = first->points();
        const QPoint from = view->coordinateToScreen(before[1]).toPoint();
        const QPoint to = from + QPoint(-70, 50);
        QTRY_VERIFY(window.contentItem()->childAt(from.x(), from.y()) != nullptr);
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(&window, from + (to - from) * step / 8);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, to);

        QCOMPARE(first->points().size(), 3);
        QVERIFY(near(view->coordinateToScreen(first->points()[1]), to, 1.0));
        QCOMPARE(first->points()[0], before[0]);
        QCOMPARE(first->points()[2], before[2]);
        // What QML reads is the edited list, and a copy bound to it follows.
        QCOMPARE(first->property("points").toList().size(), 3);
        QCOMPARE(first->property("points").toList()[1].value<P>(), first->points()[1]);
        QCOMPARE(second->points(), first->points());
        view->setParentItem(nullptr);
        root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(TestMapItems)
#include "tst_map_items.moc"
