#pragma once

#include "core/routing/binding.h"

// The login route: the session's long-lived controllers, each only if it is not registered
// (after a sign-out they are made afresh).
class AuthBinding : public Binding {
public:
    void dependencies(ServiceContainer& container) override;

    // DevicesController, GeofencesControllers and the map controller, in this order, as
    // permanent instances.
    static void registerSessionControllers(ServiceContainer& container);
};
