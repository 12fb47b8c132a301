/*
 * Maps each status colour to its "#RRGGBB" text through a switch, with grey as the fallback.
 */
#include "core/utils/status_color.h"

QString statusColorHex(StatusColor color) {
    switch (color) {
        case StatusColor::grey:
            return QStringLiteral("#9E9E9E");
        case StatusColor::green:
            return QStringLiteral("#4CAF50");
        case StatusColor::amber:
            return QStringLiteral("#FFC107");
        case StatusColor::red:
            return QStringLiteral("#F44336");
        case StatusColor::indigo:
            return QStringLiteral("#3F51B5");
        case StatusColor::blue:
            return QStringLiteral("#2196F3");
    }
    // Reached only by a value that matches no case, such as an integer cast to StatusColor.
    return QStringLiteral("#9E9E9E");
}
