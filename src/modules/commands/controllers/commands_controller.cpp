#include "modules/commands/controllers/commands_controller.h"

#include <QDebug>

#include "base/scheduler.h"
#include "core/container/attempt.h"
#include "core/container/service_container.h"
#include "core/services/account_rights.h"
#include "core/services/server_refusal.h"
#include "core/services/toast_service.h"
#include "data/errors/app_exception.h"
#include "data/utils/commands_utils.h"
#include "data/utils/palette.h"
#include "modules/commands/repositories/commands_repository.h"

namespace {
const QString kEngineStop = QStringLiteral("engineStop");
const QString kEngineResume = QStringLiteral("engineResume");

// Sends the command and says how it left, or nothing when it did not. A failure is said even
// when the screen has gone: the user must know the command did not leave.
QCoro::Task<std::optional<CommandsRepository::Sent>> sendCommand(
    std::shared_ptr<CommandsRepository> repository, std::shared_ptr<ToastService> toasts,
    qint64 deviceId, QString type) {
    try {
        co_return co_await repository->sendCommandToDevice(deviceId, type);
    } catch (const std::exception& e) {
        toasts->showError(
            ServerRefusal::describe(QStringLiteral("No se pudo enviar el comando"), e));
        co_return std::nullopt;
    }
}
}  // namespace

CommandsController::CommandsController(ServiceContainer& container)
    : repository_(container.find<CommandsRepository>()),
      devices_(container.find<DevicesController>()),
      scheduler_(container.find<Scheduler>()),
      toasts_(container.find<ToastService>()) {
    if (const auto& device = devices_->selectedDevice()) {
        deviceId_ = device->id;
        deviceName_ = device->name;
    }
    rights_ = AccountRights::in(container);
    if (rights_)
        connect(rights_.get(), &AccountRights::changed, this, &CommandsController::rightsChanged);
    // The screen follows the device it was opened for, whatever is selected later.
    connect(devices_.get(), &DevicesController::positionsChanged, this,
            &CommandsController::refreshResultArea);
    connect(devices_.get(), &DevicesController::devicesChanged, this,
            &CommandsController::deviceStateChanged);
    connect(devices_.get(), &DevicesController::eventsArrived, this,
            &CommandsController::eventsArrived);
    refreshResultArea();
}

CommandsController::~CommandsController() = default;

void CommandsController::onReady() {
    _initApp();
}

void CommandsController::onClose() {
    // The wait ends with the screen: no timer acts on a closed controller.
    responseTimer_.reset();
    // Drops both connections made in the constructor, so later store changes no longer reach this
    // controller.
    disconnect(devices_.get(), nullptr, this, nullptr);
}

void CommandsController::_initApp() {
    if (!hasDevice()) return;
    startGetSavedCommandsSuportedByDevice(deviceId_);
    const PositionModel* position = devices_->getPosition(deviceId_);
    if (position && position->attributes.blocked) {
        setEngineState(*position->attributes.blocked ? EngineState::engineStop
                                                     : EngineState::engineResume);
    } else {
        setEngineState(EngineState::unknown);
    }
}

QCoro::Task<void> CommandsController::startGetSavedCommandsSuportedByDevice(qint64 deviceId) {
    auto waiting =
        whenOpen(attempt([repository = repository_, deviceId] {
                     return repository->getCommandsSuportedByDevice(deviceId);
                 }),
                 [this](Attempt<std::vector<CommandTypeModel>> reply) {
                     std::vector<CommandTypeModel> types;
                     // take() either gives the list or throws, so a failed request is handled
                     // here, inside the callback.
                     try {
                         types = reply.take();
                     } catch (const std::exception&) {
                         toasts_->showError(QStringLiteral("No se pudo obtener los comandos"));
                         return;
                     }
                     for (const auto& type : types) {
                         // The flag only goes from false to true, so the signal is emitted once
                         // even when both engine types are listed.
                         if ((type.type == kEngineStop || type.type == kEngineResume) &&
                             !hasEngineCommands_) {
                             hasEngineCommands_ = true;
                             emit hasEngineCommandsChanged();
                         }
                     }
                 });
    co_await std::move(waiting);
}

QCoro::Task<void> CommandsController::toggleEngine(qint64 deviceId, QString type) {
    const quint64 answersBefore = answersSeen_;
    auto waiting =
        whenOpen(sendCommand(repository_, toasts_, deviceId, type),
                 [this, answersBefore](std::optional<CommandsRepository::Sent> sent) {
                     if (!sent) return;
                     responseTimer_.reset();
                     setEngineState(EngineState::unknown);
                     if (*sent == CommandsRepository::Sent::queued) {
                         // The server sends it when the device next connects, however long that
                         // takes: no time limit until then.
                         queued_ = true;
                         const QString text =
                             QStringLiteral("Comando en cola: se enviará cuando %1 se conecte")
                                 .arg(deviceName_);
                         setStatusMessage(text);
                         toasts_->showSuccess(text);
                         setWaiting(answersSeen_ == answersBefore);
                         return;
                     }
                     queued_ = false;
                     startResponseWait(answersBefore);
                     setStatusMessage(QStringLiteral("Comando enviado, esperando respuesta..."));
                     setWaiting(responseTimer_ != nullptr);
                 });
    co_await std::move(waiting);
}

void CommandsController::startResponseWait(quint64 answersBefore) {
    responseTimer_.reset();
    // A device can answer before the server's reply to the send reaches us: that answer ends
    // the wait before it starts.
    if (answersSeen_ == answersBefore)
        responseTimer_ = scheduler_->singleShot(kResponseWait, [this] { onResponseTimeout(); });
}

void CommandsController::eventsArrived(const std::vector<EventModel>& events) {
    for (const EventModel& event : events) {
        if (event.deviceId != deviceId_ || event.type != QLatin1String("queuedCommandSent"))
            continue;
        if (!queued_) continue;
        // The device connected and got the command: now its answer is waited for, a minute.
        queued_ = false;
        startResponseWait(answersSeen_);
        setStatusMessage(
            QStringLiteral("Comando enviado a %1, esperando respuesta...").arg(deviceName_));
        setWaiting(true);
    }
}

// An answer that comes after this still updates the result area, but stopTimer then finds no timer
// and returns.
void CommandsController::onResponseTimeout() {
    responseTimer_.reset();
    qInfo().noquote() << QStringLiteral("⏰ Se cumplió el minuto");
    setStatusMessage(QStringLiteral("No se recibió respuesta del dispositivo"));
    setWaiting(false);
}

void CommandsController::stopTimer() {
    if (!responseTimer_ || !responseTimer_->isActive()) return;
    responseTimer_.reset();
    setWaiting(false);
}

void CommandsController::askConfirmation(const QString& type) {
    setPendingCommand(type);
}

void CommandsController::confirm() {
    if (pendingCommand_.isEmpty() || !hasDevice() || !canSend()) return;
    const QString type = pendingCommand_;
    setPendingCommand(QString());
    toggleEngine(deviceId_, type);
}

void CommandsController::cancelConfirmation() {
    setPendingCommand(QString());
}

QString CommandsController::confirmQuestion() const {
    return pendingCommand_ == kEngineResume
               ? QStringLiteral("¿Estás seguro de que deseas encender el motor de %1?")
                     .arg(deviceName_)
               : QStringLiteral("¿Estás seguro de que deseas apagar el motor de %1?")
                     .arg(deviceName_);
}

QString CommandsController::confirmWarning() const {
    if (!hasDevice() || deviceOnline()) return {};
    return QStringLiteral(
               "%1 no está en línea: el comando quedará en cola y se enviará cuando se conecte.")
        .arg(deviceName_);
}

bool CommandsController::deviceOnline() const {
    const DeviceModel* device = devices_->getDeviceById(deviceId_);
    return device && device->status == Status::online;
}

QString CommandsController::sendReason() const {
    return rights_ ? rights_->commandsReason() : QString();
}

QString CommandsController::engineLine() const {
    return engineStopped_ ? QStringLiteral("El motor está actualmente apagado.")
                          : QStringLiteral("El motor está actualmente encendido.");
}

QColor CommandsController::engineLineColor() const {
    return QColor(engineStopped_ ? palette::red() : palette::green());
}

QString CommandsController::resultText() const {
    return result_ ? getReadableCommandResultType(*result_) : QString();
}

void CommandsController::refreshResultArea() {
    const PositionModel* position = hasDevice() ? devices_->getPosition(deviceId_) : nullptr;
    const bool stopped = position && position->attributes.blocked.value_or(false);
    std::optional<QString> result = position ? position->attributes.result : std::nullopt;
    // A new position carrying the device's answer ends the wait. A send made while an older
    // answer is still the newest position waits for the next one.
    const std::optional<qint64> positionId =
        position ? std::optional<qint64>(position->id) : std::nullopt;
    if (positionId != shownPositionId_) {
        shownPositionId_ = positionId;
        if (result) {
            ++answersSeen_;
            stopTimer();
            if (std::exchange(queued_, false)) setWaiting(false);
        }
    }
    if (stopped == engineStopped_ && result == result_) return;
    engineStopped_ = stopped;
    result_ = std::move(result);
    emit resultAreaChanged();
}

// This setter and the three below store the value before they emit, so a slot reading the property
// sees the new one; an equal value emits nothing.
void CommandsController::setEngineState(EngineState state) {
    if (engineState_ == state) return;
    engineState_ = state;
    emit engineStateChanged();
}

void CommandsController::setStatusMessage(const QString& message) {
    if (statusMessage_ == message) return;
    statusMessage_ = message;
    emit statusMessageChanged();
}

void CommandsController::setWaiting(bool waiting) {
    if (isWaitingResponse_ == waiting) return;
    isWaitingResponse_ = waiting;
    emit isWaitingResponseChanged();
}

void CommandsController::setPendingCommand(const QString& type) {
    if (pendingCommand_ == type) return;
    pendingCommand_ = type;
    emit pendingCommandChanged();
}
