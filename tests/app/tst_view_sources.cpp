// Every view of the app compiles: each QML file of the Velmo module is loaded as a component
// and must come out without errors (a wrong property name or a missing type fails here, not
// when a user first opens the screen).
#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtTest>

#include "test_program.h"
#include "ui/view_engine.h"

class TestViewSources : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void compiles_data() {
        QTest::addColumn<QString>("file");
        QDirIterator it(QStringLiteral(":/qt/qml/Velmo"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext()) files << it.next();
        files.sort();
        QVERIFY(files.size() > 10);
        for (const QString& f : files) QTest::newRow(qPrintable(f.section(u'/', -1))) << f;
    }

    void compiles() {
        QFETCH(QString, file);
        QQmlEngine engine;
        prepareViewEngine(engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + file));
        QVERIFY2(!component.isError(), qPrintable(component.errorString()));
        QCOMPARE(component.status(), QQmlComponent::Ready);
    }
};

VELMO_TEST_MAIN(TestViewSources)
#include "tst_view_sources.moc"
