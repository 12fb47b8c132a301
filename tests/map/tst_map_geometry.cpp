/*
 * Checks the map's pure arithmetic against numbers worked out beforehand: projecting coordinates
 * into a unit square, filling tile URL patterns, and moving between screen and coordinates through
 * a camera. Table-driven cases keep their inputs and expected results in a slot ending in _data,
 * and the slot of the same name without that ending fetches one row per run. The camera cases
 * build on the projection, since they place the camera with projected points, so a projection
 * failure can bring camera failures with it. No camera or template is shared between cases, so
 * they can run in any order.
 */
#include <QtTest>
#include <cmath>

#include "map/map_camera.h"
#include "map/tile_url_template.h"
#include "map/web_mercator.h"
#include "test_program.h"

// Qt Test finds the private slots through the meta-object, which is why the class needs Q_OBJECT
// and the moc include at the end of the file.
class TestMapGeometry : public QObject {
    Q_OBJECT

private slots:
    void projectionOfKnownPlaces_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // World coordinates run from 0 to 1, with x growing east and y growing south, so latitude
        // 0, longitude 0 lies at (0.5, 0.5).
        QTest::newRow("origin") << 0.0 << 0.0 << 0.5 << 0.5;
        QTest::newRow("north-west corner") << WebMercator::kMaxLatitude << -180.0 << 0.0 << 0.0;
        QTest::newRow("south-east corner") << -WebMercator::kMaxLatitude << 180.0 << 1.0 << 1.0;
        // Only the latitude is clamped: y becomes 0, the northern edge, while x is still (90 +
        // 180) / 360 = 0.75.
        QTest::newRow("beyond the pole is clamped") << 89.9 << 90.0 << 0.75 << 0.0;
        // y = (1 - ln(tan(lat) + sec(lat)) / pi) / 2 for 45 degrees north.
        QTest::newRow("45 north") << 45.0 << -90.0 << 0.25 << 0.35972503691520497;
    }
    void projectionOfKnownPlaces() {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(double, x);
        QFETCH(double, y);
        const QPointF p = WebMercator::project(lat, lon);
        QVERIFY2(std::abs(p.x() - x) < 1e-12, qPrintable(QString::number(p.x(), 'g', 17)));
        QVERIFY2(std::abs(p.y() - y) < 1e-9, qPrintable(QString::number(p.y(), 'g', 17)));
    }

    void tilesOfKnownPlaces_data() {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("z");
        QTest::addColumn<int>("tx");
        QTest::addColumn<int>("ty");
        // The published tile numbers of the OSM tile scheme.
        QTest::newRow("Mexico City z10") << 19.4326 << -99.1332 << 10 << 230 << 455;
        QTest::newRow("Berlin z12") << 52.5200 << 13.4050 << 12 << 2200 << 1343;
        // South of the equator the row number lies past the middle: 153 of 256 rows, counted from
        // the north.
        QTest::newRow("Sydney z8") << -33.8688 << 151.2093 << 8 << 235 << 153;
    }
    void tilesOfKnownPlaces() {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, z);
        QFETCH(int, tx);
        QFETCH(int, ty);
        const QPointF p = WebMercator::project(lat, lon);
        // A tile number is the world position times the tiles per axis, rounded down. For Mexico
        // City x is (-99.1332 + 180) / 360 = 0.22463, times 1024 is 230.02, so column 230.
        const int n = WebMercator::tileCount(z);
        QCOMPARE(int(std::floor(p.x() * n)), tx);
        QCOMPARE(int(std::floor(p.y() * n)), ty);
    }

    void unprojectInvertsProject() {
        // The latitudes stay inside the projection's limit, because a clamped latitude could not
        // be recovered by unprojecting.
        for (double lat : {-80.0, -33.3, 0.0, 24.262996, 60.5}) {
            for (double lon : {-179.5, -101.483663, 0.0, 151.2}) {
                double la = 0, lo = 0;
                WebMercator::unproject(WebMercator::project(lat, lon), &la, &lo);
                QVERIFY(std::abs(la - lat) < 1e-9);
                QVERIFY(std::abs(lo - lon) < 1e-9);
            }
        }
        // 156543.03 m per pixel at the equator at zoom 0.
        QVERIFY(std::abs(40075016.686 / WebMercator::worldSize(0) - 156543.03) < 0.01);
    }

    void urlTemplateFillsEveryPlaceholder_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QVariantMap>("options");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("url");
        QTest::newRow("xyz") << "https://t/{z}/{x}/{y}.png" << QVariantMap{} << 3 << 5
                             << "https://t/7/3/5.png";
        // Placeholders are matched by name, not by position: x = 3 and y = 5 come out as 5/3 here.
        QTest::newRow("row before column") << "https://e/{style}/MapServer/tile/{z}/{y}/{x}"
                                           << QVariantMap{{"style", "World_Imagery"}} << 3 << 5
                                           << "https://e/World_Imagery/MapServer/tile/7/5/3";
        // {r} vanishes, and the slash inside the style value must stay a slash rather than be
        // percent-encoded.
        QTest::newRow("retina is empty, style with slash")
            << "https://c/{style}/{z}/{x}/{y}{r}.png"
            << QVariantMap{{"style", "rastertiles/voyager"}} << 1 << 2
            << "https://c/rastertiles/voyager/7/1/2.png";
        QTest::newRow("subdomain by tile")
            << "https://{s}.t/{z}/{x}/{y}" << QVariantMap{} << 1 << 0 << "https://b.t/7/1/0";
        // The column and row sum picks the letter, modulo three: 2 + 2 = 4 leaves 1, which is b,
        // the same as for 1 + 0 above.
        QTest::newRow("subdomain wraps")
            << "https://{s}.t/{z}/{x}/{y}" << QVariantMap{} << 2 << 2 << "https://b.t/7/2/2";
        // A placeholder with no matching option stays in the URL as written, braces included.
        QTest::newRow("token and unknown placeholder")
            << "https://m/{style}/{z}/{x}/{y}?access_token={access_token}&u={unknown}"
            << QVariantMap{{"style", "streets-v12"}, {"access_token", "pk.abc"}} << 0 << 0
            << "https://m/streets-v12/7/0/0?access_token=pk.abc&u={unknown}";
        QTest::newRow("query without question mark")
            << "https://g/vt/lyrs={style},traffic&hl=en&x={x}&y={y}&z={z}&s=Ga"
            << QVariantMap{{"style", "m"}} << 4 << 9
            << "https://g/vt/lyrs=m,traffic&hl=en&x=4&y=9&z=7&s=Ga";
    }
    void urlTemplateFillsEveryPlaceholder() {
        QFETCH(QString, pattern);
        QFETCH(QVariantMap, options);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, url);
        // The zoom is fixed at 7, hence the 7 in each expected URL.
        QCOMPARE(TileUrlTemplate(pattern, options).url(7, x, y), url);
    }

    void subdomainsCycleOverNeighbours() {
        const TileUrlTemplate t(QStringLiteral("{s}"), {});
        QSet<QString> seen;
        for (int x = 0; x < 3; ++x) seen.insert(t.url(1, x, 0));
        // The extra parentheses keep the preprocessor from splitting the braced list at its
        // commas.
        QCOMPARE(seen, (QSet<QString>{"a", "b", "c"}));
    }

    void redactionHidesTheToken() {
        const QString url = QStringLiteral(
            "https://api.mapbox.com/styles/v1/mapbox/streets-v12/tiles/3/1/2?access_token=pk.eyJ"
            "1secret&x=1");
        const QString r = TileUrlTemplate::redacted(url);
        QVERIFY(!r.contains(QLatin1String("pk.eyJ")));
        // The parameter after the token must survive, so the replacement has to end at the
        // ampersand.
        QVERIFY(r.contains(QLatin1String("access_token=REDACTED&x=1")));
    }

    void screenAndCoordinateRoundTrip_data() {
        QTest::addColumn<double>("rotation");
        QTest::newRow("north up") << 0.0;
        QTest::newRow("rotated") << 37.0;
    }
    void screenAndCoordinateRoundTrip() {
        QFETCH(double, rotation);
        MapCamera cam(WebMercator::project(24.262996, -101.483663), 5, rotation, {800, 600});
        // The centre must land in the middle of the 800 x 600 viewport whatever the rotation, as
        // the map turns about it.
        QVERIFY(QLineF(cam.coordinateToScreen(cam.center()), QPointF(400, 300)).length() < 1e-6);
        for (QPointF p : {QPointF(0, 0), QPointF(799, 10), QPointF(123.5, 456.25)}) {
            const QPointF back = cam.coordinateToScreen(cam.screenToCoordinate(p));
            QVERIFY2(QLineF(back, p).length() < 1e-6, qPrintable(QString::number(back.x())));
        }
        // One tile's width east is 256 px at zoom 0 scaled by 2^5 over 360 degrees.
        if (rotation == 0.0) {
            // 360 / 32 = 11.25 degrees is one tile at zoom 5. Only the north-up row can expect x =
            // 656, since on a turned map part of the shift would go into y.
            const QGeoCoordinate east(cam.center().latitude(),
                                      cam.center().longitude() + 360.0 / 32);
            QVERIFY(std::abs(cam.coordinateToScreen(east).x() - (400 + 256)) < 1e-6);
        }
    }

    void zoomAroundKeepsThePointUnderTheCursor() {
        MapCamera cam(WebMercator::project(10, 10), 6, 0, {640, 480});
        const QPointF cursor(100, 400);
        // Read before zooming, as the camera changes afterwards. The cursor is 220 px left of the
        // centre; going from 6 to 8.5 scales by about 5.66, so without recentring this point would
        // slide to about 1245 px left of it.
        const QGeoCoordinate under = cam.screenToCoordinate(cursor);
        cam.zoomAround(cursor, 8.5);
        QCOMPARE(cam.zoom(), 8.5);
        QVERIFY(QLineF(cam.coordinateToScreen(under), cursor).length() < 1e-6);
    }

    void zoomIsClampedToTheMinimum() {
        MapCamera cam;
        cam.setZoom(1.0);
        QCOMPARE(cam.zoom(), 3.0);
    }

    void fitBoundsKeepsClearOfTheInsets_data() {
        QTest::addColumn<QMarginsF>("insets");
        QTest::addColumn<double>("maxZoom");  // negative: none
        QTest::newRow("50 px all round") << QMarginsF(50, 50, 50, 50) << -1.0;
        QTest::newRow("80 px all round") << QMarginsF(80, 80, 80, 80) << -1.0;
        // Margins are given as left, top, right, bottom. The 290 is the 240 px form plus 50 px of
        // padding, leaving a free part from y = 50 to 310.
        QTest::newRow("a form over the lower 240 px") << QMarginsF(50, 50, 50, 290) << -1.0;
        QTest::newRow("a side panel on the left") << QMarginsF(360, 40, 40, 40) << -1.0;
        // Without the limit this box would fit at a zoom a little above 8, so 4 is what decides.
        QTest::newRow("limited by max zoom") << QMarginsF(80, 80, 80, 80) << 4.0;
        QTest::newRow("limited, under a form") << QMarginsF(50, 50, 50, 290) << 4.0;
    }
    void fitBoundsKeepsClearOfTheInsets() {
        QFETCH(QMarginsF, insets);
        QFETCH(double, maxZoom);
        const QSizeF viewport(800, 600);
        MapCamera cam(QPointF(0.5, 0.5), 3, 0, viewport);
        const GeoBounds box(19.0, -100.0, 21.0, -98.0);
        const auto fit =
            cam.fit(box, insets, maxZoom < 0 ? std::nullopt : std::optional<double>(maxZoom));
        // The fit is computed first and then applied here, so the checks below measure the camera
        // as a caller would leave it.
        cam.setCenterWorld(fit.centerWorld);
        cam.setZoom(fit.zoom);
        const QPointF nw = cam.coordinateToScreen({box.north(), box.west()});
        const QPointF se = cam.coordinateToScreen({box.south(), box.east()});
        const QRectF free = QRectF(QPointF(0, 0), viewport).marginsRemoved(insets);
        if (maxZoom >= 0) {
            QCOMPARE(fit.zoom, maxZoom);
        } else {
            // The box touches the free part on its tighter side and stays inside it.
            QVERIFY(nw.x() >= free.left() - 1e-6 && se.x() <= free.right() + 1e-6);
            QVERIFY(nw.y() >= free.top() - 1e-6 && se.y() <= free.bottom() + 1e-6);
            // Checking the left and top edges is enough, because the centring check below makes
            // the opposite edges match.
            const bool tightX = std::abs(nw.x() - free.left()) < 1e-6;
            const bool tightY = std::abs(nw.y() - free.top()) < 1e-6;
            QVERIFY(tightX || tightY);
        }
        // Centred in the free part either way.
        QVERIFY(std::abs((nw.x() + se.x()) / 2 - free.center().x()) < 1e-6);
        // Centring is measured on screen, since the Mercator stretch puts the box's middle
        // slightly off latitude 20.
        QVERIFY(std::abs((nw.y() + se.y()) / 2 - free.center().y()) < 1e-6);
    }

    void fitOnATurnedMapCentresInTheFreePart() {
        // Turned a quarter: the form at the bottom of the screen is still at the bottom.
        MapCamera cam(QPointF(0.5, 0.5), 3, 90, {800, 600});
        GeoBounds box;
        box.extend(19.4, -99.1);
        // The inset takes 200 px off the bottom, so the free part is 400 px high and its centre is
        // (400, 200). Insets are in screen directions, so the offset has to be turned with the map
        // before it moves the centre.
        const auto fit = cam.fit(box, QMarginsF(0, 0, 0, 200), 12.0);
        cam.setCenterWorld(fit.centerWorld);
        cam.setZoom(fit.zoom);
        const QPointF at = cam.coordinateToScreen({19.4, -99.1});
        QVERIFY2(QLineF(at, QPointF(400, 200)).length() < 1e-6,
                 qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
    }

    void fitOfOnePointUsesTheMaximum() {
        MapCamera cam(QPointF(0.5, 0.5), 3, 0, {800, 600});
        GeoBounds b;
        b.extend(19.4, -99.1);
        // A single point has no extent and would fit at any zoom, so the maximum is the only thing
        // that settles the result.
        QCOMPARE(cam.fit(b, 80, 17.0).zoom, 17.0);
    }
};

VELMO_TEST_GUILESS_MAIN(TestMapGeometry)
#include "tst_map_geometry.moc"
