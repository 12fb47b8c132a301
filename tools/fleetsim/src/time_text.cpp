#include "time_text.h"

#include <QDateTime>
#include <QTimeZone>
#include <cstdio>

namespace {
// Rounds towards negative infinity, so -1 ms falls on day -1 with 86399999 ms elapsed, giving
// 1969-12-31T23:59:59.999Z.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}
}  // namespace

std::string TimeText::iso(std::int64_t ms) {
    // Civil date from days since 1970-01-01 (proleptic Gregorian), without time zone tables:
    // this runs for every position written.
    const std::int64_t days = floorDiv(ms, 86400000);
    const std::int64_t inDay = ms - days * 86400000;
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char text[160];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lld+00:00",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(inDay / 3600000),
                  static_cast<long long>(inDay / 60000 % 60),
                  static_cast<long long>(inDay / 1000 % 60), static_cast<long long>(inDay % 1000));
    return text;
}

std::optional<std::int64_t> TimeText::parse(const std::string& text) {
    const QString value = QString::fromStdString(text).trimmed();
    if (value.isEmpty()) {
        return std::nullopt;
    }
    QDateTime time = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!time.isValid()) {
        return std::nullopt;
    }
    if (time.timeSpec() == Qt::LocalTime) {
        // Replaces the zone but keeps the clock reading, so 10:00 without a designator becomes
        // 10:00 UTC whatever the machine's zone.
        time.setTimeZone(QTimeZone::utc());
    }
    return time.toMSecsSinceEpoch();
}
