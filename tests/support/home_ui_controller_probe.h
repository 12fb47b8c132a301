#pragma once

#include <QtQml/qqml.h>

#include "modules/home/controllers/home_ui_controller.h"

// The home menus' flags, made by the view tests themselves: `HomeUiControllerProbe {}`
// (import Velmo.Testing) is a HomeUiController of its own.
struct HomeUiControllerProbe {
    Q_GADGET
    QML_FOREIGN(HomeUiController)
    QML_NAMED_ELEMENT(HomeUiControllerProbe)
};
