#include <QtTest>

#include "core/config/app_config.h"
#include "records/errors/app_exception.h"
#include "test_program.h"

class TestAppConfig : public QObject {
    Q_OBJECT

private slots:
    void parsesValues_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        // The marker keeps a missing key apart from a key with an empty value, which is present
        // and gives "".
        QTest::addColumn<QString>("expected");  // "<absent>" for a missing key
        QTest::newRow("plain") << "API_URL=https://gps.example.com"
                               << "API_URL"
                               << "https://gps.example.com";
        QTest::newRow("spaces around") << "  APP_NAME =  Flota Norte  "
                                       << "APP_NAME"
                                       << "Flota Norte";
        // Quotes are removed from the value and protect the hash, which after a space would
        // otherwise begin a comment.
        QTest::newRow("double quotes") << "APP_NAME=\"Flota # Norte\""
                                       << "APP_NAME"
                                       << "Flota # Norte";
        QTest::newRow("single quotes") << "APP_NAME='a=b'"
                                       << "APP_NAME"
                                       << "a=b";
        // The text holds a backslash followed by n, two characters, which become one real line
        // break; each escaped quote becomes a plain one.
        QTest::newRow("escapes in double quotes") << "K=\"l1\\nl2 \\\"q\\\"\""
                                                  << "K"
                                                  << "l1\nl2 \"q\"";
        QTest::newRow("inline comment") << "K=value # note"
                                        << "K"
                                        << "value";
        // A hash with no space before it belongs to the value, unlike in the row above.
        QTest::newRow("hash inside value") << "K=abc#def"
                                           << "K"
                                           << "abc#def";
        QTest::newRow("empty value") << "MAPBOX_ACCESS_TOKEN="
                                     << "MAPBOX_ACCESS_TOKEN"
                                     << "";
        QTest::newRow("export prefix") << "export API_URL=http://x"
                                       << "API_URL"
                                       << "http://x";
        // The carriage return must go too, or B would read as "2\r".
        QTest::newRow("windows line ends") << "A=1\r\nB=2\r\n"
                                           << "B"
                                           << "2";
        QTest::newRow("comment line") << "# API_URL=http://x"
                                      << "API_URL"
                                      << "<absent>";
        QTest::newRow("no equals") << "API_URL http://x"
                                   << "API_URL"
                                   << "<absent>";
        QTest::newRow("later wins") << "A=1\nA=2"
                                    << "A"
                                    << "2";
        // Only the first equals sign splits the line, so the one in the query stays in the value.
        QTest::newRow("value with equals") << "URL=http://h/?a=b"
                                           << "URL"
                                           << "http://h/?a=b";
    }
    void parsesValues() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const auto value = AppConfig::parse(text).value(key);
        if (expected == "<absent>") {
            QVERIFY(!value);
        } else {
            // Checked first because the next line dereferences it.
            QVERIFY(value);
            QCOMPARE(*value, expected);
        }
    }

    void reportsLinesItCannotRead() {
        QList<int> ignored;
        AppConfig::parse("A=1\nnot a line\n\n=x\nB=2", &ignored);
        QCOMPARE(ignored, (QList<int>{2, 4}));
    }

    void missingEmptyOrCommentOnlyFilesFail_data() {
        QTest::addColumn<QByteArray>("content");  // "<none>": no file
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray("<none>") << "not found";
        // A file of zero bytes, as opposed to the marker above, for which no file is created.
        QTest::newRow("empty") << QByteArray() << "empty";
        QTest::newRow("comments only") << QByteArray("# nothing\n\n") << "empty";
    }
    void missingEmptyOrCommentOnlyFilesFail() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(".env");
        if (content != "<none>") {
            // The file object closes at the end of this block, so the content is on disk before
            // load opens the path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        try {
            AppConfig::load(path);
            // Without this, a load that returned normally would let the test pass.
            QFAIL("load must fail");
        } catch (const AppException& e) {
            // The message must name both the reason and the path, so that the user can tell which
            // file is meant.
            QVERIFY2(e.message().contains(reason) && e.message().contains(path),
                     qPrintable(e.message()));
        }
    }
};

VELMO_TEST_GUILESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
