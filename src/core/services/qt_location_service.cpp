#include "core/services/qt_location_service.h"

#include <QCoreApplication>
#include <QPointer>
#include <coroutine>
#include <utility>

#include "core/container/when_alive.h"

namespace {

constexpr int kFixTimeoutMs = 30000;

// Waits for the first positionUpdated or errorOccurred of a source; resumes once.
class FixAwaiter {
public:
    explicit FixAwaiter(QGeoPositionInfoSource* source) : source_(source) {}
    // With no source there is nothing to wait for: the coroutine goes on at once with the initial
    // result, no fix and not refused.
    bool await_ready() const noexcept { return source_ == nullptr; }
    void await_suspend(std::coroutine_handle<> handle) {
        handle_ = handle;
        auto finish = [this](std::optional<LatLng> fix, bool refused) {
            // A fix and an error can both be reported for one request. The first wins, because
            // resuming the same handle twice would be undefined behaviour.
            if (done_) return;
            done_ = true;
            QObject::disconnect(updated_);
            QObject::disconnect(failed_);
            result_ = fix;
            refused_ = refused;
            // Resume from the event loop, never from inside the source's signal.
            QMetaObject::invokeMethod(
                qApp, [h = handle_] { h.resume(); }, Qt::QueuedConnection);
        };
        updated_ = QObject::connect(source_, &QGeoPositionInfoSource::positionUpdated, source_,
                                    [finish](const QGeoPositionInfo& info) {
                                        const auto c = info.coordinate();
                                        finish(LatLng{c.latitude(), c.longitude()}, false);
                                    });
        failed_ =
            QObject::connect(source_, &QGeoPositionInfoSource::errorOccurred, source_,
                             [finish](QGeoPositionInfoSource::Error e) {
                                 // Only an access error counts as a refusal. A time-out, for
                                 // example, also gives no fix but leaves the permission as it was.
                                 finish(std::nullopt, e == QGeoPositionInfoSource::AccessError);
                             });
        // Comes after both connections, so an error the source reports during this very call is
        // still caught.
        source_->requestUpdate(kFixTimeoutMs);
    }
    std::pair<std::optional<LatLng>, bool> await_resume() const { return {result_, refused_}; }

private:
    QGeoPositionInfoSource* source_;
    std::coroutine_handle<> handle_;
    QMetaObject::Connection updated_, failed_;
    std::optional<LatLng> result_;
    bool refused_ = false;
    bool done_ = false;
};

// The first fix, and whether the source refused for want of permission.
QCoro::Task<std::pair<std::optional<LatLng>, bool>> firstFix(QGeoPositionInfoSource* source) {
    const auto answer = co_await FixAwaiter(source);
    co_return answer;
}

// Connects the callback before starting the updates, and undoes both when destroyed. The source
// belongs to the service, not to the subscription, which may outlive it; hence the QPointer.
class StreamSubscription : public LocationService::Subscription {
public:
    StreamSubscription(QGeoPositionInfoSource* source, std::function<void(LatLng)> onUpdate)
        : source_(source) {
        connection_ = QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, source,
                                       [onUpdate = std::move(onUpdate)](const QGeoPositionInfo& i) {
                                           const auto c = i.coordinate();
                                           onUpdate(LatLng{c.latitude(), c.longitude()});
                                       });
        source->startUpdates();
    }
    ~StreamSubscription() override {
        QObject::disconnect(connection_);
        if (source_) source_->stopUpdates();
    }

private:
    QPointer<QGeoPositionInfoSource> source_;
    QMetaObject::Connection connection_;
};

// Stands in when there is no source, so that callers get a non-null subscription in either case.
class NoSubscription : public LocationService::Subscription {};

}  // namespace

QtLocationService::QtLocationService(QObject* parent) : LocationService(parent) {}

QtLocationService::~QtLocationService() = default;

QGeoPositionInfoSource* QtLocationService::source() {
    // The flag, not the pointer, records the attempt: createDefaultSource() may return null, and
    // that answer is kept too instead of being asked for again.
    if (!triedSource_) {
        triedSource_ = true;
        source_ = QGeoPositionInfoSource::createDefaultSource(this);
    }
    return source_;
}

bool QtLocationService::isServiceEnabled() {
    QGeoPositionInfoSource* s = source();
    return s && s->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

LocationService::Permission QtLocationService::checkPermission() {
    return refused_ ? Permission::denied : Permission::granted;
}

QCoro::Task<LocationService::Permission> QtLocationService::requestPermission() {
    // No dialog is shown: the answer is what earlier fixes have revealed so far.
    co_return checkPermission();
}

QCoro::Task<std::optional<LatLng>> QtLocationService::currentPosition() {
    auto waiting =
        whenAlive(this, firstFix(source()), [this](std::pair<std::optional<LatLng>, bool> answer) {
            if (answer.second) refused_ = true;
            return answer.first;
        });
    const std::optional<std::optional<LatLng>> fix = co_await std::move(waiting);
    co_return fix.value_or(std::nullopt);
}

std::unique_ptr<LocationService::Subscription> QtLocationService::positionStream(
    std::function<void(LatLng)> onUpdate) {
    if (QGeoPositionInfoSource* s = source())
        return std::make_unique<StreamSubscription>(s, std::move(onUpdate));
    return std::make_unique<NoSubscription>();
}
