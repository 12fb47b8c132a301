#include "modules/geofences/controller/geofence_page_state.h"

#include <QColor>

#include "data/errors/app_exception.h"
#include "data/utils/geofence_area.h"
#include "data/utils/palette.h"

namespace {

QList<QGeoCoordinate> coordinates(const QList<LatLng>& points) {
    QList<QGeoCoordinate> out;
    out.reserve(points.size());
    for (const LatLng& p : points) out.append(QGeoCoordinate(p.latitude, p.longitude));
    return out;
}

QList<LatLng> latLngs(const QList<QGeoCoordinate>& points) {
    QList<LatLng> out;
    out.reserve(points.size());
    for (const QGeoCoordinate& p : points) out.append(LatLng{p.latitude(), p.longitude()});
    return out;
}

// A toast colour at 80 % opacity; the toast writes on it in white.
QColor toastColor(const QString& name) {
    QColor c(name);
    c.setAlphaF(0.8f);
    return c;
}

}  // namespace

GeofencePageState::GeofencePageState(QObject* parent)
    : QObject(parent), editor_(new PolygonEditor(this)) {
    connect(editor_, &PolygonEditor::pointsChanged, this, &GeofencePageState::pointsChanged);
}

GeofencePageState::~GeofencePageState() {
    // Leaving the screen clears the selection it opened with (not one made since).
    if (store_ && store_->selectedGeofence && selected_ &&
        store_->selectedGeofence->id == selected_->id)
        store_->selectedGeofence.reset();
}

void GeofencePageState::start() {
    if (started_ || !store_) return;
    started_ = true;
    selected_ = store_->selectedGeofence;
    if (selected_) {
        editable_ = GeofencesControllers::isEditableArea(selected_->area);
        editor_->setPoints(coordinates(store_->selectedGeofencePoints()));
        setName(selected_->name);
        setDescription(selected_->description.value_or(QString()));
    }
    emit started();
}

QString GeofencePageState::title() const {
    return selected_ ? QStringLiteral("Editar: ") + selected_->name
                     : QStringLiteral("Nueva Geocerca");
}

QString GeofencePageState::notEditableText() const {
    return QStringLiteral("Esta geocerca no es un polígono: su forma no se puede editar aquí.");
}

void GeofencePageState::onMapReady() {
    if (mapController_ && !editor_->points().isEmpty())
        mapController_->centerAllDevices(editor_->points());
}

void GeofencePageState::onTap(const QGeoCoordinate& point) {
    if (!editable_ || !point.isValid()) return;
    auto points = editor_->points();
    points.append(point);
    editor_->setPoints(points);
}

void GeofencePageState::closePolygon() {
    auto points = editor_->points();
    if (distinctVertexCount(latLngs(points)) < 3) return;
    const QGeoCoordinate& first = points.first();
    const QGeoCoordinate& last = points.last();
    if (first.latitude() == last.latitude() && first.longitude() == last.longitude()) return;
    points.append(first);
    editor_->setPoints(points);
}

void GeofencePageState::setName(const QString& name) {
    if (name_ == name) return;
    name_ = name;
    emit nameChanged();
}

void GeofencePageState::setDescription(const QString& description) {
    if (description_ == description) return;
    description_ = description;
    emit descriptionChanged();
}

void GeofencePageState::setSaving(bool on) {
    if (saving_ == on) return;
    saving_ = on;
    emit savingChanged();
}

void GeofencePageState::save() {
    // The task runs to its end on its own; it checks that this state still exists after its
    // wait.
    auto task = saveGeofence();
    Q_UNUSED(task);
}

QCoro::Task<void> GeofencePageState::saveGeofence() {
    if (saving_ || !editable_ || !store_) co_return;
    closePolygon();
    const QString name = name_.trimmed();
    const QString description = description_.trimmed();
    QPointer<ToastService> toasts = toasts_;
    const auto toast = [&toasts](const QString& title, const QString& text, const QString& colour) {
        if (toasts) toasts->show(title, text, toastColor(colour));
    };
    if (name.isEmpty()) {
        toast(QStringLiteral("Error"), QStringLiteral("El nombre es obligatorio"), palette::red());
        co_return;
    }
    // Three distinct vertices: a ring closed by an earlier save and then cut down to two
    // points is no polygon.
    if (distinctVertexCount(latLngs(editor_->points())) < 3) {
        toast(QStringLiteral("Error"), QStringLiteral("Una geocerca debe tener al menos 3 puntos"),
              palette::orange());
        co_return;
    }
    QPointer<GeofencePageState> self(this);
    QPointer<GeofencesControllers> store = store_;
    const QList<LatLng> points = latLngs(editor_->points());
    const std::optional<GeofenceModel> selected = selected_;
    setSaving(true);
    try {
        if (!selected) {
            co_await store->fetchCreateGeofence(description, name, points);
            toast(QStringLiteral("Éxito"), QStringLiteral("Geocerca creada correctamente"),
                  palette::green());
        } else {
            // An empty field over a geofence that had no description leaves it without one.
            const std::optional<QString> edited = description.isEmpty() && !selected->description
                                                      ? std::nullopt
                                                      : std::optional(description);
            co_await store->fetchUpdateGeofence(edited, *selected, name, points);
            toast(QStringLiteral("Éxito"), QStringLiteral("Geocerca actualizada correctamente"),
                  palette::green());
        }
    } catch (const AppException& e) {
        toast(QStringLiteral("Error"),
              QStringLiteral("No se pudo guardar la geocerca: ") + e.toString(), palette::red());
        if (self) setSaving(false);
        co_return;
    }
    if (!self) co_return;  // the screen was left meanwhile
    setSaving(false);
    if (store) store->selectedGeofence.reset();
    if (navigator_) navigator_->back();
}
