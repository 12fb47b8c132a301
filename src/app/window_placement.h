#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QSettings;
class QWindow;

// Keeps the main window's size, position and maximised state between runs, in the settings
// group "window". While the window is in its normal state every move and resize is noted, so
// that a window closed maximised comes back maximised over the size it had before.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    WindowPlacement(QWindow* window, QSettings& settings, QObject* parent = nullptr);

    // Applies the stored placement and shows the window. A stored rectangle that is not
    // valid, smaller than the window's minimum or outside every screen is ignored.
    void restoreAndShow();
    // Writes the current placement.
    void save();

    // Brings the window to the front: shown, not minimised, raised and asked for focus.
    static void bringToFront(QWindow* window);

private:
    void noteNormalGeometry();

    QPointer<QWindow> window_;
    QSettings& settings_;
    QRect normal_;
};
