#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

// The server's records kept as files under tests/support/fixtures/records, and times written
// the way the records' tests read them.

// The text of the fixture `name`; a missing fixture stops the test program.
inline QByteArray fixtureText(const QString& name) {
    QFile file(QStringLiteral(VELMO_SOURCE_DIR "/tests/support/fixtures/records/") + name);
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// A UTC time to the millisecond.
inline QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}
