// A list of records read one element at a time gives what reading the whole document gives:
// the same records, the same records left out with the same console lines, or the same
// refusal, for a table of texts (strings that hold brackets, commas and escaped quotes,
// nesting, empty lists, stray commas, garbage, NUL bytes, unreadable elements, a text that is
// no list).
#include <QtTest>

#include "record_fixtures.h"
#include "records/models/device_model.h"
#include "repositories/record_list_pieces.h"
#include "test_program.h"

namespace {

QStringList* consoleLines = nullptr;

// What a reader gave: the records' text as written back, how many it left out and its console
// lines, or the refusal's text.
QString outcome(const std::function<std::vector<DeviceModel>(int*)>& read) {
    QStringList lines;
    consoleLines = &lines;
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { *consoleLines << text; });
    QString out;
    try {
        int leftOut = 0;
        for (const DeviceModel& d : read(&leftOut))
            out += QString::fromUtf8(d.toJson().dump()) + u'\n';
        out += QStringLiteral("left out: %1\n").arg(leftOut);
    } catch (const AppException& e) {
        out = QStringLiteral("refused: ") + e.toString() + u'\n';
    }
    qInstallMessageHandler(previous);
    consoleLines = nullptr;
    return out + lines.join(u'\n');
}

}  // namespace

class TestRecordListPieces : public QObject {
    Q_OBJECT

private slots:
    void piecesReadAsTheWholeDocument_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("split");  // the scan takes the text (else it is read whole)
        const QByteArray fleet = fixtureText("devices.json");
        // A name and a note that hold what the scan must not take for structure.
        const QByteArray one =
            "{\"id\":9,\"attributes\":{\"note\":\"a, [b] {c} \\\"d\\\" \\\\\"},"
            "\"groupId\":0,\"calendarId\":0,\"name\":\"x ] , [ \\u00e9\","
            "\"uniqueId\":\"9\",\"status\":\"online\",\"lastUpdate\":null,"
            "\"positionId\":null,\"disabled\":false,\"contact\":{\"a\":[[1],[2,[3]]]}}";
        QTest::newRow("the fixture fleet") << fleet << true;
        QTest::newRow("brackets, commas and quotes in strings")
            << "[" + one + "," + one + "]" << true;
        QTest::newRow("spaces everywhere") << " \n[ \t" + one + " ,\r\n " + one + " ]\n " << true;
        QTest::newRow("an empty list") << QByteArray("[]") << true;
        QTest::newRow("an empty list with spaces") << QByteArray(" [ \n ] ") << true;
        QTest::newRow("a trailing comma") << "[" + one + ",]" << false;
        QTest::newRow("two commas") << "[" + one + ",," + one + "]" << false;
        QTest::newRow("garbage after the list") << "[" + one + "] x" << false;
        QTest::newRow("garbage inside an element") << "[" + one + " x]" << true;
        QTest::newRow("not a list") << one << false;
        QTest::newRow("unclosed") << "[" + one << false;
        QTest::newRow("unclosed string") << QByteArray("[{\"id\":\"1") << false;
        QTest::newRow("a NUL byte") << "[" + one + QByteArray(1, '\0') + "]" << false;
        QTest::newRow("an unreadable element")
            << "[" + one + "," + QByteArray(one).replace("\"online\"", "\"dormido\"") + "]" << true;
        QTest::newRow("an element that is no object") << "[" + one + ",5]" << true;
        QTest::newRow("an unreadable element without an id")
            << "[" + QByteArray(one).replace("\"id\":9", "\"id\":\"nueve\"") + "," + one + "]"
            << true;
        QTest::newRow("a number out of range")
            << "[" + QByteArray(one).replace("\"id\":9", "\"id\":99999999999999999999") + "]"
            << true;
        QByteArray deep = "[";
        for (int i = 0; i < 70; ++i) deep += "[";
        for (int i = 0; i < 70; ++i) deep += "]";
        QTest::newRow("nesting past the limit") << deep + "]" << false;
    }
    void piecesReadAsTheWholeDocument() {
        QFETCH(QByteArray, text);
        QFETCH(bool, split);
        const std::string_view view(text.constData(), std::size_t(text.size()));
        QCOMPARE(recordListPieces(view).has_value(), split);
        const QString whole =
            outcome([&](int* leftOut) { return deviceModelFromJson(text, leftOut); });
        const QString pieces = outcome([&](int* leftOut) {
            return recordListByPieces<DeviceModel>(text, "Dispositivos", leftOut);
        });
        QCOMPARE(pieces, whole);
    }
};

VELMO_TEST_APPLESS_MAIN(TestRecordListPieces)
#include "tst_record_list_pieces.moc"
