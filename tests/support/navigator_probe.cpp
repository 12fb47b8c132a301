#include "navigator_probe.h"

#include <QQmlEngine>
#include <memory>

#include "core/container/service_container.h"
#include "core/routing/screen_host.h"
#include "routes/app_pages.h"

namespace {

const QString kScheme = QStringLiteral("probe");

// Every route of the table, with a screen that only names its path and nothing to register.
std::vector<RouteDefinition> probeRoutes() {
    std::vector<RouteDefinition> routes;
    for (const RouteDefinition& r : AppPages::routes()) {
        RouteDefinition probe;
        probe.path = r.path;
        probe.screenName = r.screenName;
        QUrl screen;
        screen.setScheme(kScheme);
        screen.setPath(r.path);
        probe.screen = screen;
        routes.push_back(std::move(probe));
    }
    return routes;
}

// The container of the probes: one for the test process, never destroyed, so that a probe's
// navigator can always reach it.
ServiceContainer& probeContainer() {
    static ServiceContainer* container = new ServiceContainer;
    return *container;
}

}  // namespace

class NavigatorProbe::Host : public ScreenHost {
public:
    QObject* push(const QUrl& screen, const QVariantMap&, QString*) override {
        opened << screen.path();
        screens.push_back(std::make_unique<QObject>());
        return screens.back().get();
    }
    void remove(QObject* screen) override {
        ++backs;
        std::erase_if(screens, [&](const auto& s) { return s.get() == screen; });
    }

    QStringList opened;
    int backs = 0;
    std::vector<std::unique_ptr<QObject>> screens;
};

NavigatorProbe::NavigatorProbe(QObject* parent) : NavigatorProbe(new Host, parent) {}

NavigatorProbe::NavigatorProbe(Host* host, QObject* parent)
    : Navigator(probeContainer(), probeRoutes(), host, parent), host_(host) {
    // A screen to go back from, as in the application: the home screen, then a page.
    offAllNamed(QStringLiteral("/home"));
    toNamed(QStringLiteral("/details"));
    host_->opened.clear();
    host_->backs = 0;
    connect(this, &Navigator::routesChanged, this, &NavigatorProbe::recorded);
}

// Navigator's own teardown does not use the host.
NavigatorProbe::~NavigatorProbe() {
    delete host_;
}

QStringList NavigatorProbe::opened() const {
    return host_->opened;
}

int NavigatorProbe::backs() const {
    return host_->backs;
}
