#pragma once

#include <QObject>
#include <QVariant>
#include <concepts>

// One required property of a screen, as the route table hands it over. The screens' property
// structs (generated from their QML files into page_properties.h) are made of these: neither
// has a default value, so a property left out of a route's initializer does not compile, and
// neither takes a value of another type.

// A property whose QML type is a C++ object type: any pointer to that type or to a subclass.
template <class T>
class PageObject {
public:
    template <class U>
    requires std::derived_from<U, QObject> && std::convertible_to<U*, T*> PageObject(U* object)
        : value_(QVariant::fromValue<QObject*>(object)) {}

    QVariant value() const { return value_; }

private:
    QVariant value_;
};

// A property of a QML value type (string, var, bool, int, real).
template <class T>
class PageValue {
public:
    template <class U>
    requires std::convertible_to<U, T> PageValue(U&& value)
        : value_(QVariant::fromValue(T(std::forward<U>(value)))) {}

    QVariant value() const { return value_; }

private:
    QVariant value_;
};
