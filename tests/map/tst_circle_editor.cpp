#include <QtTest>
#include <cmath>

#include "map/circle_editor.h"
#include "map/geodesy.h"
#include "test_program.h"

namespace {
using P = QGeoCoordinate;

// One degree of a great circle, in metres, on the sphere of the mean Earth radius.
constexpr double kDegree = Geodesy::kEarthRadius * M_PI / 180.0;
}  // namespace

class TestCircleEditor : public QObject {
    Q_OBJECT

private slots:
    // The destination formula against values worked out by hand, and distance and bearing
    // taking it back.
    void destinationDistanceAndBearing_data() {
        QTest::addColumn<P>("from");
        QTest::addColumn<double>("bearing");
        QTest::addColumn<double>("metres");
        QTest::addColumn<P>("expected");
        QTest::newRow("a degree north") << P(0, 0) << 0.0 << kDegree << P(1, 0);
        QTest::newRow("a degree east on the equator") << P(0, 0) << 90.0 << kDegree << P(0, 1);
        QTest::newRow("a degree south at 60") << P(60, 10) << 180.0 << kDegree << P(59, 10);
        // Along a parallel at 60 degrees a degree of longitude is half as long: 500 m east is
        // twice the longitude it is on the equator (to first order).
        QTest::newRow("500 m east at 60")
            << P(60, 10) << 90.0 << 500.0 << P(60, 10 + 2 * 500.0 / kDegree);
        QTest::newRow("across the antimeridian") << P(0, 179.5) << 90.0 << kDegree << P(0, -179.5);
    }
    void destinationDistanceAndBearing() {
        QFETCH(P, from);
        QFETCH(double, bearing);
        QFETCH(double, metres);
        QFETCH(P, expected);
        const P to = Geodesy::destination(from, bearing, metres);
        QVERIFY2(std::abs(to.latitude() - expected.latitude()) < 1e-6 &&
                     std::abs(to.longitude() - expected.longitude()) < 1e-6,
                 qPrintable(to.toString(P::Degrees)));
        QVERIFY(std::abs(Geodesy::distance(from, to) - metres) < 1e-6);
        QVERIFY(std::abs(Geodesy::bearing(from, to) - bearing) < 1e-6);
    }

    void aRingHasItsPointsAtTheRadius_data() {
        QTest::addColumn<P>("centre");
        QTest::addColumn<double>("radius");
        QTest::newRow("equator") << P(0, 0) << 400.0;
        QTest::newRow("60 degrees") << P(60, 25) << 400.0;
        QTest::newRow("a large circle") << P(-33.9, 151.2) << 80'000.0;
    }
    void aRingHasItsPointsAtTheRadius() {
        QFETCH(P, centre);
        QFETCH(double, radius);
        const QList<P> ring = Geodesy::circle(centre, radius);
        QCOMPARE(ring.size(), Geodesy::kCirclePoints);
        QVERIFY(ring.first().latitude() > centre.latitude());  // it starts due north
        for (const P& p : ring) {
            QVERIFY(p.isValid());
            QVERIFY(std::abs(Geodesy::distance(centre, p) - radius) < 1e-6 * radius);
        }
    }

    void anInvalidCircleIsIgnored_data() {
        QTest::addColumn<P>("centre");
        QTest::addColumn<double>("radius");
        QTest::newRow("invalid centre") << P() << 100.0;
        QTest::newRow("zero radius") << P(1, 2) << 0.0;
        QTest::newRow("negative radius") << P(1, 2) << -1.0;
        QTest::newRow("NaN radius") << P(1, 2) << qQNaN();
        QTest::newRow("infinite radius") << P(1, 2) << qInf();
    }
    void anInvalidCircleIsIgnored() {
        QFETCH(P, centre);
        QFETCH(double, radius);
        CircleEditor editor;
        editor.setCircle(P(10, 20), 300);
        QSignalSpy changes(&editor, &CircleEditor::circleChanged);
        editor.setCircle(centre, radius);
        QCOMPARE(editor.centre(), P(10, 20));
        QCOMPARE(editor.radius(), 300.0);
        QCOMPARE(changes.count(), 0);
        QVERIFY(Geodesy::circle(centre, radius).isEmpty());
    }

    void theHandlesMoveTheCircleAndChangeItsRadius() {
        CircleEditor editor;
        QVERIFY(!editor.hasCircle());
        QVERIFY(!editor.radiusHandle().isValid());
        editor.moveCentre(P(1, 1));  // nothing to move yet
        editor.dragRadiusTo(P(1, 1));
        QVERIFY(!editor.hasCircle());

        QSignalSpy changes(&editor, &CircleEditor::circleChanged);
        editor.setCircle(P(19.4, -99.1), 500);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(editor.ring(), Geodesy::circle(P(19.4, -99.1), 500));
        // The radius handle starts on the edge due east.
        QVERIFY(std::abs(Geodesy::distance(editor.centre(), editor.radiusHandle()) - 500) < 1e-6);
        QVERIFY(std::abs(Geodesy::bearing(editor.centre(), editor.radiusHandle()) - 90) < 1e-6);

        // Moving the centre keeps the radius; the ring goes with it.
        editor.moveCentre(P(19.5, -99.0));
        QCOMPARE(editor.centre(), P(19.5, -99.0));
        QCOMPARE(editor.radius(), 500.0);
        QCOMPARE(editor.ring(), Geodesy::circle(P(19.5, -99.0), 500));

        // The radius follows the finger in whole metres, and the handle stays under it.
        const P finger = Geodesy::destination(editor.centre(), 200, 1234.4);
        editor.dragRadiusTo(finger);
        QCOMPARE(editor.radius(), 1234.0);
        QVERIFY(std::abs(Geodesy::distance(editor.radiusHandle(), finger) - 0.4) < 1e-6);
        QCOMPARE(editor.centre(), P(19.5, -99.0));

        // Onto the centre: the smallest radius, the handle on the side it was.
        editor.dragRadiusTo(editor.centre());
        QCOMPARE(editor.radius(), CircleEditor::kMinRadius);
        QVERIFY(std::abs(Geodesy::bearing(editor.centre(), editor.radiusHandle()) - 200) < 1e-6);
        QCOMPARE(changes.count(), 4);

        editor.clear();
        QVERIFY(!editor.hasCircle());
        QVERIFY(editor.ring().isEmpty());
        QCOMPARE(changes.count(), 5);
    }
};

VELMO_TEST_MAIN(TestCircleEditor)
#include "tst_circle_editor.moc"
