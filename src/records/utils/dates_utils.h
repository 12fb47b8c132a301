#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Date and duration texts of the screens and the report requests.

// Display patterns (United States English; see formatLocalDateTime in date_text.h).
inline constexpr char16_t kDateTimeSecondsPattern[] =
    u"dd-MM-yyyy h:mm:ss a";                                              // 05-03-2024 7:04:09 PM
inline constexpr char16_t kDateTime24Pattern[] = u"dd-MM-yyyy HH:mm:ss";  // 05-03-2024 19:04:09
inline constexpr char16_t kDateTimeMinutesPattern[] = u"dd-MM-yyyy h:mm a";  // 05-03-2024 7:04 PM
inline constexpr char16_t kSlashDateTimePattern[] = u"dd/MM/yyyy hh:mm a";   // 05/03/2024 07:04 PM
inline constexpr char16_t kPickerDateTimePattern[] = u"dd-MM-yyyy hh:mm a";  // 05-03-2024 07:30 PM
inline constexpr char16_t kTimePattern[] = u"HH:mm:ss";

// The server's period text: the instant in UTC as "YYYY-MM-DDThh:mm:ssZ", the fraction of the
// second cut off (not rounded). Throws AppException("Fecha no válida") for an invalid
// date-time (a local time the zone skips is one).
QString formatDateForIso8601(const QDateTime& dateTime);

// The local date-time at `time` on `date`; a time of day that the zone skips (clocks moved
// forward over it, such as a midnight that never happens) moves forward to the first instant
// that exists. Invalid only when the date or the time is.
QDateTime localDateTime(QDate date, QTime time);

// How long ago `then` was, seen from `now`, in Spanish: "hace un momento", "hace 5 minutos",
// "hace 2 horas", "hace un mes", ...; a time after `now` reads "dentro de" and the phrase for
// the absolute difference.
QString timeAgoText(const QDateTime& then, const QDateTime& now);
// timeAgoText of the last update, or "Desconocido" when there is none.
QString lastUpdateText(const std::optional<QDateTime>& lastUpdate, const QDateTime& now);

// Stop durations: whole hours, minutes within the hour and seconds within the minute of a
// millisecond count, "1h 2m 3s" (no padding).
QString formatDuration(qint64 milliseconds);
// Trip durations: the real millisecond count rounded to the nearest millisecond (halves away
// from zero), then "01:02:03" (each part at least two digits; 100 hours give "100:00:00").
QString formatTripDuration(double milliseconds);
// Summary engine time: "1h 30m" (no padding) from a millisecond count.
QString formatEngineHours(qint64 milliseconds);
