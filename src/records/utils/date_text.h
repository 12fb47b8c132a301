#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>
#include <string_view>

// Reading and writing the ISO-8601 date-time texts that travel with the server's JSON, and
// the fixed display patterns in United States English.

// Reads an ISO-8601 date-time: "YYYY-MM-DD" (or "YYYYMMDD"), optionally followed by "T", "t"
// or a blank and a time "hh", "hh:mm", "hh:mm:ss" or "hh:mm:ss.f..." (colons optional, "," also
// accepted before the fraction), optionally followed by a zone designator "Z", "z", "+hh",
// "+hhmm" or "+hh:mm" (or "-"). With a designator the result is a UTC date-time (the offset
// applied); without one it is a local date-time. Fractions keep their first three digits
// (milliseconds); further digits are cut. Years run from 0001 to 9999, also after applying the
// offset. Anything else, including out-of-range fields and local times that do not exist
// (a daylight-saving gap), gives nothing.
std::optional<QDateTime> parseIsoDateTime(std::string_view text);

// The writers' ISO text: "YYYY-MM-DDThh:mm:ss.mmm", followed by "Z" for a UTC (or fixed
// offset) date-time, which is written in UTC; a local date-time has no designator.
QString toIsoText(const QDateTime& dateTime);

// Formats the date-time's own fields (no zone conversion) with a pattern of these letters:
// yyyy (year, four digits), yy, MM, M, dd, d, HH, H (24-hour clock), hh, h (12-hour clock),
// mm, m, ss, s, a (AM or PM). Every other character is copied as is.
QString formatDateTime(const QDateTime& dateTime, QStringView pattern);

// formatDateTime of the date-time converted to local time.
QString formatLocalDateTime(const QDateTime& dateTime, QStringView pattern);
