#pragma once

#include <QFont>
#include <QQuickImageProvider>
#include <QString>

// Cluster discs drawn once per look: "image://cluster/<count>/<colour>", for example
// "image://cluster/7/#3f51b5" (the colour may also be percent-encoded, "%233f51b5"). A
// 40 x 40 disc of the colour (or the requested size) with the count in bold white 14 px text
// (scaled with the size) in the middle; a count too wide for the circle at that size ("10000")
// is drawn smaller until it fits, so every cluster shows its number (from a million on, "1M").
// An id whose count is
// not a whole number from 1 to 10,000,000 or whose colour is not a colour gets a transparent
// image of the same size.
class ClusterImageProvider : public QQuickImageProvider {
public:
    ClusterImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The side of the disc when no size is requested, in pixels.
    static constexpr int kSide = 40;
    // The largest count an id may carry.
    static constexpr qint64 kMaxCount = 10'000'000;
    // The text shown for a count: its digits; from a million on, the millions and "M".
    static QString countText(qint64 count);
    // The bold font the count's text is drawn with on a disc of `side` pixels.
    static QFont countFont(const QString& text, qreal side);
};
