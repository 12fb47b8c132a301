#include "app/toolkit_translations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>

bool ToolkitTranslations::install(const QString& folder) {
    // Searched after Qt's catalogue, which is installed last.
    QCoreApplication::installTranslator(&fallback_);
    const QString where =
        folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // "qt_es" gathers the catalogues of every Qt module (base, declarative, ...).
    if (!translator_.load(QLocale(QLocale::Spanish), QStringLiteral("qt"), QStringLiteral("_"),
                          where)) {
        qWarning().noquote() << "velmo: no Spanish translations of Qt in" << where
                             << "(package qt6-translations-l10n); its own texts stay English";
        return false;
    }
    return QCoreApplication::installTranslator(&translator_);
}
