/*
 * Turns an event type into Spanish wording through a linear search of a fixed table, falling back
 * to the type text itself.
 */
#include "data/utils/event_util.h"

#include <utility>

QString toReadableEvent(QStringView type) {
    // The table holds views of string literals, which live for the whole program; toString copies
    // the match into a QString of its own.
    static const std::pair<QStringView, QStringView> kTexts[] = {
        {u"deviceOnline", u"Dispositivo en línea"},
        {u"deviceOffline", u"Dispositivo fuera de línea"},
        {u"deviceStopped", u"Dispositivo detenido"},
        {u"deviceMoving", u"Dispositivo en movimiento"},
        {u"ignitionOn", u"Dispositivo encendido"},
        {u"ignitionOff", u"Dispositivo apagado"},
        {u"alarm", u"Alarma"},
        {u"motion", u"Movimiento"},
        {u"overspeed", u"Exceso de velocidad"},
        {u"geofenceEnter", u"Entrada a geocerca"},
        {u"geofenceExit", u"Salida de geocerca"},
    };
    for (const auto& [key, text] : kTexts) {
        if (key == type) return text.toString();
    }
    return type.toString();
}
