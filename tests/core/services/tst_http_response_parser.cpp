#include <QtTest>

#include "core/services/http_response_parser.h"
#include "test_program.h"

using State = HttpResponseParser::State;

// The response reader of the kept-alive connections, fed whole and one byte at a time (the
// network cuts responses anywhere).
class TestHttpResponseParser : public QObject {
    Q_OBJECT

    // Feeds `text` in pieces of `step` bytes until the response is read; the state then, and
    // in `rest` what it has not taken (left in the buffer or not fed yet).
    static State feed(HttpResponseParser& parser, const QByteArray& text, int step,
                      QByteArray& rest) {
        State state = State::Incomplete;
        QByteArray buffer;
        qsizetype at = 0;
        for (; at < text.size() && state == State::Incomplete; at += step) {
            buffer += text.mid(at, step);
            state = parser.parse(buffer);
        }
        rest = buffer + text.mid(at);
        return state;
    }

private slots:
    void readsResponses_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("keepAlive");
        QTest::addColumn<QByteArray>("left");  // what stays for the next response
        QTest::newRow("length") << QByteArray(
                                       "HTTP/1.1 200 OK\r\nContent-Type: application/json"
                                       "\r\nContent-Length: 5\r\n\r\n[1,2]NEXT")
                                << 200 << QByteArray("[1,2]") << true << QByteArray("NEXT");
        QTest::newRow("chunks, extensions and trailers")
            << QByteArray(
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                   "3;x=y\r\n[1,\r\n2\r\n2]\r\n0\r\nX-Trailer: 1\r\n\r\n")
            << 200 << QByteArray("[1,2]") << true << QByteArray();
        QTest::newRow("interim response first")
            << QByteArray(
                   "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\n"
                   "Content-Length: 2\r\n\r\nno")
            << 404 << QByteArray("no") << true << QByteArray();
        QTest::newRow("closing") << QByteArray(
                                        "HTTP/1.1 401 Unauthorized\r\nConnection: close\r\n"
                                        "Content-Length: 0\r\n\r\n")
                                 << 401 << QByteArray() << false << QByteArray();
        QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << 204
                                    << QByteArray() << true << QByteArray();
        QTest::newRow("HTTP/1.0 kept alive")
            << QByteArray(
                   "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nok")
            << 200 << QByteArray("ok") << true << QByteArray();
        QTest::newRow("repeated equal lengths, bare line feeds")
            << QByteArray("HTTP/1.1 200 OK\nContent-Length: 2\nContent-Length: 2\n\nok") << 200
            << QByteArray("ok") << true << QByteArray();
    }
    void readsResponses() {
        QFETCH(QByteArray, text);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, keepAlive);
        QFETCH(QByteArray, left);
        for (int step : {int(text.size()), 1}) {
            HttpResponseParser parser;
            QByteArray rest;
            QCOMPARE(feed(parser, text, step, rest), State::Complete);
            QCOMPARE(parser.status(), status);
            QCOMPARE(parser.body(), body);
            QCOMPARE(parser.keepAlive(), keepAlive);
            QCOMPARE(rest, left);  // the next response's bytes stay for it
        }
    }

    void aBodyToTheEndOfTheStreamEndsWithIt() {
        HttpResponseParser parser;
        QByteArray buffer("HTTP/1.0 200 OK\r\n\r\npart one ");
        QCOMPARE(parser.parse(buffer), State::Incomplete);
        buffer += "and two";
        QCOMPARE(parser.parse(buffer), State::Incomplete);
        QCOMPARE(parser.finish(), State::Complete);
        QCOMPARE(parser.body(), QByteArray("part one and two"));
        QVERIFY(!parser.keepAlive());
    }

    void refusesWhatItDoesNotRead_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n");
        QTest::newRow("bad status") << QByteArray("HTTP/1.1 2x0 OK\r\n\r\n");
        QTest::newRow("lengths disagree")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n");
        QTest::newRow("negative length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n");
        QTest::newRow("compressed chunks")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n");
        QTest::newRow("bad chunk size")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n");
        QTest::newRow("folded field") << QByteArray("HTTP/1.1 200 OK\r\n folded\r\n\r\n");
        QTest::newRow("endless head")
            << QByteArray("HTTP/1.1 200 OK\r\nX: ") + QByteArray(HttpResponseParser::kMaxHead, 'a');
    }
    void refusesWhatItDoesNotRead() {
        QFETCH(QByteArray, text);
        HttpResponseParser parser;
        QByteArray buffer = text;
        QCOMPARE(parser.parse(buffer), State::Failed);
        QVERIFY(!parser.error().isEmpty());
    }

    void aResponseCutOffByTheCloseFails() {
        HttpResponseParser parser;
        QByteArray buffer("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf");
        QCOMPARE(parser.parse(buffer), State::Incomplete);
        QVERIFY(parser.started());
        QCOMPARE(parser.finish(), State::Failed);
    }
};

VELMO_TEST_APPLESS_MAIN(TestHttpResponseParser)
#include "tst_http_response_parser.moc"
