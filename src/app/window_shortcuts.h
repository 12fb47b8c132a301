#pragma once

#include <QObject>
#include <QPointer>

class QWindow;

// The window-wide keys: F11 switches full screen on and off (back to the state the window
// had before, maximised or not), Ctrl+Q asks to quit.
class WindowShortcuts : public QObject {
    Q_OBJECT
public:
    explicit WindowShortcuts(QWindow* window);

    void toggleFullScreen();

signals:
    void quitRequested();

private:
    QPointer<QWindow> window_;
    Qt::WindowStates beforeFullScreen_ = Qt::WindowNoState;
};
