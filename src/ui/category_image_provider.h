#pragma once

#include <QColor>
#include <QQuickImageProvider>
#include <QString>

// Category pictures painted in one colour: "image://category/<category>/<colour>", for example
// "image://category/truck/#4caf50". Every visible pixel of the picture takes the colour (its
// alpha is kept). A category without a picture of its own, or a name that is not a plain
// lower-case word, gets the fallback picture.
class CategoryImageProvider : public QQuickImageProvider {
public:
    CategoryImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The resource holding the picture of a category (the fallback's when it has none).
    static QString picturePath(const QString& category);
    // The image URL of a category in a colour, for views.
    static QString imageUrl(const QString& category, const QString& colour);
    // The same picture's URL in another colour (an URL not of this provider comes back as it
    // was).
    static QString recoloured(const QString& url, const QString& colour);
    // The colour an URL of this provider paints in (invalid for another URL).
    static QColor colourOf(const QString& url);
};
