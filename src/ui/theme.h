#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QUrl>

// Colours, sizes and spacing shared by every view: `Theme.markerSize`, `Theme.green`. The
// colours are the ones the C++ helpers hand to the views (data/utils/palette.h).
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor grey READ grey CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor orange READ orange CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor indigo READ indigo CONSTANT)
    Q_PROPERTY(QColor blue READ blue CONSTANT)
    Q_PROPERTY(QColor black READ black CONSTANT)
    // Text and symbols on a filled, coloured surface (a filled button, a status badge), in
    // either colour scheme.
    Q_PROPERTY(QColor onPrimary READ onPrimary CONSTANT)
    // What a modal dialog or drawer lays over the screen behind it: black at half opacity, so
    // the screen dims in both schemes (the style's own dim turns light on dark).
    Q_PROPERTY(QColor scrim READ scrim CONSTANT)
    // A device marker's box and the side of a cluster icon.
    Q_PROPERTY(int markerSize MEMBER markerSize_ CONSTANT)
    Q_PROPERTY(int iconSize MEMBER iconSize_ CONSTANT)
    // Spacing and margins, one scale: 4, 8, 12, 16, 24.
    Q_PROPERTY(int spacingTiny MEMBER spacingTiny_ CONSTANT)
    Q_PROPERTY(int spacingSmall MEMBER spacingSmall_ CONSTANT)
    Q_PROPERTY(int spacingMedium MEMBER spacingMedium_ CONSTANT)
    Q_PROPERTY(int spacing MEMBER spacing_ CONSTANT)
    Q_PROPERTY(int spacingLarge MEMBER spacingLarge_ CONSTANT)
    Q_PROPERTY(int radius MEMBER radius_ CONSTANT)
    // The widest a form's fields and buttons grow on a wide window; the form is centred.
    Q_PROPERTY(int formWidth MEMBER formWidth_ CONSTANT)
    // Text sizes in pixels, one scale: captions and secondary lines, small body text, body
    // text and fields, subtitles, titles of cards and bars, headlines, the one display size.
    Q_PROPERTY(int textCaption MEMBER textCaption_ CONSTANT)
    Q_PROPERTY(int textBodySmall MEMBER textBodySmall_ CONSTANT)
    Q_PROPERTY(int textBody MEMBER textBody_ CONSTANT)
    Q_PROPERTY(int textSubtitle MEMBER textSubtitle_ CONSTANT)
    Q_PROPERTY(int textTitle MEMBER textTitle_ CONSTANT)
    Q_PROPERTY(int textHeadline MEMBER textHeadline_ CONSTANT)
    Q_PROPERTY(int textDisplay MEMBER textDisplay_ CONSTANT)
    // The application's logo, for the screens of any module.
    Q_PROPERTY(QUrl logo READ logo CONSTANT)

public:
    using QObject::QObject;

    static QColor grey();
    static QColor green();
    static QColor amber();
    static QColor orange();
    static QColor red();
    static QColor indigo();
    static QColor blue();
    static QColor black();
    static QColor onPrimary();
    static QColor scrim();

    // The colour as text or a symbol on the scheme's surfaces: darkened (light scheme) or
    // lightened (dark scheme) just enough to read at 4.5:1 on them, its hue kept. For the
    // status colours, which are made for fills: `Theme.readable(Theme.green, dark)`.
    Q_INVOKABLE QColor readable(const QColor& colour, bool dark) const;
    // A category picture's image URL (`categoryImage` of the lists) with its colour moved, its
    // hue kept, just enough to stand out at 3:1 on the scheme's surfaces, as a symbol beside
    // its text must (an URL of no colour comes back as it was).
    Q_INVOKABLE QString readablePicture(const QString& pictureUrl, bool dark) const;
    // The colour as a fill under white text and symbols: darkened just enough for 4.5:1.
    Q_INVOKABLE QColor fillForWhite(const QColor& colour) const;
    // The WCAG contrast ratio of two opaque colours, from 1 to 21.
    static double contrast(const QColor& a, const QColor& b);
    // The surfaces `readable` reads against: the light scheme's page, the dark scheme's card
    // (a little lighter than the style's, for the tinted surfaces on it).
    static QColor lightSurface() { return QColor(0xFA, 0xFA, 0xFA); }
    static QColor darkSurface() { return QColor(0x55, 0x55, 0x55); }
    static QUrl logo();

private:
    int markerSize_ = 80;
    int iconSize_ = 24;
    int spacingTiny_ = 4;
    int spacingSmall_ = 8;
    int spacingMedium_ = 12;
    int spacing_ = 16;
    int spacingLarge_ = 24;
    int radius_ = 12;
    int formWidth_ = 720;
    int textCaption_ = 12;
    int textBodySmall_ = 14;
    int textBody_ = 16;
    int textSubtitle_ = 18;
    int textTitle_ = 20;
    int textHeadline_ = 24;
    int textDisplay_ = 28;
};
