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
