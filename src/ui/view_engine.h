#pragma once

class QQmlEngine;

// Prepares an engine for the application's views: the import path of the static QML modules,
// the icon font and the "image://category/" pictures. Safe to call more than once.
void prepareViewEngine(QQmlEngine& engine);
