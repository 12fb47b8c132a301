#include "core/container/service_container.h"

#include <algorithm>

#include "core/container/type_name.h"

ServiceContainer::~ServiceContainer() {
    // Close what is still registered, newest route links last, so that hooks that release
    // resources run before the process ends.
    for (auto& [type, reg] : registrations_) {
        if (reg.instance && reg.hooks) reg.hooks->close();
    }
}

bool ServiceContainer::liveRegistration(std::type_index type) const {
    auto it = registrations_.find(type);
    return it != registrations_.end() && !it->second.tearingDown;
}

void ServiceContainer::registerInstance(std::type_index type, Erased make, bool permanent) {
    if (liveRegistration(type)) return;  // the existing registration stays
    Registration reg;
    reg.permanent = permanent;
    reg.instance = make.make();
    reg.hooks = make.hooks(reg.instance);
    reg.maker = std::move(make);
    registrations_[type] = std::move(reg);
}

void ServiceContainer::registerFactory(std::type_index type, Erased make, bool recreatable) {
    if (liveRegistration(type)) return;
    Registration reg;
    reg.isFactory = true;
    reg.recreatable = recreatable;
    reg.maker = std::move(make);
    registrations_[type] = std::move(reg);
}

std::shared_ptr<void> ServiceContainer::lookup(std::type_index type) {
    auto it = registrations_.find(type);
    if (it == registrations_.end()) {
        throw AppException(QStringLiteral("%1 is not registered in the service container")
                               .arg(typeDisplayName(type)));
    }
    Registration& reg = it->second;
    if (!reg.instance) {
        // A factory's instance is made here. The factory may look up other types, which can
        // insert into the map, so keep working on the key rather than on a reference.
        auto instance = reg.maker.make();
        Lifecycle* hooks = reg.maker.hooks(instance);
        Registration& again = registrations_.at(type);
        again.instance = std::move(instance);
        again.hooks = hooks;
    }
    Registration& current = registrations_.at(type);
    std::shared_ptr<void> instance = current.instance;
    if (!current.looked) {
        current.looked = true;
        current.route = currentRoute_;
        current.linkOrder = ++nextLinkOrder_;
        if (Lifecycle* hooks = current.hooks) {
            hooks->start();
            pendingReady_.push_back(hooks);
            pendingReadyOwners_.push_back(instance);
            emit frameRequested();
        }
    }
    return instance;
}

bool ServiceContainer::isRegistered(std::type_index type) const {
    return registrations_.count(type) > 0;
}

bool ServiceContainer::remove(std::type_index type, bool force) {
    auto it = registrations_.find(type);
    if (it == registrations_.end() || it->second.tearingDown) return false;
    if (it->second.permanent && !force) return false;

    it->second.tearingDown = true;
    std::shared_ptr<void> keepAlive = it->second.instance;  // the close hook runs on a live object
    if (keepAlive && it->second.hooks) it->second.hooks->close();

    it = registrations_.find(type);  // a close hook may have touched the map
    if (it == registrations_.end()) return true;
    if (it->second.isFactory && it->second.recreatable) {
        it->second.instance.reset();
        it->second.hooks = nullptr;
        it->second.route.reset();
        it->second.looked = false;
        it->second.tearingDown = false;
    } else {
        registrations_.erase(it);
    }
    return true;
}

std::function<void()> ServiceContainer::retire(std::type_index type) {
    auto it = registrations_.find(type);
    if (it == registrations_.end() || it->second.tearingDown) return {};
    std::shared_ptr<void> instance = std::move(it->second.instance);
    Lifecycle* hooks = it->second.hooks;
    registrations_.erase(it);
    return [instance = std::move(instance), hooks] {
        if (instance && hooks) hooks->close();
    };
}

void ServiceContainer::removeRoute(int routeKey) {
    // In the order the types were linked, so that what was made first is closed first.
    std::vector<std::pair<quint64, std::type_index>> linked;
    for (const auto& [type, reg] : registrations_) {
        if (reg.route == routeKey) linked.emplace_back(reg.linkOrder, type);
    }
    std::sort(linked.begin(), linked.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, type] : linked) remove(type, false);
}

void ServiceContainer::frameDrawn() {
    auto hooks = std::move(pendingReady_);
    auto owners = std::move(pendingReadyOwners_);
    pendingReady_.clear();
    pendingReadyOwners_.clear();
    for (std::size_t i = 0; i < hooks.size(); ++i) {
        if (auto owner = owners[i].lock()) hooks[i]->ready();
    }
}
