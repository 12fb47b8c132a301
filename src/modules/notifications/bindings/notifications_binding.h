#pragma once

#include "core/routing/binding.h"

// "/notifications": the rules' repository (re-creatable, over the shared HTTP client) and
// their controller, both tied to the route; "/notification" uses the same controller.
class NotificationsBinding : public Binding {
public:
    void dependencies(ServiceContainer& container) override;
};
