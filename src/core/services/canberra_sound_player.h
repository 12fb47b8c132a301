#pragma once

#include "core/services/sound_player.h"

struct ca_context;

// SoundPlayer over libcanberra, which finds the sound in the user's freedesktop sound theme
// and plays it through whatever sound service the desktop runs. The context opens at the
// first play; when there is no sound service (or the sound cannot be played), one console line
// says so, once, and the player carries on without sound.
class CanberraSoundPlayer : public SoundPlayer {
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
    CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

    void play(const QString& eventId, const QString& description) override;
    void stop() override;

    // Whether a play reached the sound service and the service took it.
    bool lastPlayed() const { return lastPlayed_; }

private:
    bool open();
    void complain(const char* what, int error);

    ca_context* context_ = nullptr;
    bool failed_ = false;      // no context could be opened: nothing more is tried
    bool complained_ = false;  // the one console line was written
    bool lastPlayed_ = false;
};
