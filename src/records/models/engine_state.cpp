#include "records/models/engine_state.h"

QString engineStateText(EngineState state) {
    switch (state) {
        case EngineState::unknown:
            return QStringLiteral("EngineState.unknown");
        case EngineState::engineStop:
            return QStringLiteral("EngineState.engineStop");
        case EngineState::engineResume:
            return QStringLiteral("EngineState.engineResume");
    }
    return QStringLiteral("EngineState.unknown");
}
