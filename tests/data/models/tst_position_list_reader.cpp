#include <QFile>
#include <QtTest>

#include "data/errors/json_read_error.h"
#include "data/models/position_list_reader.h"
#include "data/utils/json_readers.h"
#include "record_fixtures.h"
#include "test_program.h"

using json_read::Json;

namespace {

// JSON written with single quotes, which read better in C++ literals.
QByteArray j(const char* text) {
    // Every single quote becomes a double one, so a backslash followed by a single quote comes out
    // as the JSON escape for a double quote.
    return QByteArray(text).replace('\'', '"');
}

// The full position of the fixture, and the least a position can be.
const QByteArray kFull = fixtureText(QStringLiteral("position.json")).trimmed();
// Altitude is spelled 0.0 because an integer is refused there, while speed, course and the degrees
// may be integers. The rows below search for these exact spellings, so a value changed here must
// be changed there too.
const QByteArray kBare =
    j("{'id':1,'attributes':{},'deviceId':2,'protocol':'osmand',"
      "'serverTime':'2024-05-01T10:00:00Z','deviceTime':'2024-05-01T10:00:00Z',"
      "'fixTime':'2024-05-01T10:00:00Z','valid':true,'latitude':1,'longitude':2,"
      "'altitude':0.0,'speed':0,'course':180,'accuracy':0.0}");

// `position` with the text `from` replaced by `to` (which must be there).
QByteArray with(QByteArray position, const QByteArray& from, const QByteArray& to) {
    // A replace that finds nothing returns the text unchanged, and the row would then test the
    // untouched position without a word.
    if (!position.contains(from)) qFatal("fixture lacks %s", from.constData());
    // Replaces every occurrence, so `from` must be long enough to be unique unless all are meant,
    // as with the comma in the row about blanks.
    return position.replace(from, to);
}

// `position` with one more key at its end.
QByteArray withKey(QByteArray position, const QByteArray& keyAndValue) {
    // Cuts the closing brace, so the position must end exactly there; kFull does because it is
    // trimmed. It must also hold a key already, since a comma follows.
    position.chop(1);
    return position + ',' + keyAndValue + '}';
}

QByteArray listOf(std::initializer_list<QByteArray> positions) {
    QByteArrayList items(positions);
    return '[' + items.join(',') + ']';
}

// What reading the whole document with the record readers gives, as the reader must: the
// readable positions (the others left out), or nothing for a text that is no JSON list.
std::optional<std::vector<PositionModel>> documentReading(const QByteArray& text) {
    try {
        return recordListSkipping<PositionModel>(text, "Posiciones");
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
}

}  // namespace

class TestPositionListReader : public QObject {
    Q_OBJECT

private slots:
    // Every text reads as the document reader reads it: the same positions (those it cannot
    // read left out) or an error. `positions` is how many read (-1: the text is refused); the
    // `streams` column says whether the fast pass takes it or hands it to the document reader.
    void everyTextReadsAsTheDocumentReaderReadsIt_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("positions");
        QTest::addColumn<bool>("streams");
        // Every position of the text reads.
        constexpr int kAll = -2;
        const QByteArray deep60 = QByteArray(58, '[') + QByteArray(58, ']');
        const QByteArray deep70 = QByteArray(68, '[') + QByteArray(68, ']');

        const auto refused = [](const char* name, const QByteArray& text) {
            QTest::newRow(name) << text << -1 << false;
        };
        // Positions the document reader leaves out, read again the slow way.
        const auto leftOut = [](const char* name, const QByteArray& text, int read) {
            QTest::newRow(name) << text << read << false;
        };

        // What a server sends.
        QTest::newRow("empty list") << QByteArray("[]") << kAll << true;
        QTest::newRow("full and bare positions")
            << listOf({kFull, kBare, kFull, kBare}) << kAll << true;
        QTest::newRow("keys in another order")
            << listOf({with(kBare, j("'id':1,'attributes':{},"), "")
                           .replace(j("'accuracy':0.0}"),
                                    j("'accuracy':0.0,'attributes':{},'id':1}"))})
            << kAll << true;
        QTest::newRow("every optional value null")
            << listOf(
                   {with(kFull, j("'alarm1Status':0"), j("'alarm1Status':null"))
                        .replace(j("'distance':1234.5"), j("'distance':null"))
                        .replace(j("'motion':true"), j("'motion':null"))
                        .replace(j("'ignition':true"), j("'ignition':null"))
                        .replace(j("'adc1':'3.30V'"), j("'adc1':null"))
                        .replace(j("'result':'Cut off fuel supply: Success!'"), j("'result':null"))
                        .replace(j("'outdated':false"), j("'outdated':null"))
                        .replace(j("'address':'Av. Reforma 1, CDMX'"), j("'address':null"))
                        .replace(j("'geofenceIds':[3,7]"), j("'geofenceIds':null"))})
            << kAll << true;
        QTest::newRow("network null")
            << listOf({withKey(kBare, j("'network':null"))}) << kAll << true;
        QTest::newRow("adc values of every kind")
            << listOf({with(kBare, j("'attributes':{}"),
                            j("'attributes':{'adc1':true,'adc2':-3,'adc3':[1,{'a':[null,1.5]}]}"))})
            << kAll << true;
        QTest::newRow("unknown keys hold anything")
            << listOf({with(kBare, j("'attributes':{}"),
                            j("'x':[{'y':[1,2,{'z':'w'}]}],'attributes':{'io':{'a':[[]]}}"))})
            << kAll << true;
        QTest::newRow("integers written as unsigned, degrees as integers")
            << listOf({with(kBare, j("'id':1"), j("'id':9223372036854775807"))}) << kAll << true;
        QTest::newRow("a key's name inside a text")
            << listOf({with(kBare, j("'osmand'"), j("'\\'deviceId\\', ñandú'"))}) << kAll << true;
        QTest::newRow("nesting of 60 levels")
            << listOf({withKey(kBare, "\"x\":" + deep60)}) << kAll << true;

        // The scanner's own reading of strings and numbers.
        QTest::newRow("escapes in texts")
            << listOf({with(
                   kBare, "\"osmand\"",
                   "\"a \\\"quoted\\\" \\\\ \\/ \\b\\f\\n\\r\\t \\u00f1 \\ud83d\\ude00 end\"")})
            << kAll << true;
        QTest::newRow("multi-byte characters around word edges")
            << listOf({with(kBare, "\"osmand\"",
                            "\"1234567\xc3\xb1"
                            "abcdefg\xf0\x9f\x98\x80xyz\"")})
            << kAll << true;
        QTest::newRow("blanks between every token")
            << listOf({with(kBare, ",", " ,\r\n\t").replace("\":", "\" : ")}) << kAll << true;
        QTest::newRow("reals of every form")
            << listOf({with(kBare, j("'altitude':0.0"), j("'altitude':-0.0"))
                           .replace(j("'accuracy':0.0"), j("'accuracy':12345.6789012345"))
                           .replace(j("'speed':0"), j("'speed':0.12345678901234567890"))
                           .replace(j("'course':180"), j("'course':1.5E2"))})
            << kAll << true;
        QTest::newRow("a real too small for a double")
            << listOf({with(kBare, j("'altitude':0.0"), j("'altitude':1e-400"))}) << kAll << false;
        refused("a real too large for a double",
                listOf({with(kBare, j("'altitude':0.0"), j("'altitude':1e400"))}));
        refused("a number with a leading zero", listOf({with(kBare, j("'id':1"), j("'id':01"))}));
        refused("a number ending in a point",
                listOf({with(kBare, j("'speed':0"), j("'speed':1."))}));
        refused("a lone surrogate", listOf({with(kBare, "osmand", "\\ud83d")}));
        refused("an unknown escape", listOf({with(kBare, "osmand", "\\x41")}));
        refused("a raw control character", listOf({with(kBare, "osmand", "osm\tand")}));
        refused("an overlong UTF-8 form", listOf({with(kBare, "osmand", "osmand12\xc0\xaf")}));
        refused("a UTF-8 surrogate", listOf({with(kBare, "osmand", "\xed\xa0\x80")}));

        // Readable, but only the slow way.
        QTest::newRow("a key repeated, the last value readable")
            << listOf({with(kBare, j("'id':1"), j("'id':'one','id':1"))}) << kAll << false;
        QTest::newRow("attributes repeated")
            << listOf({with(kBare, j("'attributes':{}"),
                            j("'attributes':{'hours':'x'},'attributes':{'hours':5}"))})
            << kAll << false;

        // What production trackers write, on the fast pass: attributes of any kind, Wi-Fi.
        QTest::newRow("an attribute of another kind than its key's reading")
            << listOf({with(kBare, j("'attributes':{}"),
                            j("'attributes':{'hours':true,'status':'FFFFFBFF','event':'239',"
                              "'batteryLevel':85.0,'odometer':1500,'power':12,'hdop':0.9}"))})
            << kAll << true;
        QTest::newRow("ignition of another kind")
            << listOf({with(kBare, j("'attributes':{}"), j("'attributes':{'ignition':1}"))}) << kAll
            << true;
        QTest::newRow("an object or a list as an attribute")
            << listOf({with(kBare, j("'attributes':{}"),
                            j("'attributes':{'motion':{},'power':[12,{'a':null}],'sat':null}"))})
            << kAll << true;
        QTest::newRow("a Wi-Fi-only network")
            << listOf({withKey(kBare, j("'network':{'radioType':'gsm','considerIp':false,"
                                        "'wifiAccessPoints':[{'macAddress':'a0:b1:c2:d3:e4:f5',"
                                        "'signalStrength':-61}]}"))})
            << kAll << true;

        // Refused.
        refused("not JSON", "nope");
        refused("truncated", kFull.left(kFull.size() / 2).prepend('['));
        refused("trailing text", "[] x");
        refused("an object at the root", kBare);
        refused("an integer beyond 64 bits",
                listOf({with(kBare, j("'id':1"), j("'id':99999999999999999999"))}));
        refused("invalid UTF-8", listOf({with(kBare, "osmand", "osm\xff\xfe")}));
        refused("nesting of 70 levels", listOf({withKey(kBare, "\"x\":" + deep70)}));

        // A position that cannot be read is left out; the others are read.
        leftOut("a list of numbers", "[1,2]", 0);
        leftOut("a list inside the list", listOf({"[" + kBare + "]"}), 0);
        leftOut("a required key missing", listOf({with(kBare, j("'valid':true,"), "")}), 0);
        leftOut("a required key null", listOf({with(kBare, j("'valid':true"), j("'valid':null"))}),
                0);
        leftOut("attributes null",
                listOf({with(kBare, j("'attributes':{}"), j("'attributes':null"))}), 0);
        leftOut("attributes a list",
                listOf({with(kBare, j("'attributes':{}"), j("'attributes':[]"))}), 0);
        leftOut("an integer written with a fraction",
                listOf({with(kBare, j("'id':1"), j("'id':1.0"))}), 0);
        leftOut("an unsigned integer beyond the signed range",
                listOf({with(kBare, j("'id':1"), j("'id':18446744073709551615"))}), 0);
        leftOut("a strict real written as an integer",
                listOf({with(kBare, j("'altitude':0.0"), j("'altitude':0"))}), 0);
        leftOut("a number as a text", listOf({with(kBare, j("'speed':0"), j("'speed':'0'"))}), 0);
        leftOut("a date that is no date",
                listOf({with(kBare, j("'fixTime':'2024-05-01T10:00:00Z'"),
                             j("'fixTime':'2024-02-30T10:00:00Z'"))}),
                0);
        leftOut("a latitude off the globe",
                listOf({kBare, with(kBare, j("'latitude':1"), j("'latitude':95"))}), 1);
        leftOut("a longitude off the globe",
                listOf({with(kBare, j("'longitude':2"), j("'longitude':-999.5"))}), 0);
        leftOut("network not an object", listOf({withKey(kBare, j("'network':[]"))}), 0);
        leftOut("network without its keys", listOf({withKey(kBare, j("'network':{}"))}), 0);
        leftOut("geofenceIds with a real",
                listOf({with(kFull, j("'geofenceIds':[3,7]"), j("'geofenceIds':[3,7.5]"))}), 0);
        leftOut("geofenceIds not a list",
                listOf({with(kFull, j("'geofenceIds':[3,7]"), j("'geofenceIds':3"))}), 0);
        leftOut("one bad position among good ones",
                listOf({kFull, kBare, with(kBare, j("'id':1"), j("'id':true")), kFull}), 3);
    }

    void everyTextReadsAsTheDocumentReaderReadsIt() {
        QFETCH(QByteArray, text);
        QFETCH(int, positions);
        QFETCH(bool, streams);

        const auto expected = documentReading(text);
        const bool readable = positions != -1;
        // The table says what the document reader does.
        QCOMPARE(expected.has_value(), readable);
        if (readable && positions >= 0) QCOMPARE(int(expected->size()), positions);

        const auto streamed = PositionListReader::readStreaming(
            std::string_view(text.constData(), size_t(text.size())));
        QCOMPARE(streamed.has_value(), streams);
        if (streamed) QVERIFY(*streamed == *expected);

        if (readable) {
            const std::vector<PositionModel> read = PositionListReader::read(text);
            QCOMPARE(read.size(), expected->size());
            QVERIFY(read == *expected);
        } else {
            QVERIFY_THROWS_EXCEPTION(JsonReadError, PositionListReader::read(text));
        }
    }

    // The fields themselves, so that a reader that agreed with a broken document reading would
    // still be caught.
    void theFullPositionReadsEveryField() {
        const auto list = PositionListReader::read(listOf({kFull}));
        QCOMPARE(list.size(), size_t(1));
        const PositionModel& p = list[0];
        QCOMPARE(p.id, 1001);
        QCOMPARE(p.deviceId, 7);
        QCOMPARE(p.protocol, QStringLiteral("gt06"));
        QCOMPARE(p.fixTime, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC));
        QCOMPARE(p.courseDegrees, 90.0);
        QCOMPARE(p.course, 3.141592653589793 / 2);
        QCOMPARE(p.attributes.hours, 9000000);
        QCOMPARE(p.attributes.totalDistance, 0.0);
        QCOMPARE(p.attributes.result, QStringLiteral("Cut off fuel supply: Success!"));
        QCOMPARE(p.attributes.adc3->dump(), std::string(j("{'raw':[1,2]}")));
        QCOMPARE(p.network->cellTowers->size(), size_t(1));
        QCOMPARE(*p.geofenceIds, (std::vector<qint64>{3, 7}));
        QCOMPARE(p.address, QStringLiteral("Av. Reforma 1, CDMX"));
    }
};

// The class with Q_OBJECT lives in a .cpp, so moc's output has to be included below it.
VELMO_TEST_GUILESS_MAIN(TestPositionListReader)
#include "tst_position_list_reader.moc"
