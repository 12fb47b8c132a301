/*
 * Wraps the palette's values as QColor for the views, so those colours are changed in the palette,
 * not here. The properties are CONSTANT, so views are not told of later changes.
 */
#include "ui/theme.h"

#include "data/utils/palette.h"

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
QUrl Theme::logo() {
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Ui/logo.svg"));
}
