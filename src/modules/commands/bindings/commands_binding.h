#pragma once

#include "core/routing/binding.h"

// "/commands": the command requests and the screen's controller, both for the route's life,
// so that each visit starts afresh.
class CommandsBinding : public Binding {
public:
    void dependencies(ServiceContainer& container) override;
};
