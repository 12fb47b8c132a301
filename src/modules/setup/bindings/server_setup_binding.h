#pragma once

#include "core/routing/binding.h"

// The server route ("/server"): its route-bound ServerSetupController.
class ServerSetupBinding : public Binding {
public:
    void dependencies(ServiceContainer& container) override;
};
