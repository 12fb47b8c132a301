/*
 * Drives the engine stop and resume screen. A command goes from askConfirmation through confirm to
 * toggleEngine, which sends it and, on success, starts a one-shot timer. Signals from the device
 * store run refreshResultArea, which updates the shown engine state and ends the wait when a new
 * position carries a result. The two paths share answersSeen_: toggleEngine compares it across the
 * send, so an answer that overtakes the server's reply is not waited for again.
 */
#include "modules/commands/controllers/commands_controller.h"

#include <QDebug>

#include "base/scheduler.h"
#include "core/container/attempt.h"
#include "core/container/service_container.h"
#include "core/services/toast_service.h"
#include "data/errors/app_exception.h"
#include "data/utils/commands_utils.h"
#include "data/utils/palette.h"
#include "modules/commands/repositories/commands_repository.h"

namespace {
const QString kEngineStop = QStringLiteral("engineStop");
const QString kEngineResume = QStringLiteral("engineResume");

// Sends the command and says whether it left. A failure is said even when the screen has
// gone: the user must know the command did not leave.
QCoro::Task<bool> sendCommand(std::shared_ptr<CommandsRepository> repository,
                              std::shared_ptr<ToastService> toasts, qint64 deviceId, QString type) {
    // The coroutine's own shared_ptr parameters keep the repository and the toasts alive if the
    // controller goes while the request runs.
    try {
        co_await repository->sendCommandToDevice(deviceId, type);
    } catch (const std::exception&) {
        toasts->showError(QStringLiteral("No se pudo enviar el comando"));
        co_return false;
    }
    co_return true;
}
}  // namespace

// The device id and name are copied once, so confirm keeps sending to this device when the
// selection changes; with no selection the id stays 0 and hasDevice is false. The closing refresh
// fills the result area from the position already in the store, without waiting for a signal.
CommandsController::CommandsController(ServiceContainer& container)
    : repository_(container.find<CommandsRepository>()),
      devices_(container.find<DevicesController>()),
      scheduler_(container.find<Scheduler>()),
      toasts_(container.find<ToastService>()) {
    if (const auto& device = devices_->selectedDevice()) {
        deviceId_ = device->id;
        deviceName_ = device->name;
    }
    connect(devices_.get(), &DevicesController::positionsChanged, this,
            &CommandsController::refreshResultArea);
    connect(devices_.get(), &DevicesController::selectedDeviceChanged, this,
            &CommandsController::refreshResultArea);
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
    const auto& device = devices_->selectedDevice();
    if (!device) return;
    // QCoro tasks start when called, so the load runs on its own while the engine state is set
    // from the stored position.
    startGetSavedCommandsSuportedByDevice(device->id);
    const PositionModel* position = devices_->getPosition(device->id);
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
    // Taken before the request leaves. With 2 answers here and 3 when the reply arrives, the
    // answer is already in and no timer starts; with 2 and 2 the wait begins.
    const quint64 answersBefore = answersSeen_;
    auto waiting = whenOpen(
        sendCommand(repository_, toasts_, deviceId, type), [this, answersBefore](bool sent) {
            if (!sent) return;
            // Drops the wait of an earlier send, so its timeout cannot end this one.
            responseTimer_.reset();
            // A device can answer before the server's reply to the send reaches
            // us: that answer ends the wait before it starts.
            if (answersSeen_ == answersBefore)
                responseTimer_ =
                    scheduler_->singleShot(kResponseWait, [this] { onResponseTimeout(); });
            setEngineState(EngineState::unknown);
            setStatusMessage(QStringLiteral("Comando enviado, esperando respuesta..."));
            // Follows the timer, so the flag is false when the answer came before the reply.
            setWaiting(responseTimer_ != nullptr);
        });
    co_await std::move(waiting);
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
    if (pendingCommand_.isEmpty() || !hasDevice()) return;
    // Copied because the next line empties the field. Clearing before the send means a second
    // confirm finds nothing to send.
    const QString type = pendingCommand_;
    setPendingCommand(QString());
    toggleEngine(deviceId_, type);
}

void CommandsController::cancelConfirmation() {
    setPendingCommand(QString());
}

// Whatever is not engineResume, the empty text included, gets the stop question.
QString CommandsController::confirmQuestion() const {
    return pendingCommand_ == kEngineResume
               ? QStringLiteral("¿Estás seguro de que deseas encender el motor?")
               : QStringLiteral("¿Estás seguro de que deseas apagar el motor?");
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
    const auto& device = devices_->selectedDevice();
    const PositionModel* position = device ? devices_->getPosition(device->id) : nullptr;
    const bool stopped = position && position->attributes.blocked.value_or(false);
    std::optional<QString> result = position ? position->attributes.result : std::nullopt;
    // A new position carrying the device's answer ends the wait. A send made while an older
    // answer is still the newest position waits for the next one.
    const std::optional<qint64> positionId =
        position ? std::optional<qint64>(position->id) : std::nullopt;
    // Answers are told apart by position id, not by text: ids 7 and 8 with the same result count
    // as two answers, while a repeated signal for 7 counts none.
    if (positionId != shownPositionId_) {
        shownPositionId_ = positionId;
        if (result) {
            ++answersSeen_;
            stopTimer();
        }
    }
    // Comes after the answer check because a result equal to the last one must still end the wait,
    // though nothing shown changes.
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
