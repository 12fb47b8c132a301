#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QColor>
#include <QString>
#include <memory>

#include "base/scheduler_timer.h"
#include "core/container/controller.h"
#include "data/models/engine_state.h"
#include "modules/devices/controllers/devices_controller.h"

class AccountRights;
class CommandsRepository;
class Scheduler;
class ServiceContainer;
class ToastService;

// The engine command screen: engine stop and resume for the device selected when the screen
// opened, the one-minute wait for the device's answer, and the result area, which follows that
// device's newest position in the device store as it changes (another device selected
// meanwhile changes nothing here).
//
// The answer never comes back on the request: it arrives as the "result" attribute of a later
// position. Whenever the newest position carries one, the running wait ends. A command to a
// device that is not connected is queued by the server (202): the screen says so and waits,
// without a time limit, until the server sends it (event queuedCommandSent: the one-minute
// wait starts then) or the answer comes.
class CommandsController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    // The device the screen acts on, taken when the screen opened.
    Q_PROPERTY(bool hasDevice READ hasDevice CONSTANT)
    Q_PROPERTY(double deviceId READ deviceNumber CONSTANT)
    Q_PROPERTY(QString deviceName READ deviceName CONSTANT)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool hasEngineCommands READ hasEngineCommands NOTIFY hasEngineCommandsChanged)
    Q_PROPERTY(bool isWaitingResponse READ isWaitingResponse NOTIFY isWaitingResponseChanged)
    // The result area, from the selected device's newest position.
    Q_PROPERTY(bool engineStopped READ engineStopped NOTIFY resultAreaChanged)
    Q_PROPERTY(QString engineLine READ engineLine NOTIFY resultAreaChanged)
    Q_PROPERTY(QColor engineLineColor READ engineLineColor NOTIFY resultAreaChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultAreaChanged)
    Q_PROPERTY(QString resultText READ resultText NOTIFY resultAreaChanged)
    // The command waiting for the user's confirmation ("" when none).
    Q_PROPERTY(QString pendingCommand READ pendingCommand NOTIFY pendingCommandChanged)
    Q_PROPERTY(QString confirmQuestion READ confirmQuestion NOTIFY pendingCommandChanged)
    // Under the question, when the device is not connected: the command waits in the queue.
    Q_PROPERTY(QString confirmWarning READ confirmWarning NOTIFY deviceStateChanged)
    Q_PROPERTY(bool deviceOnline READ deviceOnline NOTIFY deviceStateChanged)
    // Whether the account may send commands, and why not ("" when it may).
    Q_PROPERTY(bool canSend READ canSend NOTIFY rightsChanged)
    Q_PROPERTY(QString sendReason READ sendReason NOTIFY rightsChanged)
public:
    static constexpr std::chrono::milliseconds kResponseWait{60000};

    explicit CommandsController(ServiceContainer& container);
    ~CommandsController() override;

    bool hasDevice() const { return deviceId_ != 0; }
    qint64 deviceId() const { return deviceId_; }
    double deviceNumber() const { return double(deviceId_); }
    QString deviceName() const { return deviceName_; }

    EngineState engineState() const { return engineState_; }
    bool hasEngineCommands() const { return hasEngineCommands_; }
    bool isWaitingResponse() const { return isWaitingResponse_; }
    QString statusMessage() const { return statusMessage_; }
    // True while a wait timer is running.
    bool hasResponseTimer() const { return responseTimer_ && responseTimer_->isActive(); }

    bool engineStopped() const { return engineStopped_; }
    QString engineLine() const;
    QColor engineLineColor() const;
    bool hasResult() const { return result_.has_value(); }
    QString resultText() const;

    QString pendingCommand() const { return pendingCommand_; }
    QString confirmQuestion() const;
    QString confirmWarning() const;
    bool deviceOnline() const;
    bool canSend() const { return sendReason().isEmpty(); }
    QString sendReason() const;
    // A command the server queued waits to be sent to the device.
    bool isQueued() const { return queued_; }

    // Loads the device's command types and notes whether engine commands are among them.
    QCoro::Task<void> startGetSavedCommandsSuportedByDevice(qint64 deviceId);
    // Sends one command; on success starts (or restarts) the wait for the answer.
    QCoro::Task<void> toggleEngine(qint64 deviceId, QString type);
    // Ends a running wait; statusMessage stays as it is.
    Q_INVOKABLE void stopTimer();

    // The confirmation of one command: askConfirmation holds it, confirm sends it once and
    // forgets it, cancel forgets it. A second confirm without a new ask sends nothing.
    Q_INVOKABLE void askConfirmation(const QString& type);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancelConfirmation();

signals:
    void statusMessageChanged();
    void hasEngineCommandsChanged();
    void isWaitingResponseChanged();
    void engineStateChanged();
    void resultAreaChanged();
    void pendingCommandChanged();
    void deviceStateChanged();
    void rightsChanged();

protected:
    void onReady() override;
    void onClose() override;

private:
    void _initApp();
    void setEngineState(EngineState state);
    void setStatusMessage(const QString& message);
    void setWaiting(bool waiting);
    void setPendingCommand(const QString& type);
    void refreshResultArea();
    void onResponseTimeout();
    // The one-minute wait for the answer, unless the answer came already.
    void startResponseWait(quint64 answersBefore);
    void eventsArrived(const std::vector<EventModel>& events);

    std::shared_ptr<CommandsRepository> repository_;
    std::shared_ptr<DevicesController> devices_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<ToastService> toasts_;
    std::shared_ptr<AccountRights> rights_;
    EngineState engineState_ = EngineState::unknown;
    bool hasEngineCommands_ = false;
    bool isWaitingResponse_ = false;
    std::unique_ptr<SchedulerTimer> responseTimer_;
    QString statusMessage_;

    qint64 deviceId_ = 0;
    QString deviceName_;
    bool engineStopped_ = false;
    std::optional<QString> result_;
    std::optional<qint64> shownPositionId_;
    // Answers (new positions carrying a result) seen so far: a send compares it across its wait.
    quint64 answersSeen_ = 0;
    QString pendingCommand_;
    bool queued_ = false;
};
