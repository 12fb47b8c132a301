#include "map/internal/tile_store.h"

#include <QAtomicInteger>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

QAtomicInteger<quint64> nextConnection{0};

bool exec(QSqlDatabase& db, const char* sql) {
    QSqlQuery q(db);
    return q.exec(QString::fromLatin1(sql));
}

}  // namespace

TileStore::TileStore(QString path)
    : path_(std::move(path)),
      connection_(QStringLiteral("velmo-tile-store-%1").arg(nextConnection.fetchAndAddRelaxed(1))) {
}

TileStore::~TileStore() {
    closeConnection();
}

void TileStore::closeConnection() {
    if (!QSqlDatabase::contains(connection_)) return;
    {
        // Qt wants no handle to the connection left when `removeDatabase` runs, so this one lives
        // in an inner scope.
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
    open_ = false;
}

bool TileStore::openFile(const QString& file) {
    closeConnection();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(file);
    if (!db.open()) return false;
    open_ = true;
    return prepareSchema();
}

bool TileStore::prepareSchema() {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery check(db);
    // quick_check reads every page: a file that is not a database, or a damaged one, fails.
    if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next() ||
        check.value(0).toString() != QLatin1String("ok"))
        return false;
    check.finish();
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=NORMAL");
    return exec(db,
                "CREATE TABLE IF NOT EXISTS tiles (key BLOB PRIMARY KEY, stored INTEGER NOT "
                "NULL, expires INTEGER NOT NULL, data BLOB NOT NULL)") &&
           exec(db, "CREATE INDEX IF NOT EXISTS tiles_expires ON tiles(expires)");
}

void TileStore::recreate() {
    closeConnection();
    if (!path_.isEmpty()) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path_ + QLatin1String(suffix));
        if (openFile(path_)) {
            onDisk_ = true;
            return;
        }
    }
    onDisk_ = false;
    if (!openFile(QStringLiteral(":memory:"))) open_ = false;
}

void TileStore::open(qint64 nowSecs) {
    onDisk_ = !path_.isEmpty() && openFile(path_);
    if (!onDisk_) recreate();
    if (!open_) return;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery purge(db);
    purge.prepare(QStringLiteral("DELETE FROM tiles WHERE expires <= ?"));
    purge.addBindValue(nowSecs);
    if (!purge.exec()) recreate();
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
        // The file went bad under us: start again with an empty one.
        recreate();
        return row;
    }
    if (q.next()) {
        row.state = q.value(0).toLongLong() > nowSecs ? State::Fresh : State::Stale;
        row.data = q.value(1).toByteArray();
    }
    return row;
}

void TileStore::store(const QByteArray& key, const QByteArray& data, qint64 nowSecs,
                      qint64 maxAgeSecs) {
    if (!open_) return;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("INSERT OR REPLACE INTO tiles (key, stored, expires, data) VALUES (?, ?, "
                       "?, ?)"));
    q.addBindValue(key);
    q.addBindValue(nowSecs);
    q.addBindValue(nowSecs + maxAgeSecs);
    q.addBindValue(data);
    if (!q.exec()) recreate();
}

int TileStore::rowCount() {
    if (!open_) return 0;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM tiles")) || !q.next()) return 0;
    return q.value(0).toInt();
}
