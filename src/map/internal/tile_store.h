#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The on-disk half of the tile cache: one SQLite file, used only from the cache's worker
// thread (it owns its own connection there). Rows are keyed by a hash of the tile URL, so the
// file never holds a URL (and never an access token that a URL may carry).
//
// A file that cannot be opened, is not a database or fails its check is deleted and made
// anew; if even that fails the store keeps its rows in memory for the session.
class TileStore {
public:
    enum class State { Missing, Fresh, Stale };
    struct Row {
        State state = State::Missing;
        QByteArray data;
    };

    // `path` empty: rows in memory only.
    explicit TileStore(QString path);
    ~TileStore();
    TileStore(const TileStore&) = delete;
    TileStore& operator=(const TileStore&) = delete;

    // Opens (or re-creates) the file and deletes the rows whose limit has passed.
    void open(qint64 nowSecs);
    Row lookup(const QByteArray& key, qint64 nowSecs);
    void store(const QByteArray& key, const QByteArray& data, qint64 nowSecs, qint64 maxAgeSecs);

    bool isOnDisk() const { return onDisk_; }
    int rowCount();

private:
    bool openFile(const QString& file);
    bool prepareSchema();
    void recreate();
    void closeConnection();

    QString path_;
    QString connection_;
    bool onDisk_ = false;
    bool open_ = false;
};
