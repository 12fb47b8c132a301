#pragma once

#include "core/routing/binding.h"

// Registrations of the first route: the re-creatable HTTP client and storage service, then the
// long-lived controllers of the session as they join the application.
class SplashBinding : public Binding {
public:
    void dependencies(ServiceContainer& container) override;
};
