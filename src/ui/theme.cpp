#include "ui/theme.h"

#include <algorithm>
#include <cmath>

#include "data/utils/palette.h"
#include "ui/category_image_provider.h"

QColor Theme::grey() {
    return QColor(palette::grey());
}
QColor Theme::green() {
    return QColor(palette::green());
}
QColor Theme::amber() {
    return QColor(palette::amber());
}
QColor Theme::orange() {
    return QColor(palette::orange());
}
QColor Theme::red() {
    return QColor(palette::red());
}
QColor Theme::indigo() {
    return QColor(palette::indigo());
}
QColor Theme::blue() {
    return QColor(palette::blue());
}
QColor Theme::black() {
    return QColor(palette::black());
}
QColor Theme::onPrimary() {
    return QColor(Qt::white);
}
QColor Theme::scrim() {
    return QColor(0, 0, 0, 128);
}
namespace {

double luminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

constexpr double kTextContrast = 4.5;
// A picture or symbol beside its text (WCAG's non-text contrast).
constexpr double kPictureContrast = 3.0;

// The colour moved in lightness towards black (`darker`) or white, in small steps, until
// `enough` holds; the last step's colour when it never does.
template <class Enough>
QColor shifted(const QColor& colour, bool darker, Enough enough) {
    const QColor hsl = colour.toHsl();
    const float hue = hsl.hslHueF();
    const float saturation = hsl.hslSaturationF();
    float lightness = hsl.lightnessF();
    QColor out = colour.toRgb();
    for (int step = 0; step <= 100 && !enough(out); ++step) {
        lightness = std::clamp(lightness + (darker ? -0.01f : 0.01f), 0.0f, 1.0f);
        out = QColor::fromHslF(hue < 0 ? 0 : hue, saturation, lightness).toRgb();
    }
    return out;
}

}  // namespace

double Theme::contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Theme::readable(const QColor& colour, bool dark) const {
    if (!colour.isValid()) return colour;
    const QColor surface = dark ? darkSurface() : lightSurface();
    return shifted(colour, !dark,
                   [&](const QColor& c) { return contrast(c, surface) >= kTextContrast; });
}

QString Theme::readablePicture(const QString& pictureUrl, bool dark) const {
    const QColor colour = CategoryImageProvider::colourOf(pictureUrl);
    if (!colour.isValid()) return pictureUrl;
    const QColor surface = dark ? darkSurface() : lightSurface();
    const QColor shown = shifted(
        colour, !dark, [&](const QColor& c) { return contrast(c, surface) >= kPictureContrast; });
    return CategoryImageProvider::recoloured(pictureUrl, shown.name(QColor::HexRgb));
}

QColor Theme::fillForWhite(const QColor& colour) const {
    if (!colour.isValid()) return colour;
    return shifted(colour, true,
                   [](const QColor& c) { return contrast(c, Qt::white) >= kTextContrast; });
}

QUrl Theme::logo() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Ui/logo.svg"));
}
