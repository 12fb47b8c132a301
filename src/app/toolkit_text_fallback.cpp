#include "app/toolkit_text_fallback.h"

#include <cstring>

namespace {

struct Text {
    const char* context;
    const char* source;
    const char* spanish;
};

// Context: the QML file of Qt's dialog that calls qsTr.
constexpr Text kTexts[] = {
    {"FileDialog", "File name", "Nombre de archivo"},
    {"FileDialog", "Filter", "Filtro"},
    {"MessageDialog", "Show Details...", "Mostrar detalles..."},
    {"MessageDialog", "Hide Details...", "Ocultar detalles..."},
};

}  // namespace

QString ToolkitTextFallback::translate(const char* context, const char* sourceText, const char*,
                                       int) const {
    if (!context || !sourceText) return {};
    for (const Text& t : kTexts) {
        if (std::strcmp(context, t.context) == 0 && std::strcmp(sourceText, t.source) == 0)
            return QString::fromUtf8(t.spanish);
    }
    return {};
}
