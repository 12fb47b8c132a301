#include "fleet_fixture.h"

#include <QQmlEngine>

void FleetFixture::addPosition(int id, int deviceId, const QString& attributes, double speed,
                               const QString& address) {
    fixture_.merge(
        StoreFixture::positionMessage(id, deviceId, attributes.toUtf8(), speed,
                                      address.isEmpty() ? std::nullopt : std::optional(address)));
}

namespace {
void registerFleetFixture() {
    qmlRegisterType<FleetFixture>("Velmo.Testing", 1, 0, "FleetFixture");
}
}  // namespace
Q_CONSTRUCTOR_FUNCTION(registerFleetFixture)
