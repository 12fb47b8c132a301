#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QGeoCoordinate>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <optional>

#include "core/routing/navigator.h"
#include "core/services/toast_service.h"
#include "data/models/geofence_model.h"
#include "map/polygon_editor.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "modules/geofences/controller/geofences_map_controller.h"

// The geofence editor's state, one per opening of the screen: the points being drawn (owned
// by the polygon editor), the name and description fields, and the save flow. Made by the
// page with the store, the map controller, the navigator and the toasts; it starts when the
// page has set them, taking the store's selected geofence (none: a new geofence). When it goes
// (the screen is left, whatever way) the store's selection that it took is cleared.
class GeofencePageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(GeofencesControllers* store MEMBER store_)
    Q_PROPERTY(GeofencesMapController* mapController MEMBER mapController_)
    Q_PROPERTY(Navigator* navigator MEMBER navigator_)
    Q_PROPERTY(ToastService* toasts MEMBER toasts_)
    Q_PROPERTY(PolygonEditor* polyEditor READ polyEditor CONSTANT)
    Q_PROPERTY(bool showPolygon READ showPolygon NOTIFY pointsChanged)
    Q_PROPERTY(QString title READ title NOTIFY started)
    Q_PROPERTY(bool editable READ editable NOTIFY started)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString notEditableText READ notEditableText CONSTANT)
public:
    explicit GeofencePageState(QObject* parent = nullptr);
    ~GeofencePageState() override;

    void classBegin() override {}
    void componentComplete() override { start(); }

    // Takes the selected geofence: its points, name and description (step A). Runs once.
    void start();

    // The map is ready: an edited geofence fills the view.
    Q_INVOKABLE void onMapReady();
    // A tap on the map appends the point.
    Q_INVOKABLE void onTap(const QGeoCoordinate& point);
    // Closes the ring: with more than two points and the last one not the first, appends a
    // copy of the first.
    Q_INVOKABLE void closePolygon();
    // "Guardar Geocerca". A press while a save waits starts nothing.
    Q_INVOKABLE void save();
    QCoro::Task<void> saveGeofence();

    PolygonEditor* polyEditor() const { return editor_; }
    const QList<QGeoCoordinate>& points() const { return editor_->points(); }
    bool showPolygon() const { return editor_->points().size() > 2; }
    QString title() const;
    bool editable() const { return editable_; }
    QString name() const { return name_; }
    void setName(const QString& name);
    QString description() const { return description_; }
    void setDescription(const QString& description);
    bool saving() const { return saving_; }
    const std::optional<GeofenceModel>& selected() const { return selected_; }

    // The message shown instead of a drawing for an area the editor cannot edit.
    QString notEditableText() const;

signals:
    void started();
    void pointsChanged();
    void nameChanged();
    void descriptionChanged();
    void savingChanged();

private:
    void setSaving(bool on);

    QPointer<GeofencesControllers> store_;
    QPointer<GeofencesMapController> mapController_;
    QPointer<Navigator> navigator_;
    QPointer<ToastService> toasts_;
    PolygonEditor* editor_;  // a child
    std::optional<GeofenceModel> selected_;
    QString name_;
    QString description_;
    bool started_ = false;
    bool editable_ = true;
    bool saving_ = false;
};
