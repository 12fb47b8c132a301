#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "core/routing/route_definition.h"

class ScreenHost;
class ServiceContainer;

// The route stack. Opening a route creates it (it becomes the container's current route), runs
// its binding and builds its screen. A removed route's screen goes at once; the types linked
// to the route are removed from the container after the next frame.
class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("an application service, given to the views")
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY routesChanged)
    Q_PROPERTY(QVariant arguments READ arguments NOTIFY routesChanged)
    Q_PROPERTY(int depth READ depth NOTIFY routesChanged)
public:
    Navigator(ServiceContainer& container, std::vector<RouteDefinition> routes, ScreenHost* host,
              QObject* parent = nullptr);
    ~Navigator() override;

    // Go to a route on top of the current one.
    Q_INVOKABLE bool toNamed(const QString& path, const QVariant& arguments = QVariant());
    // Go back one route.
    Q_INVOKABLE bool back();
    // Go to a route, removing every route before it.
    Q_INVOKABLE bool offAllNamed(const QString& path, const QVariant& arguments = QVariant());

    QString currentRoute() const;
    QVariant arguments() const;
    int depth() const { return static_cast<int>(stack_.size()); }
    QStringList stack() const;
    const std::vector<RouteDefinition>& routes() const { return routes_; }

    // Called after each drawn frame: destroys the screens removed before it that still exist,
    // removes the types of their routes, then runs the work queued by afterScreensGone.
    void frameDrawn();
    // Runs `work` after the next drawn frame, once every screen removed so far is destroyed
    // and its route's types are removed: for what those screens showed and must outlive them.
    void afterScreensGone(std::function<void()> work);

signals:
    void routesChanged();
    // A route could not be opened; `error` names it and says why.
    void navigationFailed(const QString& error);

private:
    struct Entry {
        int key;
        const RouteDefinition* definition;
        QVariant arguments;
        QPointer<QObject> screen;
    };
    const RouteDefinition* find(const QString& path) const;
    bool open(const QString& path, const QVariant& arguments);
    void removeEntry(Entry entry);
    bool fail(const QString& error);

    ServiceContainer& container_;
    std::vector<RouteDefinition> routes_;
    ScreenHost* host_;
    std::vector<Entry> stack_;
    std::vector<int> removedRoutes_;
    std::vector<QPointer<QObject>> removedScreens_;
    std::vector<std::function<void()>> afterScreensGone_;
    int nextKey_ = 1;
};
