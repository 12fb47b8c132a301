/*
 * Remembers where the window was by tracking its last normal rectangle separately from its
 * maximised flag. Geometry signals refresh that rectangle while the window runs, save() writes
 * both values to the settings, and restoreAndShow() checks them before use in the next run.
 */
#include "app/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWindow>

namespace {

const QString kGeometry = QStringLiteral("window/geometry");
const QString kMaximized = QStringLiteral("window/maximized");

// At least this much of the window must lie on some screen to be reachable with the mouse.
constexpr int kVisibleMargin = 64;

// The overlap must reach the margin in both directions on a single screen. With a screen 1920
// wide, a window starting at x = 1900 shows only 20 pixels, so that screen does not count.
bool onSomeScreen(const QRect& rect) {
    const auto screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        const QRect common = screen->availableGeometry().intersected(rect);
        if (common.width() >= kVisibleMargin && common.height() >= kVisibleMargin) return true;
    }
    return false;
}

}  // namespace

WindowPlacement::WindowPlacement(QWindow* window, QSettings& settings, QObject* parent)
    : QObject(parent), window_(window), settings_(settings) {
    // Gives save() a rectangle to write even if the window is never moved or resized.
    normal_ = window->geometry();
    for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged,
                        &QWindow::heightChanged}) {
        connect(window, signal, this, &WindowPlacement::noteNormalGeometry);
    }
}

void WindowPlacement::noteNormalGeometry() {
    // Maximised, full-screen and minimised geometry is skipped, so it cannot replace the size to
    // return to.
    if (window_ && window_->windowStates() == Qt::WindowNoState) normal_ = window_->geometry();
}

void WindowPlacement::restoreAndShow() {
    if (!window_) return;
    const QVariant stored = settings_.value(kGeometry);
    // On a first run the key is missing, the conversion check fails and the window keeps the
    // geometry it was created with.
    if (stored.canConvert<QRect>()) {
        const QRect rect = stored.toRect();
        const QSize minimum = window_->minimumSize();
        if (rect.isValid() && rect.width() >= minimum.width() &&
            rect.height() >= minimum.height() && onSomeScreen(rect)) {
            window_->setGeometry(rect);
            normal_ = rect;
        }
    }
    // Only a stored "true" maximises; anything else written there is not a choice.
    if (settings_.value(kMaximized).toString() == QLatin1String("true"))
        window_->showMaximized();
    else
        window_->show();
}

void WindowPlacement::save() {
    if (!window_) return;
    noteNormalGeometry();
    settings_.setValue(kGeometry, normal_);
    // A window closed in full screen is stored as not maximised, with its last normal rectangle.
    settings_.setValue(kMaximized, window_->windowStates().testFlag(Qt::WindowMaximized));
    settings_.sync();
}

void WindowPlacement::bringToFront(QWindow* window) {
    if (!window) return;
    // Clears just the minimised flag, so a window that was also maximised keeps that state.
    if (window->windowStates().testFlag(Qt::WindowMinimized))
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    if (!window->isVisible()) window->show();
    window->raise();
    window->requestActivate();
}
