#include "map/tile_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAtomicInteger>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cerrno>
#include <cstring>

namespace {

QAtomicInteger<quint64> nextConnection{0};

// Bumped whenever the table's layout changes; a file of another version starts empty.
constexpr int kSchemaVersion = 2;
// Pages, record headers and index entries a row takes beside its data, roughly.
constexpr qint64 kRowOverhead = 128;
// SQLite's primary result codes for a damaged file.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADb = 26;

bool isCorrupt(const QSqlError& error) {
    if (error.type() == QSqlError::NoError) return false;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == kSqliteCorrupt || code == kSqliteNotADb);
}

// Makes `dir` (mode 0700) and its missing parents. Empty on success, else the reason.
QString makeDirectory(const QString& dir) {
    if (QFileInfo(dir).isDir()) return {};
    const QString parent = QFileInfo(dir).absolutePath();
    if (!QDir().mkpath(parent)) return QStringLiteral("no se pudo crear %1").arg(parent);
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

// Creates the file with mode 0600 (or takes the group's and others' rights off an existing
// one), refusing a symbolic link in its place. Empty on success, else the reason.
QString prepareFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 0700);
    ::close(fd);
    return {};
}

}  // namespace

TileStore::TileStore(QString path, Options options)
    : path_(std::move(path)),
      options_(options),
      connection_(QStringLiteral("velmo-tile-store-%1").arg(nextConnection.fetchAndAddRelaxed(1))) {
}

TileStore::~TileStore() {
    if (open_) writeUsage();
    closeConnection();
}

void TileStore::closeConnection() {
    if (!QSqlDatabase::contains(connection_)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
    open_ = false;
}

TileStore::Opened TileStore::openFile(const QString& file) {
    closeConnection();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(options_.busyTimeoutMs));
    db.setDatabaseName(file);
    if (!db.open()) return isCorrupt(db.lastError()) ? Opened::Corrupt : Opened::Unusable;
    open_ = true;
    return prepareSchema();
}

TileStore::Opened TileStore::prepareSchema() {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    // The first statement reads the file's header: a file that is not a database fails here.
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return isCorrupt(q.lastError()) ? Opened::Corrupt : Opened::Unusable;
    const int version = q.value(0).toInt();
    q.finish();
    // A busy file may refuse these; it keeps whatever mode it has.
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.finish();
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    q.exec(QStringLiteral("PRAGMA journal_size_limit=8388608"));
    if (version != kSchemaVersion) {
        const bool made =
            q.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
            q.exec(QStringLiteral("DROP TABLE IF EXISTS tiles")) &&
            q.exec(QStringLiteral("CREATE TABLE tiles (key BLOB PRIMARY KEY, expires INTEGER NOT "
                                  "NULL, used INTEGER NOT NULL, size INTEGER NOT NULL, data BLOB "
                                  "NOT NULL)")) &&
            q.exec(QStringLiteral("CREATE INDEX tiles_expires ON tiles(expires)")) &&
            q.exec(QStringLiteral("CREATE INDEX tiles_used ON tiles(used, size)")) &&
            q.exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion)) &&
            q.exec(QStringLiteral("COMMIT"));
        if (!made) {
            const QSqlError error = q.lastError();
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            return isCorrupt(error) ? Opened::Corrupt : Opened::Unusable;
        }
    }
    // The index on `used` answers this without reading the rows.
    if (q.exec(QStringLiteral("SELECT MAX(used) FROM tiles")) && q.next())
        useCounter_ = q.value(0).toLongLong();
    else if (isCorrupt(q.lastError()))
        return Opened::Corrupt;
    return Opened::Ok;
}

void TileStore::fallBackToMemory(const QString& why) {
    closeConnection();
    onDisk_ = false;
    if (!warned_ && !path_.isEmpty()) {
        warned_ = true;
        qWarning().noquote() << QStringLiteral(
                                    "caché de mosaicos: no se puede escribir en %1 (%2); los "
                                    "mosaicos se guardan en memoria durante esta sesión")
                                    .arg(QFileInfo(path_).absolutePath(), why);
    }
    if (openFile(QStringLiteral(":memory:")) != Opened::Ok) closeConnection();
}

void TileStore::recreate() {
    closeConnection();
    touched_.clear();
    useCounter_ = 0;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path_ + QLatin1String(suffix));
    if (const QString why = prepareFile(path_); !why.isEmpty()) {
        fallBackToMemory(why);
        return;
    }
    if (openFile(path_) == Opened::Ok) {
        onDisk_ = true;
        return;
    }
    fallBackToMemory(QStringLiteral("el archivo nuevo no se pudo abrir"));
}

void TileStore::open(qint64 nowSecs) {
    if (path_.isEmpty()) {
        if (openFile(QStringLiteral(":memory:")) != Opened::Ok) closeConnection();
    } else if (QString why = makeDirectory(QFileInfo(path_).absolutePath()); !why.isEmpty()) {
        fallBackToMemory(why);
    } else if (why = prepareFile(path_); !why.isEmpty()) {
        fallBackToMemory(why);
    } else {
        switch (openFile(path_)) {
            case Opened::Ok:
                onDisk_ = true;
                break;
            case Opened::Corrupt:
                recreate();
                break;
            case Opened::Unusable:
                fallBackToMemory(QStringLiteral("SQLite no pudo abrir el archivo"));
                break;
        }
    }
    if (!open_) return;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery purge(db);
    purge.prepare(QStringLiteral("DELETE FROM tiles WHERE expires <= ?"));
    purge.addBindValue(nowSecs);
    if (!purge.exec()) recoverFrom(purge.lastError());  // busy: the rows go another time
}

bool TileStore::recoverFrom(const QSqlError& error) {
    if (!isCorrupt(error) || path_.isEmpty() || !onDisk_) return false;
    recreate();
    return true;
}

TileStore::Row TileStore::lookup(const QByteArray& key, qint64 nowSecs) {
    Row row;
    if (!open_) return row;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT expires, data FROM tiles WHERE key = ?"));
    q.addBindValue(key);
    if (!q.exec()) {
        recoverFrom(q.lastError());
        return row;
    }
    if (q.next()) {
        row.state = q.value(0).toLongLong() > nowSecs ? State::Fresh : State::Stale;
        row.data = q.value(1).toByteArray();
        touched_.insert(key);
    }
    return row;
}

void TileStore::writeUsage() {
    if (touched_.isEmpty() || !open_) return;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    bool ok = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
    QSqlError error = q.lastError();
    if (ok) {
        QSqlQuery mark(db);
        mark.prepare(QStringLiteral("UPDATE tiles SET used = ? WHERE key = ?"));
        for (const QByteArray& key : std::as_const(touched_)) {
            mark.addBindValue(++useCounter_);
            mark.addBindValue(key);
            if (!(ok = mark.exec())) {
                error = mark.lastError();
                break;
            }
        }
        if (ok && !(ok = q.exec(QStringLiteral("COMMIT")))) error = q.lastError();
    }
    // Marks that could not be written (a busy file) are dropped: they only order eviction.
    touched_.clear();
    if (ok) return;
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    recoverFrom(error);
}

void TileStore::store(const QByteArray& key, const QByteArray& data, qint64 nowSecs,
                      qint64 maxAgeSecs) {
    if (!open_) return;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("INSERT OR REPLACE INTO tiles (key, expires, used, size, data) VALUES (?, "
                       "?, ?, ?, ?)"));
    q.addBindValue(key);
    q.addBindValue(nowSecs + maxAgeSecs);
    q.addBindValue(++useCounter_);
    q.addBindValue(qint64(data.size()));
    q.addBindValue(data);
    if (!q.exec()) {
        recoverFrom(q.lastError());  // busy or full: the tile is not kept, the file is
        return;
    }
    touched_.remove(key);
    evictIfOverCap();
}

void TileStore::setMaxBytes(qint64 maxBytes) {
    options_.maxBytes = maxBytes;
    evictIfOverCap();
}

qint64 TileStore::usedBytes() {
    if (!open_) return 0;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    const auto pragma = [&db](const char* name) -> qint64 {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(name))) || !q.next()) return -1;
        return q.value(0).toLongLong();
    };
    const qint64 pages = pragma("page_count"), free = pragma("freelist_count"),
                 pageSize = pragma("page_size");
    if (pages < 0 || free < 0 || pageSize < 0) return 0;
    return (pages - free) * pageSize;
}

void TileStore::evictIfOverCap() {
    if (!open_ || options_.maxBytes <= 0) return;
    const qint64 used = usedBytes();
    if (used <= options_.maxBytes) return;
    writeUsage();  // recent lookups count before anything goes
    if (!open_) return;
    const qint64 toFree = used - options_.maxBytes / 10 * 9;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery oldest(db);
    oldest.setForwardOnly(true);
    // Covered by the (used, size) index: the rows themselves are not read.
    if (!oldest.exec(QStringLiteral("SELECT used, size FROM tiles ORDER BY used"))) {
        recoverFrom(oldest.lastError());
        return;
    }
    qint64 freed = 0, upTo = -1;
    while (freed < toFree && oldest.next()) {
        upTo = oldest.value(0).toLongLong();
        freed += oldest.value(1).toLongLong() + kRowOverhead;
    }
    oldest.finish();
    if (upTo < 0) return;
    QSqlQuery drop(db);
    drop.prepare(QStringLiteral("DELETE FROM tiles WHERE used <= ?"));
    drop.addBindValue(upTo);
    if (!drop.exec()) recoverFrom(drop.lastError());
}

int TileStore::rowCount() {
    if (!open_) return 0;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM tiles")) || !q.next()) return 0;
    return q.value(0).toInt();
}
