#include "ui/category_image_provider.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QUrl>

namespace {

const QString kPictureDir = QStringLiteral(":/qt/qml/Velmo/Ui/categories/");
const QString kFallback = QStringLiteral(":/qt/qml/Velmo/Ui/category-fallback.svg");
constexpr int kDefaultSide = 64;

}  // namespace

CategoryImageProvider::CategoryImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QString CategoryImageProvider::picturePath(const QString& category) {
    // Category values are server data: only a plain word may name a resource.
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9_]{1,40}$"));
    // "truck" passes, while "Truck", "../x" and an empty name go straight to the fallback.
    if (plain.match(category).hasMatch()) {
        const QString path = kPictureDir + category + QStringLiteral(".svg");
        if (QFile::exists(path)) return path;
    }
    return kFallback;
}

QString CategoryImageProvider::imageUrl(const QString& category, const QString& colour) {
    // Encoding keeps a "/" in the category from looking like the separator, and turns "#4caf50"
    // into "%234caf50", as a bare "#" would start a URL fragment.
    return QStringLiteral("image://category/") +
           QString::fromLatin1(QUrl::toPercentEncoding(category)) + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(colour));
}

namespace {
constexpr QLatin1StringView kScheme("image://category/");
}

QString CategoryImageProvider::recoloured(const QString& url, const QString& colour) {
    const int slash = url.lastIndexOf(QLatin1Char('/'));
    if (!url.startsWith(kScheme) || slash < int(kScheme.size())) return url;
    return url.left(slash + 1) + QString::fromLatin1(QUrl::toPercentEncoding(colour));
}

QColor CategoryImageProvider::colourOf(const QString& url) {
    const int slash = url.lastIndexOf(QLatin1Char('/'));
    if (!url.startsWith(kScheme) || slash < int(kScheme.size())) return {};
    return QColor(QUrl::fromPercentEncoding(url.mid(slash + 1).toUtf8()));
}

QImage CategoryImageProvider::requestImage(const QString& id, QSize* size,
                                           const QSize& requestedSize) {
    // Without a slash the category is empty and the colour invalid, giving the fallback picture
    // untinted.
    const int slash = id.lastIndexOf(QLatin1Char('/'));
    const QString category = QUrl::fromPercentEncoding(id.left(qMax(slash, 0)).toUtf8());
    const QColor colour(
        QUrl::fromPercentEncoding(slash >= 0 ? id.mid(slash + 1).toUtf8() : QByteArray()));

    const int w = requestedSize.width() > 0 ? requestedSize.width() : kDefaultSide;
    const int h = requestedSize.height() > 0 ? requestedSize.height() : w;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    QSvgRenderer renderer(picturePath(category));
    if (!renderer.isValid()) renderer.load(kFallback);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, w, h));
    if (colour.isValid()) {
        // Must follow the drawing: SourceIn scales the fill by the alpha already there, so empty
        // pixels stay empty.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), colour);
    }
    painter.end();
    if (size) *size = image.size();
    return image;
}
