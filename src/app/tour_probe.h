#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QRectF>

class QLocalSocket;
class QQuickItem;
class QQuickWindow;

// A test aid for the screen tour and the contrast test: answers, on a local socket, where the
// window's items are, so that a script clicks what it means at any window size instead of at
// fixed coordinates. Started by main() only when VELMO_TOUR_SOCKET names the socket; the
// program's normal runs never make one.
//
// One request per line, answers in device pixels of the screen:
//   find NAME [N]  the N-th (from 0) shown item whose objectName is NAME: "x y w h" of its
//                  visible part, or "none"; "OUTER/INNER" names the first shown item
//                  named INNER under the one named OUTER (popups' items included)
//   focus          the objectNames from the window down to the item with the keyboard focus,
//                  "OUTER/.../INNER", or "none"
//   count NAME     how many such items are shown
//   checks         the enabled items shown whole that declare a ContrastCheck kind, one line each,
//                  "text|symbol x y w h NAME", then "end"
class TourProbe : public QObject {
    Q_OBJECT
public:
    TourProbe(QQuickWindow* window, const QString& socketPath, QObject* parent = nullptr);

    bool isListening() const { return server_.isListening(); }
    // The answer to one request line (without its line break).
    QString answer(const QString& request) const;

private:
    void serve(QLocalSocket* socket);
    // The part of the item that is on screen (inside every clipping ancestor and the window),
    // in the window's logical coordinates; empty when it is not shown.
    QRectF shownRect(QQuickItem* item) const;
    QString deviceRect(const QRectF& rect) const;

    QPointer<QQuickWindow> window_;
    QLocalServer server_;
};
