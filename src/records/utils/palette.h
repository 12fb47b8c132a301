#pragma once

#include <QString>

// The colours of the application, in one place: the C++ helpers that hand colours to the
// views use these, and the views read the same values through the Theme singleton (Velmo.Ui).
// Material Design 500 shades.
namespace palette {

inline QString grey() {
    return QStringLiteral("#9E9E9E");
}
inline QString green() {
    return QStringLiteral("#4CAF50");
}
inline QString amber() {
    return QStringLiteral("#FFC107");
}
inline QString orange() {
    return QStringLiteral("#FF9800");
}
inline QString red() {
    return QStringLiteral("#F44336");
}
inline QString indigo() {
    return QStringLiteral("#3F51B5");
}
inline QString blue() {
    return QStringLiteral("#2196F3");
}
inline QString black() {
    return QStringLiteral("#000000");
}

}  // namespace palette
