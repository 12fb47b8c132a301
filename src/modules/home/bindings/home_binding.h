#pragma once

#include "routes/binding.h"

// The home route: the live channel's controller, kept until sign-out.
class HomeBinding : public Binding {
public:
    void dependencies(ServiceContainer& container) override;
};
