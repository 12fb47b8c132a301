#include "data/utils/event_util.h"

#include <utility>

QString toReadableEvent(QStringView type) {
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
        // The other types a tracking server raises.
        {u"commandResult", u"Resultado del comando"},
        {u"deviceUnknown", u"Dispositivo desconocido"},
        {u"deviceInactive", u"Dispositivo inactivo"},
        {u"queuedCommandSent", u"Comando en cola enviado"},
        {u"deviceOverspeed", u"Exceso de velocidad"},
        {u"deviceFuelDrop", u"Disminución de combustible"},
        {u"deviceFuelIncrease", u"Aumento de combustible"},
        {u"geofenceCrossed", u"Cruce de geocerca"},
        {u"proximityEnter", u"Entrada en zona de proximidad"},
        {u"proximityExit", u"Salida de zona de proximidad"},
        {u"unaccompaniedMotion", u"Movimiento sin acompañante"},
        {u"maintenance", u"Mantenimiento"},
        {u"driverChanged", u"Conductor cambiado"},
        {u"media", u"Medios adjuntos"},
    };
    for (const auto& [key, text] : kTexts) {
        if (key == type) return text.toString();
    }
    return type.toString();
}
