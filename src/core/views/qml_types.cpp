/*
 * Prepares an engine for the views in two parts: type and font registration happens once per
 * process, while the import path and picture provider are set on each engine passed in.
 */
#include "core/views/qml_types.h"

#include <QDebug>
#include <QFontDatabase>
#include <QQmlEngine>

#include "core/views/category_image_provider.h"
#include "modules/auth/controllers/login_form.h"
#include "modules/details/controllers/details_snapshot.h"
#include "modules/home/widgets/device/position_panel_model.h"

void registerQmlTypes(QQmlEngine& engine) {
    // The initialiser of a static local runs on the first call only, so a second engine skips this
    // block.
    static const bool registered = [] {
        qmlRegisterType<LoginForm>("Velmo.Forms", 1, 0, "LoginForm");
        qmlRegisterType<PositionPanelModel>("Velmo.Models", 1, 0, "PositionPanelModel");
        qmlRegisterType<DetailsSnapshot>("Velmo.Models", 1, 0, "DetailsSnapshot");
        if (QFontDatabase::addApplicationFont(
                QStringLiteral(":/qt/qml/Velmo/fonts/MaterialIcons-Regular.ttf")) < 0)
            qWarning() << "The icon font could not be loaded; icons show as their names.";
        return true;
    }();
    Q_UNUSED(registered);
    // Where the static QML modules (Velmo, Velmo.Map) keep their qmldir.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine takes ownership of the provider; the check keeps a repeated call on one engine
    // from replacing it.
    if (!engine.imageProvider(QStringLiteral("category")))
        engine.addImageProvider(QStringLiteral("category"), new CategoryImageProvider);
}
