#pragma once

#include <QString>

// The engine's state as the command screen derives it.
enum class EngineState { unknown, engineStop, engineResume };

// "EngineState." followed by the value's name, e.g. "EngineState.engineStop".
QString engineStateText(EngineState state);
