#include <QtTest>

#include "test_program.h"
#include "ui/category_image_provider.h"
#include "ui/theme.h"

// The readable shades of the status colours: text and symbols in them reach 4.5:1 on the
// scheme's surfaces (category pictures 3:1), with the hue kept and no more change than needed.
class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void contrastFollowsTheWcagFormula() {
        QCOMPARE(Theme::contrast(Qt::black, Qt::white), 21.0);
        QCOMPARE(Theme::contrast(Qt::white, Qt::white), 1.0);
        // #767676 on white is the well-known 4.54:1.
        QVERIFY(qAbs(Theme::contrast(QColor(0x76, 0x76, 0x76), Qt::white) - 4.54) < 0.01);
    }

    void statusColoursGetReadableShades_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("dark");
        const QList<QColor> colours = {
            Theme::green(), Theme::red(),    Theme::orange(), Theme::amber(),
            Theme::blue(),  Theme::indigo(), Theme::grey(),   QColor(0x9F, 0xA8, 0xDA)};
        for (const QColor& c : colours) {
            QTest::addRow("%s light", qPrintable(c.name())) << c << false;
            QTest::addRow("%s dark", qPrintable(c.name())) << c << true;
        }
    }
    void statusColoursGetReadableShades() {
        QFETCH(QColor, colour);
        QFETCH(bool, dark);
        Theme theme;
        const QColor surface = dark ? Theme::darkSurface() : Theme::lightSurface();
        const QColor shade = theme.readable(colour, dark);
        QVERIFY2(Theme::contrast(shade, surface) >= 4.5,
                 qPrintable(QStringLiteral("%1 -> %2: %3")
                                .arg(colour.name(), shade.name())
                                .arg(Theme::contrast(shade, surface))));
        // A colour that reads already stays; one that does not moves the scheme's way.
        if (Theme::contrast(colour, surface) >= 4.5) {
            QCOMPARE(shade.name(), colour.name());
        } else if (dark) {
            QVERIFY(shade.lightnessF() > colour.lightnessF());
        } else {
            QVERIFY(shade.lightnessF() < colour.lightnessF());
        }
        // The hue is kept (grey has none).
        if (colour.hslSaturationF() > 0.05)
            QVERIFY2(qAbs(shade.hslHueF() - colour.hslHueF()) < 0.02,
                     qPrintable(shade.name() + " " + colour.name()));

        // Under white text, a fill reads at 4.5:1 too.
        const QColor fill = theme.fillForWhite(colour);
        QVERIFY(Theme::contrast(fill, Qt::white) >= 4.5);
        if (Theme::contrast(colour, Qt::white) >= 4.5) QCOMPARE(fill.name(), colour.name());

        // A category picture in the colour stands out at 3:1; the rest of its URL is kept.
        const QString url = CategoryImageProvider::imageUrl(QStringLiteral("truck"), colour.name());
        const QString picture = theme.readablePicture(url, dark);
        QVERIFY(picture.startsWith(QStringLiteral("image://category/truck/")));
        const QColor painted = CategoryImageProvider::colourOf(picture);
        QVERIFY(Theme::contrast(painted, surface) >= 3.0);
        if (Theme::contrast(colour, surface) >= 3.0) QCOMPARE(painted.name(), colour.name());
    }

    void aPictureOfNoColourIsLeftAsItIs() {
        Theme theme;
        for (const QString& url : {QStringLiteral("image://category/truck/"),
                                   QStringLiteral("qrc:/pictures/truck.svg"), QString()})
            QCOMPARE(theme.readablePicture(url, true), url);
    }
};

VELMO_TEST_GUILESS_MAIN(TestTheme)
#include "tst_theme.moc"
