#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "core/routing/binding.h"

class ServiceContainer;

// One entry of the route table: the path, the screen (a QML file) with what it finds in the
// container, and the binding that registers what it needs.
struct RouteDefinition {
    QString path;
    QString screenName;
    // The screen's QML file; empty while the screen is not part of the application yet.
    QUrl screen;
    std::function<std::unique_ptr<Binding>()> binding;
    // What the screen receives as required properties, looked up after the binding ran.
    std::function<QVariantMap(ServiceContainer&)> finds;
};
