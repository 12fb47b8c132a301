#include "modules/reports/controllers/replay_controller.h"

#include <cmath>

#include "base/scheduler.h"
#include "core/container/service_container.h"
#include "modules/reports/controllers/reports_controller.h"
#include "records/utils/date_text.h"
#include "records/utils/dates_utils.h"

ReplayController::ReplayController(ServiceContainer& container)
    : reports_(container.find<ReportsController>()), scheduler_(container.find<Scheduler>()) {
    connect(reports_.get(), &ReportsController::positionsChanged, this, [this] {
        stopReplay();
        // stopReplay is silent about the cursor when it is already at 0, yet the first position is
        // now another one, so the signals and the panel refresh are repeated here.
        emit routeChanged();
        emit currentIndexChanged();
        refreshPanel();
    });
    refreshPanel();
}

ReplayController::~ReplayController() = default;

void ReplayController::onClose() {
    timer_.reset();
    disconnect(reports_.get(), nullptr, this, nullptr);
}

// An empty route gives 0, not -1, which keeps the bounds of std::clamp in seekTo valid.
int ReplayController::lastIndex() const {
    return std::max(0, reports_->positionCount() - 1);
}

void ReplayController::startTimer() {
    timer_ = scheduler_->periodic(stepInterval(), [this] { tick(); });
}

void ReplayController::startReplay() {
    // A second timer is not started over a running one, and none starts after closing.
    if (timer_ || reports_->positions().empty() || isClosed()) return;
    startTimer();
    emit isPlayingChanged();
}

void ReplayController::pauseReplay() {
    if (!timer_) return;
    timer_.reset();
    emit isPlayingChanged();
}

void ReplayController::stopReplay() {
    pauseReplay();
    setIndex(0);
}

void ReplayController::togglePlay() {
    if (isPlaying())
        pauseReplay();
    else
        startReplay();
}

// The last position stays for one interval; the tick after it returns the cursor to 0, stopped.
void ReplayController::tick() {
    if (currentIndex_ < lastIndex())
        setIndex(currentIndex_ + 1);
    else
        stopReplay();
}

void ReplayController::next() {
    if (currentIndex_ < lastIndex()) setIndex(currentIndex_ + 1);
}

void ReplayController::previous() {
    if (currentIndex_ > 0) setIndex(currentIndex_ - 1);
}

void ReplayController::seekTo(int index) {
    setIndex(std::clamp(index, 0, lastIndex()));
}

void ReplayController::setIndex(int index) {
    if (index == currentIndex_) return;
    currentIndex_ = index;
    emit currentIndexChanged();
    refreshPanel();
}

void ReplayController::setSpeed(int speed) {
    // speed_ divides the step in stepInterval, so a value outside the list, such as 0, is refused;
    // 20 gives 15 ms.
    if (!speeds().contains(speed) || speed == speed_) return;
    speed_ = speed;
    // A running replay goes on at the new pace, its next step one new interval away.
    if (timer_) startTimer();
    emit speedChanged();
}

void ReplayController::setFollow(bool on) {
    if (on == follow_) return;
    follow_ = on;
    emit followChanged();
}

QGeoCoordinate ReplayController::currentLatLng() const {
    const auto& route = reports_->positions();
    if (route.empty()) return {};
    const auto& p = route[std::size_t(currentIndex_)];
    return QGeoCoordinate(p.latitude, p.longitude);
}

double ReplayController::currentCourse() const {
    const auto& route = reports_->positions();
    return route.empty() ? 0.0 : route[std::size_t(currentIndex_)].course;
}

double ReplayController::currentCourseDegrees() const {
    return currentCourse() * 180.0 / M_PI;
}

QString ReplayController::currentTimeText() const {
    const auto& route = reports_->positions();
    if (route.empty()) return {};
    return formatLocalDateTime(route[std::size_t(currentIndex_)].fixTime, kDateTimeSecondsPattern);
}

void ReplayController::refreshPanel() {
    const auto& route = reports_->positions();
    panel_.show(nullptr, route.empty() ? nullptr : &route[std::size_t(currentIndex_)]);
}
