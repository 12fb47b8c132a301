#pragma once

#include <qcoro/qcorotask.h>
#include <memory>
#include <optional>

#include "core/container/lifecycle.h"
#include "core/services/secure_store.h"

// Thin wrapper over the secure store: text values under text keys, per operating-system user,
// encrypted at rest. Keys in use: "Cookie", "mapProvider", "mapStyle".
class StorageService : public Lifecycle {
public:
    explicit StorageService(std::shared_ptr<SecureStore> store) : store_(std::move(store)) {}

    QCoro::Task<std::optional<QString>> read(QString key) { return store_->read(std::move(key)); }
    QCoro::Task<void> write(QString key, QString value) {
        return store_->write(std::move(key), std::move(value));
    }
    QCoro::Task<void> deleteAll() { return store_->deleteAll(); }

    const std::shared_ptr<SecureStore>& store() const { return store_; }

private:
    std::shared_ptr<SecureStore> store_;
};
