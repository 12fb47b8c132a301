#include <QImage>
#include <QSet>
#include <QtTest>

#include "fleetsim_process.h"
#include "test_http_client.h"
#include "test_program.h"

// fleetsim's map tiles: /tiles/{z}/{x}/{y}.png without a session.
class TestFleetsimTiles : public QObject {
    Q_OBJECT

    std::unique_ptr<FleetsimProcess> m_server;

private slots:
    // If the server does not start, initTestCase fails and QtTest does not run the other tests.
    void initTestCase() {
        m_server = std::make_unique<FleetsimProcess>(QStringList{"--devices", "2"});
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
    }

    void aTileIsA256PixelPngThatNeverChanges_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("lowest zoom") << "/tiles/3/1/3.png";
        QTest::newRow("region") << "/tiles/6/14/28.png";
        QTest::newRow("city") << "/tiles/14/3679/7290.png";
        QTest::newRow("highest zoom") << "/tiles/19/117760/233313.png";
        QTest::newRow("last column and row") << "/tiles/5/31/31.png";
        QTest::newRow("light style") << "/tiles/light/14/3679/7290.png";
        QTest::newRow("dark style") << "/tiles/dark/14/3679/7290.png";
    }
    void aTileIsA256PixelPngThatNeverChanges() {
        QFETCH(QString, path);
        TestHttpClient client(m_server->baseUrl());
        const auto first = client.get(path);
        QCOMPARE(first.status, 200);
        QCOMPARE(first.header("Content-Type"), QByteArray("image/png"));
        QVERIFY(first.header("Cache-Control").contains("max-age="));
        QImage image;
        QVERIFY(image.loadFromData(first.body, "PNG"));
        QCOMPARE(image.size(), QSize(256, 256));
        // A drawn map, not a flat fill.
        QSet<QRgb> colours;
        for (int y = 0; y < 256; y += 4)
            for (int x = 0; x < 256; x += 4) colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 8, qPrintable(QString::number(colours.size())));

        const auto second = TestHttpClient(m_server->baseUrl()).get(path);
        QCOMPARE(second.status, 200);
        QVERIFY(second.body == first.body);
    }

    // The dark style draws the same place dark: most of it is land, and the land is dark where
    // the light style's is light; "light" is the plain path's style.
    void theDarkStyleIsTheSameMapDark() {
        TestHttpClient client(m_server->baseUrl());
        const auto average = [&](const QString& path) {
            const auto reply = client.get(path);
            QImage image;
            if (reply.status != 200 || !image.loadFromData(reply.body, "PNG")) return -1.0;
            double sum = 0;
            for (int y = 0; y < 256; y += 2)
                for (int x = 0; x < 256; x += 2) sum += qGray(image.pixel(x, y));
            return sum / (128 * 128);
        };
        const double light = average("/tiles/12/919/1822.png");
        const double dark = average("/tiles/dark/12/919/1822.png");
        QVERIFY2(light > 180, qPrintable(QString::number(light)));
        QVERIFY2(dark >= 0 && dark < 70, qPrintable(QString::number(dark)));
        QCOMPARE(client.get("/tiles/light/12/919/1822.png").body,
                 client.get("/tiles/12/919/1822.png").body);
        QCOMPARE(client.get("/tiles/sepia/12/919/1822.png").status, 404);
    }

    void tilesOutsideTheGridAreNotFound_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("zoom below 3") << "/tiles/2/1/1.png";
        QTest::newRow("zoom above 19") << "/tiles/20/1/1.png";
        // At zoom 4 the columns and rows end at 15, so 16 is the first one outside.
        QTest::newRow("column 2^z") << "/tiles/4/16/3.png";
        QTest::newRow("row 2^z") << "/tiles/4/3/16.png";
        QTest::newRow("negative column") << "/tiles/4/-1/3.png";
        QTest::newRow("not a number") << "/tiles/4/a/3.png";
        QTest::newRow("no extension") << "/tiles/4/3/3";
        QTest::newRow("missing row") << "/tiles/4/3.png";
    }
    void tilesOutsideTheGridAreNotFound() {
        QFETCH(QString, path);
        QCOMPARE(TestHttpClient(m_server->baseUrl()).get(path).status, 404);
    }
};

VELMO_TEST_GUILESS_MAIN(TestFleetsimTiles)
#include "tst_fleetsim_tiles.moc"
