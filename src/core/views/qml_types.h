#pragma once

class QQmlEngine;

// What every view needs from C++ before the first QML file loads: the C++ types the views
// create, the icon font and the category picture provider. The app and the view tests call
// it on their engine.
void registerQmlTypes(QQmlEngine& engine);
