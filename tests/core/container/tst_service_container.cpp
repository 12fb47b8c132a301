#include <qcoro/qcorotask.h>
#include <QtTest>
#include <coroutine>
#include <functional>
#include <optional>
#include <vector>

#include "base/manual_scheduler.h"
#include "core/config/app_config.h"
#include "core/container/attempt.h"
#include "core/container/controller.h"
#include "core/container/service_container.h"
#include "core/routing/navigator.h"
#include "core/services/api_service.h"
#include "core/services/secure_store.h"
#include "core/services/storage_service.h"
#include "core/services/toast_service.h"
#include "modules/splash/splash_binding.h"
#include "records/errors/app_exception.h"
#include "test_program.h"

namespace {

// Hook calls of every test object, in order, as "Type.hook".
QStringList journal;

template <int N>
class Probe : public Controller {
public:
    explicit Probe(QString name) : name_(std::move(name)) { ++instances; }
    static inline int instances = 0;

protected:
    void onInit() override { journal << name_ + ".onInit"; }
    void onReady() override { journal << name_ + ".onReady"; }
    void onClose() override { journal << name_ + ".onClose"; }

private:
    QString name_;
};
// A controller whose continuations write into it; onClose runs `closing` when set.
class Waiter : public Controller {
public:
    std::vector<int> applied;
    std::function<void()> closing;

protected:
    void onClose() override {
        if (closing) closing();
    }
};

// A wait the test ends by hand: co_await through(gate) yields the value the gate was opened
// with, or throws when it was opened with none.
struct Gate {
    std::coroutine_handle<> waiting;
    std::optional<int> value;
    void open(std::optional<int> result) {
        value = result;
        std::exchange(waiting, {}).resume();
    }
    // The coroutine awaits a copy of its awaiter: the gate is reached through a pointer.
    struct Awaiter {
        Gate* gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { gate->waiting = handle; }
        int await_resume() const {
            if (!gate->value) throw AppException(QStringLiteral("refused"));
            return *gate->value;
        }
    };
};

QCoro::Task<int> through(Gate& gate) {
    const int value = co_await Gate::Awaiter{&gate};
    co_return value;
}

// Whether a task ended with an AppException (QCoro::waitFor never returns from one that threw).
template <class T>
QCoro::Task<bool> threw(QCoro::Task<T> task) {
    try {
        co_await std::move(task);
    } catch (const AppException&) {
        co_return true;
    }
    co_return false;
}

// A task's result in a form QCoro::waitFor can hold (it needs a default-constructible type).
template <class T>
QCoro::Task<std::optional<T>> optionally(QCoro::Task<T> task) {
    T value = co_await std::move(task);
    co_return std::optional<T>(std::move(value));
}

using LongLived = Probe<1>;     // a permanent instance (the live-update controller's kind)
using RouteBound = Probe<2>;    // a route-bound instance (commands)
using Recreatable = Probe<3>;   // a re-creatable factory (HTTP client's kind)
using RouteFactory = Probe<4>;  // a route-bound factory (a screen's controller)

class LambdaBinding : public Binding {
public:
    explicit LambdaBinding(std::function<void(ServiceContainer&)> f) : f_(std::move(f)) {}
    void dependencies(ServiceContainer& c) override { f_(c); }

private:
    std::function<void(ServiceContainer&)> f_;
};

RouteDefinition testRoute(QString path, std::function<void(ServiceContainer&)> binding = {}) {
    RouteDefinition r;
    r.path = std::move(path);
    r.screenName = r.path;
    r.screen = QUrl(QStringLiteral("qrc:/unused.qml"));  // no host: screens are not built
    if (binding) r.binding = [binding] { return std::make_unique<LambdaBinding>(binding); };
    return r;
}

}  // namespace

class TestServiceContainer : public QObject {
    Q_OBJECT

private slots:
    void init() { journal.clear(); }

    void lookupOfUnregisteredTypeNamesIt() {
        ServiceContainer c;
        try {
            c.find<RouteBound>();
            QFAIL("lookup of an unregistered type must fail");
        } catch (const AppException& e) {
            QVERIFY2(e.message().contains(QLatin1String("Probe<2>")), qPrintable(e.message()));
        }
    }

    void hooksRunAtStartAfterFrameAndAtRemoval() {
        ServiceContainer c;
        QSignalSpy frames(&c, &ServiceContainer::frameRequested);
        c.putInstance<RouteBound>([] { return std::make_shared<RouteBound>("A"); });
        QCOMPARE(journal, QStringList{"A.onInit"});
        QCOMPARE(frames.count(), 1);
        c.frameDrawn();
        QCOMPARE(journal, (QStringList{"A.onInit", "A.onReady"}));
        QVERIFY(c.remove<RouteBound>());
        QCOMPARE(journal.last(), QStringLiteral("A.onClose"));
        QVERIFY(!c.isRegistered<RouteBound>());
    }

    void closedBeforeFrameNeverGetsReady() {
        ServiceContainer c;
        c.putInstance<RouteBound>([] { return std::make_shared<RouteBound>("A"); });
        c.remove<RouteBound>();
        c.frameDrawn();
        QCOMPARE(journal, (QStringList{"A.onInit", "A.onClose"}));
    }

    void secondInstanceRegistrationKeepsTheFirst() {
        ServiceContainer c;
        auto first =
            c.putInstance<LongLived>([] { return std::make_shared<LongLived>("first"); }, true);
        bool madeAgain = false;
        auto second = c.putInstance<LongLived>(
            [&] {
                madeAgain = true;
                return std::make_shared<LongLived>("second");
            },
            true);
        QCOMPARE(second, first);
        QVERIFY(!madeAgain);
        QCOMPARE(journal, QStringList{"first.onInit"});
    }

    void permanentRefusesRemovalWithoutForce() {
        ServiceContainer c;
        c.putInstance<LongLived>([] { return std::make_shared<LongLived>("P"); }, true);
        QVERIFY(!c.remove<LongLived>());
        QVERIFY(c.isRegistered<LongLived>());
        QVERIFY(c.remove<LongLived>(true));
        QVERIFY(!c.isRegistered<LongLived>());
        QCOMPARE(journal.last(), QStringLiteral("P.onClose"));
    }

    void factoriesAreLazyAndRecreatableOnesSurviveDisposal() {
        ServiceContainer c;
        int made = 0;
        c.lazyPut<Recreatable>(
            [&] { return std::make_shared<Recreatable>(QString::number(++made)); }, true);
        c.lazyPut<RouteFactory>([] { return std::make_shared<RouteFactory>("F"); });
        QCOMPARE(made, 0);

        auto first = c.find<Recreatable>();
        QCOMPARE(c.find<Recreatable>(), first);
        c.find<RouteFactory>();
        QVERIFY(c.remove<Recreatable>());
        QVERIFY(c.remove<RouteFactory>());

        QVERIFY(c.isRegistered<Recreatable>());
        QVERIFY(!c.isRegistered<RouteFactory>());
        auto second = c.find<Recreatable>();
        QVERIFY(second != first);
        QCOMPARE(made, 2);
        QCOMPARE(journal,
                 (QStringList{"1.onInit", "F.onInit", "1.onClose", "F.onClose", "2.onInit"}));
        // The holder of the first instance still has it; it was closed.
        QVERIFY(first->isClosed());
        QVERIFY(!second->isClosed());
    }

    void routeRemovalWaitsForTheFrameAndFollowsTheKinds() {
        ServiceContainer c;
        Navigator nav(c,
                      {testRoute("/",
                                 [](ServiceContainer& c) {
                                     c.lazyPut<Recreatable>(
                                         [] { return std::make_shared<Recreatable>("R"); }, true);
                                     c.putInstance<LongLived>(
                                         [] { return std::make_shared<LongLived>("L"); }, true);
                                     c.putInstance<RouteBound>(
                                         [] { return std::make_shared<RouteBound>("B"); });
                                     c.lazyPut<RouteFactory>(
                                         [] { return std::make_shared<RouteFactory>("F"); });
                                     c.find<Recreatable>();
                                     c.find<RouteFactory>();
                                 }),
                       testRoute("/home")},
                      nullptr);
        QVERIFY(nav.offAllNamed("/"));
        c.frameDrawn();
        nav.frameDrawn();
        journal.clear();

        QVERIFY(nav.offAllNamed("/home"));
        QVERIFY(journal.isEmpty());  // nothing before the frame
        QCOMPARE(nav.stack(), QStringList{"/home"});
        nav.frameDrawn();
        QCOMPARE(journal, (QStringList{"B.onClose", "R.onClose", "F.onClose"}));
        QVERIFY(c.isRegistered<LongLived>());
        QVERIFY(c.isRegistered<Recreatable>());
        QVERIFY(!c.isRegistered<RouteBound>());
        QVERIFY(!c.isRegistered<RouteFactory>());
    }

    // Building the home route again while its long-lived controller is registered keeps it.
    void secondHomeKeepsTheExistingController() {
        ServiceContainer c;
        auto homeBinding = [](ServiceContainer& c) {
            c.putInstance<LongLived>([] { return std::make_shared<LongLived>("socket"); }, true);
        };
        Navigator nav(c, {testRoute("/home", homeBinding), testRoute("/details")}, nullptr);
        QVERIFY(nav.offAllNamed("/home"));
        auto first = c.find<LongLived>();
        QVERIFY(nav.toNamed("/details"));
        QVERIFY(nav.offAllNamed("/home"));
        nav.frameDrawn();
        QCOMPARE(c.find<LongLived>(), first);
        QCOMPARE(journal, QStringList{"socket.onInit"});
    }

    void commandsTwiceMakesTwoControllers() {
        ServiceContainer c;
        auto commandsBinding = [](ServiceContainer& c) {
            c.putInstance<RouteBound>([] { return std::make_shared<RouteBound>("cmd"); });
        };
        Navigator nav(c, {testRoute("/home"), testRoute("/commands", commandsBinding)}, nullptr);
        QVERIFY(nav.offAllNamed("/home"));
        QVERIFY(nav.toNamed("/commands"));
        auto first = c.find<RouteBound>();
        QVERIFY(nav.back());
        nav.frameDrawn();
        QVERIFY(!c.isRegistered<RouteBound>());
        QVERIFY(nav.toNamed("/commands"));
        auto second = c.find<RouteBound>();
        QVERIFY(second != first);
        QCOMPARE(journal, (QStringList{"cmd.onInit", "cmd.onClose", "cmd.onInit"}));
    }

    // A re-created factory links to the route current at its new first lookup.
    void recreatedInstanceLinksToTheRouteOfItsLookup() {
        ServiceContainer c;
        auto splash = [](ServiceContainer& c) {
            c.lazyPut<Recreatable>([] { return std::make_shared<Recreatable>("api"); }, true);
            c.find<Recreatable>();
        };
        Navigator nav(c, {testRoute("/", splash), testRoute("/home"), testRoute("/geofence")},
                      nullptr);
        nav.offAllNamed("/");
        nav.offAllNamed("/home");
        nav.frameDrawn();
        nav.toNamed("/geofence");
        auto onGeofence = c.find<Recreatable>();
        nav.back();
        nav.frameDrawn();
        QVERIFY(onGeofence->isClosed());
        QVERIFY(c.find<Recreatable>() != onGeofence);
    }

    void unknownOrUnbuiltRoutesFailWithTheirName() {
        ServiceContainer c;
        RouteDefinition unbuilt;
        unbuilt.path = "/reports";
        unbuilt.screenName = "ReportsPage";
        Navigator nav(c, {testRoute("/"), unbuilt}, nullptr);
        nav.offAllNamed("/");
        QSignalSpy failures(&nav, &Navigator::navigationFailed);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("/nowhere"));
        QVERIFY(!nav.toNamed("/nowhere"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("/reports.*ReportsPage"));
        QVERIFY(!nav.toNamed("/reports"));
        QCOMPARE(failures.count(), 2);
        QCOMPARE(nav.stack(), QStringList{"/"});
    }

    void failingBindingLeavesNoRouteBehind() {
        ServiceContainer c;
        auto broken = [](ServiceContainer& c) {
            c.putInstance<RouteBound>([] { return std::make_shared<RouteBound>("half"); });
            c.find<RouteFactory>();  // never registered
        };
        Navigator nav(c, {testRoute("/"), testRoute("/broken", broken)}, nullptr);
        nav.offAllNamed("/");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("/broken.*Probe<4>"));
        QVERIFY(!nav.toNamed("/broken"));
        QCOMPARE(nav.currentRoute(), QStringLiteral("/"));
        QVERIFY(!c.isRegistered<RouteBound>());
        QCOMPARE(journal, (QStringList{"half.onInit", "half.onClose"}));
    }

    // After "/" is removed the HTTP client is made again, with only its own request step.
    void httpClientIsRecreatedWithOnlyItsOwnSteps() {
        ServiceContainer c;
        c.putInstance<AppConfig>([] { return std::make_shared<AppConfig>(); }, true);
        c.putInstance<Scheduler>([] { return std::make_shared<ManualScheduler>(); }, true);
        c.putInstance<SecureStore>([] { return std::make_shared<SecureStore>("velmo-test"); },
                                   true);
        c.putInstance<ToastService>(
            [&c] { return std::make_shared<ToastService>(*c.find<Scheduler>()); }, true);
        RouteDefinition splash = testRoute("/");
        splash.binding = [] { return std::make_unique<SplashBinding>(); };
        Navigator nav(c, {splash, testRoute("/home")}, nullptr);
        QVERIFY(nav.offAllNamed("/"));
        auto first = c.find<ApiService>();
        first->addRequestStep([](QNetworkRequest&) -> QCoro::Task<void> { co_return; });
        QCOMPARE(first->requestStepCount(), std::size_t(2));

        nav.offAllNamed("/home");
        nav.frameDrawn();
        auto second = c.find<ApiService>();
        QVERIFY(second != first);
        QCOMPARE(second->requestStepCount(), std::size_t(1));
        QCOMPARE(first->requestStepCount(), std::size_t(2));  // its holder keeps it as it was
    }

    // whenOpen hands the wait's result to the continuation only while the controller is open:
    // not once it was closed (also by the very onClose that ended the wait) or destroyed. The
    // continuation writes into the controller, so a run on a destroyed one is a use after free.
    void theContinuationRunsOnlyWhileTheControllerIsOpen_data() {
        QTest::addColumn<QString>("meanwhile");  // what happens before the wait ends
        QTest::addColumn<bool>("runs");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("closed before the wait") << "closed before" << false;
        QTest::newRow("closed") << "closed" << false;
        QTest::newRow("its onClose ends the wait") << "closing" << false;
        QTest::newRow("destroyed") << "destroyed" << false;
    }
    void theContinuationRunsOnlyWhileTheControllerIsOpen() {
        QFETCH(QString, meanwhile);
        QFETCH(bool, runs);
        Gate gate;
        auto controller = std::make_shared<Waiter>();
        if (meanwhile == "closed before") controller->close();
        auto task = controller->whenOpen(through(gate), [c = controller.get()](int value) {
            c->applied.push_back(value);
            return value * 2;
        });
        QVERIFY(!task.isReady());
        if (meanwhile == "closing") {
            controller->closing = [&gate] { gate.open(21); };
            controller->close();
        } else {
            if (meanwhile == "closed") controller->close();
            if (meanwhile == "destroyed") controller.reset();
            gate.open(21);
        }
        QVERIFY(task.isReady());
        QCOMPARE(QCoro::waitFor(std::move(task)), runs ? std::optional(42) : std::nullopt);
        if (controller) QCOMPARE(controller->applied, runs ? std::vector{21} : std::vector<int>{});
    }

    // The wait's failure reaches whoever awaits; the continuation does not run.
    void aFailedWaitReachesTheCallerAndSkipsTheContinuation() {
        Gate gate;
        auto controller = std::make_shared<Waiter>();
        auto task = controller->whenOpen(
            through(gate), [c = controller.get()](int value) { c->applied.push_back(value); });
        gate.open(std::nullopt);
        QVERIFY(task.isReady());
        QVERIFY(QCoro::waitFor(threw(std::move(task))));
        QVERIFY(controller->applied.empty());
    }

    // A continuation that starts the next wait returns its task: the first task ends with the
    // last stage, and a controller closed between the stages runs no later one.
    void stagesChainUntilTheControllerCloses_data() {
        QTest::addColumn<bool>("closedBetween");
        QTest::newRow("open throughout") << false;
        QTest::newRow("closed between the stages") << true;
    }
    void stagesChainUntilTheControllerCloses() {
        QFETCH(bool, closedBetween);
        Gate first;
        Gate second;
        auto controller = std::make_shared<Waiter>();
        Waiter* c = controller.get();
        auto task = c->whenOpen(through(first), [c, &second](int value) {
            c->applied.push_back(value);
            return c->whenOpen(through(second), [c](int value) { c->applied.push_back(value); });
        });
        first.open(1);
        QVERIFY(!task.isReady());
        if (closedBetween) c->close();
        second.open(2);
        QVERIFY(task.isReady());
        // The first stage ran; the second one's task says whether it did.
        QCOMPARE(QCoro::waitFor(std::move(task)), std::optional(!closedBetween));
        QCOMPARE(c->applied, closedBetween ? std::vector{1} : (std::vector{1, 2}));
    }

    // Without a continuation: the wait's result while open, nothing after a close.
    void theResultAloneIsNothingOnceClosed() {
        Gate gate;
        auto controller = std::make_shared<Waiter>();
        auto open = controller->whenOpen(through(gate));
        gate.open(5);
        QCOMPARE(QCoro::waitFor(std::move(open)), std::optional(5));
        auto closed = controller->whenOpen(through(gate));
        controller->close();
        gate.open(6);
        QCOMPARE(QCoro::waitFor(std::move(closed)), std::optional<int>());
    }

    // whenAlive, for an owner that is no controller (a form, a page's state, a service): the
    // continuation runs while the owner lives, not once it was destroyed during the wait.
    void whenAliveRunsOnlyOnALiveOwner_data() {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("alive") << false;
        QTest::newRow("destroyed during the wait") << true;
    }
    void whenAliveRunsOnlyOnALiveOwner() {
        QFETCH(bool, destroyed);
        Gate gate;
        auto owner = std::make_unique<QObject>();
        std::vector<int> applied;
        auto task = whenAlive(owner.get(), through(gate), [o = owner.get(), &applied](int value) {
            applied.push_back(value);
            o->setObjectName(QStringLiteral("ran"));  // a use after free if it ran too late
            return value + 1;
        });
        if (destroyed) owner.reset();
        gate.open(4);
        QVERIFY(task.isReady());
        QCOMPARE(QCoro::waitFor(std::move(task)), destroyed ? std::nullopt : std::optional(5));
        QCOMPARE(applied, destroyed ? std::vector<int>{} : std::vector{4});
    }

    // attempt() keeps what its start captured until the wait is over, and turns a failure,
    // thrown at once or later, into its Attempt's error, which take() throws again.
    void attemptHoldsItsCapturesAndKeepsTheFailure() {
        Gate gate;
        auto held = std::make_shared<int>(7);
        std::weak_ptr<int> watch = held;
        auto task = attempt([held = std::move(held), &gate] { return through(gate); });
        gate.open(3);
        QVERIFY(!watch.expired());  // until the task is done with
        std::optional<Attempt<int>> done = QCoro::waitFor(optionally(std::move(task)));
        QVERIFY(watch.expired());
        QVERIFY(done->ok());
        QCOMPARE(done->take(), 3);

        auto failing = attempt([&gate] { return through(gate); });
        gate.open(std::nullopt);
        std::optional<Attempt<int>> failed = QCoro::waitFor(optionally(std::move(failing)));
        QVERIFY(!failed->ok());
        QVERIFY_THROWS_EXCEPTION(AppException, failed->take());

        // A start that throws before it has a task to return.
        std::optional<Attempt<void>> thrownAtOnce = QCoro::waitFor(optionally(
            attempt([]() -> QCoro::Task<void> { throw AppException(QStringLiteral("at once")); })));
        QVERIFY(!thrownAtOnce->ok());
    }
};

VELMO_TEST_GUILESS_MAIN(TestServiceContainer)
#include "tst_service_container.moc"
