#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "test_program.h"
#include "ui/view_settings.h"

// The arrangement of the screens, kept across starts in a settings file: the defaults, what a
// later start reads, and values that cannot be used.
class TestViewSettings : public QObject {
    Q_OBJECT

private slots:
    void choicesAreKeptAcrossStarts() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("view.ini"));
        {
            ViewSettings first(file);
            QVERIFY(!first.compactView());
            QCOMPARE(first.fleetSort(), 0);
            QCOMPARE(first.paneWidth(), ViewSettings::kDefaultPaneWidth);
            QVERIFY(first.isConsole(1280));
            QVERIFY(!first.isConsole(1279));
            QSignalSpy compact(&first, &ViewSettings::compactViewChanged);
            first.toggleCompactView();
            first.toggleCompactView();
            first.toggleCompactView();
            QCOMPARE(compact.count(), 3);
            first.setFleetSort(2);
            first.setPaneWidth(9999);  // kept within the pane's limits
            first.togglePane();
            QVERIFY(!first.isConsole(1920));
        }
        ViewSettings again(file);
        QVERIFY(again.compactView());
        QCOMPARE(again.fleetSort(), 2);
        QCOMPARE(again.paneWidth(), ViewSettings::kMaxPaneWidth);
        QVERIFY(again.paneCollapsed());
    }

    void valuesThatCannotBeUsedReadAsTheDefaults() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("view.ini"));
        {
            QSettings raw(file, QSettings::IniFormat);
            raw.setValue(QStringLiteral("view/compact"), QStringLiteral("perhaps"));
            raw.setValue(QStringLiteral("fleet/sort"), 17);
            raw.setValue(QStringLiteral("fleet/paneWidth"), QStringLiteral("wide"));
            raw.setValue(QStringLiteral("fleet/paneCollapsed"), QStringLiteral("1x"));
        }
        ViewSettings settings(file);
        QVERIFY(!settings.compactView());
        QCOMPARE(settings.fleetSort(), 0);
        QCOMPARE(settings.paneWidth(), ViewSettings::kDefaultPaneWidth);
        QVERIFY(!settings.paneCollapsed());
        settings.setFleetSort(-1);  // refused
        QCOMPARE(settings.fleetSort(), 0);
    }
};

VELMO_TEST_GUILESS_MAIN(TestViewSettings)
#include "tst_view_settings.moc"
