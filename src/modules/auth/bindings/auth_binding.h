#pragma once

#include "core/routing/binding.h"

// The login route: the session's long-lived controllers, each only if it is not registered
// (after a sign-out they are made afresh).
class AuthBinding : public Binding {
public:
    void dependencies(ServiceContainer& container) override;

    // What the session needs for the whole run, before the first screen: the watch of refused
    // requests, the server's settings, what the account may do and the dialog of a lost
    // session (start-up step 4).
    static void registerProcessServices(ServiceContainer& container);

    // DevicesController, GeofencesControllers and the map controller, in this order, as
    // permanent instances.
    static void registerSessionControllers(ServiceContainer& container);

    // Everything that talks to one server: the session's controllers (AuthController and
    // SessionUser included, which are otherwise never removed) and the current instances of
    // the HTTP client, the storage service and the shared repositories. The splash route's
    // binding registers them again, for the server then configured. Called once no screen
    // shows them.
    static void dropServerSession(ServiceContainer& container);
};
