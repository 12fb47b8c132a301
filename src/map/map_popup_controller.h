#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QSet>
#include <QVariant>
#include <QVariantList>

// Opens and closes marker pop-ups from outside the map: a marker layer with a popupDelegate
// shows one pop-up above each marker whose key is open.
class MapPopupController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList openKeys READ openKeys NOTIFY openKeysChanged)
public:
    using QObject::QObject;

    QVariantList openKeys() const { return keys_; }
    bool isOpen(const QVariant& key) const { return keys_.contains(key); }

    // Shows the pop-ups of these markers only (any other closes).
    Q_INVOKABLE void showPopupsOnlyFor(const QVariantList& keys) {
        if (keys == keys_) return;
        keys_ = keys;
        emit openKeysChanged();
    }
    Q_INVOKABLE void hideAllPopups() { showPopupsOnlyFor({}); }

signals:
    void openKeysChanged();

private:
    QVariantList keys_;
};
