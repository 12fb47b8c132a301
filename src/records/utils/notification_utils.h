#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Spanish texts of the server's notification type keys and alarm kinds. Each lookup is an
// exact, case-sensitive match of the whole key against its own table; any other key (the empty
// text and comma-separated lists included) gives "Tipo desconocido".
QString getReadableNotificationType(QStringView type);
QString getReadableAlarmType(QStringView alarm);

// The 38 alarm keys the notification form offers, in order ("general", "sos", ...).
const QStringList& alarmTypes();
