#include "modules/devices/controllers/device_form_controller.h"

#include <QDebug>

#include "core/container/service_container.h"
#include "core/routing/navigator.h"
#include "core/services/server_refusal.h"
#include "core/services/toast_service.h"
#include "data/errors/app_exception.h"
#include "data/errors/error_cause.h"
#include "data/repositories/devices_repository.h"
#include "modules/devices/controllers/devices_controller.h"

namespace {

// The save itself, whatever becomes of the form meanwhile: the server's record goes to the
// store, and a toast says how it went. Yields whether the server took the change.
QCoro::Task<bool> saveDevice(std::shared_ptr<DevicesRepository> repository,
                             std::shared_ptr<DevicesController> devices,
                             std::shared_ptr<ToastService> toasts, qint64 id,
                             nlohmann::ordered_json body, std::optional<qint64> selectionAtSave,
                             QString failure, QString line) {
    DeviceModel updated;
    try {
        updated = co_await repository->updateDevice(id, std::move(body));
    } catch (const ServerRefusal& e) {
        toasts->showError(ServerRefusal::describe(failure.chopped(2), e));
        co_return false;
    } catch (const AppException& e) {
        toasts->showError(failure + errorText(e));
        co_return false;
    }
    // The server holds the change now: the store takes it even if the form was left meanwhile,
    // but a selection the user made since the save began stays as it is.
    const std::optional<qint64> selectionNow =
        devices->hasSelection() ? std::optional(devices->selectedDeviceId()) : std::nullopt;
    if (selectionNow == selectionAtSave)
        devices->updateDeviceInList(std::move(updated));
    else
        devices->replaceDevice(std::move(updated));
    toasts->showSuccess(QStringLiteral("Dispositivo actualizado correctamente"));
    qInfo().noquote() << line;
    co_return true;
}

}  // namespace

const QList<DeviceCategory>& DeviceFormController::categoryChoices() {
    static const QList<DeviceCategory> choices = {
        {QStringLiteral("Animal"), QStringLiteral("animal")},
        {QStringLiteral("Bicicleta"), QStringLiteral("bicycle")},
        {QStringLiteral("Bote"), QStringLiteral("boat")},
        {QStringLiteral("Autobús"), QStringLiteral("bus")},
        {QStringLiteral("Camper"), QStringLiteral("camper")},
        {QStringLiteral("Carro"), QStringLiteral("car")},
        {QStringLiteral("Grúa"), QStringLiteral("crane")},
        {QStringLiteral("Predeterminado"), QStringLiteral("default")},
        {QStringLiteral("Helicóptero"), QStringLiteral("helicopter")},
        {QStringLiteral("Motocicleta"), QStringLiteral("motorcycle")},
        {QStringLiteral("Persona"), QStringLiteral("person")},
        {QStringLiteral("Avión"), QStringLiteral("plane")},
        {QStringLiteral("Scooter"), QStringLiteral("scooter")},
        {QStringLiteral("Barco"), QStringLiteral("ship")},
        {QStringLiteral("Tractor"), QStringLiteral("tractor")},
        {QStringLiteral("Tráiler"), QStringLiteral("trailer")},
        {QStringLiteral("Tren"), QStringLiteral("train")},
        {QStringLiteral("Tranvía"), QStringLiteral("tram")},
        {QStringLiteral("Camión"), QStringLiteral("truck")},
        {QStringLiteral("Furgoneta"), QStringLiteral("van")},
    };
    return choices;
}

DeviceFormController::DeviceFormController(ServiceContainer& container)
    : container_(container),
      devices_(container.find<DevicesController>()),
      repository_(container.find<DevicesRepository>()),
      toasts_(container.find<ToastService>()) {
    rights_ = AccountRights::in(container);
    if (rights_)
        connect(rights_.get(), &AccountRights::changed, this, &DeviceFormController::rightsChanged);
}

DeviceFormController::~DeviceFormController() = default;

void DeviceFormController::onInit() {
    const auto& device = devices_->selectedDevice();
    if (!device) return;
    hasDevice_ = true;
    deviceId_ = device->id;
    name_ = device->name;
    uniqueId_ = device->uniqueId;
    model_ = device->model.value_or(QString());
    // A device without a category shows no choice, and sends null unless one is picked.
    if (!device->categoryNull) selectedCategory_ = device->category;
}

void DeviceFormController::setName(const QString& text) {
    if (name_ == text) return;
    name_ = text;
    emit nameChanged();
}

void DeviceFormController::setModel(const QString& text) {
    if (model_ == text) return;
    model_ = text;
    emit modelChanged();
}

int DeviceFormController::selectedCategoryIndex() const {
    if (!selectedCategory_) return -1;
    const auto& choices = categoryChoices();
    for (qsizetype i = 0; i < choices.size(); ++i)
        if (choices[i].value == *selectedCategory_) return int(i);
    return -1;
}

void DeviceFormController::setCategory(const QString& value) {
    if (selectedCategory_ == value) return;
    selectedCategory_ = value;
    emit selectedCategoryChanged();
}

void DeviceFormController::submit() {
    if (saving_ || !canSave()) return;
    save();
}

QCoro::Task<void> DeviceFormController::save() {
    if (name_.isEmpty() || uniqueId_.isEmpty()) {
        toasts_->showError(QStringLiteral("Todos los campos son obligatorios"));
        co_return;
    }
    const QString failure = QStringLiteral("No se pudo actualizar el dispositivo: ");
    // The device the form was opened for, as the store holds it now: the server replaces the
    // whole record, so every key the form does not edit goes back as it was read.
    const DeviceModel* selected = hasDevice_ ? devices_->getDeviceById(deviceId_) : nullptr;
    if (!selected) {
        toasts_->showError(
            failure + AppException(QStringLiteral("No hay dispositivo seleccionado")).toString());
        co_return;
    }
    const qint64 id = selected->id;
    nlohmann::ordered_json body = selected->toJson();
    body["id"] = id;
    body["name"] = name_.toStdString();
    body["uniqueId"] = uniqueId_.toStdString();
    // An untouched model field keeps what was read (an empty text stays empty, not null).
    if (model_ != selected->model.value_or(QString()))
        body["model"] = model_.isEmpty() ? nlohmann::ordered_json()
                                         : nlohmann::ordered_json(model_.toStdString());
    body["category"] = selectedCategory_ ? nlohmann::ordered_json(selectedCategory_->toStdString())
                                         : nlohmann::ordered_json();
    const QString line =
        QStringLiteral("Nombre: %1, IMEI: %2, Modelo: %3, Categoría: %4")
            .arg(name_, uniqueId_, model_, selectedCategory_.value_or(QStringLiteral("null")));

    const std::optional<qint64> selectionAtSave =
        devices_->hasSelection() ? std::optional(devices_->selectedDeviceId()) : std::nullopt;
    setSaving(true);
    // What the save leads to beyond this form happens whether or not the form is still open;
    // the form's own flag and leaving the screen only while it is.
    auto waiting = whenOpen(saveDevice(repository_, devices_, toasts_, id, std::move(body),
                                       selectionAtSave, failure, line),
                            [this](bool saved) {
                                setSaving(false);
                                if (saved) container_.find<Navigator>()->back();
                            });
    co_await std::move(waiting);
}

void DeviceFormController::setSaving(bool saving) {
    if (saving_ == saving) return;
    saving_ = saving;
    emit savingChanged();
}
