#include "modules/setup/controllers/server_setup_controller.h"

#include <QDebug>
#include <QDir>

#include "base/scheduler.h"
#include "core/config/app_config.h"
#include "core/config/env_file_writer.h"
#include "core/config/server_address.h"
#include "core/container/attempt.h"
#include "core/container/service_container.h"
#include "core/routing/navigator.h"
#include "core/services/secure_store.h"
#include "data/errors/app_exception.h"
#include "data/errors/error_cause.h"

namespace {
const QString kApiUrl = QStringLiteral("API_URL");
}

ServerSetupController::ServerSetupController(ServiceContainer& container)
    : container_(container), probe_(std::make_unique<ServerProbe>(*container.find<Scheduler>())) {
    connect(probe_.get(), &ServerProbe::finished, this, &ServerSetupController::probeFinished);
    const auto config = container_.find<AppConfig>();
    const QString current = config->value(kApiUrl, QString());
    address_ = current;
    // A configuration problem outranks the address check. With neither a problem nor an address,
    // problem_ stays empty and canGoBack_ stays false.
    if (!config->problem().isEmpty()) {
        problem_ = config->problem();
    } else if (!current.isEmpty()) {
        const auto checked = ServerAddress::check(current);
        if (checked.ok())
            canGoBack_ = true;
        else
            problem_ = QStringLiteral("La dirección del servidor configurada no es válida: ") +
                       checked.error;
    }
}

ServerSetupController::~ServerSetupController() = default;

void ServerSetupController::onClose() {
    // With the probe gone, testing() is false and the test and save entry points return at once.
    probe_.reset();
}

void ServerSetupController::setAddress(const QString& text) {
    if (address_ == text) return;
    address_ = text;
    emit addressChanged();
    // What was said about the previous text no longer holds.
    if (!addressError_.isEmpty() || !probeMessage_.isEmpty() || !saveError_.isEmpty()) {
        addressError_.clear();
        probeMessage_.clear();
        probeSucceeded_ = false;
        saveError_.clear();
        emit messagesChanged();
    }
    // A running test would answer for the old text, so it is cancelled.
    if (testing()) {
        probe_->cancel();
        emit busyChanged();
    }
}

QString ServerSetupController::checkedAddress() {
    const auto checked = ServerAddress::check(address_);
    addressError_ = checked.error;
    probeMessage_.clear();
    probeSucceeded_ = false;
    saveError_.clear();
    emit messagesChanged();
    return checked.url;
}

void ServerSetupController::testConnection() {
    if (!probe_ || saving_) return;
    const QString url = checkedAddress();
    if (url.isEmpty()) return;
    probe_->start(url);
    emit busyChanged();
}

void ServerSetupController::probeFinished(const ServerProbe::Outcome& outcome) {
    probeSucceeded_ = outcome.reached;
    probeMessage_ = outcome.message;
    emit messagesChanged();
    emit busyChanged();
}

void ServerSetupController::setSaving(bool on) {
    if (saving_ == on) return;
    saving_ = on;
    emit busyChanged();
}

void ServerSetupController::saveAndContinue() {
    if (!probe_ || saving_) return;
    const QString url = checkedAddress();
    if (url.isEmpty()) return;
    // No busyChanged is needed here: save() starts at once and its setSaving(true) emits it, which
    // covers testing too.
    if (testing()) probe_->cancel();
    save(url);
}

QCoro::Task<bool> ServerSetupController::save(QString url) {
    setSaving(true);
    auto config = container_.find<AppConfig>();
    auto store = container_.find<SecureStore>();
    auto navigator = container_.find<Navigator>();
    const QString path = AppConfig::userFilePath();
    QString error;
    if (path.isEmpty())
        error = QStringLiteral("No se encontró la carpeta de configuración del usuario");
    if (!error.isEmpty() || config->value(kApiUrl, QString()) == url)
        co_return finishSave(url, path, error, *config, *navigator);
    // The kept session's cookie belongs to the previous server: it must never reach this one,
    // so the store is emptied before the new address is written.
    auto waiting = whenOpen(
        attempt([store] { return store->deleteAll(); }),
        [this, url, path, config, navigator](const Attempt<void>& emptied) {
            QString error;
            try {
                emptied.take();
            } catch (const AppException& e) {
                error = QStringLiteral("No se pudo cerrar la sesión guardada: ") + errorCause(e);
            }
            return finishSave(url, path, error, *config, *navigator);
        });
    const std::optional<bool> saved = co_await std::move(waiting);
    co_return saved.value_or(false);
}

bool ServerSetupController::finishSave(const QString& url, const QString& path, QString error,
                                       AppConfig& config, Navigator& navigator) {
    if (error.isEmpty()) {
        try {
            EnvFileWriter::setValue(path, kApiUrl, url, config.sourcePath());
        } catch (const AppException& e) {
            error = errorCause(e);
        }
    }
    if (!error.isEmpty()) {
        qWarning().noquote() << "velmo: the server address was not saved:" << error;
        saveError_ = error;
        emit messagesChanged();
        setSaving(false);
        return false;
    }
    config.setValue(kApiUrl, url);
    setSaving(false);
    navigator.offAllNamed(QStringLiteral("/"));
    return true;
}

void ServerSetupController::goBack() {
    if (!canGoBack_ || saving_) return;
    container_.find<Navigator>()->offAllNamed(QStringLiteral("/"));
}
