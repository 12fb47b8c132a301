#pragma once

#include <QString>
#include <optional>

// The battery indicator of a device row, as data; the view draws it.
enum class BatterySymbol { charging, unknown, full, empty, oneBar, fourBars, sixBars };
enum class BatteryColor { green, orange, red };

struct BatteryInfo {
    BatterySymbol symbol = BatterySymbol::unknown;
    std::optional<BatteryColor> color;  // none: the symbol keeps the default colour
    std::optional<QString> text;        // none: no text beside the symbol

    bool operator==(const BatteryInfo&) const = default;
};

// First matching case wins:
//  1. charging: charging symbol; green when the level is unknown or above 40, orange above 20,
//     red otherwise; text level + "%" (no text when the level is unknown).
//  2. no level and no voltage: unknown symbol only.
//  3. no level: full symbol; red below 3.5 V, orange below 4.0 V, green from 4.0 V; text the
//     voltage in shortest form + " v".
//  4. level (a percentage, shown as a whole number): green above 40, orange above 20, red
//  otherwise; symbol empty below 10, one bar
//     below 30, four bars below 60, six bars below 90, full from 90; text level + "%".
BatteryInfo getBatteryInfo(std::optional<double> batteryLevel, std::optional<double> battery,
                           std::optional<bool> charge);

// Material icon names and colours for the view.
QString batterySymbolIcon(BatterySymbol symbol);  // e.g. "battery_charging_full"
QString batteryColorHex(BatteryColor color);      // green #4CAF50, orange #FF9800, red #F44336
