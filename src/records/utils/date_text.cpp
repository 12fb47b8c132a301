#include "records/utils/date_text.h"

#include <QDate>
#include <QTime>
#include <cstdint>

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
constexpr int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr int64_t kMsPerDay = 86'400'000;
constexpr int64_t kMinMs = daysFromCivil(1, 1, 1) * kMsPerDay;
constexpr int64_t kEndMs = daysFromCivil(10000, 1, 1) * kMsPerDay;

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ == text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++pos_;
        return true;
    }
    // Exactly `count` decimal digits.
    bool digits(int count, int& out) {
        if (text_.size() - pos_ < static_cast<size_t>(count)) return false;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = text_[pos_ + static_cast<size_t>(i)];
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        pos_ += static_cast<size_t>(count);
        out = value;
        return true;
    }
    bool isDigit() const { return peek() >= '0' && peek() <= '9'; }
    void advance() { ++pos_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

QString pad(int value, int width) {
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

QString yearText(int year) {
    if (year >= 0 && year <= 9999) return pad(year, 4);
    return (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) + pad(std::abs(year), 6);
}

}  // namespace

std::optional<QDateTime> parseIsoDateTime(std::string_view text) {
    Cursor c(text);
    int year = 0, month = 0, day = 0;
    if (!c.digits(4, year)) return std::nullopt;
    const bool extended = c.take('-');
    if (!c.digits(2, month)) return std::nullopt;
    if (extended && !c.take('-')) return std::nullopt;
    if (!c.digits(2, day)) return std::nullopt;
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return std::nullopt;

    int hour = 0, minute = 0, second = 0, millis = 0;
    bool hasZone = false;
    int offsetMinutes = 0;
    if (!c.atEnd()) {
        if (!(c.take('T') || c.take('t') || c.take(' '))) return std::nullopt;
        if (!c.digits(2, hour)) return std::nullopt;
        if (c.take(':') || c.isDigit()) {
            if (!c.digits(2, minute)) return std::nullopt;
            if (c.take(':') || c.isDigit()) {
                if (!c.digits(2, second)) return std::nullopt;
                if (c.take('.') || c.take(',')) {
                    if (!c.isDigit()) return std::nullopt;
                    int place = 100;
                    while (c.isDigit()) {
                        millis += (c.peek() - '0') * place;
                        place /= 10;
                        c.advance();
                    }
                }
            }
        }
        if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
        if (c.take('Z') || c.take('z')) {
            hasZone = true;
        } else if (c.peek() == '+' || c.peek() == '-') {
            const int sign = c.peek() == '-' ? -1 : 1;
            c.advance();
            int oh = 0, om = 0;
            if (!c.digits(2, oh)) return std::nullopt;
            if (c.take(':') || c.isDigit()) {
                if (!c.digits(2, om)) return std::nullopt;
            }
            if (oh > 23 || om > 59) return std::nullopt;
            hasZone = true;
            offsetMinutes = sign * (oh * 60 + om);
        }
        if (!c.atEnd()) return std::nullopt;
    }

    if (hasZone) {
        const int64_t ms = daysFromCivil(year, month, day) * kMsPerDay +
                           ((hour * 60 + minute - offsetMinutes) * 60 + second) * int64_t{1000} +
                           millis;
        if (ms < kMinMs || ms >= kEndMs) return std::nullopt;
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }
    QDateTime local(QDate(year, month, day), QTime(hour, minute, second, millis), Qt::LocalTime);
    if (!local.isValid() || local.time() != QTime(hour, minute, second, millis) ||
        local.date() != QDate(year, month, day))
        return std::nullopt;
    return local;
}

QString toIsoText(const QDateTime& dateTime) {
    const bool local = dateTime.timeSpec() == Qt::LocalTime;
    const QDateTime dt = local ? dateTime : dateTime.toUTC();
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out = yearText(d.year()) + QLatin1Char('-') + pad(d.month(), 2) + QLatin1Char('-') +
                  pad(d.day(), 2) + QLatin1Char('T') + pad(t.hour(), 2) + QLatin1Char(':') +
                  pad(t.minute(), 2) + QLatin1Char(':') + pad(t.second(), 2) + QLatin1Char('.') +
                  pad(t.msec(), 3);
    if (!local) out += QLatin1Char('Z');
    return out;
}

QString formatDateTime(const QDateTime& dateTime, QStringView pattern) {
    const QDate d = dateTime.date();
    const QTime t = dateTime.time();
    QString out;
    out.reserve(pattern.size() + 8);
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar ch = pattern[i];
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == ch) ++run;
        const bool two = run >= 2;
        switch (ch.unicode()) {
            case 'y':
                out += run >= 4 ? yearText(d.year()) : pad(std::abs(d.year()) % 100, 2);
                break;
            case 'M':
                out += pad(d.month(), two ? 2 : 1);
                break;
            case 'd':
                out += pad(d.day(), two ? 2 : 1);
                break;
            case 'H':
                out += pad(t.hour(), two ? 2 : 1);
                break;
            case 'h': {
                const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
                out += pad(h12, two ? 2 : 1);
                break;
            }
            case 'm':
                out += pad(t.minute(), two ? 2 : 1);
                break;
            case 's':
                out += pad(t.second(), two ? 2 : 1);
                break;
            case 'a':
                out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
                break;
            default:
                out += pattern.mid(i, run);
                break;
        }
        i += run;
    }
    return out;
}

QString formatLocalDateTime(const QDateTime& dateTime, QStringView pattern) {
    return formatDateTime(dateTime.toLocalTime(), pattern);
}
