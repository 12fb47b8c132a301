#pragma once

#include "core/routing/binding.h"

// The home route: the live channel's controller, kept until sign-out, and the home map's and
// menus' controllers, which live as long as the route.
class HomeBinding : public Binding {
public:
    void dependencies(ServiceContainer& container) override;
};
