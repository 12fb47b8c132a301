#include "data/utils/fleet_state.h"

#include "data/models/device_model.h"
#include "data/models/position_model.h"

namespace {
constexpr double kStillSpeedKnots = 0.5;

unsigned bit(FleetState state) {
    return 1U << static_cast<unsigned>(state);
}
}  // namespace

bool positionMoves(const PositionModel& position) {
    // A motion attribute outranks the speed: motion false at 10 knots still reads as not moving.
    if (position.attributes.motion) return *position.attributes.motion;
    return position.speed > kStillSpeedKnots;
}

unsigned fleetStateBits(const DeviceModel& device, const PositionModel* position) {
    switch (device.status) {
        case Status::online:
            if (!position) return bit(FleetState::online);
            // Online is bit 0, moving bit 3 and stopped bit 4, so a moving device gives 1 + 8 = 9
            // and a stopped one 1 + 16 = 17.
            return bit(FleetState::online) |
                   bit(positionMoves(*position) ? FleetState::moving : FleetState::stopped);
        case Status::offline:
            return bit(FleetState::offline);
        case Status::unknown:
            break;
    }
    return bit(FleetState::unknown);
}

QString fleetStateLabel(FleetState state) {
    switch (state) {
        case FleetState::online:
            return QStringLiteral("En línea");
        case FleetState::offline:
            return QStringLiteral("Fuera de línea");
        case FleetState::unknown:
            return QStringLiteral("Desconocido");
        case FleetState::moving:
            return QStringLiteral("En movimiento");
        case FleetState::stopped:
            return QStringLiteral("Detenido");
    }
    return {};
}

DeviceActivity deviceActivity(const DeviceModel& device, const PositionModel* position) {
    switch (device.status) {
        case Status::online:
            if (!position) return {QStringLiteral("En línea"), 3};
            if (positionMoves(*position)) return {QStringLiteral("En movimiento"), 0};
            if (position->attributes.ignition) return {QStringLiteral("Detenido, encendido"), 1};
            return {QStringLiteral("Detenido"), 2};
        case Status::offline:
            return {QStringLiteral("Fuera de línea"), 4};
        case Status::unknown:
            break;
    }
    return {QStringLiteral("Desconocido"), 5};
}
