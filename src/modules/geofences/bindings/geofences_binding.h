#pragma once

#include "core/routing/binding.h"

// The geofence list: registers the editor's map controller, made at the editor's first lookup
// and made again after the editor disposed it.
class GeofencesBinding : public Binding {
public:
    void dependencies(ServiceContainer& container) override;
};
