#pragma once

#include <QString>
#include <QStringView>

// The Spanish wording of an event type ("ignitionOn" -> "Dispositivo encendido"), for every
// type a tracking server raises; exact, case-sensitive match; any other type is returned
// unchanged.
QString toReadableEvent(QStringView type);
