#include <QDir>
#include <QLocalSocket>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include "app/toolkit_translations.h"
#include "app/tour_probe.h"
#include "test_program.h"
#include "ui/view_engine.h"

namespace {

const char* kScene = R"(
import QtQuick
import Velmo.Ui
Window {
    width: 400; height: 300; visible: true
    Rectangle {
        objectName: "box"; x: 10; y: 20; width: 100; height: 50
        Text { objectName: "inner"; x: 5; y: 5; text: "Hola"; ContrastCheck.kind: ContrastCheck.Text }
    }
    Rectangle { objectName: "box"; x: 200; y: 20; width: 10; height: 10; visible: false }
    Rectangle { objectName: "box"; x: 200; y: 100; width: 30; height: 30; opacity: 0 }
    Rectangle { objectName: "box"; x: 300; y: 100; width: 20; height: 20 }
    Item {
        clip: true; y: 200; width: 50; height: 50
        Text { objectName: "cut"; x: 30; text: "un texto cortado"; ContrastCheck.kind: ContrastCheck.Text }
    }
    Text { objectName: "off"; y: 260; text: "x"; enabled: false; ContrastCheck.kind: ContrastCheck.Symbol }
    Text { objectName: "icon"; x: 350; y: 260; text: "y"; ContrastCheck.kind: ContrastCheck.Symbol }
}
)";

}  // namespace

// The tour's probe: where shown items are, by name, and which ones declare a contrast check.
class TestTourProbe : public QObject {
    Q_OBJECT

private slots:
    void saysWhereShownItemsAreAndWhichOnesToCheck() {
        QQmlEngine engine;
        prepareViewEngine(engine);
        QQmlComponent component(&engine);
        component.setData(kScene,
                          QUrl::fromLocalFile(QDir::temp().filePath("tour-probe-scene.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        const auto at = [&](int x, int y, int w, int h) {
            return QStringLiteral("%1 %2 %3 %4")
                .arg(origin.x() + x)
                .arg(origin.y() + y)
                .arg(w)
                .arg(h);
        };

        QTemporaryDir dir;
        TourProbe probe(window, dir.filePath("tour.sock"));
        QVERIFY(probe.isListening());
        // Hidden and transparent items are not shown; the others count in tree order.
        QCOMPARE(probe.answer("count box"), QStringLiteral("2"));
        QCOMPARE(probe.answer("find box"), at(10, 20, 100, 50));
        QCOMPARE(probe.answer("find box 1"), at(300, 100, 20, 20));
        QCOMPARE(probe.answer("find box 2"), QStringLiteral("none"));
        QCOMPARE(probe.answer("find nothing"), QStringLiteral("none"));
        // An item inside a named one.
        const auto* inner = root->findChild<QQuickItem*>("inner");
        QCOMPARE(probe.answer("find box/inner"),
                 at(15, 25, qCeil(inner->width()), qCeil(inner->height())));
        // Checks: shown whole and enabled only (not the clipped text, not the disabled one).
        const QStringList checks = probe.answer("checks").split('\n');
        QCOMPARE(checks.size(), 3);
        QVERIFY2(
            checks[0].startsWith(
                "text " + at(15, 25, qCeil(inner->width()), qCeil(inner->height())) + " inner"),
            qPrintable(checks[0]));
        QVERIFY2(checks[1].startsWith("symbol ") && checks[1].endsWith(" icon"),
                 qPrintable(checks[1]));
        QCOMPARE(checks[2], QStringLiteral("end"));

        // Over its socket, one answer per line.
        QLocalSocket socket;
        socket.connectToServer(dir.filePath("tour.sock"));
        QVERIFY(socket.waitForConnected(2000));
        socket.write("count box\nfind box 1\n");
        QStringList lines;
        QTRY_VERIFY((lines += QString::fromUtf8(socket.readAll()).split('\n', Qt::SkipEmptyParts),
                     lines.size() >= 2));
        QCOMPARE(lines, (QStringList{"2", at(300, 100, 20, 20)}));
    }

    // Qt's own texts (the file dialog's, the standard buttons') come in Spanish.
    void theToolkitSpeaksSpanish() {
        ToolkitTranslations translations;
        QVERIFY(translations.install());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                 QStringLiteral("Cancelar"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("Guardar"));
        // The file dialog's own labels, which Qt's catalogue lacks.
        QCOMPARE(QCoreApplication::translate("FileDialog", "File name"),
                 QStringLiteral("Nombre de archivo"));
        QCOMPARE(QCoreApplication::translate("FileDialog", "Filter"), QStringLiteral("Filtro"));
        QCOMPARE(QCoreApplication::translate("FileDialog", "Unknown"), QStringLiteral("Unknown"));
        // A folder without the catalogue says so and installs nothing.
        QTemporaryDir empty;
        ToolkitTranslations none;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no Spanish translations of Qt"));
        QVERIFY(!none.install(empty.path()));
    }
};

VELMO_TEST_MAIN(TestTourProbe)
#include "tst_tour_probe.moc"
