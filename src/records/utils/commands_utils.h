#pragma once

#include <QString>
#include <QStringView>

// The Spanish text of a command answer (a position's "result" attribute). Exact, case-sensitive
// match against the known answers; anything else, the empty text included, gives
// "Tipo desconocido".
QString getReadableCommandResultType(QStringView result);
