#pragma once

#include <QtQml/qqmlregistration.h>
#include <QGeoCoordinate>
#include <QString>
#include <memory>

#include "core/container/controller.h"
#include "modules/details/controllers/position_panel_model.h"

class ServiceContainer;
class ReportsController;
class Scheduler;
class SchedulerTimer;

// The replay of the loaded route: a cursor into ReportsController's positions, the playing
// state and the step timer (300 ms at 1x; 2x, 5x, 10x and 20x shorten it). The cursor always
// stays within the route. A new route puts the cursor back at the first position, stopped.
// Closing the controller cancels the timer.
class ReplayController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(int lastIndex READ lastIndex NOTIFY routeChanged)
    Q_PROPERTY(QGeoCoordinate currentLatLng READ currentLatLng NOTIFY currentIndexChanged)
    // The arrow's turn, clockwise from north, in degrees (the course held in radians).
    Q_PROPERTY(double currentCourseDegrees READ currentCourseDegrees NOTIFY currentIndexChanged)
    Q_PROPERTY(QString currentTimeText READ currentTimeText NOTIFY currentIndexChanged)
    Q_PROPERTY(int speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(QList<int> speeds READ speeds CONSTANT)
    Q_PROPERTY(bool follow READ follow WRITE setFollow NOTIFY followChanged)
    Q_PROPERTY(PositionPanelModel* panel READ panel CONSTANT)
public:
    static constexpr std::chrono::milliseconds kStep{300};

    explicit ReplayController(ServiceContainer& container);
    ~ReplayController() override;

    Q_INVOKABLE void startReplay();
    Q_INVOKABLE void pauseReplay();
    Q_INVOKABLE void stopReplay();
    Q_INVOKABLE void next();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void seekTo(int index);
    // The slider's value, cut toward zero (4.9 -> 4).
    Q_INVOKABLE void seekToValue(double value) { seekTo(int(value)); }
    // The play button: pause while playing, play otherwise.
    Q_INVOKABLE void togglePlay();

    int currentIndex() const { return currentIndex_; }
    bool isPlaying() const { return timer_ != nullptr; }
    int lastIndex() const;
    QGeoCoordinate currentLatLng() const;
    double currentCourse() const;
    double currentCourseDegrees() const;
    QString currentTimeText() const;
    int speed() const { return speed_; }
    void setSpeed(int speed);
    QList<int> speeds() const { return {1, 2, 5, 10, 20}; }
    bool follow() const { return follow_; }
    void setFollow(bool on);
    PositionPanelModel* panel() { return &panel_; }
    std::chrono::milliseconds stepInterval() const { return kStep / speed_; }

signals:
    void currentIndexChanged();
    void isPlayingChanged();
    void routeChanged();
    void speedChanged();
    void followChanged();

protected:
    void onClose() override;

private:
    void setIndex(int index);
    void tick();
    void startTimer();
    void refreshPanel();

    std::shared_ptr<ReportsController> reports_;
    std::shared_ptr<Scheduler> scheduler_;
    std::unique_ptr<SchedulerTimer> timer_;
    int currentIndex_ = 0;
    int speed_ = 1;
    bool follow_ = false;
    PositionPanelModel panel_;
};
