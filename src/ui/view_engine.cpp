/*
 * Sets up a QML engine for the views; the font is loaded once per process, the rest once per
 * engine.
 */
#include "ui/view_engine.h"

#include <QDebug>
#include <QFontDatabase>
#include <QQmlEngine>

#include "ui/category_image_provider.h"
#include "ui/cluster_image_provider.h"

void prepareViewEngine(QQmlEngine& engine) {
    // A static initialiser runs once, so a failed load is neither retried nor reported again.
    static const bool fontLoaded = [] {
        if (QFontDatabase::addApplicationFont(
                QStringLiteral(":/qt/qml/Velmo/Ui/fonts/MaterialIcons-Regular.ttf")) < 0) {
            qWarning() << "The icon font could not be loaded; icons show as their names.";
            return false;
        }
        return true;
    }();
    Q_UNUSED(fontLoaded);
    // Where the static QML modules keep their qmldir.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine owns its providers, so this check avoids replacing one already in use.
    if (!engine.imageProvider(QStringLiteral("category")))
        engine.addImageProvider(QStringLiteral("category"), new CategoryImageProvider);
    if (!engine.imageProvider(QStringLiteral("cluster")))
        engine.addImageProvider(QStringLiteral("cluster"), new ClusterImageProvider);
}
