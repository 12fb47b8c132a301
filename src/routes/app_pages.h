#pragma once

#include <vector>

#include "core/routing/route_definition.h"

// The route table, in order. Screens that are not part of the application yet have an empty
// screen URL; opening them fails with a message that names them.
class AppPages {
public:
    static std::vector<RouteDefinition> routes();
    // A screen's file in the QML module of its feature: screenUrl("Home", "HomePage.qml").
    static QUrl screenUrl(const QString& module, const QString& qmlFile);
};
