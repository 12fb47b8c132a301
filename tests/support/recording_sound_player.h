#pragma once

#include <QStringList>

#include "core/services/sound_player.h"

// The desktop's sound as a test hears it: the event names it was asked to play, and the stops.
class RecordingSoundPlayer : public SoundPlayer {
public:
    QStringList played;
    int stops = 0;
    void play(const QString& eventId, const QString&) override { played << eventId; }
    void stop() override { ++stops; }
};
