#pragma once

#include "core/routing/binding.h"

// "/reports": the report form's period, the report requests and the replay. All are made at
// their first lookup; the form's controllers and repositories go with "/reports", the replay
// with the route of its first lookup and is made anew at the next one.
class ReportsBinding : public Binding {
public:
    void dependencies(ServiceContainer& container) override;
};
