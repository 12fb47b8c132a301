#pragma once

class QQmlEngine;

// Prepares an engine for the application's views: the import path of the static QML modules,
// the icon font, the "image://category/" pictures and the "image://cluster/" discs. Safe to call
// more than once.
void prepareViewEngine(QQmlEngine& engine);
