/*
 * Turns plain QML values into a position message for the store, with an empty address passed as
 * none.
 */
#include "fleet_fixture.h"

void FleetFixture::addPosition(int id, int deviceId, const QString& attributes, double speed,
                               const QString& address) {
    fixture_.merge(
        StoreFixture::positionMessage(id, deviceId, attributes.toUtf8(), speed,
                                      address.isEmpty() ? std::nullopt : std::optional(address)));
}
