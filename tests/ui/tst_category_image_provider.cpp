/*
 * Checks how category pictures are chosen and tinted. The tests ask the provider as a view would
 * and look at the pixels that come back. Colour and shape are checked apart: visible pixels must
 * have the requested colour, while the alpha channel alone tells which picture was drawn. The
 * fallback shape is drawn here straight from its SVG, so the provider's result is compared with
 * something it did not make itself.
 */
#include <QCryptographicHash>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

#include "test_program.h"
#include "ui/category_image_provider.h"

namespace {

const QStringList kCategories{"animal",  "bicycle", "boat",    "bus",        "camper",
                              "car",     "crane",   "default", "helicopter", "motorcycle",
                              "person",  "plane",   "scooter", "ship",       "tractor",
                              "trailer", "train",   "tram",    "truck",      "van"};

// What the provider is asked for by a view: the id behind "image://category/".
QImage request(const QString& category, const QString& colour, int side) {
    CategoryImageProvider provider;
    const QString url = CategoryImageProvider::imageUrl(category, colour);
    // The id is cut from the finished URL, so it has whatever escaping imageUrl applies. A raw "#"
    // would begin the URL's fragment.
    const QString id = url.mid(QStringLiteral("image://category/").size());
    QSize size;
    QImage image = provider.requestImage(id, &size, QSize(side, side));
    // A wrong size is only logged here; sizeFollowsTheRequestAndDefaultsToASquare is the test that
    // fails on it.
    if (size != image.size()) qWarning() << "reported size" << size << "image" << image.size();
    return image;
}

// The fallback picture's shape, drawn here on its own: the alpha of each pixel.
QImage fallbackAlpha(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the picture does not paint over all of them.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/qt/qml/Velmo/Ui/category-fallback.svg"));
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, side, side));
    painter.end();
    return image.convertToFormat(QImage::Format_Alpha8);
}

QByteArray alphaDigest(const QImage& image) {
    const QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Only the first width bytes of a line are hashed. QImage pads its lines to a multiple of 4
    // bytes, so at a width of 30 the last two bytes are padding and not part of the picture.
    for (int y = 0; y < alpha.height(); ++y)
        hash.addData(
            QByteArrayView(reinterpret_cast<const char*>(alpha.constScanLine(y)), alpha.width()));
    return hash.result();
}

}  // namespace

// The tinted category pictures of "image://category/<category>/<colour>".
class TestCategoryImageProvider : public QObject {
    Q_OBJECT

private slots:
    void visiblePixelsTakeTheColour_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("colour");
        QTest::newRow("truck green") << "truck"
                                     << "#4caf50";
        QTest::newRow("person red") << "person"
                                    << "#f44336";
        // No picture has this name, so the row shows that the fallback takes the colour too.
        QTest::newRow("fallback indigo") << "zeppelin"
                                         << "#3f51b5";
    }
    void visiblePixelsTakeTheColour() {
        QFETCH(QString, category);
        QFETCH(QString, colour);
        const QImage image = request(category, colour, 48);
        QCOMPARE(image.size(), QSize(48, 48));
        const QColor expected(colour);
        // Partly clear edge pixels count as neither. Of the 48 * 48 = 2304 pixels more than 288
        // must be opaque and more than 576 clear, so neither a full square nor an empty image
        // passes.
        int opaque = 0;
        int clear = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 0) {
                    ++clear;
                    continue;
                }
                // Unpremultiplying a faint edge pixel loses precision; full ones are exact.
                const int slack = pixel.alpha() == 255 ? 0 : 255 / pixel.alpha() + 1;
                QVERIFY2(qAbs(pixel.red() - expected.red()) <= slack &&
                             qAbs(pixel.green() - expected.green()) <= slack &&
                             qAbs(pixel.blue() - expected.blue()) <= slack,
                         qPrintable(QStringLiteral("pixel %1,%2 is %3")
                                        .arg(x)
                                        .arg(y)
                                        .arg(pixel.name(QColor::HexArgb))));
                if (pixel.alpha() == 255) ++opaque;
            }
        }
        // A silhouette: a good part drawn, a good part left clear.
        QVERIFY2(opaque > 48 * 48 / 8, qPrintable(QString::number(opaque)));
        QVERIFY2(clear > 48 * 48 / 4, qPrintable(QString::number(clear)));
    }

    void unknownAndHostileNamesGetTheFallback_data() {
        QTest::addColumn<QString>("category");
        // Names are matched exactly: a capital letter, a file ending or a path around a known name
        // makes it an unknown one.
        QTest::newRow("unknown") << "zeppelin";
        QTest::newRow("empty") << "";
        QTest::newRow("parent picture") << "../logo";
        QTest::newRow("path through a known one") << "truck/../../x";
        QTest::newRow("upper case") << "Truck";
        QTest::newRow("file name") << "truck.svg";
        QTest::newRow("absolute path") << "/etc/passwd";
        QTest::newRow("resource path") << ":/qt/qml/Velmo/Ui/logo";
    }
    void unknownAndHostileNamesGetTheFallback() {
        QFETCH(QString, category);
        const QImage image = request(category, QStringLiteral("#000000"), 40);
        QCOMPARE(image.size(), QSize(40, 40));
        // Both pictures are drawn at 40 pixels, since smoothed edges depend on the size. Only
        // alpha is compared, so the black tint plays no part.
        QCOMPARE(image.convertToFormat(QImage::Format_Alpha8), fallbackAlpha(40));
    }

    void everyCategoryHasAPictureOfItsOwn() {
        // The side is 32 as in the requests below, because digests of different sizes would differ
        // even for the same picture.
        const QByteArray fallback = alphaDigest(fallbackAlpha(32));
        QHash<QByteArray, QString> seen;
        for (const QString& category : kCategories) {
            const QString path =
                QStringLiteral(":/qt/qml/Velmo/Ui/categories/%1.svg").arg(category);
            QVERIFY2(QFile::exists(path), qPrintable(path));
            QCOMPARE(CategoryImageProvider::picturePath(category), path);
            QVERIFY2(QSvgRenderer(path).isValid(), qPrintable(path));
            const QByteArray digest = alphaDigest(request(category, QStringLiteral("#000"), 32));
            // "default" is a picture of its own too, not the fallback shown again.
            QVERIFY2(digest != fallback, qPrintable(category));
            QVERIFY2(!seen.contains(digest),
                     qPrintable(category + QStringLiteral(" looks like ") + seen.value(digest)));
            seen.insert(digest, category);
        }
    }

    void sizeFollowsTheRequestAndDefaultsToASquare() {
        CategoryImageProvider provider;
        QSize size;
        QCOMPARE(
            provider.requestImage(QStringLiteral("car/%23ff0000"), &size, QSize(30, 20)).size(),
            QSize(30, 20));
        QCOMPARE(size, QSize(30, 20));
        // An invalid QSize leaves the size to the provider. The test does not fix the number, only
        // that the image is square and not empty.
        const QImage square =
            provider.requestImage(QStringLiteral("car/%23ff0000"), &size, QSize());
        QCOMPARE(square.width(), square.height());
        QVERIFY(square.width() > 0);
    }
};

VELMO_TEST_MAIN(TestCategoryImageProvider)
#include "tst_category_image_provider.moc"
