#pragma once

#include <vector>

#include "routes/route_definition.h"

// The route table, in order. Screens that are not part of the application yet have an empty
// screen URL; opening them fails with a message that names them.
class AppPages {
public:
    static std::vector<RouteDefinition> routes();
    static QUrl screenUrl(const QString& qmlFile);
};
