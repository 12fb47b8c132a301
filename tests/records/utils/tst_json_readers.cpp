#include <QtTest>

#include "records/utils/json_readers.h"
#include "test_program.h"

using json_read::Json;

namespace {
Json obj(const char* text) {
    return json_read::parseText(std::string_view(text));
}

// Runs `read` and gives the error message, or "" when it did not throw.
template <class F>
QString errorOf(F&& read) {
    try {
        read();
    } catch (const JsonReadError& e) {
        return e.message();
    }
    return QString();
}
}  // namespace

class JsonReadersTest : public QObject {
    Q_OBJECT

private slots:
    // The number rules follow how the number is written, not its value.
    void numberRules_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("value");  // JSON text of the value under "v"
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("expected");
        QTest::newRow("integer") << "integer"
                                 << "5" << true << 5.0;
        QTest::newRow("integer negative") << "integer"
                                          << "-3" << true << -3.0;
        QTest::newRow("integer max") << "integer"
                                     << "9223372036854775807" << true << 9223372036854775807.0;
        QTest::newRow("integer above int64") << "integer"
                                             << "9223372036854775808" << false << 0.0;
        QTest::newRow("integer with fraction") << "integer"
                                               << "5.0" << false << 0.0;
        QTest::newRow("integer with exponent") << "integer"
                                               << "5e0" << false << 0.0;
        QTest::newRow("integer as text") << "integer"
                                         << "\"5\"" << false << 0.0;
        QTest::newRow("integer null") << "integer"
                                      << "null" << false << 0.0;
        QTest::newRow("integer boolean") << "integer"
                                         << "true" << false << 0.0;
        QTest::newRow("strict fraction") << "strict"
                                         << "0.0" << true << 0.0;
        QTest::newRow("strict exponent") << "strict"
                                         << "1e5" << true << 1e5;
        QTest::newRow("strict upper exponent") << "strict"
                                               << "1E-2" << true << 0.01;
        QTest::newRow("strict integer form") << "strict"
                                             << "0" << false << 0.0;
        QTest::newRow("strict negative integer form") << "strict"
                                                      << "-12" << false << 0.0;
        QTest::newRow("strict as text") << "strict"
                                        << "\"1.0\"" << false << 0.0;
        QTest::newRow("any integer") << "any"
                                     << "1500" << true << 1500.0;
        QTest::newRow("any real") << "any"
                                  << "-99.1" << true << -99.1;
        QTest::newRow("any unsigned") << "any"
                                      << "18446744073709551615" << true << 18446744073709551615.0;
        QTest::newRow("any as text") << "any"
                                     << "\"1\"" << false << 0.0;
        QTest::newRow("any null") << "any"
                                  << "null" << false << 0.0;
    }
    void numberRules() {
        QFETCH(QString, rule);
        QFETCH(QString, value);
        QFETCH(bool, ok);
        QFETCH(double, expected);
        const Json o = json_read::parseText(("{\"v\":" + value + "}").toStdString());
        double got = 0;
        const QString error = errorOf([&] {
            if (rule == QLatin1String("integer")) got = double(json_read::integer(o, "v"));
            if (rule == QLatin1String("strict")) got = json_read::strictReal(o, "v");
            if (rule == QLatin1String("any")) got = json_read::anyReal(o, "v");
        });
        QCOMPARE(error.isEmpty(), ok);
        if (ok) QCOMPARE(got, expected);
        if (!ok) QVERIFY2(error.startsWith(QLatin1String("v: ")), qPrintable(error));
    }

    void errorNamesKeyAndRule() {
        const Json o = obj("{\"latitude\": 0}");
        QCOMPARE(errorOf([&] { json_read::strictReal(o, "latitude"); }),
                 QStringLiteral("latitude: expected a number written with a fraction or exponent, "
                                "found an integer"));
        QCOMPARE(errorOf([&] { json_read::text(o, "name"); }),
                 QStringLiteral("name: required key is missing"));
        // The error is an AppException whose text form is "Exception: " + message.
        try {
            json_read::boolean(o, "latitude");
            QFAIL("no error");
        } catch (const AppException& e) {
            QCOMPARE(
                e.toString(),
                QStringLiteral("Exception: latitude: expected true or false, found an integer"));
        }
    }

    void optionalReaders() {
        const Json o = obj("{\"n\": null, \"t\": \"x\", \"b\": 1}");
        QVERIFY(!json_read::optionalText(o, "missing").has_value());
        QVERIFY(!json_read::optionalText(o, "n").has_value());
        QCOMPARE(*json_read::optionalText(o, "t"), QStringLiteral("x"));
        // A present value of the wrong kind is still an error.
        QVERIFY(!errorOf([&] { json_read::optionalBoolean(o, "b"); }).isEmpty());
        QVERIFY(!errorOf([&] { json_read::optionalDateTime(o, "t"); }).isEmpty());
        QVERIFY(!json_read::lenientDateTime(o, "t").has_value());
        QVERIFY(!json_read::lenientDateTime(o, "b").has_value());
        QVERIFY(json_read::any(o, "missing").is_null());
    }

    void nestedErrorPath() {
        const Json o = obj("{\"items\": [{\"v\": 1}, {\"v\": 1.5}]}");
        const QString error = errorOf([&] {
            json_read::list(o, "items", [](const Json& e) {
                return json_read::nested(Json{{"inner", e}}, "inner", [](const Json& in) {
                    return json_read::integer(in, "v");
                });
            });
        });
        QVERIFY2(error.startsWith(QLatin1String("items[1].inner.v: expected an integer")),
                 qPrintable(error));
        QCOMPARE(errorOf([&] { json_read::list(o, "v", json_read::integerValue); }),
                 QStringLiteral("v: required key is missing"));
        QCOMPARE(errorOf([&] { json_read::listOf(obj("[1, \"2\"]"), json_read::integerValue); }),
                 QStringLiteral("[1]: expected an integer (a number written without fraction or "
                                "exponent), found a text"));
    }

    void parseTextRejects_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blank") << QByteArray("  ");
        QTest::newRow("truncated object") << QByteArray("{\"a\":");
        QTest::newRow("truncated string") << QByteArray("{\"a\":\"x");
        QTest::newRow("trailing text") << QByteArray("{} x");
        QTest::newRow("two documents") << QByteArray("{}{}");
        QTest::newRow("invalid utf-8") << QByteArray("[\"\xff\"]");
        QTest::newRow("overlong utf-8") << QByteArray("[\"\xc0\xaf\"]");
        QTest::newRow("lone surrogate escape") << QByteArray("[\"\\ud800\"]");
        QTest::newRow("control character in text") << QByteArray("[\"a\x01\"]");
        QTest::newRow("nul byte") << QByteArray("[1,\0 2]", 7);
        QTest::newRow("integer beyond 64 bits") << QByteArray("[123456789012345678901234]");
        QTest::newRow("negative integer beyond 64 bits") << QByteArray("[-9223372036854775809]");
        QTest::newRow("real overflow") << QByteArray("[1e400]");
        QTest::newRow("nan") << QByteArray("[NaN]");
        QTest::newRow("single quotes") << QByteArray("{'a':1}");
        QTest::newRow("comment") << QByteArray("{/*x*/}");
        QTest::newRow("deeper than the limit") << QByteArray(json_read::kMaxDepth + 1, '[');
        QTest::newRow("a million brackets") << QByteArray(1000000, '[');
        QTest::newRow("deep objects") << QByteArray(100000 * 5, 'x').replace("xxxxx", "{\"a\":");
    }
    void parseTextRejects() {
        QFETCH(QByteArray, text);
        try {
            json_read::parseText(text);
            QFAIL("accepted");
        } catch (const JsonReadError& e) {
            QVERIFY(e.path().isEmpty());
            QVERIFY2(e.message().startsWith(QLatin1String("invalid JSON: ")),
                     qPrintable(e.message()));
        }
    }

    void parseTextAccepts() {
        QByteArray deepest =
            QByteArray(json_read::kMaxDepth, '[') + QByteArray(json_read::kMaxDepth, ']');
        QVERIFY(json_read::parseText(deepest).is_array());
        const Json j = json_read::parseText(
            QByteArray("{\"a\": 1.0, \"b\": 1, \"c\": 18446744073709551615, \"é\": \"ñ\"}"));
        QVERIFY(j["a"].is_number_float());
        QVERIFY(j["b"].is_number_integer());
        QVERIFY(j["c"].is_number_unsigned());
        QCOMPARE(json_read::text(j, "é"), QStringLiteral("ñ"));
        // Key order is kept.
        QCOMPARE(QString::fromStdString(j.dump()),
                 QStringLiteral("{\"a\":1.0,\"b\":1,\"c\":18446744073709551615,\"é\":\"ñ\"}"));
    }
};

VELMO_TEST_APPLESS_MAIN(JsonReadersTest)
#include "tst_json_readers.moc"
