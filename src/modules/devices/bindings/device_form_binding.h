#pragma once

#include "core/routing/binding.h"

// "/device": the edit form's controller, made at the first lookup and disposed with the route.
class DeviceFormBinding : public Binding {
public:
    void dependencies(ServiceContainer& container) override;
};
