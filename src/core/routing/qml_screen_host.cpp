/*
 * Creates screens synchronously from QML and stacks them, the last entry being the visible one
 * with focus. Adding and removing both end in the same pass over the stack, which sets visibility
 * and focus afresh. Guarded pointers turn a screen destroyed elsewhere into a null entry.
 */
#include "core/routing/qml_screen_host.h"

#include <QQmlComponent>
#include <QQmlEngine>

QmlScreenHost::QmlScreenHost(QQmlEngine* engine, QQuickItem* area) : engine_(engine), area_(area) {}

QmlScreenHost::~QmlScreenHost() {
    for (auto& screen : screens_) delete screen.data();
}

QObject* QmlScreenHost::push(const QUrl& screen, const QVariantMap& properties, QString* error) {
    QQmlComponent component(engine_, screen, QQmlComponent::PreferSynchronous);
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (!item) {
        if (error) {
            *error = component.isError()
                         ? component.errorString()
                         : QStringLiteral("%1 is not an Item").arg(screen.toString());
        }
        return nullptr;
    }
    // From here the host owns the screen; CppOwnership keeps the QML engine's garbage collector
    // from deleting it while it is stacked.
    object.release();
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    item->setParentItem(area_);
    item->setSize(area_ ? area_->size() : QSizeF());
    if (area_) {
        // The item is the connection's context, so the resizing ends when the screen is destroyed.
        QObject::connect(area_, &QQuickItem::widthChanged, item,
                         [item, area = area_] { item->setWidth(area->width()); });
        QObject::connect(area_, &QQuickItem::heightChanged, item,
                         [item, area = area_] { item->setHeight(area->height()); });
    }
    screens_.push_back(item);
    showTop();
    return item;
}

void QmlScreenHost::remove(QObject* screen) {
    std::erase_if(screens_, [&](const QPointer<QQuickItem>& s) { return !s || s == screen; });
    if (screen) screen->deleteLater();
    // deleteLater waits for the event loop, so the screen is hidden at once.
    if (auto* item = qobject_cast<QQuickItem*>(screen)) item->setVisible(false);
    showTop();
}

void QmlScreenHost::showTop() {
    for (std::size_t i = 0; i < screens_.size(); ++i) {
        if (screens_[i]) screens_[i]->setVisible(i + 1 == screens_.size());
    }
    if (!screens_.empty() && screens_.back()) screens_.back()->forceActiveFocus();
}
