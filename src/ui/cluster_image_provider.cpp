#include "ui/cluster_image_provider.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QUrl>

namespace {

constexpr int kTextPixelSize = 14;
constexpr int kMaxColourLength = 64;
// The width a count may take, as a share of the disc's side.
constexpr qreal kTextRoom = 0.78;

// The count of an id, or 0 when it is not a whole number from 1 to kMaxCount.
qint64 readCount(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,7}$"));
    // At most eight digits pass, so the conversion cannot overflow; 20000000 passes here and is
    // turned down by the limit below.
    if (!digits.match(text).hasMatch()) return 0;
    const qint64 count = text.toLongLong();
    return count <= ClusterImageProvider::kMaxCount ? count : 0;
}

QColor readColour(const QString& text) {
    // The length is checked before decoding, so an overlong id costs no decoding work.
    if (text.isEmpty() || text.size() > kMaxColourLength) return {};
    const QString decoded = QUrl::fromPercentEncoding(text.toUtf8());
    if (decoded.isEmpty() || decoded.size() > kMaxColourLength) return {};
    if (!QColor::isValidColor(decoded)) return {};
    return QColor(decoded);
}

}  // namespace

ClusterImageProvider::ClusterImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QString ClusterImageProvider::countText(qint64 count) {
    // Seven digits would not fit the circle at a size anyone reads; millions say "M".
    if (count >= 1'000'000) return QString::number(count / 1'000'000) + QStringLiteral("M");
    return QString::number(count);
}

QFont ClusterImageProvider::countFont(const QString& text, qreal side) {
    QFont font;
    font.setBold(true);
    int pixels = qMax(1, qRound(kTextPixelSize * side / kSide));
    font.setPixelSize(pixels);
    // A long count gets a smaller size, so that it stays inside the circle: its box must fit
    // within the square inscribed in the disc, widened a little (the glyphs' box is taller
    // than their ink).
    const qreal room = side * kTextRoom;
    for (; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetricsF(font).horizontalAdvance(text) <= room) break;
    }
    return font;
}

QImage ClusterImageProvider::requestImage(const QString& id, QSize* size,
                                          const QSize& requestedSize) {
    const int w = requestedSize.width() > 0 ? requestedSize.width() : kSide;
    const int h = requestedSize.height() > 0 ? requestedSize.height() : w;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (size) *size = image.size();

    const int slash = id.indexOf(QLatin1Char('/'));
    if (slash <= 0) return image;
    const qint64 count = readCount(id.left(slash));
    const QColor colour = readColour(id.mid(slash + 1));
    if (count <= 0 || !colour.isValid()) return image;

    const qreal side = qMin(w, h);
    const QRectF disc((w - side) / 2, (h - side) / 2, side, side);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(disc);

    const QString text = countText(count);
    painter.setFont(countFont(text, side));
    painter.setPen(Qt::white);
    painter.drawText(disc, Qt::AlignCenter, text);
    painter.end();
    return image;
}
