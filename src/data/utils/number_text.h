#pragma once

#include <QString>
#include <optional>
#include <string_view>

// Number texts shown to the user and written into area texts.

// The shortest decimal text that reads back as the same double, laid out as ECMAScript's
// Number::toString lays it out (plain notation for magnitudes from 1e-6 up to 1e21, exponent
// form such as "1e+21" or "1.5e-7" outside), with ".0" after a whole number in plain notation:
// 19 -> "19.0", 0.1 -> "0.1", 1e21 -> "1e+21". Negative zero is "-0.0"; NaN and infinities
// are "NaN", "Infinity" and "-Infinity".
QString formatShortest(double value);

// A reading shown "in decimal", whatever form the server wrote it in: a whole number without a
// fraction (85.0 -> "85", -3 -> "-3"), any other number in shortest form (12.4 -> "12.4").
QString wholeNumberText(double value);

// Fixed-point text with exactly `digits` (0..20) digits after the point, rounded from the exact
// value of the double with halves away from zero, as ECMAScript's toFixed: 0.125 -> "0.13",
// 1.005 -> "1.00" (the double is just below 1.005), -1.5 with 0 digits -> "-2".
// Magnitudes of 1e21 and above fall back to formatShortest, as toFixed does.
QString formatFixed(double value, int digits);

// The double that formatFixed's text reads back as: value rounded to `digits` decimals.
double roundToDecimals(double value, int digits);

// Reads a plain decimal number: optional sign, digits with an optional fraction, optional
// exponent. No blanks, no "inf"/"nan", no hexadecimal. Gives nothing for any other text and
// for values that overflow a double.
std::optional<double> parseDecimal(std::string_view text);

// A count as the Spanish interface writes it, thousands grouped by ".": 950 -> "950",
// 12000 -> "12.000", -1500 -> "-1.500".
QString formatCount(qint64 value);
