#include <QFontMetricsF>
#include <QLineF>
#include <QtMath>
#include <QtTest>

#include "test_program.h"
#include "ui/cluster_image_provider.h"

namespace {

// Without a requested size the provider is handed an invalid QSize and falls back to its own 40 by
// 40.
QImage request(const QString& id, const QSize& requested = {}) {
    ClusterImageProvider provider;
    QSize size;
    QImage image = provider.requestImage(id, &size, requested);
    if (size != image.size()) qWarning() << "reported size" << size << "image" << image.size();
    return image;
}

bool fullyTransparent(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() != 0) return false;
    return true;
}

// The pixels on a circle around the middle that differ from the colour.
QStringList offRing(const QImage& image, qreal radius, const QColor& expected) {
    QStringList wrong;
    const QPointF middle(image.width() / 2.0, image.height() / 2.0);
    // 72 steps of 5 degrees go round once. In a 40 pixel image with radius 16 the first point
    // looked at is (36, 20).
    for (int step = 0; step < 72; ++step) {
        const qreal angle = qDegreesToRadians(step * 5.0);
        const int x = int(middle.x() + radius * qCos(angle));
        const int y = int(middle.y() + radius * qSin(angle));
        const QColor pixel = image.pixelColor(x, y);
        if (pixel.rgba() != expected.rgba())
            wrong << QStringLiteral("%1,%2 is %3").arg(x).arg(y).arg(pixel.name(QColor::HexArgb));
    }
    return wrong;
}

// Whether some pixel near the middle is (nearly) white: the count is drawn.
bool textInTheMiddle(const QImage& image) {
    const int cx = image.width() / 2;
    const int cy = image.height() / 2;
    // For 40 pixels the reach is 8, so the square from 12 to 28 is searched. Its corners are about
    // 11 from the middle, inside the ring at 16.
    const int reach = image.width() / 5;
    for (int y = cy - reach; y <= cy + reach; ++y)
        for (int x = cx - reach; x <= cx + reach; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The colours used in these tests all have a channel below 230, so the disc alone
            // cannot pass for text.
            if (pixel.red() > 230 && pixel.green() > 230 && pixel.blue() > 230) return true;
        }
    return false;
}

// A failed QVERIFY2 returns from this helper only, so a caller has to ask currentTestFailed()
// before it goes on.
void checkCorners(const QImage& image) {
    const int r = image.width() - 1;
    const int b = image.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)})
        QVERIFY2(image.pixelColor(corner).alpha() == 0,
                 qPrintable(QStringLiteral("corner %1,%2").arg(corner.x()).arg(corner.y())));
}

}  // namespace

// The cluster discs of "image://cluster/<count>/<colour>".
class TestClusterImageProvider : public QObject {
    Q_OBJECT

private slots:
    void discTakesTheColourAndLeavesTheCornersClear_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("indigo") << "7/#3f51b5" << QColor(0x3f, 0x51, 0xb5);
        QTest::newRow("percent-encoded") << "7/%23e53935" << QColor(0xe5, 0x39, 0x35);
        QTest::newRow("named") << "3/green" << QColor(QStringLiteral("green"));
    }
    void discTakesTheColourAndLeavesTheCornersClear() {
        QFETCH(QString, id);
        QFETCH(QColor, colour);
        const QImage image = request(id);
        QCOMPARE(image.size(), QSize(40, 40));
        checkCorners(image);
        if (QTest::currentTestFailed()) return;
        // Between the count and the antialiased rim, every pixel is the colour.
        const QStringList wrong = offRing(image, 16, colour);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        QVERIFY(textInTheMiddle(image));
    }

    void requestedSizeIsHonoured_data() {
        QTest::addColumn<QSize>("requested");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("none") << QSize() << QSize(40, 40);
        QTest::newRow("twice the pixels") << QSize(80, 80) << QSize(80, 80);
        QTest::newRow("one and a half") << QSize(60, 60) << QSize(60, 60);
        // A height of 0 counts as not given, and the disc becomes a square of the requested width.
        QTest::newRow("width only") << QSize(50, 0) << QSize(50, 50);
    }
    void requestedSizeIsHonoured() {
        QFETCH(QSize, requested);
        QFETCH(QSize, expected);
        const QColor colour(0x3f, 0x51, 0xb5);
        const QImage image = request(QStringLiteral("12/#3f51b5"), requested);
        QCOMPARE(image.size(), expected);
        checkCorners(image);
        if (QTest::currentTestFailed()) return;
        // 0.4 of the width keeps the ring at the same place in the disc: 16 at 40 pixels, 24 at 60
        // and 32 at 80.
        const QStringList wrong = offRing(image, expected.width() * 0.4, colour);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        QVERIFY(textInTheMiddle(image));
    }

    void malformedIdsGiveATransparentImage_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << "";
        QTest::newRow("count only") << "7";
        QTest::newRow("colour only") << "/#3f51b5";
        QTest::newRow("no colour") << "7/";
        QTest::newRow("zero") << "0/#3f51b5";
        QTest::newRow("negative") << "-1/#3f51b5";
        // The count must be plain digits without a sign or a leading zero. Forms that a general
        // number parser may accept, such as "+7" or "1e3", are refused.
        QTest::newRow("plus sign") << "+7/#3f51b5";
        QTest::newRow("leading zero") << "07/#3f51b5";
        QTest::newRow("fraction") << "7.5/#3f51b5";
        QTest::newRow("exponent") << "1e3/#3f51b5";
        QTest::newRow("hex count") << "0x10/#3f51b5";
        QTest::newRow("space") << " 7/#3f51b5";
        QTest::newRow("one past the largest") << "10000001/#3f51b5";
        QTest::newRow("overflowing") << "99999999999999999999999/#3f51b5";
        // U+0667 is the Arabic-Indic seven: a digit to Unicode, but not one of 0 to 9.
        QTest::newRow("other digits") << QString::fromUtf8("\u0667/#3f51b5");
        QTest::newRow("not a colour") << "7/notacolour";
        // Five hex digits fit none of the lengths that QColor reads.
        QTest::newRow("short hex") << "7/#12345";
        QTest::newRow("bad hex") << "7/#gggggg";
        QTest::newRow("colour with a path") << "7/#3f51b5/extra";
        QTest::newRow("bad percent") << "7/%zz";
        QTest::newRow("parent path") << "../../etc/passwd";
        QTest::newRow("long colour") << "7/#" + QString(100'000, QLatin1Char('a'));
        QTest::newRow("long count") << QString(100'000, QLatin1Char('9')) + "/#3f51b5";
        // The NUL becomes part of the QString, so the colour text is one character too long and
        // must not be cut short there.
        QTest::newRow("nul") << QStringLiteral("7/#3f51b5") + QChar(0);
    }
    void malformedIdsGiveATransparentImage() {
        QFETCH(QString, id);
        const QImage image = request(id, QSize(40, 40));
        QCOMPARE(image.size(), QSize(40, 40));
        QVERIFY(fullyTransparent(image));
        QCOMPARE(request(id).size(), QSize(40, 40));
    }

    // Every count shows its own number (a fleet of 10,000 gives clusters of thousands), and a
    // long one is drawn smaller so that it stays inside the circle.
    void everyCountShowsItsNumberInsideTheCircle_data() {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QSize>("requested");
        for (const qint64 count : {1LL, 999LL, 1000LL, 10'000LL, 99'999LL, 999'999LL}) {
            QTest::addRow("%lld", count) << count << QSize();
            QTest::addRow("%lld at 80 px", count) << count << QSize(80, 80);
        }
    }
    void everyCountShowsItsNumberInsideTheCircle() {
        QFETCH(qint64, count);
        QFETCH(QSize, requested);
        const QString text = ClusterImageProvider::countText(count);
        QCOMPARE(text, QString::number(count));
        QCOMPARE(ClusterImageProvider::countText(12'345'678), QStringLiteral("12M"));
        const QImage image = request(QStringLiteral("%1/#3f51b5").arg(count), requested);
        const qreal side = image.width();
        // The text's box fits inside the disc with a margin.
        const QFontMetricsF metrics(ClusterImageProvider::countFont(text, side));
        QVERIFY2(metrics.horizontalAdvance(text) <= side * 0.8,
                 qPrintable(QString::number(metrics.horizontalAdvance(text))));
        // Short counts keep the full size; the size shrinks only as far as needed.
        if (count < 1000)
            QCOMPARE(ClusterImageProvider::countFont(text, side).pixelSize(),
                     qRound(14 * side / 40));
        // No light pixel of the text reaches the rim.
        const QPointF middle(side / 2, side / 2);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() < 250 || pixel.red() < 180) continue;
                const qreal reach = QLineF(middle, QPointF(x + 0.5, y + 0.5)).length();
                QVERIFY2(reach < side / 2 - 2,
                         qPrintable(QStringLiteral("%1,%2 at %3").arg(x).arg(y).arg(reach)));
            }
        QVERIFY(textInTheMiddle(image));
    }

    void largeCountsDrawTheirOwnDigits() {
        QVERIFY(request(QStringLiteral("10000/#3f51b5")) !=
                request(QStringLiteral("10001/#3f51b5")));
        QVERIFY(request(QStringLiteral("1000/#3f51b5")) != request(QStringLiteral("999/#3f51b5")));
    }

    void theLargestCountIsDrawn() {
        const QImage image = request(QStringLiteral("10000000/#3f51b5"));
        QCOMPARE(image.size(), QSize(40, 40));
        checkCorners(image);
        if (QTest::currentTestFailed()) return;
        // This pixel is 16 above the middle, at 20 - 16 = 4. It must still have the disc's colour,
        // so the text "999+" may not reach up there.
        QCOMPARE(image.pixelColor(20, 4), QColor(0x3f, 0x51, 0xb5));
        QVERIFY(textInTheMiddle(image));
    }

    void differentCountsDrawDifferentTexts() {
        // The first check shows that the number itself is drawn and not just something white; the
        // second, that an escaped "#" gives the same image as a plain one.
        QVERIFY(request(QStringLiteral("7/#3f51b5")) != request(QStringLiteral("8/#3f51b5")));
        QCOMPARE(request(QStringLiteral("7/#3f51b5")), request(QStringLiteral("7/%233f51b5")));
    }
};

VELMO_TEST_MAIN(TestClusterImageProvider)
#include "tst_cluster_image_provider.moc"
