#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "data/models/position_model.h"

// Files the report screens save: the route as GPX 1.1 and the lists as CSV.

// A GPX 1.1 document with one track of one segment: a point per position (latitude and
// longitude with seven decimals, altitude, fix time in UTC).
QByteArray routeGpx(const std::vector<PositionModel>& positions, const QString& name);

// UTF-8 CSV: the header row, then one row per record; fields holding a comma, a quote or a
// line break are quoted, quotes doubled; lines end in CRLF.
QByteArray csvText(const QStringList& header, const QList<QStringList>& rows);

// Writes the file whole or not at all (a temporary file renamed over the target). Returns the
// reason on failure, in Spanish (the file system's own text goes to the console).
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& data);
