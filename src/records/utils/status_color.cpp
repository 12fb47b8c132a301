#include "records/utils/status_color.h"

#include "records/utils/palette.h"

QString statusColorHex(StatusColor color) {
    switch (color) {
        case StatusColor::grey:
            return palette::grey();
        case StatusColor::green:
            return palette::green();
        case StatusColor::amber:
            return palette::amber();
        case StatusColor::red:
            return palette::red();
        case StatusColor::indigo:
            return palette::indigo();
        case StatusColor::blue:
            return palette::blue();
    }
    return palette::grey();
}
