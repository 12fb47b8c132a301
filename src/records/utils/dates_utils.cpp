#include "records/utils/dates_utils.h"

#include <cmath>

#include "records/errors/app_exception.h"
#include "records/utils/date_text.h"

QString formatDateForIso8601(const QDateTime& dateTime) {
    if (!dateTime.isValid()) throw AppException(QStringLiteral("Fecha no válida"));
    const QString iso = toIsoText(dateTime.toUTC());
    return iso.left(iso.indexOf(QLatin1Char('.'))) + QLatin1Char('Z');
}

QDateTime localDateTime(QDate date, QTime time) {
    QDateTime at(date, time, Qt::LocalTime);
    if (at.isValid() || !date.isValid() || !time.isValid()) return at;
    // Walk the wall clock forward a minute at a time (zones move their clocks on whole minutes)
    // until the zone has the time; no zone skips a whole day in one go.
    const QDateTime wall(date, time, Qt::UTC);
    for (int minutes = 1; minutes <= 24 * 60 && !at.isValid(); ++minutes) {
        const QDateTime next = wall.addSecs(minutes * 60);
        at = QDateTime(next.date(), next.time(), Qt::LocalTime);
    }
    return at;
}

QString timeAgoText(const QDateTime& then, const QDateTime& now) {
    const qint64 elapsedMs = then.msecsTo(now);
    const bool future = elapsedMs < 0;
    const double seconds = std::fabs(static_cast<double>(elapsedMs)) / 1000.0;
    const double minutes = seconds / 60;
    const double hours = minutes / 60;
    const double days = hours / 24;
    const double months = days / 30;
    const double years = days / 365;
    const auto n = [](double value) {
        return QString::number(static_cast<qint64>(std::round(value)));
    };

    QString phrase;
    if (seconds < 45) {
        phrase = QStringLiteral("un momento");
    } else if (seconds < 90) {
        phrase = QStringLiteral("un minuto");
    } else if (minutes < 45) {
        phrase = n(minutes) + QStringLiteral(" minutos");
    } else if (minutes < 90) {
        phrase = QStringLiteral("una hora");
    } else if (hours < 24) {
        phrase = n(hours) + QStringLiteral(" horas");
    } else if (hours < 48) {
        phrase = QStringLiteral("un día");
    } else if (days < 30) {
        phrase = n(days) + QStringLiteral(" días");
    } else if (days < 60) {
        phrase = QStringLiteral("un mes");
    } else if (days < 365) {
        phrase = n(months) + QStringLiteral(" meses");
    } else if (years < 2) {
        phrase = QStringLiteral("un año");
    } else {
        phrase = n(years) + QStringLiteral(" años");
    }
    return (future ? QStringLiteral("dentro de ") : QStringLiteral("hace ")) + phrase;
}

QString lastUpdateText(const std::optional<QDateTime>& lastUpdate, const QDateTime& now) {
    return lastUpdate ? timeAgoText(*lastUpdate, now) : QStringLiteral("Desconocido");
}

namespace {
// A negative count is written as "-" and the text of its magnitude.
QString signedText(qint64 ms, QString (*format)(quint64)) {
    if (ms < 0) return QLatin1Char('-') + format(0 - static_cast<quint64>(ms));
    return format(static_cast<quint64>(ms));
}

QString hoursMinutesSeconds(quint64 ms) {
    return QString::number(ms / 3'600'000) + QStringLiteral("h ") +
           QString::number(ms / 60'000 % 60) + QStringLiteral("m ") +
           QString::number(ms / 1000 % 60) + QLatin1Char('s');
}

QString hoursMinutes(quint64 ms) {
    return QString::number(ms / 3'600'000) + QStringLiteral("h ") +
           QString::number(ms / 60'000 % 60) + QLatin1Char('m');
}

QString clock(quint64 ms) {
    const auto two = [](quint64 v) {
        return QString::number(v).rightJustified(2, QLatin1Char('0'));
    };
    return two(ms / 3'600'000) + QLatin1Char(':') + two(ms / 60'000 % 60) + QLatin1Char(':') +
           two(ms / 1000 % 60);
}
}  // namespace

QString formatDuration(qint64 milliseconds) {
    return signedText(milliseconds, hoursMinutesSeconds);
}

QString formatEngineHours(qint64 milliseconds) {
    return signedText(milliseconds, hoursMinutes);
}

QString formatTripDuration(double milliseconds) {
    // Beyond +-2^63 ms (about 292 million years) there is no whole-millisecond count to show.
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) >= 9.2e18) {
        return QStringLiteral("--:--:--");
    }
    return signedText(static_cast<qint64>(std::round(milliseconds)), clock);
}
