#include "modules/home/controllers/event_card_source.h"

#include <cmath>

#include "records/utils/date_text.h"
#include "records/utils/dates_utils.h"
#include "records/utils/position_util.h"

void EventCardSource::setDevicesController(DevicesController* store) {
    if (store == store_) return;
    // Without this the former store would go on triggering refreshes of a card that no longer
    // reads from it.
    if (store_) disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (store_) {
        connect(store_, &DevicesController::devicesChanged, this, &EventCardSource::refresh);
        connect(store_, &DevicesController::latestEventsChanged, this, &EventCardSource::refresh);
    }
    emit devicesControllerChanged();
    refresh();
}

void EventCardSource::setDeviceId(qint64 id) {
    if (id == deviceId_) return;
    deviceId_ = id;
    emit deviceIdChanged();
    refresh();
}

void EventCardSource::setDeviceNumber(double id) {
    // Ids are whole numbers well inside a double's exact range; anything else is no device.
    setDeviceId(std::isfinite(id) && std::abs(id) < 9e15 ? qint64(id) : 0);
}

void EventCardSource::refresh() {
    EventCard next = store_ ? cardFor(*store_, deviceId_) : EventCard();
    if (next == card_) return;
    card_ = std::move(next);
    emit cardChanged();
}

EventCard EventCardSource::cardFor(const DevicesController& store, qint64 deviceId) {
    const DeviceModel* device = store.getDeviceById(deviceId);
    const EventModel* event = store.getLatestEventForDevice(deviceId);
    QString description = QStringLiteral("Sin descripción");
    if (event && event->attributes.is_object()) {
        const auto it = event->attributes.find("alarm");
        // A missing or null alarm leaves the default text standing.
        if (it != event->attributes.end() && !it->is_null()) description = jsonValueText(*it);
    }
    // For id 7 with neither device nor event the lines are "🚗 7", "Evento: ", "Descripción: Sin
    // descripción" and "Hora: Sin hora".
    return {
        QStringLiteral("🚗 ") + (device ? device->name : QString::number(deviceId)),
        QStringLiteral("Evento: ") + (event ? event->type : QString()),
        QStringLiteral("Descripción: ") + description,
        QStringLiteral("Hora: ") + (event ? formatLocalDateTime(event->eventTime, kTimePattern)
                                          : QStringLiteral("Sin hora")),
    };
}
