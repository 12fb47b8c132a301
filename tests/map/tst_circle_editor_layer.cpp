#include <QQuickWindow>
#include <QtTest>

#include "base/manual_scheduler.h"
#include "map/circle_editor.h"
#include "map/circle_editor_layer.h"
#include "map/geodesy.h"
#include "map/internal/circle_handle.h"
#include "map/map_view.h"
#include "test_program.h"

namespace {

using P = QGeoCoordinate;

// A circle of about 150 px under the circle editor's handles on an 800 x 600 map, driven with
// the mouse.
struct CircleLayerFixture {
    ManualScheduler scheduler;
    QQuickWindow window;
    MapView* view;
    CircleEditor editor;
    CircleEditorLayer* layer;

    CircleLayerFixture() {
        window.resize(800, 600);
        view = new MapView(window.contentItem());
        view->setScheduler(&scheduler);
        view->setSize({800, 600});
        view->moveTo(P(20, -100), 14);
        const P centre = view->screenToCoordinate({400, 300});
        editor.setCircle(centre, Geodesy::distance(centre, view->screenToCoordinate({550, 300})));
        layer = new CircleEditorLayer(view);
        layer->setSize({800, 600});
        layer->setEditor(&editor);
        window.show();
    }

    QPointF screen(const P& c) const { return view->coordinateToScreen(c); }
    static QPointF middleOf(const CircleHandle* h) {
        return h->position() + QPointF(CircleHandle::kBox / 2, CircleHandle::kBox / 2);
    }
    // True once both handles are shown where the editor puts them (the layer places them when
    // it is polished, on a frame after a change).
    bool handlesPlaced() const {
        const CircleHandle* centre = layer->centreHandle();
        const CircleHandle* radius = layer->radiusHandle();
        return centre && radius && centre->isVisible() && radius->isVisible() &&
               QLineF(middleOf(centre), screen(editor.centre())).length() < 1.0 &&
               QLineF(middleOf(radius), screen(editor.radiusHandle())).length() < 1.0;
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(&window, from + (to - from) * step / 8);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
    }
    // The circle's radius in this view's pixels, along the screen's x axis.
    double pixelRadius() const {
        return QLineF(screen(editor.centre()),
                      screen(Geodesy::destination(editor.centre(), 90, editor.radius())))
            .length();
    }
};

}  // namespace

class TestCircleEditorLayer : public QObject {
    Q_OBJECT

private slots:
    void theHandlesSitOnTheCentreAndTheEdge() {
        CircleLayerFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QTRY_VERIFY(f.handlesPlaced());
        QVERIFY(QLineF(CircleLayerFixture::middleOf(f.layer->centreHandle()), {400, 300}).length() <
                1.0);
        QVERIFY(QLineF(CircleLayerFixture::middleOf(f.layer->radiusHandle()), {550, 300}).length() <
                1.5);
        // Without a circle there is nothing to drag.
        f.editor.clear();
        QTRY_VERIFY(!f.layer->centreHandle()->isVisible() && !f.layer->radiusHandle()->isVisible());
    }

    // A press on a handle, a drag and a release: the radius handle makes the radius reach the
    // finger (the centre stays), the centre handle moves the circle (the radius stays).
    void draggingAHandleEditsTheCircle_data() {
        QTest::addColumn<bool>("radiusHandle");
        QTest::addColumn<QPoint>("by");
        QTest::newRow("radius handle outwards") << true << QPoint(90, 0);
        QTest::newRow("radius handle inwards and down") << true << QPoint(-80, 60);
        QTest::newRow("radius handle round to the south") << true << QPoint(-150, 150);
        QTest::newRow("centre handle") << false << QPoint(-120, 70);
    }
    void draggingAHandleEditsTheCircle() {
        QFETCH(bool, radiusHandle);
        QFETCH(QPoint, by);
        CircleLayerFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QTRY_VERIFY(f.handlesPlaced());
        const P centre = f.editor.centre();
        const double radius = f.editor.radius();
        const QPoint from = CircleLayerFixture::middleOf(radiusHandle ? f.layer->radiusHandle()
                                                                      : f.layer->centreHandle())
                                .toPoint();
        const QPoint to = from + by;
        f.drag(from, to);
        if (radiusHandle) {
            QCOMPARE(f.editor.centre(), centre);
            const QLineF toFinger(f.screen(centre), to);
            QVERIFY2(std::abs(f.pixelRadius() - toFinger.length()) < 1.5,
                     qPrintable(QString::number(f.pixelRadius())));
            QVERIFY(QLineF(f.screen(f.editor.radiusHandle()), to).length() < 1.5);
        } else {
            QVERIFY(QLineF(f.screen(f.editor.centre()), to).length() < 1.5);
            QVERIFY(std::abs(f.editor.radius() - radius) < 1e-9 * radius);
        }
        // The map did not pan under the drag, and the handles follow the circle.
        QVERIFY(QLineF(f.view->coordinateToScreen(centre), {400, 300}).length() < 0.5);
        QTRY_VERIFY(f.handlesPlaced());
    }

    // A circle just put down is too small to tell its handles apart: a drag from its centre
    // takes the radius handle, which lies on top, and grows the circle.
    void aDragFromATinyCircleGrowsIt() {
        CircleLayerFixture f;
        f.editor.setCircle(f.view->screenToCoordinate({300, 200}), 1.0);
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QTRY_VERIFY(f.handlesPlaced());
        const P centre = f.editor.centre();
        f.drag(QPoint(300, 200), QPoint(300, 320));
        QCOMPARE(f.editor.centre(), centre);
        QVERIFY2(std::abs(f.pixelRadius() - 120) < 1.5,
                 qPrintable(QString::number(f.pixelRadius())));
    }

    // Handles serve one editor: another editor, or none, takes them off at once, and a drag
    // under way reaches no editor.
    void handlesGoWithTheirEditor() {
        CircleLayerFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QTRY_VERIFY(f.handlesPlaced());
        QPointer<CircleHandle> old = f.layer->radiusHandle();
        const QPoint from = CircleLayerFixture::middleOf(old).toPoint();
        QTest::mousePress(&f.window, Qt::LeftButton, {}, from);
        QTest::mouseMove(&f.window, from + QPoint(20, 0));
        const double radius = f.editor.radius();
        auto second = std::make_unique<CircleEditor>();
        second->setCircle(f.view->screenToCoordinate({200, 200}), 300);
        f.layer->setEditor(second.get());
        QTest::mouseMove(&f.window, from + QPoint(60, 0));
        QTest::mouseRelease(&f.window, Qt::LeftButton, {}, from + QPoint(60, 0));
        QVERIFY(std::abs(f.editor.radius() - radius) < 1e-9);
        QCOMPARE(second->radius(), 300.0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());
        QCOMPARE(f.layer->centreHandle()->editor(), second.get());
        second.reset();
        QCOMPARE(f.layer->editor(), nullptr);
        QVERIFY(!f.layer->centreHandle() && !f.layer->radiusHandle());
    }
};

VELMO_TEST_MAIN(TestCircleEditorLayer)
#include "tst_circle_editor_layer.moc"
