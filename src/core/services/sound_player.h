#pragma once

#include <QString>

// Plays the desktop's sound-theme events ("alarm-clock-elapsed"). One sound at a time: a new
// play stops the one before.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Plays the theme's sound of that event name; `description` says what it is for (shown by
    // sound servers that list what plays). Whether the sound service took it: without one, or
    // when it fails, nothing plays, and the next play tries again.
    virtual bool play(const QString& eventId, const QString& description) = 0;
    // Stops the sound this player started, if it still plays.
    virtual void stop() = 0;
};
