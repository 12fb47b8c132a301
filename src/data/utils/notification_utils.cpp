#include "data/utils/notification_utils.h"

#include <utility>

namespace {

using Row = std::pair<QStringView, QStringView>;

const Row kNotificationTypes[] = {
    {u"commandResult", u"Resultado del comando"},
    {u"deviceOnline", u"Dispositivo en línea"},
    {u"deviceUnknown", u"Dispositivo desconocido"},
    {u"deviceOffline", u"Dispositivo fuera de línea"},
    {u"deviceInactive", u"Dispositivo inactivo"},
    {u"queuedCommandSent", u"Comando en cola enviado"},
    {u"deviceMoving", u"Dispositivo en movimiento"},
    {u"deviceStopped", u"Dispositivo detenido"},
    {u"deviceOverspeed", u"Dispositivo con exceso de velocidad"},
    {u"deviceFuelDrop", u"Disminución de combustible"},
    {u"deviceFuelIncrease", u"Aumento de combustible"},
    {u"geofenceEnter", u"Entrada a geocerca"},
    {u"geofenceExit", u"Salida de geocerca"},
    {u"geofenceCrossed", u"Cruce de geocerca"},
    {u"proximityEnter", u"Entrada en zona de proximidad"},
    {u"proximityExit", u"Salida de zona de proximidad"},
    {u"unaccompaniedMotion", u"Movimiento sin acompañante"},
    {u"alarm", u"Alarma"},
    {u"ignitionOn", u"Encendido activado"},
    {u"ignitionOff", u"Encendido desactivado"},
    {u"maintenance", u"Mantenimiento"},
    {u"textMessage", u"Mensaje de texto"},
    {u"driverChanged", u"Conductor cambiado"},
    {u"media", u"Medios adjuntos"},
};

// A row added, removed or moved here changes both getReadableAlarmType and the list from
// alarmTypes. Keys must stay unique, because lookup stops at the first match.
const Row kAlarmTypes[] = {
    {u"general", u"Alarma general"},
    {u"sos", u"Botón de pánico (SOS)"},
    {u"vibration", u"Vibración detectada"},
    {u"movement", u"Movimiento detectado"},
    {u"lowspeed", u"Velocidad baja"},
    {u"overspeed", u"Exceso de velocidad"},
    {u"fallDown", u"Caída detectada"},
    {u"lowPower", u"Batería baja"},
    {u"lowBattery", u"Batería muy baja"},
    {u"fault", u"Falla detectada"},
    {u"powerOff", u"Energía desconectada"},
    {u"powerOn", u"Energía conectada"},
    {u"door", u"Puerta abierta"},
    {u"lock", u"Vehículo bloqueado"},
    {u"unlock", u"Vehículo desbloqueado"},
    {u"geofence", u"Evento de geocerca"},
    {u"geofenceEnter", u"Entrada a geocerca"},
    {u"geofenceExit", u"Salida de geocerca"},
    {u"gpsAntennaCut", u"Antena GPS desconectada"},
    {u"accident", u"Accidente detectado"},
    {u"tow", u"Remolque detectado"},
    {u"idle", u"Vehículo en ralentí"},
    {u"highRpm", u"Revoluciones altas"},
    {u"hardAcceleration", u"Aceleración brusca"},
    {u"hardBraking", u"Frenado brusco"},
    {u"hardCornering", u"Giro brusco"},
    {u"laneChange", u"Cambio de carril"},
    {u"fatigueDriving", u"Conducción fatigada"},
    {u"powerCut", u"Corte de energía"},
    {u"powerRestored", u"Energía restaurada"},
    {u"jamming", u"Interferencia detectada"},
    {u"temperature", u"Alerta de temperatura"},
    {u"parking", u"Vehículo estacionado"},
    {u"bonnet", u"Capó abierto"},
    {u"footBrake", u"Freno activado"},
    {u"fuelLeak", u"Fuga de combustible"},
    {u"tampering", u"Manipulación detectada"},
    {u"removing", u"Remoción de dispositivo"},
};

// Taking the array by reference lets the compiler deduce N, so a table can grow without a separate
// row count to maintain.
template <size_t N>
QString lookup(const Row (&table)[N], QStringView key) {
    for (const auto& [k, text] : table) {
        if (k == key) return text.toString();
    }
    // A key of the other table ends here too: "alarm" has a text as a notification type but none
    // as an alarm kind.
    return QStringLiteral("Tipo desconocido");
}

}  // namespace

QString getReadableNotificationType(QStringView type) {
    return lookup(kNotificationTypes, type);
}

QString getReadableAlarmType(QStringView alarm) {
    return lookup(kAlarmTypes, alarm);
}

const QStringList& alarmTypes() {
    // Built on the first call and kept, so the returned reference stays valid between calls;
    // initialisation of a local static is thread-safe.
    static const QStringList keys = [] {
        QStringList out;
        for (const auto& row : kAlarmTypes) out << row.first.toString();
        return out;
    }();
    return keys;
}
