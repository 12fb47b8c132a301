#pragma once

#include <QStringList>

#include "core/services/sound_player.h"

// The desktop's sound as a test hears it: the event names it was asked to play, and the stops.
// While `failing`, a play is asked for (and recorded) but the sound service does not take it.
class RecordingSoundPlayer : public SoundPlayer {
public:
    QStringList played;
    int stops = 0;
    bool failing = false;
    bool play(const QString& eventId, const QString&) override {
        played << eventId;
        return !failing;
    }
    void stop() override { ++stops; }
};
