#include "core/routing/navigator.h"

#include <QDebug>

#include "core/container/service_container.h"
#include "core/routing/screen_host.h"
#include "records/errors/app_exception.h"

Navigator::Navigator(ServiceContainer& container, std::vector<RouteDefinition> routes,
                     ScreenHost* host, QObject* parent)
    : QObject(parent), container_(container), routes_(std::move(routes)), host_(host) {}

Navigator::~Navigator() = default;

const RouteDefinition* Navigator::find(const QString& path) const {
    for (const auto& route : routes_) {
        // Stack entries keep this pointer, so routes_ must not be changed or reallocated while the
        // navigator lives.
        if (route.path == path) return &route;
    }
    return nullptr;
}

bool Navigator::fail(const QString& error) {
    qWarning().noquote() << error;
    emit navigationFailed(error);
    return false;
}

bool Navigator::open(const QString& path, const QVariant& arguments) {
    const RouteDefinition* definition = find(path);
    if (!definition) return fail(QStringLiteral("Ruta desconocida: \"%1\"").arg(path));
    if (definition->screen.isEmpty()) {
        return fail(QStringLiteral("La ruta \"%1\" (%2) aún no está disponible")
                        .arg(path, definition->screenName));
    }

    const std::optional<int> previousRoute = container_.currentRoute();
    // A failed opening uses up its key too, so removing an old key cannot touch the types of a
    // later route.
    Entry entry{nextKey_++, definition, arguments, nullptr};
    // Has to precede the binding: the container links a type to whichever route is current at its
    // first lookup.
    container_.setCurrentRoute(entry.key);
    QVariantMap properties;
    try {
        if (definition->binding) {
            auto binding = definition->binding();
            binding->dependencies(container_);
        }
        if (definition->finds) properties = definition->finds(container_);
    } catch (const AppException& e) {
        // The route never existed: what its binding linked to it goes now.
        container_.setCurrentRoute(previousRoute);
        container_.removeRoute(entry.key);
        return fail(QStringLiteral("No se pudo abrir \"%1\": %2").arg(path, e.message()));
    }
    // Replaces any "navigator" value that the route's finds returned.
    properties.insert(QStringLiteral("navigator"), QVariant::fromValue<QObject*>(this));
    // Without a host the route still opens and its entry has a null screen.
    if (host_) {
        QString error;
        entry.screen = host_->push(definition->screen, properties, &error);
        if (!entry.screen) {
            container_.setCurrentRoute(previousRoute);
            container_.removeRoute(entry.key);
            return fail(QStringLiteral("No se pudo construir \"%1\": %2").arg(path, error));
        }
    }
    stack_.push_back(entry);
    return true;
}

void Navigator::removeEntry(Entry entry) {
    if (host_ && entry.screen) {
        host_->remove(entry.screen);
        removedScreens_.push_back(entry.screen);
    }
    removedRoutes_.push_back(entry.key);
    emit container_.frameRequested();
}

bool Navigator::toNamed(const QString& path, const QVariant& arguments) {
    if (!open(path, arguments)) return false;
    emit routesChanged();
    return true;
}

bool Navigator::back() {
    // The last route stays, so the stack cannot be emptied from here.
    if (stack_.size() <= 1) return false;
    Entry top = stack_.back();
    stack_.pop_back();
    container_.setCurrentRoute(stack_.back().key);
    removeEntry(top);
    emit routesChanged();
    return true;
}

bool Navigator::offAllNamed(const QString& path, const QVariant& arguments) {
    // open() pushes onto an empty stack, and a failure puts the old one back untouched. With keys
    // 1, 2, 3 open, success leaves just key 4 and removes 3, 2, 1 in that order.
    std::vector<Entry> previous = std::move(stack_);
    stack_.clear();
    if (!open(path, arguments)) {
        stack_ = std::move(previous);
        return false;
    }
    for (auto it = previous.rbegin(); it != previous.rend(); ++it) removeEntry(*it);
    emit routesChanged();
    return true;
}

QString Navigator::currentRoute() const {
    return stack_.empty() ? QString() : stack_.back().definition->path;
}

QVariant Navigator::arguments() const {
    return stack_.empty() ? QVariant() : stack_.back().arguments;
}

QStringList Navigator::stack() const {
    QStringList paths;
    for (const auto& entry : stack_) paths << entry.definition->path;
    return paths;
}

void Navigator::frameDrawn() {
    // A removed screen is destroyed later by its host (it may be inside one of its own
    // handlers when removed); by now it is not, and it goes before what it shows.
    auto screens = std::exchange(removedScreens_, {});
    // The QPointer is null if the host has already destroyed the screen, and deleting null does
    // nothing.
    for (const auto& screen : screens) delete screen.data();
    auto removed = std::exchange(removedRoutes_, {});
    for (int key : removed) container_.removeRoute(key);
    // Taking the list first means work queued by one of these calls waits for the next frame.
    auto work = std::exchange(afterScreensGone_, {});
    for (auto& run : work) run();
}

void Navigator::afterScreensGone(std::function<void()> work) {
    afterScreensGone_.push_back(std::move(work));
    emit container_.frameRequested();
}
