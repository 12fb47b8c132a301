/*
 * Pairs two window signals into one measurement: synchronisation stores a start stamp, and the
 * next buffer swap turns it into a line of text and clears it.
 */
#include "app/frame_stats_recorder.h"

#include <QQuickWindow>

FrameStatsRecorder::FrameStatsRecorder(QQuickWindow* window, const QString& path, QObject* parent)
    : QObject(parent), file_(path) {
    // When the file cannot be opened nothing is connected, so the recorder stays idle.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
    clock_.start();
    // Both signals come from the thread that renders; the mutex covers the threaded loop.
    connect(
        window, &QQuickWindow::beforeSynchronizing, this,
        [this] {
            QMutexLocker lock(&mutex_);
            frameStartNs_ = clock_.nsecsElapsed();
        },
        Qt::DirectConnection);
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            QMutexLocker lock(&mutex_);
            if (frameStartNs_ < 0) return;
            const qint64 now = clock_.nsecsElapsed();
            // A synchronisation at 100 ms swapped at 112.5 ms gives "112.500 12.500".
            file_.write(QByteArray::number(now / 1e6, 'f', 3) + ' ' +
                        QByteArray::number((now - frameStartNs_) / 1e6, 'f', 3) + '\n');
            // Back to "no start stamp", so a swap without a new synchronisation writes nothing.
            frameStartNs_ = -1;
            if (++unflushed_ >= 30) {
                file_.flush();
                unflushed_ = 0;
            }
        },
        Qt::DirectConnection);
}

FrameStatsRecorder::~FrameStatsRecorder() {
    QMutexLocker lock(&mutex_);
    file_.flush();
}
