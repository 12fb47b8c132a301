#pragma once

#include <QString>
#include <array>

struct DeviceModel;
struct PositionModel;

// The states the fleet is counted by on the home screen: the connection status the server
// reports, and for a device on line with a position, whether that position says it moves.
enum class FleetState { online, offline, unknown, moving, stopped };

inline constexpr std::array<FleetState, 5> kFleetStates{FleetState::online, FleetState::offline,
                                                        FleetState::unknown, FleetState::moving,
                                                        FleetState::stopped};

// Whether a position says its device moves: the "motion" attribute when the position carries
// it, else a speed above 0.5 knots (below that is the jitter of a still receiver).
bool positionMoves(const PositionModel& position);

// The states a device counts under, as a set of bits (1 << int(state)): exactly one of
// online, offline and unknown, plus moving or stopped when it is on line with a position (the
// last position of a device off line says nothing of what it does now).
unsigned fleetStateBits(const DeviceModel& device, const PositionModel* position);

inline bool inFleetState(unsigned bits, FleetState state) {
    return (bits >> static_cast<unsigned>(state)) & 1U;
}

// "En línea", "Fuera de línea", "Desconocido", "En movimiento", "Detenido".
QString fleetStateLabel(FleetState state);

// What a device is doing, in a word or two for its row in a list, and the rank of that state
// when a list is sorted by state (lower first): "En movimiento" (0), "Detenido, encendido"
// (1: on line, still, ignition on), "Detenido" (2), "En línea" (3: on line, no position),
// "Fuera de línea" (4), "Desconocido" (5).
struct DeviceActivity {
    QString text;
    int rank = 0;
};
DeviceActivity deviceActivity(const DeviceModel& device, const PositionModel* position);
