/*
 * Drives WindowPlacement with real windows and a small ini file, checking both the window and the
 * stored keys. Each test opens QSettings on the same path, builds a window and hands both to a
 * WindowPlacement, which shows the window from what is stored and writes its state back on save.
 * The file is the only state that passes between sessions, so it is removed before each test.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include "app/window_placement.h"
#include "test_program.h"

// The window comes back where it was left; a stored placement that cannot be used is ignored.
class TestWindowPlacement : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString file() const { return dir_.filePath("velmo.conf"); }

    static std::unique_ptr<QWindow> window() {
        auto w = std::make_unique<QWindow>();
        w->setMinimumSize(QSize(720, 520));
        // This start is larger than the minimum and differs from the rectangles the tests set
        // later, so a restore that did nothing would show up as 1280x800.
        w->setGeometry(QRect(10, 10, 1280, 800));
        return w;
    }

private slots:
    // The result is not checked because a missing file, as before the first test, is fine.
    void init() { QFile::remove(file()); }

    void sizePositionAndMaximisedStateComeBack() {
        QRect inside = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect placed(inside.x() + 40, inside.y() + 30, 900, 600);
        {
            // The inner block is the first session. At its end the placement goes before the
            // window and settings it was given, and QSettings writes pending changes as it is
            // destroyed, so the second session has only the stored values to work from.
            QSettings settings(file(), QSettings::IniFormat);
            auto w = window();
            WindowPlacement placement(w.get(), settings);
            placement.restoreAndShow();
            w->setGeometry(placed);
            placement.save();
        }
        QSettings settings(file(), QSettings::IniFormat);
        auto w = window();
        WindowPlacement placement(w.get(), settings);
        placement.restoreAndShow();
        QCOMPARE(w->geometry().size(), placed.size());
        QCOMPARE(w->geometry().topLeft(), placed.topLeft());
        QVERIFY(w->isVisible());
        QCOMPARE(settings.value("window/maximized").toBool(), false);
    }

    void aMaximisedWindowKeepsItsNormalSizeAndComesBackMaximised() {
        QSettings settings(file(), QSettings::IniFormat);
        auto w = window();
        WindowPlacement placement(w.get(), settings);
        placement.restoreAndShow();
        QSignalSpy resized(w.get(), &QWindow::widthChanged);
        w->setGeometry(QRect(50, 60, 800, 560));
        // The new size has to reach the window before it is maximised. The rectangle expected in
        // the file is this normal one, 800x560 at 50,60, and not the area the window fills when
        // maximised.
        QTRY_VERIFY(resized.count() > 0);
        w->setWindowStates(Qt::WindowMaximized);
        QTRY_VERIFY(w->windowStates().testFlag(Qt::WindowMaximized));
        placement.save();
        QCOMPARE(settings.value("window/maximized").toBool(), true);
        QCOMPARE(settings.value("window/geometry").toRect(), QRect(50, 60, 800, 560));
    }

    void unusablePlacementsAreIgnored_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("not a rectangle") << QVariant(QStringLiteral("garbage"));
        QTest::newRow("empty") << QVariant(QRect());
        QTest::newRow("below the minimum") << QVariant(QRect(0, 0, 300, 200));
        // The size is acceptable here, 900x600 against a minimum of 720x520, so only the position
        // can rule this row out.
        QTest::newRow("off every screen") << QVariant(QRect(-90000, -90000, 900, 600));
    }

    void unusablePlacementsAreIgnored() {
        QFETCH(QVariant, stored);
        QSettings settings(file(), QSettings::IniFormat);
        settings.setValue("window/geometry", stored);
        // QVariant reads any non-empty text other than "0" and "false" as true, so a plain toBool
        // would take this for a maximised window.
        settings.setValue("window/maximized", "not a boolean");
        auto w = window();
        const QRect before = w->geometry();
        WindowPlacement placement(w.get(), settings);
        placement.restoreAndShow();
        // Only the size is compared, as the position of the shown window is left open.
        QCOMPARE(w->geometry().size(), before.size());
        QVERIFY(w->isVisible());
    }

    void bringToFrontShowsAMinimisedWindow() {
        auto w = window();
        w->showMinimized();
        WindowPlacement::bringToFront(w.get());
        QVERIFY(w->isVisible());
        QVERIFY(!w->windowStates().testFlag(Qt::WindowMinimized));
    }
};

VELMO_TEST_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
