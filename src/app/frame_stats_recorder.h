#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QObject>

class QQuickWindow;

// Measurement aid for the benchmarks: writes one line per drawn frame to a file, "<ms since
// start> <ms of work>" where the work runs from the scene graph's synchronisation to the
// swapped frame. Started by main() when VELMO_FRAME_STATS names the file.
class FrameStatsRecorder : public QObject {
    Q_OBJECT
public:
    FrameStatsRecorder(QQuickWindow* window, const QString& path, QObject* parent = nullptr);
    ~FrameStatsRecorder() override;

    bool isOpen() const { return file_.isOpen(); }

private:
    QFile file_;
    QMutex mutex_;
    QElapsedTimer clock_;
    qint64 frameStartNs_ = -1;
    int unflushed_ = 0;
};
