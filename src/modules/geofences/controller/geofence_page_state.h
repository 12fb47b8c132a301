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
#include "map/circle_editor.h"
#include "map/polygon_editor.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "modules/geofences/controller/geofences_map_controller.h"
#include "modules/maps/controller/base_map_controller.h"

// The geofence editor's state, one per opening of the screen: the area being drawn (a polygon's
// points, owned by the polygon editor, or a circle, owned by the circle editor), the name and
// description fields, and the save flow. Made by the page with the store, the map controller,
// the navigator and the toasts; it starts when the page has set them, taking the store's
// selected geofence (none: a new geofence, a polygon unless `circle` is chosen). When it goes
// (the screen is left, whatever way) the store's selection that it took is cleared.
//
// A corridor (LINESTRING) opens with its line shown and its area fixed: the name and
// description may change, and a save sends the area text back as it was read. An area read as
// no shape at all opens with a notice and cannot be saved, so it is never replaced by an empty
// drawing.
class GeofencePageState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(GeofencesControllers* store MEMBER store_)
    Q_PROPERTY(GeofencesMapController* mapController MEMBER mapController_)
    // Where a new geofence's map opens: the dispatcher's working view it keeps.
    Q_PROPERTY(BaseMapController* baseMap MEMBER baseMap_)
    Q_PROPERTY(Navigator* navigator MEMBER navigator_)
    Q_PROPERTY(ToastService* toasts MEMBER toasts_)
    Q_PROPERTY(PolygonEditor* polyEditor READ polyEditor CONSTANT)
    Q_PROPERTY(CircleEditor* circleEditor READ circleEditor CONSTANT)
    // The area being drawn is a circle (else a polygon). Chosen for a new geofence only.
    Q_PROPERTY(bool circle READ isCircle WRITE setCircle NOTIFY shapeChanged)
    Q_PROPERTY(bool canChooseShape READ canChooseShape NOTIFY started)
    Q_PROPERTY(bool showPolygon READ showPolygon NOTIFY shapeChanged)
    Q_PROPERTY(bool showCircle READ showCircle NOTIFY shapeChanged)
    // A corridor's line, shown as it is (empty for any other area).
    Q_PROPERTY(QList<QGeoCoordinate> linePath READ linePath NOTIFY started)
    Q_PROPERTY(QString radiusText READ radiusText NOTIFY shapeChanged)
    Q_PROPERTY(QString title READ title NOTIFY started)
    // How to draw a new geofence, while it is not drawn yet (fewer than three points, or no
    // centre); empty otherwise.
    Q_PROPERTY(QString drawHint READ drawHint NOTIFY shapeChanged)
    // Whether the area's shape can be changed (a polygon or a circle).
    Q_PROPERTY(bool editable READ editable NOTIFY started)
    // Whether the geofence can be saved: an editable area, or a corridor whose area is kept.
    Q_PROPERTY(bool canSave READ canSave NOTIFY started)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString notEditableText READ notEditableText NOTIFY started)
public:
    explicit GeofencePageState(QObject* parent = nullptr);
    ~GeofencePageState() override;

    void classBegin() override {}
    void componentComplete() override { start(); }

    // Takes the selected geofence: its points, name and description (step A). Runs once.
    void start();

    // The map is ready: an edited geofence fills the view.
    Q_INVOKABLE void onMapReady();
    // A tap on the map appends the point to a polygon, or puts a circle's centre there (a new
    // circle gets a radius of kNewCirclePixels on the map as it is shown).
    Q_INVOKABLE void onTap(const QGeoCoordinate& point);
    // Closes the ring: with more than two points and the last one not the first, appends a
    // copy of the first.
    Q_INVOKABLE void closePolygon();
    // "Guardar Geocerca". A press while a save waits starts nothing.
    Q_INVOKABLE void save();
    QCoro::Task<void> saveGeofence();

    static constexpr double kNewCirclePixels = 80;
    // A new circle's radius when the map cannot say how far its pixels reach.
    static constexpr double kNewCircleMetres = 500;

    PolygonEditor* polyEditor() const { return editor_; }
    CircleEditor* circleEditor() const { return circleEditor_; }
    const QList<QGeoCoordinate>& points() const { return editor_->points(); }
    bool isCircle() const { return circle_; }
    void setCircle(bool circle);
    bool canChooseShape() const { return started_ && !selected_; }
    bool showPolygon() const { return !circle_ && editor_->points().size() > 2; }
    bool showCircle() const { return circle_ && circleEditor_->hasCircle(); }
    const QList<QGeoCoordinate>& linePath() const { return linePath_; }
    // "Radio: 350 m", "Radio: 1.25 km"; a hint while the circle has no centre; empty for
    // other shapes.
    QString radiusText() const;
    QString title() const;
    QString drawHint() const;
    bool editable() const { return editable_; }
    bool canSave() const { return editable_ || !linePath_.isEmpty(); }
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
    void shapeChanged();
    void nameChanged();
    void descriptionChanged();
    void savingChanged();

private:
    void setSaving(bool on);
    // The radius of a circle put at `centre`: kNewCirclePixels on the editor's map.
    double newCircleRadius(const QGeoCoordinate& centre) const;
    // The area text to save, or nothing after a toast that says why not.
    std::optional<QString> areaToSave();

    QPointer<GeofencesControllers> store_;
    QPointer<GeofencesMapController> mapController_;
    QPointer<BaseMapController> baseMap_;
    QPointer<Navigator> navigator_;
    QPointer<ToastService> toasts_;
    PolygonEditor* editor_;       // a child
    CircleEditor* circleEditor_;  // a child
    QList<QGeoCoordinate> linePath_;
    bool circle_ = false;
    std::optional<GeofenceModel> selected_;
    QString name_;
    QString description_;
    bool started_ = false;
    // The drawing changed since the screen opened: an edited geofence whose shape was not
    // touched is saved with its area text exactly as read.
    bool shapeEdited_ = false;
    bool editable_ = true;
    bool saving_ = false;
};
