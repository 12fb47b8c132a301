#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

class QSqlError;

// The on-disk half of the tile cache: one SQLite file, used only from the cache's worker
// thread (it owns its own connection there). Rows are keyed by a hash of the tile URL, so the
// file never holds a URL (and never an access token that a URL may carry).
//
// - The directory is made with mode 0700 when missing, the file with mode 0600.
// - Opening runs no integrity scan: SQLite reports damage when it meets it. Only a file that
//   SQLite calls corrupt or not a database is deleted and made anew; a busy, full or
//   read-only database keeps its rows (the operation that failed is simply dropped).
// - A directory or file that cannot be written leaves the rows in memory for the session,
//   with one warning.
// - Every row carries a "last used" mark (a counter that grows with each lookup hit and
//   write). Marks of lookup hits are written together, in one transaction per burst of
//   lookups. When the rows take more than `maxBytes`, the least recently used go, in one
//   batch, down to 90 % of the cap.
class TileStore {
public:
    enum class State { Missing, Fresh, Stale };
    struct Row {
        State state = State::Missing;
        QByteArray data;
    };
    struct Options {
        qint64 maxBytes = 200LL * 1024 * 1024;
        // How long a statement waits for another connection's lock before it gives up.
        int busyTimeoutMs = 250;
    };

    // `path` empty: rows in memory only.
    explicit TileStore(QString path, Options options);
    explicit TileStore(QString path) : TileStore(std::move(path), Options{}) {}
    ~TileStore();
    TileStore(const TileStore&) = delete;
    TileStore& operator=(const TileStore&) = delete;

    // Opens (or re-creates) the file and deletes the rows whose limit has passed.
    void open(qint64 nowSecs);
    Row lookup(const QByteArray& key, qint64 nowSecs);
    void store(const QByteArray& key, const QByteArray& data, qint64 nowSecs, qint64 maxAgeSecs);
    // Writes the "last used" marks of the lookups since the last call, in one transaction.
    // The cache calls it once after each burst of lookups; harmless when nothing is pending.
    void writeUsage();
    void setMaxBytes(qint64 maxBytes);

    bool isOnDisk() const { return onDisk_; }
    int rowCount();
    // The bytes of the pages in use (the file's size less its free pages).
    qint64 usedBytes();
    // Marks waiting for writeUsage.
    bool hasPendingUsage() const { return !touched_.isEmpty(); }

private:
    enum class Opened { Ok, Corrupt, Unusable };
    Opened openFile(const QString& file);
    Opened prepareSchema();
    void recreate();
    void fallBackToMemory(const QString& why);
    void closeConnection();
    // After a failed statement: true when the file was damaged and has been made anew.
    bool recoverFrom(const QSqlError& error);
    void evictIfOverCap();

    QString path_;
    Options options_;
    QString connection_;
    bool onDisk_ = false;
    bool open_ = false;
    bool warned_ = false;
    qint64 useCounter_ = 0;
    QSet<QByteArray> touched_;
};
