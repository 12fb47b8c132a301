// Entry point of the view tests: Qt Quick Test over the tst_*.qml files of the test's folder,
// with the app's QML modules and the test types' (Velmo.Testing) linked in statically.
#include <QtQml/qqmlextensionplugin.h>
#include <QObject>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQuickTest>

#include "ui/view_engine.h"

Q_IMPORT_QML_PLUGIN(Velmo_TestingPlugin)

class QuickTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void qmlEngineAvailable(QQmlEngine* engine) { prepareViewEngine(*engine); }
};

// The test's name comes from the build as a bare word; one more expansion turns it into text.
#define VELMO_QUICK_TEST_MAIN(name, setup) QUICK_TEST_MAIN_WITH_SETUP(name, setup)
VELMO_QUICK_TEST_MAIN(VELMO_QML_TEST_NAME, QuickTestSetup)

#include "quick_test_main.moc"
