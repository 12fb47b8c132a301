// Sign-in to a loaded store against fleetsim on loopback, as the application does it: the
// login route's controllers, AuthController::login (session request, cookie into the keyring,
// cookie step) and DevicesController::getDevices (the device list, then every last position).
//
// usage: bench_sign_in [--devices N] [--runs R]
// Each run signs in, waits for the store and signs out again. Printed per run: the time from
// the sign-in request to the loaded store, to the end of the sign-in flow, the CPU time the
// client spent meanwhile (all its threads; less sensitive than wall time to a busy machine)
// and the HTTP requests it sent (counted by a request step on its HTTP clients).
// Needs the test session's D-Bus and an unlocked keyring (bench/session/run sets them up).
#include <qcoro/qcorotask.h>

#include <sys/resource.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QNetworkRequest>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/qt_scheduler.h"
#include "core/config/app_config.h"
#include "core/config/local_notifications.h"
#include "core/container/service_container.h"
#include "core/routing/navigator.h"
#include "core/services/api_service.h"
#include "core/services/secure_store.h"
#include "core/services/toast_service.h"
#include "data/repositories/auth_repository.h"
#include "fleetsim_process.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "routes/app_pages.h"

namespace {

// CPU time of this process (every thread: the event loop and the network thread), in ms.
double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Run {
    double storeMs = 0;
    double cpuMs = 0;
    double flowMs = 0;
    int requests = 0;
    int devices = 0;
    int positions = 0;
    bool loggedIn = false;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The process-wide services of main(), without a window: screens are not built.
class App {
public:
    App(const QString& apiUrl) {
        c.putInstance<AppConfig>(
            [&] {
                return std::make_shared<AppConfig>(QHash<QString, QString>{
                    {QStringLiteral("API_URL"), apiUrl}, {QStringLiteral("APP_NAME"), "Velmo"}});
            },
            true);
        c.putInstance<Scheduler>([] { return std::make_shared<QtScheduler>(); }, true);
        c.putInstance<SecureStore>(
            [] {
                return std::make_shared<SecureStore>(
                    QStringLiteral("velmo-bench-%1").arg(QCoreApplication::applicationPid()));
            },
            true);
        c.putInstance<ToastService>(
            [&] { return std::make_shared<ToastService>(*c.find<Scheduler>()); }, true);
        c.putInstance<LocalNotifications>([] { return std::make_shared<LocalNotifications>(); },
                                          true);
        c.find<LocalNotifications>()->initializeLocalNotificaitons(QStringLiteral("Velmo"));
        navigator = std::make_unique<Navigator>(c, AppPages::routes(), nullptr);
        c.putInstance<Navigator>(
            [this] { return std::shared_ptr<Navigator>(navigator.get(), [](Navigator*) {}); },
            true);
        navigator->offAllNamed(QStringLiteral("/"));
        frame();
        navigator->offAllNamed(QStringLiteral("/login"));
        frame();
    }

    void frame() {
        c.frameDrawn();
        navigator->frameDrawn();
    }

    // Counts every request that passes through the HTTP clients the sign-in uses.
    void countRequests(int& counter) {
        auto step = [&counter](QNetworkRequest&) -> QCoro::Task<void> {
            ++counter;
            co_return;
        };
        const QString name = QStringLiteral("bench-request-count");
        c.find<AuthController>()->repository()->api()->addRequestStep(step, name);
        c.find<ApiService>()->addRequestStep(step, name);
    }

    Run signIn(const QString& email, const QString& password) {
        Run run;
        auto auth = c.find<AuthController>();
        countRequests(run.requests);
        auto devices = c.find<DevicesController>();
        QElapsedTimer clock;
        QObject::connect(devices.get(), &DevicesController::devicesChanged, devices.get(),
                         [&] { run.storeMs = clock.nsecsElapsed() / 1e6; });
        const double cpuBefore = cpuMs();
        clock.start();
        QCoro::waitFor(auth->login(email, password));
        run.flowMs = clock.nsecsElapsed() / 1e6;
        run.cpuMs = cpuMs() - cpuBefore;
        run.loggedIn = auth->loggedIn();
        run.devices = static_cast<int>(devices->devices().size());
        run.positions = static_cast<int>(devices->positions().size());
        QObject::disconnect(devices.get(), nullptr, nullptr, nullptr);
        frame();
        QCoro::waitFor(auth->logout());
        frame();
        return run;
    }

    ServiceContainer c;
    std::unique_ptr<Navigator> navigator;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser options;
    options.addOption({"devices", "fleet size", "N", "1000"});
    options.addOption({"runs", "sign-ins to measure", "R", "5"});
    options.addHelpOption();
    options.process(app);
    const int fleet = options.value("devices").toInt();
    const int runs = std::max(1, options.value("runs").toInt());

    QTextStream out(stdout);
    FleetsimProcess server({"--devices", QString::number(fleet), "--rate", "0"});
    QElapsedTimer serverClock;
    serverClock.start();
    if (!server.start(120000)) {
        out << "fleetsim did not start: " << server.errorString() << Qt::endl;
        return 1;
    }
    out << "fleetsim with " << fleet << " devices up in " << serverClock.elapsed() << " ms"
        << Qt::endl;

    App velmo(server.baseUrl().toString(QUrl::StripTrailingSlash));
    std::vector<double> store;
    std::vector<double> flow;
    std::vector<double> cpu;
    for (int i = 0; i <= runs; ++i) {
        const Run run = velmo.signIn(server.account().email, server.account().password);
        if (!run.loggedIn) {
            out << "sign-in failed" << Qt::endl;
            return 1;
        }
        out << (i == 0 ? "warm-up" : "run ") << (i == 0 ? "" : QString::number(i))
            << ": store loaded in " << QString::number(run.storeMs, 'f', 1) << " ms, sign-in flow "
            << QString::number(run.flowMs, 'f', 1) << " ms (client CPU "
            << QString::number(run.cpuMs, 'f', 0) << " ms), " << run.requests << " requests, "
            << run.devices << " devices, " << run.positions << " positions" << Qt::endl;
        if (i == 0) continue;  // the first run also opens the keyring and the connections
        store.push_back(run.storeMs);
        flow.push_back(run.flowMs);
        cpu.push_back(run.cpuMs);
    }
    out << "median of " << runs << " (" << fleet << " devices): store loaded in "
        << QString::number(median(store), 'f', 1) << " ms, sign-in flow "
        << QString::number(median(flow), 'f', 1) << " ms, client CPU "
        << QString::number(median(cpu), 'f', 0) << " ms" << Qt::endl;
    return 0;
}
