/*
 * Gives the window its two keyboard shortcuts: F11 switches full screen on and off here, while
 * Ctrl+Q is only passed on as a signal for the owner to connect.
 */
#include "app/window_shortcuts.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWindow>

WindowShortcuts::WindowShortcuts(QWindow* window) : QObject(window), window_(window) {
    auto* fullScreen = new QShortcut(QKeySequence(Qt::Key_F11), window);
    connect(fullScreen, &QShortcut::activated, this, &WindowShortcuts::toggleFullScreen);
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), window);
    connect(quit, &QShortcut::activated, this, &WindowShortcuts::quitRequested);
}

void WindowShortcuts::toggleFullScreen() {
    if (!window_) return;
    const Qt::WindowStates states = window_->windowStates();
    if (states.testFlag(Qt::WindowFullScreen)) {
        window_->setWindowStates(beforeFullScreen_);
    } else {
        // A maximised window returns to maximised on the second F11. The minimised flag is dropped
        // so that leaving full screen cannot hide the window.
        beforeFullScreen_ = states & ~Qt::WindowMinimized;
        window_->setWindowStates(Qt::WindowFullScreen);
    }
}
