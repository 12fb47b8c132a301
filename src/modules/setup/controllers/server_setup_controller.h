#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>

#include "core/container/controller.h"
#include "core/services/server_probe.h"

class AppConfig;
class Navigator;
class ServiceContainer;

// "Conectar con el servidor": the address field, its check, "Probar conexión" and "Guardar y
// continuar". Saving writes API_URL into the user's configuration file, ends the session kept
// for another server, updates the configuration map and opens "/" again, whose splash flow
// leads to the login screen of the new server.
class ServerSetupController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString addressError READ addressError NOTIFY messagesChanged)
    // Why the screen was opened without being asked for (an unreadable file, a bad address).
    Q_PROPERTY(QString problem READ problem CONSTANT)
    Q_PROPERTY(QString probeMessage READ probeMessage NOTIFY messagesChanged)
    Q_PROPERTY(bool probeSucceeded READ probeSucceeded NOTIFY messagesChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY messagesChanged)
    Q_PROPERTY(bool testing READ testing NOTIFY busyChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)
    // A usable server is configured already: "Volver" goes back to it unchanged.
    Q_PROPERTY(bool canGoBack READ canGoBack CONSTANT)
public:
    explicit ServerSetupController(ServiceContainer& container);
    ~ServerSetupController() override;

    QString address() const { return address_; }
    void setAddress(const QString& text);
    QString addressError() const { return addressError_; }
    QString problem() const { return problem_; }
    QString probeMessage() const { return probeMessage_; }
    bool probeSucceeded() const { return probeSucceeded_; }
    QString saveError() const { return saveError_; }
    bool testing() const { return probe_ && probe_->isRunning(); }
    bool saving() const { return saving_; }
    bool canGoBack() const { return canGoBack_; }

    // Checks the address; when it is accepted, asks the server (at most 10 s).
    Q_INVOKABLE void testConnection();
    // Checks the address; when it is accepted, keeps it and goes on. A save on its way takes
    // no second one.
    Q_INVOKABLE void saveAndContinue();
    Q_INVOKABLE void goBack();

    QCoro::Task<bool> save(QString url);

signals:
    void addressChanged();
    void messagesChanged();
    void busyChanged();

protected:
    void onClose() override;

private:
    // The accepted address, or an empty text with addressError set.
    QString checkedAddress();
    void probeFinished(const ServerProbe::Outcome& outcome);
    void setSaving(bool on);
    // The end of a save, on an open controller: writes the address unless `error` says why
    // not, and goes on, or shows the reason.
    bool finishSave(const QString& url, const QString& path, QString error, AppConfig& config,
                    Navigator& navigator);

    ServiceContainer& container_;
    std::unique_ptr<ServerProbe> probe_;
    QString address_;
    QString addressError_;
    QString problem_;
    QString probeMessage_;
    bool probeSucceeded_ = false;
    QString saveError_;
    bool saving_ = false;
    bool canGoBack_ = false;
};
