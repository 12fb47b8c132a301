#pragma once

#include "core/routing/binding.h"

// The selected device's geofence links: registers the permission requests, made at the first
// lookup over the shared HTTP client.
class DeviceGeofencesBinding : public Binding {
public:
    void dependencies(ServiceContainer& container) override;
};
