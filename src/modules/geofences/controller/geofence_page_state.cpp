#include "modules/geofences/controller/geofence_page_state.h"

#include <QColor>
#include <cmath>

#include "core/services/server_refusal.h"
#include "data/errors/app_exception.h"
#include "data/errors/error_cause.h"
#include "data/utils/geofence_area.h"
#include "data/utils/number_text.h"
#include "data/utils/palette.h"
#include "map/geodesy.h"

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

void showToast(ToastService* toasts, const QString& title, const QString& text,
               const QString& colour) {
    if (toasts) toasts->show(title, text, toastColor(colour));
}

}  // namespace

GeofencePageState::GeofencePageState(QObject* parent)
    : QObject(parent), editor_(new PolygonEditor(this)), circleEditor_(new CircleEditor(this)) {
    connect(editor_, &PolygonEditor::pointsChanged, this, &GeofencePageState::pointsChanged);
    connect(editor_, &PolygonEditor::pointsChanged, this, &GeofencePageState::shapeChanged);
    connect(circleEditor_, &CircleEditor::circleChanged, this, &GeofencePageState::shapeChanged);
    const auto edited = [this] {
        if (started_) shapeEdited_ = true;
    };
    connect(editor_, &PolygonEditor::pointsChanged, this, edited);
    connect(circleEditor_, &CircleEditor::circleChanged, this, edited);
}

GeofencePageState::~GeofencePageState() {
    // Leaving the screen clears the selection it opened with (not one made since).
    if (store_ && store_->selectedGeofence && selected_ &&
        store_->selectedGeofence->id == selected_->id)
        store_->selectedGeofence.reset();
}

void GeofencePageState::start() {
    if (started_ || !store_) return;
    selected_ = store_->selectedGeofence;
    if (selected_) {
        editable_ = GeofencesControllers::isEditableArea(selected_->area);
        if (const auto circle = parseCircle(selected_->area)) {
            circle_ = true;
            circleEditor_->setCircle(
                QGeoCoordinate(circle->centre.latitude, circle->centre.longitude), circle->radius);
        } else {
            editor_->setPoints(coordinates(store_->selectedGeofencePoints()));
            if (!editable_) linePath_ = coordinates(parseLine(selected_->area));
        }
        setName(selected_->name);
        setDescription(selected_->description.value_or(QString()));
    }
    // What the editors were given above is the area as read, not an edit.
    started_ = true;
    emit started();
    emit shapeChanged();
}

// Only the flag flips: each editor keeps its contents, so a half-drawn polygon is still there
// after switching to the circle and back.
void GeofencePageState::setCircle(bool circle) {
    if (circle == circle_ || !canChooseShape()) return;
    circle_ = circle;
    emit shapeChanged();
}

QString GeofencePageState::radiusText() const {
    if (!circle_) return {};
    if (!circleEditor_->hasCircle())
        return QStringLiteral("Toca el mapa para poner el centro del círculo");
    const double metres = circleEditor_->radius();
    if (metres < 1000) return QStringLiteral("Radio: %1 m").arg(std::llround(metres));
    return QStringLiteral("Radio: ") + formatFixed(metres / 1000, 2) + QStringLiteral(" km");
}

// Measures kNewCirclePixels to the right of the centre on the screen and turns that into whole
// metres, so a new circle looks about the same size at any zoom. If those pixels span 240.4 m, the
// radius is 240.
double GeofencePageState::newCircleRadius(const QGeoCoordinate& centre) const {
    const MapView* view = mapController_ && mapController_->mapController()
                              ? mapController_->mapController()->view()
                              : nullptr;
    if (!view) return kNewCircleMetres;
    const QPointF at = view->coordinateToScreen(centre);
    const QGeoCoordinate edge = view->screenToCoordinate(at + QPointF(kNewCirclePixels, 0));
    const double metres = std::round(Geodesy::distance(centre, edge));
    // An invalid edge point or a distance that rounds to 0 falls back to kNewCircleMetres, as does
    // having no view.
    return edge.isValid() && metres >= 1 ? metres : kNewCircleMetres;
}

QString GeofencePageState::drawHint() const {
    if (selected_ || !editable_) return {};
    if (circle_) {
        return circleEditor_->hasCircle()
                   ? QString()
                   : QStringLiteral(
                         "Toca el mapa para poner el centro del círculo; luego arrastra "
                         "su borde para cambiar el radio.");
    }
    if (editor_->points().size() >= 3) return {};
    return QStringLiteral(
        "Toca el mapa para añadir los puntos de la geocerca (al menos 3). "
        "Arrastra un punto para moverlo o mantenlo pulsado para quitarlo.");
}

QString GeofencePageState::title() const {
    return selected_ ? QStringLiteral("Editar: ") + selected_->name
                     : QStringLiteral("Nueva Geocerca");
}

QString GeofencePageState::notEditableText() const {
    return linePath_.isEmpty() ? QStringLiteral(
                                     "Esta geocerca no es un polígono ni un círculo: su forma no "
                                     "se puede editar aquí.")
                               : QStringLiteral("Corredor: su trazo no se puede editar aquí.");
}

void GeofencePageState::onMapReady() {
    if (!mapController_) return;
    if (circle_)
        mapController_->centerAllDevices(circleEditor_->ring());
    else if (!linePath_.isEmpty())
        mapController_->centerAllDevices(linePath_);
    else if (!editor_->points().isEmpty())
        mapController_->centerAllDevices(editor_->points());
    else if (!selected_ && baseMap_ && baseMap_->sharedView() && mapController_->mapController())
        // A new geofence is drawn where the dispatcher was looking.
        mapController_->mapController()->move(baseMap_->sharedView()->center,
                                              baseMap_->sharedView()->zoom);
}

void GeofencePageState::onTap(const QGeoCoordinate& point) {
    if (!editable_ || !point.isValid()) return;
    if (circle_) {
        if (circleEditor_->hasCircle())
            circleEditor_->moveCentre(point);
        else
            circleEditor_->setCircle(point, newCircleRadius(point));
        return;
    }
    auto points = editor_->points();
    points.append(point);
    editor_->setPoints(points);
}

void GeofencePageState::closePolygon() {
    auto points = editor_->points();
    // Three distinct vertices also mean the list is not empty, which first() and last() need.
    if (distinctVertexCount(latLngs(points)) < 3) return;
    const QGeoCoordinate& first = points.first();
    const QGeoCoordinate& last = points.last();
    // An already closed ring is left alone, so repeated saves do not pile up vertices: A, B, C
    // becomes A, B, C, A and stays so.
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

std::optional<QString> GeofencePageState::areaToSave() {
    const auto refuse = [this](const QString& text, const QString& colour) {
        showToast(toasts_, QStringLiteral("Error"), text, colour);
        return std::nullopt;
    };
    // A corridor keeps its area as read, and so does a polygon or circle whose shape was not
    // touched: the text goes back as the server (or another client) wrote it, its spacing,
    // an open ring or a third coordinate included.
    if (!editable_ || (selected_ && !shapeEdited_))
        return selected_ ? std::optional(selected_->area) : std::nullopt;
    try {
        if (circle_) {
            if (!circleEditor_->hasCircle())
                return refuse(QStringLiteral("Toca el mapa para poner el centro del círculo"),
                              palette::orange());
            const QGeoCoordinate centre = circleEditor_->centre();
            return convertCircleToStringArea(
                {{centre.latitude(), centre.longitude()}, circleEditor_->radius()});
        }
        // Three distinct vertices: a ring closed by an earlier save and then cut down to two
        // points is no polygon.
        if (distinctVertexCount(latLngs(editor_->points())) < 3)
            return refuse(QStringLiteral("Una geocerca debe tener al menos 3 puntos"),
                          palette::orange());
        return convertPointsToStringArea(latLngs(editor_->points()));
    } catch (const AppException& e) {
        return refuse(QStringLiteral("No se pudo guardar la geocerca: ") + errorText(e),
                      palette::red());
    }
}

QCoro::Task<void> GeofencePageState::saveGeofence() {
    if (saving_ || !canSave() || !store_ || !store_->canEdit()) co_return;
    if (editable_ && !circle_ && (!selected_ || shapeEdited_)) closePolygon();
    const QString name = name_.trimmed();
    const QString description = description_.trimmed();
    QPointer<ToastService> toasts = toasts_;
    const auto toast = [&toasts](const QString& title, const QString& text, const QString& colour) {
        showToast(toasts, title, text, colour);
    };
    if (name.isEmpty()) {
        toast(QStringLiteral("Error"), QStringLiteral("El nombre es obligatorio"), palette::red());
        co_return;
    }
    const std::optional<QString> area = areaToSave();
    if (!area) co_return;
    QPointer<GeofencePageState> self(this);
    QPointer<GeofencesControllers> store = store_;
    const std::optional<GeofenceModel> selected = selected_;
    setSaving(true);
    try {
        if (!selected) {
            co_await store->fetchCreateGeofence(description, name, *area);
            toast(QStringLiteral("Éxito"), QStringLiteral("Geocerca creada correctamente"),
                  palette::green());
        } else {
            // An empty field over a geofence that had no description leaves it without one.
            const std::optional<QString> edited = description.isEmpty() && !selected->description
                                                      ? std::nullopt
                                                      : std::optional(description);
            co_await store->fetchUpdateGeofence(edited, *selected, name, *area);
            toast(QStringLiteral("Éxito"), QStringLiteral("Geocerca actualizada correctamente"),
                  palette::green());
        }
    } catch (const ServerRefusal& e) {
        toast(QStringLiteral("Error"),
              ServerRefusal::describe(QStringLiteral("No se pudo guardar la geocerca"), e),
              palette::red());
        if (self) setSaving(false);
        co_return;
    } catch (const AppException& e) {
        toast(QStringLiteral("Error"),
              QStringLiteral("No se pudo guardar la geocerca: ") + errorText(e), palette::red());
        if (self) setSaving(false);
        co_return;
    }
    if (!self) co_return;  // the screen was left meanwhile
    setSaving(false);
    if (store) store->selectedGeofence.reset();
    if (navigator_) navigator_->back();
}
