#include "data/utils/batery_util.h"

#include "data/utils/palette.h"

#include <cmath>

#include "data/utils/number_text.h"

namespace {
BatteryColor levelColor(double level) {
    if (level > 40) return BatteryColor::green;
    if (level > 20) return BatteryColor::orange;
    return BatteryColor::red;
}

QString percent(double level) {
    return wholeNumberText(std::round(level)) + QLatin1Char('%');
}
}  // namespace

BatteryInfo getBatteryInfo(std::optional<double> batteryLevel, std::optional<double> battery,
                           std::optional<bool> charge) {
    if (charge.value_or(false)) {
        BatteryInfo info{BatterySymbol::charging, BatteryColor::green, std::nullopt};
        if (batteryLevel) {
            info.color = levelColor(*batteryLevel);
            info.text = percent(*batteryLevel);
        }
        return info;
    }
    if (!batteryLevel && !battery) return {BatterySymbol::unknown, std::nullopt, std::nullopt};
    if (!batteryLevel) {
        const double volts = *battery;
        const BatteryColor color = volts < 3.5   ? BatteryColor::red
                                   : volts < 4.0 ? BatteryColor::orange
                                                 : BatteryColor::green;
        return {BatterySymbol::full, color, formatShortest(volts) + QStringLiteral(" v")};
    }
    const double level = *batteryLevel;
    const BatterySymbol symbol = level < 10   ? BatterySymbol::empty
                                 : level < 30 ? BatterySymbol::oneBar
                                 : level < 60 ? BatterySymbol::fourBars
                                 : level < 90 ? BatterySymbol::sixBars
                                              : BatterySymbol::full;
    return {symbol, levelColor(level), percent(level)};
}

QString batterySymbolIcon(BatterySymbol symbol) {
    switch (symbol) {
        case BatterySymbol::charging:
            return QStringLiteral("battery_charging_full");
        case BatterySymbol::unknown:
            return QStringLiteral("battery_unknown");
        case BatterySymbol::full:
            return QStringLiteral("battery_full");
        case BatterySymbol::empty:
            return QStringLiteral("battery_0_bar");
        case BatterySymbol::oneBar:
            return QStringLiteral("battery_1_bar");
        case BatterySymbol::fourBars:
            return QStringLiteral("battery_4_bar");
        case BatterySymbol::sixBars:
            return QStringLiteral("battery_6_bar");
    }
    // Reached only by a value outside the enumeration. With no default label, the compiler can
    // warn when a new symbol lacks a case.
    return QStringLiteral("battery_unknown");
}

QString batteryColorHex(BatteryColor color) {
    switch (color) {
        case BatteryColor::green:
            return palette::green();
        case BatteryColor::orange:
            return palette::orange();
        case BatteryColor::red:
            return palette::red();
    }
    return palette::green();
}
