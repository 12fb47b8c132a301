#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

// How the user arranged the screens, kept across starts in the application's settings file:
// "Vista compacta" (the home screen of the map with floating controls at any width, instead of
// the console of windows 1280 px wide and more), the fleet pane's sort order, width and
// whether it is folded away. A missing or unreadable value reads as its default. The
// application has one (a service of the container); a test gives it a file of its own.
class ViewSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool compactView READ compactView WRITE setCompactView NOTIFY compactViewChanged)
    // A FleetTreeModel::Sort value.
    Q_PROPERTY(int fleetSort READ fleetSort WRITE setFleetSort NOTIFY fleetSortChanged)
    Q_PROPERTY(int paneWidth READ paneWidth WRITE setPaneWidth NOTIFY paneWidthChanged)
    Q_PROPERTY(
        bool paneCollapsed READ paneCollapsed WRITE setPaneCollapsed NOTIFY paneCollapsedChanged)
    Q_PROPERTY(int consoleMinWidth READ consoleMinWidth CONSTANT)
    Q_PROPERTY(int minPaneWidth READ minPaneWidth CONSTANT)
    Q_PROPERTY(int maxPaneWidth READ maxPaneWidth CONSTANT)
    Q_PROPERTY(int unitPanelWidth READ unitPanelWidth CONSTANT)
public:
    static constexpr int kConsoleMinWidth = 1280;
    static constexpr int kDefaultPaneWidth = 360;
    static constexpr int kMinPaneWidth = 280;
    static constexpr int kMaxPaneWidth = 560;
    static constexpr int kUnitPanelWidth = 360;

    // Settings in the file QSettings gives the application; `fileName` names another file.
    explicit ViewSettings(QString fileName = {}, QObject* parent = nullptr);

    bool compactView() const { return compact_; }
    void setCompactView(bool on);
    Q_INVOKABLE void toggleCompactView() { setCompactView(!compact_); }
    int fleetSort() const { return fleetSort_; }
    void setFleetSort(int sort);
    int paneWidth() const { return paneWidth_; }
    // Kept within the pane's limits.
    void setPaneWidth(int width);
    bool paneCollapsed() const { return paneCollapsed_; }
    void setPaneCollapsed(bool on);
    Q_INVOKABLE void togglePane() { setPaneCollapsed(!paneCollapsed_); }

    // Whether a window this wide shows the console (and the split screens of the replay and
    // the geofence editor): 1280 px and more, unless the compact view is chosen.
    Q_INVOKABLE bool isConsole(double windowWidth) const;

    static int consoleMinWidth() { return kConsoleMinWidth; }
    static int minPaneWidth() { return kMinPaneWidth; }
    static int maxPaneWidth() { return kMaxPaneWidth; }
    static int unitPanelWidth() { return kUnitPanelWidth; }

signals:
    void compactViewChanged();
    void fleetSortChanged();
    void paneWidthChanged();
    void paneCollapsedChanged();

private:
    void store(const QString& key, const QVariant& value);

    QString fileName_;
    bool compact_ = false;
    int fleetSort_ = 0;
    int paneWidth_ = kDefaultPaneWidth;
    bool paneCollapsed_ = false;
};
