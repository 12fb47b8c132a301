#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "core/container/lifecycle.h"
#include "records/errors/app_exception.h"

// The process-wide registry of services, repositories and controllers, keyed by type.
//
// Registration kinds:
//   putInstance(make, permanent)  created by the caller's binding and started at once;
//                                 a permanent one ends only with remove(force = true),
//                                 otherwise it ends with the route current at registration.
//   lazyPut(factory, recreatable) created and started at the first lookup and linked to the
//                                 route current then. When that route is removed a route-bound
//                                 factory is unregistered; a re-creatable one drops only its
//                                 instance and makes a fresh one at the next lookup.
//
// Instances are shared: whoever looked one up keeps it alive after the container drops it,
// but its close hook has run by then.
class ServiceContainer : public QObject {
    Q_OBJECT
public:
    template <class T>
    using Maker = std::function<std::shared_ptr<T>()>;

    ~ServiceContainer() override;

    template <class T>
    std::shared_ptr<T> putInstance(Maker<T> make, bool permanent = false) {
        registerInstance(typeid(T), erase<T>(std::move(make)), permanent);
        return find<T>();
    }

    template <class T>
    void lazyPut(Maker<T> factory, bool recreatable = false) {
        registerFactory(typeid(T), erase<T>(std::move(factory)), recreatable);
    }

    // Throws AppException naming the type when it is not registered.
    template <class T>
    std::shared_ptr<T> find() {
        return std::static_pointer_cast<T>(lookup(typeid(T)));
    }

    template <class T>
    bool isRegistered() const {
        return isRegistered(typeid(T));
    }

    // Runs the close hook. Without force a permanent registration refuses (returns false).
    template <class T>
    bool remove(bool force = false) {
        return remove(typeid(T), force);
    }

    // Takes the type out of the container at once without closing it, so that lookups from
    // now on find what is registered next (or nothing). The call returned closes the instance
    // (runs its close hook); until then it stays open for those who hold it. Nothing when the
    // type is not registered.
    template <class T>
    std::function<void()> retire() {
        return retire(typeid(T));
    }

    // The route most recently created; first lookups link their type to it.
    void setCurrentRoute(std::optional<int> routeKey) { currentRoute_ = routeKey; }
    std::optional<int> currentRoute() const { return currentRoute_; }

    // Removes, without force, every type linked to the route. The navigator calls this after
    // the frame that follows the route's removal.
    void removeRoute(int routeKey);

    // Called once a frame has been drawn: runs the pending onReady hooks.
    void frameDrawn();
    bool hasPendingReady() const { return !pendingReady_.empty(); }

signals:
    // Emitted when an onReady hook waits for a frame, so that the window draws one.
    void frameRequested();

private:
    struct Erased {
        std::function<std::shared_ptr<void>()> make;
        std::function<Lifecycle*(const std::shared_ptr<void>&)> hooks;
    };
    struct Registration {
        Erased maker;
        bool isFactory = false;
        bool permanent = false;
        bool recreatable = false;
        bool tearingDown = false;
        bool looked = false;  // the instance had its first lookup
        quint64 linkOrder = 0;
        std::shared_ptr<void> instance;
        Lifecycle* hooks = nullptr;
        std::optional<int> route;
    };

    template <class T>
    static Erased erase(Maker<T> make) {
        Erased e;
        e.make = [make = std::move(make)]() -> std::shared_ptr<void> { return make(); };
        e.hooks = [](const std::shared_ptr<void>& p) -> Lifecycle* {
            if constexpr (std::is_base_of_v<Lifecycle, T>) {
                return static_cast<T*>(p.get());
            } else {
                return nullptr;
            }
        };
        return e;
    }

    void registerInstance(std::type_index type, Erased make, bool permanent);
    void registerFactory(std::type_index type, Erased make, bool recreatable);
    std::shared_ptr<void> lookup(std::type_index type);
    bool isRegistered(std::type_index type) const;
    bool remove(std::type_index type, bool force);
    std::function<void()> retire(std::type_index type);
    bool liveRegistration(std::type_index type) const;

    std::map<std::type_index, Registration> registrations_;
    std::vector<std::weak_ptr<void>> pendingReadyOwners_;
    std::vector<Lifecycle*> pendingReady_;
    std::optional<int> currentRoute_;
    quint64 nextLinkOrder_ = 0;
};
