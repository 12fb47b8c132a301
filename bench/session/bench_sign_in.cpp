// Sign-in to the home screen against fleetsim on loopback, as the application does it: the real
// window and screens (software renderer, offscreen), AuthController::login from the login
// screen (session request, cookie into the keyring, cookie step, the device list, the
// geofences), the home screen and the fleet's last positions.
//
// usage: bench_sign_in [--devices N] [--runs R] [--rate P] [--no-socket-snapshot]
// Each run signs in, waits for the home screen's first frame and for the last position, and
// signs out again. Printed per run:
//  - the time from the sign-in to the first drawn frame of the home screen;
//  - the time from the sign-in to the last position in the store, and meanwhile the frames
//    drawn and how late a 10 ms timer fired at most (how long a click would have waited);
//  - the HTTP requests sent (as fleetsim counted them) and the CPU time
//    the process spent meanwhile (all its threads; less sensitive than wall time to a busy
//    machine), also per request;
//  - the resident memory: now, and the peak of the process so far (fleetsim runs in its own
//    process, so these are the application's alone).
// Needs the test session's D-Bus and an unlocked keyring (bench/session/run sets them up).
#include <qcoro/qcorotask.h>

#include <sys/resource.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

#include "app/my_app.h"
#include "base/qt_scheduler.h"
#include "core/config/app_config.h"
#include "core/config/local_notifications.h"
#include "core/container/service_container.h"
#include "core/routing/navigator.h"
#include "core/services/heap_release.h"
#include "core/services/secure_store.h"
#include "core/services/toast_service.h"
#include "fleetsim_process.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "test_http_client.h"

namespace {

// CPU time of this process (every thread: the event loop, the network and render threads), ms.
double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// A line of /proc/self/status in MB ("VmRSS", "VmHWM").
double statusMb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(key)) continue;
        const QList<QByteArray> words = line.simplified().split(' ');
        return words.size() >= 2 ? words[1].toDouble() / 1024 : 0;
    }
    return 0;
}

// Runs the event loop until `done` holds (checked after every event batch), for at most `ms`.
// The wait blocks until an event comes (a 50 ms timer wakes it to check the limit), so the CPU
// the process spends meanwhile is the client's own, not this loop's.
bool runUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(std::min(ms, 50));
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct Run {
    double homeFrameMs = -1;
    double lastPositionMs = -1;
    int loadFrames = 0;         // frames drawn between the home frame and the last position
    double longestStallMs = 0;  // the event loop's longest lateness meanwhile (a 10 ms timer)
    double cpuMs = 0;
    int requests = 0;
    int devices = 0;
    int positions = 0;
    double rssMb = 0;
    double peakMb = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The process-wide services of main() and the real window, at the login screen.
class App {
public:
    explicit App(const QString& apiUrl) {
        c.putInstance<AppConfig>(
            [&] {
                // Tiles from a loopback port where nothing listens: refused at once, so the
                // figures are the application's, not a tile server's.
                return std::make_shared<AppConfig>(QHash<QString, QString>{
                    {QStringLiteral("API_URL"), apiUrl},
                    {QStringLiteral("APP_NAME"), "Velmo"},
                    {QStringLiteral("TILE_SERVER_URL"),
                     QStringLiteral("http://127.0.0.1:1/tiles/{z}/{x}/{y}.png")}});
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
        root = std::make_unique<MyApp>(c);
        QObject::connect(root.get(), &MyApp::firstFrameDrawn, root.get(),
                         [this] { firstFrame = true; });
    }

    bool start() {
        // The splash registers the session's services, finds no session and opens "/login".
        if (!root->start(QStringLiteral("/"))) return false;
        return runUntil([this] { return firstFrame; }, 30000) &&
               runUntil([this] { return root->navigator()->currentRoute() == "/login"; }, 30000);
    }

    // The REST requests fleetsim has received so far.
    static int requestsReceived(TestHttpClient& server) {
        const auto state = server.get(QStringLiteral("/fleetsim/state")).json();
        return state.is_object() ? state.value("requestsReceived", 0) : 0;
    }

    // Whether the store still loads positions: the load's own flag where the store has one;
    // a store without it has every position once its device list is in.
    static bool loading(DevicesController& devices, bool listIn) {
        const QVariant flag = devices.property("positionsLoading");
        return flag.isValid() ? flag.toBool() || !listIn : !listIn;
    }

    bool signIn(const QString& email, const QString& password, TestHttpClient& server, Run& run) {
        auto auth = c.find<AuthController>();
        const int requestsBefore = requestsReceived(server);
        auto devices = c.find<DevicesController>();
        QQuickWindow* window = root->window();
        QElapsedTimer clock;
        bool listIn = false;
        bool home = false;
        QObject context;
        QObject::connect(devices.get(), &DevicesController::devicesChanged, &context,
                         [&] { listIn = true; });
        QObject::connect(window, &QQuickWindow::frameSwapped, &context, [&] {
            if (run.homeFrameMs < 0 && home) run.homeFrameMs = clock.nsecsElapsed() / 1e6;
            if (run.homeFrameMs >= 0 && run.lastPositionMs < 0) ++run.loadFrames;
        });
        // How late a 10 ms timer fires while the positions load: how long the dispatcher's
        // clicks would wait.
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(10);
        double lastTick = -1;
        QObject::connect(&probe, &QTimer::timeout, &context, [&] {
            const double now = clock.nsecsElapsed() / 1e6;
            if (run.homeFrameMs >= 0 && run.lastPositionMs < 0 && lastTick >= 0)
                run.longestStallMs = std::max(run.longestStallMs, now - lastTick - 10);
            lastTick = now;
        });
        probe.start();
        QObject::connect(root->navigator(), &Navigator::routesChanged, &context, [&] {
            home = root->navigator()->currentRoute() == QLatin1String("/home");
        });
        const double cpuBefore = cpuMs();
        clock.start();
        auto flow = auth->login(email, password);
        const bool arrived = runUntil(
            [&] {
                if (run.lastPositionMs < 0 && !loading(*devices, listIn))
                    run.lastPositionMs = clock.nsecsElapsed() / 1e6;
                return run.homeFrameMs >= 0 && run.lastPositionMs >= 0;
            },
            180000);
        run.cpuMs = cpuMs() - cpuBefore;
        run.requests = requestsReceived(server) - requestsBefore;
        run.devices = static_cast<int>(devices->devices().size());
        run.positions = static_cast<int>(devices->positions().size());
        run.rssMb = statusMb("VmRSS");
        run.peakMb = statusMb("VmHWM");
        QObject::disconnect(devices.get(), nullptr, &context, nullptr);
        if (!arrived) {
            QTextStream err(stderr);
            if (c.find<DevicesController>() != devices)
                err << "the store watched was not the one the sign-in loaded" << Qt::endl;
            err << "positions loaded: " << devices->positionsLoaded() << " of "
                << devices->positionsToLoad() << Qt::endl;
            return false;
        }
        QCoro::waitFor(auth->logout());
        return runUntil([this] { return root->navigator()->currentRoute() == "/login"; }, 30000);
    }

    ServiceContainer c;
    std::unique_ptr<MyApp> root;
    bool firstFrame = false;
};

QString ms(double value) {
    return QString::number(value, 'f', 0) + QStringLiteral(" ms");
}

}  // namespace

int main(int argc, char** argv) {
    tuneHeapForLongRuns();  // as the program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("VelmoBench"));
    QCommandLineParser options;
    options.addOption({"devices", "fleet size", "N", "1000"});
    options.addOption({"runs", "sign-ins to measure after the first", "R", "3"});
    options.addOption({"rate", "live positions a second from fleetsim", "P", "0"});
    options.addOption({"no-socket-snapshot",
                       "fleetsim's live channel sends no positions on connect: every last "
                       "position is asked for"});
    options.addHelpOption();
    options.process(app);
    const int fleet = options.value("devices").toInt();
    const int runs = std::max(0, options.value("runs").toInt());

    QTextStream out(stdout);
    QStringList serverArguments{"--devices", QString::number(fleet), "--rate",
                                options.value("rate")};
    if (options.isSet("no-socket-snapshot")) serverArguments << "--no-socket-snapshot";
    FleetsimProcess server(serverArguments);
    QElapsedTimer serverClock;
    serverClock.start();
    if (!server.start(180000)) {
        out << "fleetsim did not start: " << server.errorString() << Qt::endl;
        return 1;
    }
    out << "fleetsim with " << fleet << " devices up in " << serverClock.elapsed() << " ms"
        << Qt::endl;

    App velmo(server.baseUrl().toString(QUrl::StripTrailingSlash));
    TestHttpClient control(server.baseUrl());
    if (!velmo.start()) {
        out << "the login screen did not come up" << Qt::endl;
        return 1;
    }
    std::vector<double> homeFrame, lastPosition, cpu;
    for (int i = 0; i <= runs; ++i) {
        Run run;
        if (!velmo.signIn(server.account().email, server.account().password, control, run)) {
            out << "sign-in did not reach the home screen with every position" << Qt::endl;
            return 1;
        }
        out << (i == 0 ? QStringLiteral("first sign-in") : QStringLiteral("run %1").arg(i))
            << ": home frame " << ms(run.homeFrameMs) << ", last position "
            << ms(run.lastPositionMs) << " (meanwhile " << run.loadFrames
            << " frames, the event loop at most " << ms(run.longestStallMs) << " late); "
            << run.requests << " requests, client CPU " << ms(run.cpuMs) << " ("
            << QString::number(run.requests ? run.cpuMs / run.requests : 0, 'f', 3)
            << " ms a request); " << run.devices << " devices, " << run.positions
            << " positions; RSS " << QString::number(run.rssMb, 'f', 0) << " MB, peak "
            << QString::number(run.peakMb, 'f', 0) << " MB" << Qt::endl;
        if (i == 0 && runs > 0) continue;  // the first also opens the keyring and connections
        homeFrame.push_back(run.homeFrameMs);
        lastPosition.push_back(run.lastPositionMs);
        cpu.push_back(run.cpuMs);
    }
    out << "median of " << homeFrame.size() << " (" << fleet << " devices): home frame "
        << ms(median(homeFrame)) << ", last position " << ms(median(lastPosition))
        << ", client CPU " << ms(median(cpu)) << Qt::endl;
    return 0;
}
