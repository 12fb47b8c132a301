#include <QtTest>
#include <cmath>
#include <limits>

#include "records/utils/number_text.h"
#include "test_program.h"

class NumberTextTest : public QObject {
    Q_OBJECT

private slots:
    void shortest_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 19.0 << "19.0";
        QTest::newRow("negative whole") << -100.0 << "-100.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("sum not a tenth") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("coordinate") << -99.1332 << "-99.1332";
        QTest::newRow("1e-6 plain") << 1e-6 << "0.000001";
        QTest::newRow("below 1e-6 exponent") << 1e-7 << "1e-7";
        QTest::newRow("exponent with digits") << -1.5e-7 << "-1.5e-7";
        QTest::newRow("1e20 plain") << 1e20 << "100000000000000000000.0";
        QTest::newRow("1e21 exponent") << 1e21 << "1e+21";
        QTest::newRow("large exponent") << 1.2345e300 << "1.2345e+300";
        QTest::newRow("max") << std::numeric_limits<double>::max() << "1.7976931348623157e+308";
        QTest::newRow("min subnormal") << std::numeric_limits<double>::denorm_min() << "5e-324";
        QTest::newRow("2^53") << 9007199254740992.0 << "9007199254740992.0";
        QTest::newRow("nan") << std::nan("") << "NaN";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "Infinity";
    }
    void shortest() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatShortest(value), text);
    }

    // The text must read back as the very same double.
    void shortestRoundTrips_data() {
        QTest::addColumn<double>("value");
        for (double v : {0.1, 1.0 / 3, 2.0 / 3 * 1e-9, 123456.789e10, 5e-324,
                         1.7976931348623157e308, 4.35, 359.5, 1.5707963267948966}) {
            QTest::newRow(qPrintable(QString::number(v, 'g', 17))) << v;
        }
    }
    void shortestRoundTrips() {
        QFETCH(double, value);
        const QByteArray text = formatShortest(value).toLatin1();
        const auto back = ::parseDecimal(std::string_view(text.constData(), text.size()));
        QVERIFY(back.has_value());
        QCOMPARE(*back, value);
    }

    void fixed_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        QTest::newRow("exact tie rounds up") << 0.125 << 2 << "0.13";
        QTest::newRow("exact tie 0.375") << 0.375 << 2 << "0.38";
        QTest::newRow("below the tie") << 1.005 << 2 << "1.00";
        QTest::newRow("above the tie") << 1.255 << 2 << "1.25";  // 1.25499999...
        QTest::newRow("half to whole") << 2.5 << 0 << "3";
        QTest::newRow("negative half away from zero") << -2.5 << 0 << "-3";
        QTest::newRow("negative tie") << -0.125 << 2 << "-0.13";
        QTest::newRow("carry") << 9.995 << 2 << "9.99";  // 9.99499999...
        QTest::newRow("carry exact") << 9.5 << 0 << "10";
        QTest::newRow("carry tie digits") << 0.995 << 2 << "0.99";
        QTest::newRow("km") << 1.2345 << 2 << "1.23";
        QTest::newRow("zero") << 0.0 << 2 << "0.00";
        QTest::newRow("negative zero") << -0.0 << 2 << "0.00";
        QTest::newRow("tiny negative") << -0.001 << 2 << "-0.00";
        QTest::newRow("twelve volts") << 12.0 << 2 << "12.00";
        QTest::newRow("one decimal") << 45.66 << 1 << "45.7";
        QTest::newRow("report example") << 12.3456 << 2 << "12.35";
        QTest::newRow("large") << 123456789012.345 << 2 << "123456789012.35";
        QTest::newRow("1e21 falls back") << 1e21 << 2 << "1e+21";
        QTest::newRow("nan") << std::nan("") << 2 << "NaN";
    }
    void fixed() {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QString, text);
        QCOMPARE(formatFixed(value, digits), text);
    }

    void roundToDecimalsReadsBack() {
        QCOMPARE(roundToDecimals(10 * 1.852, 2), 18.52);
        QCOMPARE(roundToDecimals(27 * 1.852, 2), 50.0);
        QCOMPARE(roundToDecimals(0.125, 2), 0.13);
    }

    void count_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("three digits") << qint64(950) << "950";
        QTest::newRow("four digits") << qint64(1234) << "1.234";
        QTest::newRow("thousands") << qint64(12000) << "12.000";
        QTest::newRow("millions") << qint64(1234567) << "1.234.567";
        QTest::newRow("negative") << qint64(-1500) << "-1.500";
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min()
                                  << "-9.223.372.036.854.775.808";
    }
    void count() {
        QFETCH(qint64, value);
        QFETCH(QString, text);
        QCOMPARE(formatCount(value), text);
    }

    void parseDecimal_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "19.5" << true << 19.5;
        QTest::newRow("negative") << "-99.1" << true << -99.1;
        QTest::newRow("plus") << "+1.5" << true << 1.5;
        QTest::newRow("integer") << "20" << true << 20.0;
        QTest::newRow("exponent") << "1e-7" << true << 1e-7;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("sign only") << "-" << false << 0.0;
        QTest::newRow("point only") << "." << false << 0.0;
        QTest::newRow("blank") << " 1" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("hex") << "0x10" << false << 0.0;
        QTest::newRow("bare exponent") << "1e" << false << 0.0;
        QTest::newRow("double sign") << "+-1" << false << 0.0;
        QTest::newRow("overflow") << "1e400" << false << 0.0;
        QTest::newRow("trailing text") << "1.5x" << false << 0.0;
    }
    void parseDecimal() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        const QByteArray bytes = text.toLatin1();
        const auto parsed = ::parseDecimal(std::string_view(bytes.constData(), bytes.size()));
        QCOMPARE(parsed.has_value(), valid);
        if (valid) QCOMPARE(*parsed, value);
    }
};

VELMO_TEST_APPLESS_MAIN(NumberTextTest)
#include "tst_number_text.moc"
