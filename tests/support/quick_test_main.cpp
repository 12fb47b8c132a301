// Entry point of the view tests: Qt Quick Test over the tst_*.qml files of the test's folder,
// with the app's QML modules linked in statically and the C++ view types registered.
#include <QObject>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQuickTest>

#include "modules/home/controllers/home_ui_controller.h"
#include "navigator_probe.h"
#include "ui/view_engine.h"

class QuickTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void qmlEngineAvailable(QQmlEngine* engine) {
        prepareViewEngine(*engine);
        NavigatorProbe::registerType();
        // The home menus' flags, made by the view tests themselves.
        qmlRegisterType<HomeUiController>("Velmo.Testing", 1, 0, "HomeUiControllerProbe");
    }
};

// The test's name comes from the build as a bare word; one more expansion turns it into text.
#define VELMO_QUICK_TEST_MAIN(name, setup) QUICK_TEST_MAIN_WITH_SETUP(name, setup)
VELMO_QUICK_TEST_MAIN(VELMO_QML_TEST_NAME, QuickTestSetup)

#include "quick_test_main.moc"
