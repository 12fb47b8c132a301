/*
 * Sends key presses to a shown window and watches what WindowShortcuts makes of them: a change of
 * window state or a quit signal. The object gets only a pointer to the window, so it is declared
 * after the window and destroyed before it.
 */
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

#include "app/window_shortcuts.h"
#include "test_program.h"

// F11 and Ctrl+Q, pressed on the window.
class TestWindowShortcuts : public QObject {
    Q_OBJECT

private slots:
    void f11GoesFullScreenAndBackToTheStateBefore_data() {
        QTest::addColumn<Qt::WindowState>("before");
        QTest::newRow("normal") << Qt::WindowNoState;
        QTest::newRow("maximised") << Qt::WindowMaximized;
    }

    void f11GoesFullScreenAndBackToTheStateBefore() {
        QFETCH(Qt::WindowState, before);
        QWindow window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setWindowStates(before);
        // State changes may arrive late, so the starting state is awaited before the shortcuts are
        // attached and F11 is pressed.
        QTRY_COMPARE(window.windowStates(), Qt::WindowStates(before));
        WindowShortcuts keys(&window);

        QTest::keyClick(&window, Qt::Key_F11);
        QTRY_VERIFY(window.windowStates().testFlag(Qt::WindowFullScreen));
        // The second press comes only once full screen is confirmed, so it counts as leaving. From
        // a maximised start it must lead back to maximised, not to normal.
        QTest::keyClick(&window, Qt::Key_F11);
        QTRY_COMPARE(window.windowStates(), Qt::WindowStates(before));
    }

    void ctrlQAsksToQuit() {
        QWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WindowShortcuts keys(&window);
        QSignalSpy quit(&keys, &WindowShortcuts::quitRequested);
        QTest::keyClick(&window, Qt::Key_Q);
        // Q alone must not quit. The counts are read without waiting, so the signal has to be
        // emitted while the key is being handled.
        QCOMPARE(quit.count(), 0);
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quit.count(), 1);
    }
};

VELMO_TEST_MAIN(TestWindowShortcuts)
#include "tst_window_shortcuts.moc"
