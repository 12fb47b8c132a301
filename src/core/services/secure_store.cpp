#include "core/services/secure_store.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>
#include <QDebug>
#include <QJsonDocument>
#include <QMetaObject>

#include "data/errors/app_exception.h"

SecureStore::SecureStore(QString service, QString item)
    : service_(std::move(service)), item_(std::move(item)) {}

QCoro::Task<void> SecureStore::ensureLoaded() {
    if (cache_) co_return;
    QKeychain::ReadPasswordJob job(service_);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(item_);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() == QKeychain::EntryNotFound) {
        cache_ = QJsonObject();
        co_return;
    }
    if (job.error() != QKeychain::NoError) {
        throw AppException(QStringLiteral("Almacén seguro no disponible"), job.errorString());
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(job.textData().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning().noquote() << "El almacén seguro contiene un valor ilegible; se trata como vacío";
        cache_ = QJsonObject();
        co_return;
    }
    cache_ = doc.object();
}

QCoro::Task<void> SecureStore::store(QJsonObject map) {
    QKeychain::WritePasswordJob job(service_);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(item_);
    job.setTextData(QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact)));
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() != QKeychain::NoError) {
        throw AppException(QStringLiteral("No se pudo guardar en el almacén seguro"),
                           job.errorString());
    }
    cache_ = std::move(map);
}

QCoro::Task<std::optional<QString>> SecureStore::read(QString key) {
    // Declared before the turn, so it is destroyed after it: releasing the turn still needs
    // turns_, a member of this object. The store must therefore be owned by a shared_ptr.
    auto self = shared_from_this();
    TurnQueue::Turn turn(turns_);
    co_await turn.acquire();
    co_await ensureLoaded();
    const auto value = cache_->value(key);
    // A missing key and a value that is not a string both read as none.
    if (!value.isString()) co_return std::nullopt;
    co_return value.toString();
}

QCoro::Task<void> SecureStore::write(QString key, QString value) {
    auto self = shared_from_this();
    TurnQueue::Turn turn(turns_);
    co_await turn.acquire();
    co_await ensureLoaded();
    QJsonObject next = *cache_;
    next.insert(key, value);
    co_await store(std::move(next));
}

QCoro::Task<void> SecureStore::remove(QString key) {
    auto self = shared_from_this();
    TurnQueue::Turn turn(turns_);
    co_await turn.acquire();
    co_await ensureLoaded();
    // Removing an absent key succeeds without a keychain write.
    if (!cache_->contains(key)) co_return;
    QJsonObject next = *cache_;
    next.remove(key);
    co_await store(std::move(next));
}

QCoro::Task<void> SecureStore::deleteAll() {
    auto self = shared_from_this();
    TurnQueue::Turn turn(turns_);
    co_await turn.acquire();
    QKeychain::DeletePasswordJob job(service_);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(item_);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
        throw AppException(QStringLiteral("No se pudo vaciar el almacén seguro"),
                           job.errorString());
    }
    cache_ = QJsonObject();
}
