#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QList>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/container/controller.h"
#include "core/services/account_rights.h"
#include "records/models/geofence_model.h"
#include "records/utils/lat_lng.h"

class GeofenceListModel;
class GeofenceRepository;
class ServiceContainer;
class SessionWatch;

// The signed-in user's geofences, for the whole session.
class GeofencesControllers : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(int count READ count NOTIFY geofencesChanged)
    Q_PROPERTY(GeofenceListModel* list READ list CONSTANT)
    // Creating and editing geofences and links; the reason when the account may not.
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY rightsChanged)
    Q_PROPERTY(QString editReason READ editReason NOTIFY rightsChanged)
public:
    explicit GeofencesControllers(ServiceContainer& container);
    ~GeofencesControllers() override;

    // Loads the user's geofences; false (with a toast) on any failure, keeping the old list.
    // Refused because the session was lost, it stays loading without a toast and loads again
    // once the session is resumed (the device's links the same).
    QCoro::Task<bool> fetchGeofences();
    // Creates a geofence with this area text; the list gets the server's record.
    QCoro::Task<void> fetchCreateGeofence(std::optional<QString> description, QString name,
                                          QString area);
    // The same with a polygon's points (convertPointsToStringArea; a refusal ends the wait with
    // its AppException).
    QCoro::Task<void> fetchCreateGeofence(std::optional<QString> description, QString name,
                                          QList<LatLng> points);
    // `geofence` is the record as read; only its name, description and area change.
    QCoro::Task<void> fetchUpdateGeofence(std::optional<QString> description,
                                          GeofenceModel geofence, QString name, QString area);
    QCoro::Task<void> fetchUpdateGeofence(std::optional<QString> description,
                                          GeofenceModel geofence, QString name,
                                          QList<LatLng> points);

    // The selected device's links (the device store's selection; none: the query carries no
    // device). A failure keeps the earlier links and shows a toast. Only the newest load
    // applies, and only while its device is still the selected one.
    QCoro::Task<void> fetchDeviceGeofences();
    // Link and unlink change `deviceGeofences` only once the server confirmed, and only while
    // `deviceId` is still the selected device; a refusal shows a toast and changes nothing.
    // While one waits, its geofence is busy (isLinkBusy).
    QCoro::Task<void> linkDeviceToGeofence(qint64 deviceId, GeofenceModel geofence);
    QCoro::Task<void> unlinkDeviceFromGeofence(qint64 deviceId, GeofenceModel geofence);
    // The check box of a card: links or unlinks the store's geofence `geofenceId` for the
    // selected device, without waiting. Ignored while that geofence's request is busy.
    Q_INVOKABLE void setLinked(double geofenceId, bool linked);
    // Starts a load of the list without waiting (the list screen, each time it is built).
    Q_INVOKABLE void reload();
    // Starts a load of the selected device's links without waiting.
    Q_INVOKABLE void reloadDeviceGeofences();
    // Sets `selectedGeofence` to the listed geofence `geofenceId` (none when not listed).
    Q_INVOKABLE void selectGeofence(double geofenceId);

    const std::vector<GeofenceModel>& geofences() const { return geofences_; }
    const std::vector<GeofenceModel>& deviceGeofences() const { return deviceGeofences_; }
    bool isLinked(qint64 geofenceId) const;
    bool isLinkBusy(qint64 geofenceId) const { return busyLinks_.contains(geofenceId); }
    GeofenceListModel* list() const { return list_; }
    // Whether the editor can change this area's shape: a polygon it reads as points, or a
    // circle. A corridor (LINESTRING), another shape or text in another form cannot be edited
    // here.
    static bool isEditableArea(const QString& area);
    int count() const { return static_cast<int>(geofences_.size()); }
    bool isLoading() const { return isLoading_; }
    std::optional<GeofenceModel> selectedGeofence;
    // The selected geofence's polygon (parsePolygon), none without a selection.
    QList<LatLng> selectedGeofencePoints() const;

    QString editReason() const { return rights_ ? rights_->editReason() : QString(); }
    bool canEdit() const { return editReason().isEmpty(); }

signals:
    void rightsChanged();
    void geofencesChanged();
    void deviceGeofencesChanged();
    void isLoadingChanged();

private:
    std::shared_ptr<AccountRights> rights_;
    std::shared_ptr<SessionWatch> sessionWatch_;
    void setLoading(bool on);
    // A load that just failed runs `again` once the lost session is resumed (true), only
    // while this controller is open; false when the session is not lost.
    bool retryWhenResumed(std::function<void()> again);
    // The selected device's id, or none.
    std::optional<qint64> selectedDeviceId() const;
    void setLinkBusy(qint64 geofenceId, bool busy);

    ServiceContainer& container_;
    std::shared_ptr<GeofenceRepository> repository_;
    std::vector<GeofenceModel> geofences_;
    std::vector<GeofenceModel> deviceGeofences_;
    GeofenceListModel* list_;  // a child
    bool isLoading_ = true;
    quint64 linksLoad_ = 0;   // the newest load of the device's links
    QSet<qint64> busyLinks_;  // geofences whose link or unlink waits for the server
};
