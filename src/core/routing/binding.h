#pragma once

class ServiceContainer;

// A route's registrations: run before the route's screen is built.
class Binding {
public:
    virtual ~Binding() = default;
    virtual void dependencies(ServiceContainer& container) = 0;
};
