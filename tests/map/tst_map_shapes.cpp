/*
 * Draws polygons and polylines in a real window, grabs the frame and probes single pixels, then
 * tests the simplifying and triangulating code on plain points. The drawing tests place a shape by
 * screen points of the first camera, turn these into coordinates, change the camera through
 * ShapeScene::change() and project the coordinates again to find where to probe. One set of checks
 * can thus serve all the camera changes. The geometry tests need no window and compare results
 * with small reference formulas kept here, such as the distance to a line and the area of a ring.
 */
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>

#include "map/geodesy.h"
#include "map/internal/shape_geometry.h"
#include "map/internal/shape_tessellator.h"
#include "map/map_polygon.h"
#include "map/map_polyline.h"
#include "map/web_mercator.h"
#include "map_scene.h"
#include "test_program.h"

namespace {

using P = QGeoCoordinate;

const QColor kFill(255, 0, 0, 128);
// The half-transparent fill as seen on the white window: red stays at 255, while green and blue
// come to 255 * (1 - 128 / 255) = 127.
const QColor kFillOnWhite(255, 127, 127);
const QColor kBorder(0, 0, 255);
const QColor kLine(0, 160, 0);
const QColor kWhite(255, 255, 255);

// Compares each channel by itself and ignores alpha. The tolerance leaves room for blending and
// for smoothed edges.
bool sameColour(const QColor& a, const QColor& b, int tolerance = 16) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The vector must not be zero, as its length is the divisor.
QPointF unit(QPointF v) {
    return v / std::hypot(v.x(), v.y());
}

// Projects p onto the line through a and b and clamps the result to the segment. With a = (0, 0),
// b = (10, 0) and p = (15, 3), t is 1.5 and becomes 1, so the distance is that to b, about 5.83.
// If a and b coincide, t is 0 and the distance is that to a.
double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0;
    return QLineF(p, a + t * ab).length();
}

// A closed line gets one more segment, from its last point back to the first: with four points i
// runs to 3, and (3 + 1) % 4 is 0. An open line of fewer than two points has no segment and yields
// 1e300.
double distanceToLine(QPointF p, const QPolygonF& line, bool closed) {
    double best = 1e300;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i + 1 < n + (closed ? 1 : 0); ++i)
        best = std::min(best, distanceToSegment(p, line[i], line[(i + 1) % n]));
    return best;
}

// The cross products of neighbouring points add up to twice the signed area, and taking the
// absolute value makes the direction of the ring irrelevant. A 10 x 10 square sums to 200 and
// gives 100. A repeated point adds nothing.
double area(const QPolygonF& p) {
    double a = 0;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QPointF u = p[i], v = p[(i + 1) % p.size()];
        a += u.x() * v.y() - v.x() * u.y();
    }
    return std::abs(a) / 2;
}

// A 400 x 300 map in a shown window, drawn by the software renderer; a shape on it is placed
// by screen points of the first camera.
struct ShapeScene : MapScene {
    // The camera is set here, before a test calls coordinates(), which depends on it.
    ShapeScene() : MapScene({400, 300}) {
        window.setColor(Qt::white);
        view->moveTo(P(40.4, -3.7), 12);
        window.show();
    }
    // Converts by the camera of the moment, so it has to be called before change() for the points
    // to mean the first camera's pixels.
    QList<P> coordinates(const QPolygonF& screen) const {
        QList<P> out;
        for (const QPointF& p : screen) out << view->screenToCoordinate(p);
        return out;
    }
    QPointF at(const P& c) const { return view->coordinateToScreen(c); }
    // A name that matches no line, such as "none", leaves the first camera in place.
    void change(const QString& what) {
        // The point (260, 110) goes to the middle at (200, 150), so the picture shifts by (-60,
        // 40).
        if (what == "pan") view->moveTo(view->screenToCoordinate({260, 110}), view->zoom());
        // From zoom 12 the next three lines scale the picture by 2^0.6, about 1.52, by 0.66 and by
        // 2.14.
        if (what == "zoom in") view->moveTo(view->center(), 12.6);
        if (what == "zoom out") view->moveTo(view->center(), 11.4);
        if (what == "two levels in") view->moveTo(view->center(), 13.1);
        if (what == "resize") {
            window.resize(520, 380);
            view->setSize({520, 380});
        }
        if (what == "turn") view->setBearing(30);
        if (what == "large") {  // larger on screen than the shapes kept as pictures
            window.resize(1000, 800);
            view->setSize({1000, 800});
            // Zooming in by 2.2 levels enlarges by about 4.6: the polygon test's 120 px square
            // becomes about 551 px wide and still fits the enlarged window.
            view->moveTo(view->center(), 14.2);
        }
    }
};

// The rows of both camera tests. Apart from "none", each name has to match one in
// ShapeScene::change(); a misspelt one would quietly test the first camera again.
const QStringList kChanges{"none",          "pan",    "zoom in", "zoom out",
                           "two levels in", "resize", "turn",    "large"};

}  // namespace

class TestMapShapes : public QObject {
    Q_OBJECT
public:
    // Software rendering, unless VELMO_TEST_RHI asks for the GPU path.
    static void initMain() {
        // The graphics API has to be chosen before the first window is made, which is why this is
        // a static function and not a slot run with the tests. An unset variable, or one that is
        // not a number, reads as 0.
        if (qEnvironmentVariableIntValue("VELMO_TEST_RHI") == 0)
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

private slots:
    void aPolygonFollowsTheCamera_data() {
        QTest::addColumn<QString>("change");
        for (const QString& c : kChanges) QTest::newRow(qPrintable(c)) << c;
    }
    void aPolygonFollowsTheCamera() {
        QFETCH(QString, change);
        ShapeScene scene;
        // A concave outline: a square of 120 px with a notch cut into its bottom side.
        const QList<P> ring = scene.coordinates(
            {{140, 90}, {260, 90}, {260, 210}, {220, 210}, {200, 170}, {180, 210}, {140, 210}});
        auto* polygon = new MapPolygon(scene.view);
        polygon->setCoordinates(ring);
        polygon->setProperty("color", kFill);
        polygon->setProperty("borderColor", kBorder);
        polygon->setProperty("borderWidth", 4.0);
        // The change comes after the window is exposed and the shape is set up, so the shape has
        // to follow the camera and not merely be built for the final one.
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
        scene.change(change);

        const QImage image = scene.window.grabWindow();
        // Entries 0, 1 and 2 of the ring are the square's top left, top right and bottom right
        // corners, and entry 4 is the tip of the notch.
        const QPointF topLeft = scene.at(ring[0]), topRight = scene.at(ring[1]);
        const QPointF bottomRight = scene.at(ring[2]), notch = scene.at(ring[4]);
        const QPointF top = (topLeft + topRight) / 2;
        // The direction is taken from the projected corners, so the offsets below point into the
        // shape even when the map is turned by 30 degrees.
        const QPointF down = unit(bottomRight - topRight);
        const auto colour = [&](QPointF p) { return image.pixelColor(p.toPoint()); };
        // Inside, well away from the border.
        const QPointF inside = top + down * 15.0 + unit(topRight - topLeft) * 10.0;
        QVERIFY2(sameColour(colour(inside), kFillOnWhite), qPrintable(colour(inside).name()));
        // The middle of the top side lies on the outline itself, in the middle of the 4 px border.
        QVERIFY2(sameColour(colour(top), kBorder), qPrintable(colour(top).name()));
        const QPointF above = top - down * 10.0;
        QVERIFY2(sameColour(colour(above), kWhite), qPrintable(colour(above).name()));
        // The notch is outside: the fill follows the outline, not its hull.
        const QPointF inNotch = notch + down * 12.0;
        QVERIFY2(sameColour(colour(inNotch), kWhite), qPrintable(colour(inNotch).name()));
    }

    void aPolylineFollowsTheCamera_data() {
        QTest::addColumn<QString>("change");
        for (const QString& c : kChanges) QTest::newRow(qPrintable(c)) << c;
    }
    void aPolylineFollowsTheCamera() {
        QFETCH(QString, change);
        ShapeScene scene;
        // It comes from far beyond the left edge, so that only its part on screen is drawn.
        const QList<P> line = scene.coordinates({{-3000, 200}, {120, 200}, {200, 100}, {290, 190}});
        auto* polyline = new MapPolyline(scene.view);
        polyline->setCoordinates(line);
        polyline->setProperty("color", kLine);
        polyline->setProperty("strokeWidth", 8.0);
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
        scene.change(change);

        const QImage image = scene.window.grabWindow();
        const auto colour = [&](QPointF p) { return image.pixelColor(p.toPoint()); };
        // The far first point is left out; the two segments between the other three points are
        // probed.
        const QPointF a = scene.at(line[1]), b = scene.at(line[2]), c = scene.at(line[3]);
        for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, c}}) {
            const QPointF mid = (from + to) / 2;
            const QPointF d = unit(to - from);
            // The direction turned by 90 degrees, used to step off the line to either side.
            const QPointF side(-d.y(), d.x());
            QVERIFY2(sameColour(colour(mid), kLine), qPrintable(colour(mid).name()));
            // The line is 8 px wide whatever the zoom: 2 px from its middle is on it, 10 px
            // beside it is not.
            QVERIFY(sameColour(colour(mid + side * 2.0), kLine));
            QVERIFY(sameColour(colour(mid - side * 2.0), kLine));
            QVERIFY2(sameColour(colour(mid + side * 10.0), kWhite),
                     qPrintable(colour(mid + side * 10.0).name()));
        }
        // Round caps: the line goes on past its last point, around it.
        const QPointF cap = c + unit(c - b) * 1.5;
        QVERIFY2(sameColour(colour(cap), kLine), qPrintable(colour(cap).name()));
        const QPointF beyond = c + unit(c - b) * 8.0;
        QVERIFY(sameColour(colour(beyond), kWhite));
    }

    void aPolygonDrawsItsLabelOnItsCentroid() {
        ShapeScene scene;
        const QList<P> ring = scene.coordinates({{100, 80}, {300, 80}, {300, 220}, {100, 220}});
        auto* polygon = new MapPolygon(scene.view);
        polygon->setCoordinates(ring);
        // With a clear fill and no border, the label is all that can darken a pixel here.
        polygon->setProperty("color", QColor(Qt::transparent));
        polygon->setProperty("borderWidth", 0.0);
        polygon->setProperty("label", QStringLiteral("████"));
        polygon->setProperty("labelColor", QColor(Qt::black));
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
        scene.change("pan");
        const QImage image = scene.window.grabWindow();
        // The ring is a rectangle, so its centroid is the midpoint of a diagonal.
        const QPointF centre = (scene.at(ring[0]) + scene.at(ring[2])) / 2;
        QVERIFY(sameColour(image.pixelColor(centre.toPoint()), Qt::black, 40));
        // The probe 40 px lower is still inside the 140 px high polygon, which shows that the dark
        // centre is the label and not a fill.
        QVERIFY(sameColour(image.pixelColor((centre + QPointF(0, 40)).toPoint()), kWhite));
    }

    // A circle drawn from its ring on the sphere: at a fixed zoom it is as wide as it is high
    // (round on the Mercator map) and twice its radius in metres over the metres a pixel spans
    // at its latitude, so at 60 degrees it is twice as many pixels across as on the equator.
    void aCircleIsRoundAndTrueToItsRadius() {
        constexpr double kRadius = 400;
        constexpr double kZoom = 14;
        QList<double> widths;
        for (const double latitude : {0.0, 60.0}) {
            ShapeScene scene;
            const P centre(latitude, 10);
            scene.view->moveTo(centre, kZoom);
            auto* circle = new MapPolygon(scene.view);
            circle->setCoordinates(Geodesy::circle(centre, kRadius));
            circle->setProperty("color", QColor(255, 0, 0));
            circle->setProperty("borderWidth", 0.0);
            QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
            const QImage image = scene.window.grabWindow();
            const QPoint c = scene.at(centre).toPoint();
            // Filled pixels are red, the rest of the map white: count them along the row and
            // the column through the centre.
            const auto filled = [&](int x, int y) {
                // The fill has green 0 and the white map 255, so 128 splits them halfway and
                // decides for smoothed edge pixels too. The bounds check ends the loops below at
                // the image's edge.
                return image.valid(x, y) && image.pixelColor(x, y).green() < 128;
            };
            QVERIFY(filled(c.x(), c.y()));
            int left = c.x(), right = c.x(), top = c.y(), bottom = c.y();
            while (filled(left - 1, c.y())) --left;
            while (filled(right + 1, c.y())) ++right;
            while (filled(c.x(), top - 1)) --top;
            while (filled(c.x(), bottom + 1)) ++bottom;
            // A circle that touched the edge of the image would be cut off and measured too small.
            QVERIFY(left > 0 && top > 0 && right < image.width() - 1 &&
                    bottom < image.height() - 1);
            // Both ends are filled pixels, hence the + 1: from 90 to 110 there are 21.
            const double width = right - left + 1;
            const double height = bottom - top + 1;
            // The length of the parallel at this latitude divided by the width of the whole world
            // in pixels at this zoom. At 60 degrees the cosine is 0.5, so a pixel spans half as
            // many metres as on the equator.
            const double metresPerPixel = 2 * M_PI * Geodesy::kEarthRadius *
                                          std::cos(qDegreesToRadians(latitude)) /
                                          WebMercator::worldSize(kZoom);
            const double expected = 2 * kRadius / metresPerPixel;
            const QString seen = QStringLiteral("at %1: %2 x %3 px, expected %4")
                                     .arg(latitude)
                                     .arg(width)
                                     .arg(height)
                                     .arg(expected);
            // Allows one pixel of smoothing at each end.
            QVERIFY2(std::abs(width - expected) <= 2 && std::abs(height - expected) <= 2,
                     qPrintable(seen));
            QVERIFY2(std::abs(width - height) <= 2, qPrintable(seen));
            widths << width;
        }
        // The first width was measured on the equator and the second at 60 degrees.
        QVERIFY2(std::abs(widths[1] / widths[0] - 2) < 0.05,
                 qPrintable(QString::number(widths[1] / widths[0])));
    }

    void aShapeLeftAndBackKeepsDrawing() {
        // Hidden, shown again, its path replaced: each time the frame shows the current state.
        ShapeScene scene;
        auto* polyline = new MapPolyline(scene.view);
        polyline->setCoordinates(scene.coordinates({{50, 150}, {150, 150}}));
        polyline->setProperty("color", kLine);
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
        // The middle of the first path; (300, 150) is the middle of the second. Each grab renders
        // a frame of its own.
        QVERIFY(sameColour(scene.window.grabWindow().pixelColor(100, 150), kLine));
        polyline->setVisible(false);
        QVERIFY(sameColour(scene.window.grabWindow().pixelColor(100, 150), kWhite));
        polyline->setVisible(true);
        // No frame is drawn between showing the line and replacing its path, so a single frame has
        // to pick up both changes.
        polyline->setCoordinates(scene.coordinates({{250, 150}, {350, 150}}));
        const QImage image = scene.window.grabWindow();
        QVERIFY(sameColour(image.pixelColor(100, 150), kWhite));
        QVERIFY(sameColour(image.pixelColor(300, 150), kLine));
    }

    void simplifiedLinesStayWithinTheTolerance_data() {
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("points");
        // One position per second: 24 * 3600 = 86,400.
        QTest::newRow("a day of positions") << false << 86'400;
        QTest::newRow("a ring of 200 points") << true << 200;
        QTest::newRow("a straight line") << false << 1000;
    }
    void simplifiedLinesStayWithinTheTolerance() {
        QFETCH(bool, closed);
        QFETCH(int, points);
        // A fixed seed gives the same lines in each run, so a failure can be repeated.
        QRandomGenerator random(7);
        QPolygonF line;
        const bool straight = QTest::currentDataTag() == QByteArray("a straight line");
        for (int i = 0; i < points; ++i) {
            if (closed) {
                const double t = 2 * M_PI * i / points;
                // A ragged ring whose radius varies between 100 and 120.
                const double r = 100 + 20 * random.generateDouble();
                line << QPointF(r * std::cos(t), r * std::sin(t));
            } else if (straight) {
                // All the points lie on one line through the origin, so nothing but the two ends
                // should be left.
                line << QPointF(i * 0.37, i * 0.11);
            } else {
                const QPointF last = line.isEmpty() ? QPointF() : line.last();
                // A random walk that drifts: x changes by 0.1 a step on average and y by 0, so the
                // line moves on while it jitters.
                line << last +
                            QPointF(random.generateDouble() - 0.4, random.generateDouble() - 0.5);
            }
        }
        const QPolygonF simple = ShapeGeometry::simplify(line, 0.5, closed);
        QVERIFY(simple.size() < line.size());
        if (straight) QCOMPARE(simple.size(), 2);
        QCOMPARE(simple.first(), line.first());
        if (!closed) QCOMPARE(simple.last(), line.last());
        // The simplified points are some of the original ones, in order: each original point
        // is checked against the simplified segments about it.
        QList<qsizetype> kept;
        // Walks both lists once and moves on in the simplified one only at a match. If a
        // simplified point is not an original one, or is out of order, the walk sticks there and
        // the sizes compared below differ.
        for (qsizetype i = 0, k = 0; i < line.size() && k < simple.size(); ++i)
            if (line[i] == simple[k]) kept << i, ++k;
        QCOMPARE(kept.size(), simple.size());
        // Closes the last span of a ring, which runs from the last kept point to the end of the
        // list; the first point, appended to the ring below, gives that span its segment.
        if (closed) kept << line.size();
        QPolygonF ring = simple;
        if (closed) ring << simple.first();
        for (qsizetype k = 0; k + 1 < kept.size(); ++k)
            for (qsizetype i = kept[k]; i <= kept[k + 1] && i < line.size(); ++i) {
                // Up to four points, which make the span's own segment and one neighbour on each
                // side: for k = 5, points 4 to 7. Looking only there is stricter than measuring to
                // the whole line, where a distant part could happen to be close.
                const QPolygonF near = ring.mid(std::max<qsizetype>(0, k - 1), 4);
                QVERIFY2(distanceToLine(line[i], near, false) <= 0.5 + 1e-9,
                         qPrintable(QString::number(i)));
            }
    }

    void aLevelIsSimplifiedOnceAndMovedByTheTransform() {
        ShapeGeometry geometry;
        QList<P> day;
        // A wave of 0.05 degrees in latitude that moves about 0.17 degrees east over the day,
        // smooth enough to need few points at a low zoom.
        for (int i = 0; i < 86'400; ++i)
            day << P(40.4 + 0.05 * std::sin(i / 3000.0), -3.7 + i * 2e-6);
        geometry.setPoints(day, false);
        const QPolygonF& at10 = geometry.pointsAt(10);
        // Fewer than 200 of 86,400 points may be left at this level; a finer one has to keep more.
        QVERIFY(at10.size() < 200);
        QVERIFY(geometry.pointsAt(16).size() > at10.size());
        // The transform puts a level's point where the camera puts the coordinate.
        MapCamera camera(MapCamera::toWorld(P(40.42, -3.6)), 9.3, 25, QSizeF(640, 480));
        const int level = ShapeGeometry::levelFor(camera.zoom());
        QCOMPARE(level, 10);
        // The origin of a level's points stands for the first coordinate of the list, so mapping
        // (0, 0) must give the pixel where the camera puts that coordinate.
        const QPointF first = geometry.levelTransform(camera, level).map(QPointF(0, 0));
        QVERIFY(QLineF(first, camera.coordinateToScreen(day.first())).length() < 1e-6);
    }

    void aFilledOutlineCoversItsAreaOnce_data() {
        QTest::addColumn<QPolygonF>("ring");
        QTest::newRow("square") << QPolygonF{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        // An upright of 4 x 10 and a foot of 6 x 4: the area is 64.
        QTest::newRow("clockwise L")
            << QPolygonF{{0, 0}, {0, 10}, {4, 10}, {4, 4}, {10, 4}, {10, 0}};
        // A 10 x 2 back with three teeth of 2 x 8, an area of 68. A triangle laid across one of
        // the gaps would add to the sum.
        QTest::newRow("comb") << QPolygonF{{0, 0},  {10, 0}, {10, 10}, {8, 10}, {8, 2},  {6, 2},
                                           {6, 10}, {4, 10}, {4, 2},   {2, 2},  {2, 10}, {0, 10}};
        // One corner is given twice and the first point is repeated at the end; the area is still
        // the square's 100.
        QTest::newRow("repeated points")
            << QPolygonF{{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    }
    // Adds up the areas of the triangles and compares the sum with the ring's. A gap makes the sum
    // too small; an overlap, or a triangle outside the outline, makes it too large.
    void aFilledOutlineCoversItsAreaOnce() {
        QFETCH(QPolygonF, ring);
        const QList<QPointF> triangles = ShapeTessellator::fill(ring);
        // The list is flat, three points to a triangle, and the loop below reads i + 1 and i + 2
        // on the strength of this check.
        QCOMPARE(triangles.size() % 3, 0);
        double covered = 0;
        for (qsizetype i = 0; i < triangles.size(); i += 3)
            covered += area({triangles[i], triangles[i + 1], triangles[i + 2]});
        // QCOMPARE on doubles allows for rounding in the sum.
        QCOMPARE(covered, area(ring));
    }
};

// The software renderer by default; VELMO_TEST_RHI=1 keeps the platform's own (OpenGL on a
// display, e.g. under xvfb-run with QT_QPA_PLATFORM=xcb), to check the triangles' path.
VELMO_TEST_MAIN(TestMapShapes)
#include "tst_map_shapes.moc"
