/*
 * Checks the polygon editing rules on an editor alone, with no view. Each test builds its own
 * editor, so nothing carries over between them. Edge i joins point i to the next one, the last
 * edge leads back to point 0, and inserting on edge i puts the new point at i + 1.
 */
#include <QtTest>

#include "map/polygon_editor.h"
#include "test_program.h"

namespace {
using P = QGeoCoordinate;
}

class TestPolygonEditor : public QObject {
    Q_OBJECT

private slots:
    // Two points have one edge, as a closing edge would only run back over it. With a third point,
    // edge 2 joins (2, 2) to (0, 0), so its middle is (1, 1) and it inserts at 3, past the last
    // index.
    void edgeHandlesSitOnMidpointsAndTheClosingEdgeOnlyFromThreePoints() {
        PolygonEditor editor({P(0, 0), P(0, 2)});
        QCOMPARE(editor.edgeHandles().size(), 1);
        QCOMPARE(editor.edgeHandles()[0].position, P(0, 1));
        editor.setPoints({P(0, 0), P(0, 2), P(2, 2)});
        const auto h = editor.edgeHandles();
        QCOMPARE(h.size(), 3);
        QCOMPARE(h[2].position, P(1, 1));
        QCOMPARE(h[2].insertIndex, 3);
    }

    void operationsChangeThePointsAndSignal_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("arg");
        QTest::addColumn<QList<P>>("expected");
        QTest::addColumn<int>("returned");
        const QList<P> base{P(0, 0), P(0, 2), P(2, 2)};
        QTest::newRow("move") << "move" << 1 << QList<P>{P(0, 0), P(5, 5), P(2, 2)} << 0;
        QTest::newRow("remove") << "remove" << 0 << QList<P>{P(0, 2), P(2, 2)} << 0;
        QTest::newRow("insert on an edge")
            << "insert" << 0 << QList<P>{P(0, 0), P(0, 1), P(0, 2), P(2, 2)} << 1;
        QTest::newRow("closing edge appends")
            << "insert" << 2 << QList<P>{P(0, 0), P(0, 2), P(2, 2), P(1, 1)} << 3;
        QTest::newRow("out of range changes nothing") << "remove" << 7 << base << 0;
    }
    void operationsChangeThePointsAndSignal() {
        QFETCH(QString, op);
        QFETCH(int, arg);
        QFETCH(QList<P>, expected);
        QFETCH(int, returned);
        PolygonEditor editor({P(0, 0), P(0, 2), P(2, 2)});
        QSignalSpy changed(&editor, &PolygonEditor::pointsChanged);
        // Stays 0 for move and remove, which is what their rows expect.
        int r = 0;
        if (op == "move") editor.moveVertex(arg, P(5, 5));
        if (op == "remove") editor.removeVertex(arg);
        if (op == "insert") r = editor.insertAtEdge(arg);
        QCOMPARE(editor.points(), expected);
        QCOMPARE(r, returned);
        // A row that expects the starting points, such as remove at 7, must send no signal; the
        // others send exactly one.
        const bool unchanged = expected == QList<P>{P(0, 0), P(0, 2), P(2, 2)};
        QCOMPARE(changed.count(), unchanged ? 0 : 1);
    }

    void insertThenDragMovesTheNewPoint() {
        PolygonEditor editor({P(0, 0), P(0, 2), P(2, 2)});
        // Edge 1 gives index 2, which goes straight to moveVertex.
        const int i = editor.insertAtEdge(1);
        editor.moveVertex(i, P(3, 3));
        QCOMPARE(editor.points(), (QList<P>{P(0, 0), P(0, 2), P(3, 3), P(2, 2)}));
    }
};

VELMO_TEST_GUILESS_MAIN(TestPolygonEditor)
#include "tst_polygon_editor.moc"
