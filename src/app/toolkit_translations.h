#pragma once

#include <QString>
#include <QTranslator>

#include "app/toolkit_text_fallback.h"

// Qt's own texts in Spanish: the file dialog ("Nombre de archivo", "Cancelar"), the standard
// buttons and the text fields' context menus. The catalogue comes from the system's Qt
// translations (Debian's qt6-translations-l10n), with ToolkitTextFallback for the few texts it
// lacks; without it the toolkit's texts stay English and the console says so once.
class ToolkitTranslations {
public:
    // Loads "qt_es" from `folder` (Qt's translations folder when empty) and installs it in the
    // application. Returns whether it was found.
    bool install(const QString& folder = {});

private:
    ToolkitTextFallback fallback_;
    QTranslator translator_;
};
