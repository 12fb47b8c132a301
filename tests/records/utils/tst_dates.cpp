#include <QtTest>
#include <ctime>

#include "record_fixtures.h"
#include "records/utils/date_text.h"
#include "records/utils/dates_utils.h"
#include "test_program.h"

namespace {
// Switches the process's local zone. POSIX names are used so that no case depends on the
// zone database; "<+02>-2" is two hours ahead of UTC.
void useZone(const char* zone) {
    qputenv("TZ", zone);
    tzset();
}

QDateTime local(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}
}  // namespace

class DatesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { useZone("UTC"); }

    void parseWithZone_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("Z") << "2024-03-05T14:07:09Z" << utc(2024, 3, 5, 14, 7, 9);
        QTest::newRow("lower z") << "2024-03-05T14:07:09z" << utc(2024, 3, 5, 14, 7, 9);
        QTest::newRow("+00:00") << "2024-03-05T10:00:00.000+00:00" << utc(2024, 3, 5, 10, 0);
        QTest::newRow("+hh:mm") << "2024-05-01T10:00:00+02:00" << utc(2024, 5, 1, 8, 0);
        QTest::newRow("+hhmm") << "2024-05-01T10:00:00+0530" << utc(2024, 5, 1, 4, 30);
        QTest::newRow("-hh") << "2024-05-01T22:00:00-03" << utc(2024, 5, 2, 1, 0);
        QTest::newRow("fraction cut to ms")
            << "2024-05-01T10:15:42.789999Z" << utc(2024, 5, 1, 10, 15, 42, 789);
        QTest::newRow("short fraction")
            << "2024-05-01T10:15:42.5Z" << utc(2024, 5, 1, 10, 15, 42, 500);
        QTest::newRow("comma fraction")
            << "2024-05-01T10:15:42,25Z" << utc(2024, 5, 1, 10, 15, 42, 250);
        QTest::newRow("blank separator") << "2024-05-01 10:15:42Z" << utc(2024, 5, 1, 10, 15, 42);
        QTest::newRow("basic format") << "20240305T140709Z" << utc(2024, 3, 5, 14, 7, 9);
        QTest::newRow("minutes only") << "2024-03-05T14:07Z" << utc(2024, 3, 5, 14, 7);
        QTest::newRow("leap day") << "2024-02-29T00:00:00Z" << utc(2024, 2, 29, 0, 0);
        QTest::newRow("offset crosses year")
            << "2024-12-31T23:30:00-01:00" << utc(2025, 1, 1, 0, 30);
        QTest::newRow("last instant")
            << "9999-12-31T23:59:59.999Z" << utc(9999, 12, 31, 23, 59, 59, 999);
    }
    void parseWithZone() {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto parsed = parseIsoDateTime(text.toStdString());
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->timeSpec(), Qt::UTC);
        QCOMPARE(*parsed, expected);
        QCOMPARE(parsed->time().msec(), expected.time().msec());
    }

    void parseWithoutZoneIsLocal() {
        useZone("<+02>-2");
        const auto parsed = parseIsoDateTime("2024-05-01T10:00:00");
        QVERIFY(parsed.has_value());
        QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
        QCOMPARE(parsed->time(), QTime(10, 0));
        QCOMPARE(parsed->toUTC(), utc(2024, 5, 1, 8, 0));
        // Date only: local midnight.
        QCOMPARE(*parseIsoDateTime("2024-05-01"), local(2024, 5, 1, 0, 0));
    }

    void parseRejects_data() {
        QTest::addColumn<QString>("text");
        for (const char* bad : {"",
                                "2024",
                                "2024-05",
                                "2024-1-01T00:00:00Z",
                                "2024-02-30T00:00:00Z",
                                "2023-02-29T00:00:00Z",
                                "2024-13-01T00:00:00Z",
                                "2024-00-10T00:00:00Z",
                                "0000-01-01T00:00:00Z",
                                "2024-05-01T24:00:00Z",
                                "2024-05-01T10:60:00Z",
                                "2024-05-01T10:00:60Z",
                                "2024-05-01T10:00:00+24:00",
                                "2024-05-01T10:00:00+01:60",
                                "2024-05-01T10:00:00Z ",
                                " 2024-05-01T10:00:00Z",
                                "2024-05-01T10:00:00.Z",
                                "2024-05-01T10:00:00ZZ",
                                "2024-05-01X10:00:00",
                                "2024-05-01T1:00:00Z",
                                "2024-0501T10:00:00Z",
                                "9999-12-31T23:00:00-05:00",
                                "0001-01-01T00:30:00+01:00",
                                "not a date",
                                "2024-05-01T10:00:00+1"}) {
            QTest::newRow(bad[0] ? bad : "empty") << QString::fromLatin1(bad);
        }
    }
    void parseRejects() {
        QFETCH(QString, text);
        QVERIFY(!parseIsoDateTime(text.toStdString()).has_value());
    }

    void localTimeInGapIsRejected() {
        useZone("Europe/Madrid");
        QVERIFY(!parseIsoDateTime("2024-03-31T02:30:00").has_value());
        QVERIFY(parseIsoDateTime("2024-03-31T03:30:00").has_value());
    }

    void isoText() {
        QCOMPARE(toIsoText(utc(2024, 3, 5, 14, 7, 9)), QStringLiteral("2024-03-05T14:07:09.000Z"));
        QCOMPARE(toIsoText(utc(2024, 3, 5, 14, 7, 9, 42)),
                 QStringLiteral("2024-03-05T14:07:09.042Z"));
        useZone("<+02>-2");
        QCOMPARE(toIsoText(local(2024, 5, 1, 10, 0)), QStringLiteral("2024-05-01T10:00:00.000"));
        // A fixed-offset date-time is an instant: written in UTC.
        QCOMPARE(toIsoText(QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::OffsetFromUTC, 3600)),
                 QStringLiteral("2024-05-01T09:00:00.000Z"));
        // Text read and written again is unchanged.
        for (const char* text : {"2024-05-01T10:00:00.250Z", "2024-05-01T10:00:00.250"}) {
            QCOMPARE(toIsoText(*parseIsoDateTime(text)), QString::fromLatin1(text));
        }
    }

    void patterns_data() {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        const QDateTime evening = utc(2024, 3, 5, 19, 4, 9);
        QTest::newRow("seconds") << evening << QString::fromUtf16(kDateTimeSecondsPattern)
                                 << "05-03-2024 7:04:09 PM";
        QTest::newRow("24 hours") << evening << QString::fromUtf16(kDateTime24Pattern)
                                  << "05-03-2024 19:04:09";
        QTest::newRow("minutes") << evening << QString::fromUtf16(kDateTimeMinutesPattern)
                                 << "05-03-2024 7:04 PM";
        QTest::newRow("slashes") << evening << QString::fromUtf16(kSlashDateTimePattern)
                                 << "05/03/2024 07:04 PM";
        QTest::newRow("midnight") << utc(2024, 5, 1, 0, 0)
                                  << QString::fromUtf16(kSlashDateTimePattern)
                                  << "01/05/2024 12:00 AM";
        QTest::newRow("noon") << utc(2024, 5, 1, 12, 30)
                              << QString::fromUtf16(kDateTimeMinutesPattern)
                              << "01-05-2024 12:30 PM";
        QTest::newRow("time") << utc(2024, 5, 1, 7, 5, 3) << QString::fromUtf16(kTimePattern)
                              << "07:05:03";
    }
    void patterns() {
        QFETCH(QDateTime, value);
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QCOMPARE(formatDateTime(value, pattern), text);
    }

    void localPatterns() {
        useZone("<+01>-1");
        QCOMPARE(
            formatLocalDateTime(*parseIsoDateTime("2024-03-05T14:07:09Z"), kDateTimeSecondsPattern),
            QStringLiteral("05-03-2024 3:07:09 PM"));
        useZone("<-05>5");
        QCOMPARE(
            formatLocalDateTime(*parseIsoDateTime("2024-05-01T05:00:00Z"), kSlashDateTimePattern),
            QStringLiteral("01/05/2024 12:00 AM"));
    }

    void serverPeriodText() {
        useZone("<+02>-2");
        QCOMPARE(formatDateForIso8601(local(2024, 5, 1, 0, 0)),
                 QStringLiteral("2024-04-30T22:00:00Z"));
        QCOMPARE(formatDateForIso8601(local(2024, 5, 1, 23, 59)),
                 QStringLiteral("2024-05-01T21:59:00Z"));
        // The fraction is cut, not rounded.
        QCOMPARE(formatDateForIso8601(utc(2024, 5, 1, 10, 15, 42, 789)),
                 QStringLiteral("2024-05-01T10:15:42Z"));
    }

    void timeAgo_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        const qint64 min = 60, hour = 3600, day = 86400;
        QTest::newRow("30 s") << qint64(30) << "hace un momento";
        QTest::newRow("44 s") << qint64(44) << "hace un momento";
        QTest::newRow("45 s") << qint64(45) << "hace un minuto";
        QTest::newRow("89 s") << qint64(89) << "hace un minuto";
        QTest::newRow("90 s") << qint64(90) << "hace 2 minutos";
        QTest::newRow("5 min") << 5 * min << "hace 5 minutos";
        QTest::newRow("44.5 min rounds up") << qint64(44 * min + 30) << "hace 45 minutos";
        QTest::newRow("45 min") << 45 * min << "hace una hora";
        QTest::newRow("89 min") << 89 * min << "hace una hora";
        QTest::newRow("90 min") << 90 * min << "hace 2 horas";
        QTest::newRow("2 h") << 2 * hour << "hace 2 horas";
        QTest::newRow("23 h") << 23 * hour << "hace 23 horas";
        QTest::newRow("24 h") << 24 * hour << "hace un día";
        QTest::newRow("47 h") << 47 * hour << "hace un día";
        QTest::newRow("48 h") << 48 * hour << "hace 2 días";
        QTest::newRow("29 days") << 29 * day << "hace 29 días";
        QTest::newRow("30 days") << 30 * day << "hace un mes";
        QTest::newRow("40 days") << 40 * day << "hace un mes";
        QTest::newRow("60 days") << 60 * day << "hace 2 meses";
        QTest::newRow("364 days") << 364 * day << "hace 12 meses";
        QTest::newRow("365 days") << 365 * day << "hace un año";
        QTest::newRow("729 days") << 729 * day << "hace un año";
        QTest::newRow("730 days") << 730 * day << "hace 2 años";
        QTest::newRow("future 5 min") << -5 * min << "dentro de 5 minutos";
        QTest::newRow("future 10 s") << qint64(-10) << "dentro de un momento";
    }
    void timeAgo() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        const QDateTime now = utc(2024, 6, 1, 12, 0);
        QCOMPARE(timeAgoText(now.addSecs(-secondsAgo), now), text);
    }

    void lastUpdateUnknown() {
        const QDateTime now = utc(2024, 6, 1, 12, 0);
        QCOMPARE(lastUpdateText(std::nullopt, now), QStringLiteral("Desconocido"));
        QCOMPARE(lastUpdateText(now.addSecs(-30), now), QStringLiteral("hace un momento"));
    }

    void durations_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("stop") << "stop" << 3723000.0 << "1h 2m 3s";
        QTest::newRow("stop just under a minute") << "stop" << 59999.0 << "0h 0m 59s";
        QTest::newRow("stop zero") << "stop" << 0.0 << "0h 0m 0s";
        QTest::newRow("stop negative") << "stop" << -3723000.0 << "-1h 2m 3s";
        QTest::newRow("engine") << "engine" << 5400000.0 << "1h 30m";
        QTest::newRow("engine just under a minute") << "engine" << 59999.0 << "0h 0m";
        QTest::newRow("trip") << "trip" << 3723000.4 << "01:02:03";
        QTest::newRow("trip 100 hours") << "trip" << 360000000.0 << "100:00:00";
        QTest::newRow("trip half ms rounds up") << "trip" << 59999.5 << "00:01:00";
        QTest::newRow("trip just under a second") << "trip" << 999.4 << "00:00:00";
        QTest::newRow("trip nan") << "trip" << std::nan("") << "--:--:--";
        QTest::newRow("trip huge") << "trip" << 1e300 << "--:--:--";
    }
    void durations() {
        QFETCH(QString, kind);
        QFETCH(double, ms);
        QFETCH(QString, text);
        if (kind == QLatin1String("stop")) QCOMPARE(formatDuration(qint64(ms)), text);
        if (kind == QLatin1String("engine")) QCOMPARE(formatEngineHours(qint64(ms)), text);
        if (kind == QLatin1String("trip")) QCOMPARE(formatTripDuration(ms), text);
    }

    void extremeDurationsDoNotOverflow() {
        const qint64 lowest = std::numeric_limits<qint64>::min();
        QVERIFY(formatDuration(lowest).startsWith(QLatin1Char('-')));
        QVERIFY(formatEngineHours(std::numeric_limits<qint64>::max()).endsWith(QLatin1Char('m')));
    }
};

VELMO_TEST_APPLESS_MAIN(DatesTest)
#include "tst_dates.moc"
