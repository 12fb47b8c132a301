/*
 * Drives the polygon editor's on-screen handles through a real window, with mouse events going in
 * and the editor's points and signals read back. The fixture stacks a handle layer on a map view
 * and ties it to one editor. Handles are placed on a later frame, so a test waits for the window
 * to be exposed and then for the handles before it presses anything. Long presses run on a manual
 * scheduler, so the tests decide how much time passes.
 */
#include <QQuickWindow>
#include <QtTest>

#include "base/manual_scheduler.h"
#include "map/internal/polygon_handle.h"
#include "map/map_view.h"
#include "map/polygon_editor.h"
#include "map/polygon_editor_layer.h"
#include "test_program.h"

using namespace std::chrono_literals;

namespace {

using P = QGeoCoordinate;

// A triangle under the editor's handles on an 800 x 600 map, driven with the mouse.
struct EditorLayerFixture {
    ManualScheduler scheduler;
    QQuickWindow window;
    MapView* view;
    // Declared after the window, so it is destroyed first, while the layer still points at it; the
    // layer has to cope with its editor going away.
    PolygonEditor editor;
    QSignalSpy changes{&editor, &PolygonEditor::pointsChanged};
    PolygonEditorLayer* layer;

    EditorLayerFixture() {
        window.resize(800, 600);
        view = new MapView(window.contentItem());
        view->setScheduler(&scheduler);
        view->setSize({800, 600});
        // The view needs its size and position before the loop below, which turns screen pixels
        // into coordinates.
        view->moveTo(P(20, -100), 8);
        QList<P> points;
        for (QPointF s : {QPointF(200, 200), QPointF(600, 200), QPointF(400, 500)})
            points.append(view->screenToCoordinate(s));
        editor.setPoints(points);
        // Drops whatever setPoints signalled, so that the counts in the tests cover only their own
        // input.
        changes.clear();
        layer = new PolygonEditorLayer(view);
        layer->setSize({800, 600});
        layer->setEditor(&editor);
        window.show();
    }

    const QList<P>& points() const { return editor.points(); }
    QPoint vertexAt(int i) const { return view->coordinateToScreen(points()[i]).toPoint(); }
    QPoint edgeAt(int i) const {
        return view->coordinateToScreen(editor.edgeHandles()[i].position).toPoint();
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        // Multiplying before dividing makes the last step land exactly on the target. QPoint
        // division rounds to whole pixels, so for an offset of (60, 45) dividing first would give
        // (8, 6) a step and end at (64, 48).
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(&window, from + (to - from) * step / 8);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
    }
    // True once the layer has placed one visible handle on every point and on every edge's
    // middle (it places them when it is polished, on a frame after a change).
    bool handlesPlaced() const {
        qsizetype placed = 0;
        for (PolygonHandle* h : layer->handles()) {
            if (!h->isVisible()) continue;
            const bool vertex = h->kind() == PolygonHandle::Kind::Vertex;
            // A handle may still carry an index from before a change. It counts as not placed yet,
            // and the check also keeps the lookups below in range.
            if (h->index() < 0 ||
                h->index() >= (vertex ? points().size() : editor.edgeHandles().size()))
                return false;
            // An item's position is its top left corner, so half the box is added to get the
            // centre.
            const QPointF centre =
                h->position() + QPointF(PolygonHandle::kBox / 2, PolygonHandle::kBox / 2);
            // The target is rounded to whole pixels, which alone can put it about 0.7 pixels off,
            // hence the tolerance of one.
            if (QLineF(centre, vertex ? vertexAt(h->index()) : edgeAt(h->index())).length() >= 1.0)
                return false;
            ++placed;
        }
        // Hidden handles were skipped, so a triangle needs exactly 3 + 3 visible ones.
        return placed == points().size() + editor.edgeHandles().size();
    }
    bool at(const P& p, QPoint screen) const {
        return QLineF(view->coordinateToScreen(p), screen).length() < 1.0;
    }
};

}  // namespace

class TestPolygonEditorLayer : public QObject {
    Q_OBJECT

private slots:
    void handlesSitOnPointsAndMidpoints() {
        EditorLayerFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.layer->polish();
        // Polishing only asks for a layout on a coming frame, so this keeps the event loop running
        // until three vertex and three edge handles show.
        QTRY_COMPARE(int(std::count_if(f.layer->handles().begin(), f.layer->handles().end(),
                                       [](PolygonHandle* h) { return h->isVisible(); })),
                     6);
        for (PolygonHandle* h : f.layer->handles()) {
            const QPointF centre =
                h->position() + QPointF(PolygonHandle::kBox / 2, PolygonHandle::kBox / 2);
            const QPoint expected = h->kind() == PolygonHandle::Kind::Vertex
                                        ? f.vertexAt(h->index())
                                        : f.edgeAt(h->index());
            QVERIFY(QLineF(centre, expected).length() < 1.0);
        }
    }

    void draggingAHandleEditsThePoints_data() {
        QTest::addColumn<bool>("vertex");
        QTest::addColumn<int>("handle");
        QTest::addColumn<int>("changedIndex");  // the point that ends under the finger
        QTest::addColumn<int>("size");
        QTest::newRow("vertex moves its point") << true << 1 << 1 << 3;
        QTest::newRow("midpoint inserts between its ends") << false << 0 << 1 << 4;
        // Edge 2 runs from point 2 back to point 0, so its new point takes index 3 and the first
        // three keep theirs.
        QTest::newRow("closing edge appends after the last") << false << 2 << 3 << 4;
    }
    void draggingAHandleEditsThePoints() {
        QFETCH(bool, vertex);
        QFETCH(int, handle);
        QFETCH(int, changedIndex);
        QFETCH(int, size);
        EditorLayerFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // A press sent before the handles are in place would not land on one.
        QTRY_VERIFY(f.handlesPlaced());
        const QList<P> before = f.points();
        const QPoint from = vertex ? f.vertexAt(handle) : f.edgeAt(handle);
        const QPoint to = from + QPoint(60, 45);
        f.drag(from, to);
        QCOMPARE(int(f.points().size()), size);
        QVERIFY(f.at(f.points()[changedIndex], to));
        // The other points stay, in order.
        QList<P> others = f.points();
        // With the changed point taken out, a moved vertex must leave the other two, and an
        // insertion must leave all three originals.
        others.removeAt(changedIndex);
        if (vertex) {
            QList<P> expected = before;
            expected.removeAt(changedIndex);
            QCOMPARE(others, expected);
        } else {
            QCOMPARE(others, before);
        }
        // Only a lower bound, because one drag is made of several mouse moves and may signal more
        // than once.
        QVERIFY(f.changes.count() >= 1);
    }

    void longPressOnAVertexRemovesIt() {
        EditorLayerFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QTRY_VERIFY(f.handlesPlaced());
        const QList<P> before = f.points();
        const QPoint at = f.vertexAt(2);
        QTest::mousePress(&f.window, Qt::LeftButton, {}, at);
        // The two advances bracket the long press: after 400 ms the point must still be there, and
        // by 600 ms it must be gone, with the button still down.
        f.scheduler.advance(400ms);
        QCOMPARE(int(f.points().size()), 3);
        f.scheduler.advance(200ms);
        QTest::mouseRelease(&f.window, Qt::LeftButton, {}, at);
        QCOMPARE(f.points(), (QList<P>{before[0], before[1]}));
        // Exactly one signal, so the release after the removal must not count as another edit.
        QCOMPARE(f.changes.count(), 1);
    }

    void longPressOnAMidpointChangesNothing() {
        EditorLayerFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QTRY_VERIFY(f.handlesPlaced());
        const QList<P> before = f.points();
        const QPoint at = f.edgeAt(0);
        QTest::mousePress(&f.window, Qt::LeftButton, {}, at);
        // Well past the 600 ms that are enough to remove a vertex.
        f.scheduler.advance(1s);
        QTest::mouseRelease(&f.window, Qt::LeftButton, {}, at);
        QCOMPARE(f.points(), before);
        QCOMPARE(f.changes.count(), 0);
    }

    // Handles serve one editor: a new editor, or the editor's end, takes the old handles off
    // the layer at once, and nothing the old ones were doing reaches any editor.
    void handlesGoWithTheirEditor_data() {
        QTest::addColumn<bool>("replaced");  // else the layer is left without an editor
        QTest::newRow("another editor") << true;
        QTest::newRow("no editor") << false;
    }
    void handlesGoWithTheirEditor() {
        QFETCH(bool, replaced);
        EditorLayerFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.layer->polish();
        QTRY_COMPARE(int(f.layer->handles().size()), 6);
        // QPointer turns null when its object is destroyed, which lets the test see the handles'
        // deletion without touching freed memory.
        QList<QPointer<PolygonHandle>> old;
        for (PolygonHandle* h : f.layer->handles()) old << h;
        // A long press under way on a vertex of the first editor.
        const QPoint pressed = f.vertexAt(0);
        // The button stays down across the change of editor, so the long press is still pending
        // when its handle is taken away.
        QTest::mousePress(&f.window, Qt::LeftButton, {}, pressed);
        const QList<P> before = f.points();

        // Four points rather than three, so the handle count tells the two editors apart. Owning
        // it here lets the test destroy it while the layer is still using it.
        auto second = std::make_unique<PolygonEditor>(QList<P>{
            f.view->screenToCoordinate({100, 400}), f.view->screenToCoordinate({300, 450}),
            f.view->screenToCoordinate({700, 500}), f.view->screenToCoordinate({700, 100})});
        if (replaced)
            f.layer->setEditor(second.get());
        else
            f.layer->setEditor(nullptr);
        // No events run between the change and this check, so the old handles must have left the
        // layer within setEditor itself.
        for (QQuickItem* child : f.layer->childItems())
            QVERIFY(!old.contains(qobject_cast<PolygonHandle*>(child)));
        // Gives the pending long press time to fire; the first editor must still keep its points.
        f.scheduler.advance(1s);
        QTest::mouseRelease(&f.window, Qt::LeftButton, {}, pressed);
        QCOMPARE(f.points(), before);
        QCOMPARE(second->points().size(), 4);
        // An object given to deleteLater goes only when its deferred delete event is delivered, so
        // that is forced here before checking that the old handles are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto& h : old) QVERIFY(h.isNull());

        if (replaced) {
            f.layer->polish();
            // Four vertices and four edges, the closing one included.
            QTRY_COMPARE(int(f.layer->handles().size()), 8);
            for (PolygonHandle* h : f.layer->handles()) QCOMPARE(h->editor(), second.get());
            // The new editor's handles answer; and when it goes, so do they.
            f.drag(f.view->coordinateToScreen(second->points()[3]).toPoint(), QPoint(650, 150));
            QVERIFY(f.at(second->points()[3], QPoint(650, 150)));
            // Destroys the editor while the layer is attached to it. The checks follow with no
            // event loop in between, so the layer must drop the editor and its handles during the
            // destruction.
            second.reset();
            QCOMPARE(f.layer->editor(), nullptr);
            QVERIFY(f.layer->handles().empty());
            QVERIFY(f.layer->childItems().isEmpty());
        } else {
            // A layout pass without an editor must not bring any handles back.
            f.layer->polish();
            QCoreApplication::processEvents();
            QVERIFY(f.layer->handles().empty());
        }
    }
};

VELMO_TEST_MAIN(TestPolygonEditorLayer)
#include "tst_polygon_editor_layer.moc"
