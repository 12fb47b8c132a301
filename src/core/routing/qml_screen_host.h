#pragma once

#include <QPointer>
#include <QQuickItem>
#include <vector>

#include "core/routing/screen_host.h"

class QQmlEngine;

// Builds screens from their QML files and stacks them in one item of the window: each screen
// fills it, only the top one is visible.
class QmlScreenHost : public ScreenHost {
public:
    QmlScreenHost(QQmlEngine* engine, QQuickItem* area);
    ~QmlScreenHost() override;

    QObject* push(const QUrl& screen, const QVariantMap& properties, QString* error) override;
    void remove(QObject* screen) override;

private:
    void showTop();

    QQmlEngine* engine_;
    QPointer<QQuickItem> area_;
    std::vector<QPointer<QQuickItem>> screens_;
};
