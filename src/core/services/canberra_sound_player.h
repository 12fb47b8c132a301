#pragma once

#include "core/services/sound_player.h"

struct ca_context;

// SoundPlayer over libcanberra, which finds the sound in the user's freedesktop sound theme
// and plays it through whatever sound service the desktop runs. The context opens at the
// first play. When a play fails (no sound service, the service went, no device) the context
// is dropped and the next play opens a new one, so a sound server that comes back is used
// again; one console line says when the sound starts failing, and one when it plays again.
class CanberraSoundPlayer : public SoundPlayer {
public:
    CanberraSoundPlayer();
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
    CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

    bool play(const QString& eventId, const QString& description) override;
    void stop() override;

    // Whether a play reached the sound service and the service took it.
    bool lastPlayed() const { return lastPlayed_; }
    // Contexts opened so far (one more after each failed play that is tried again).
    int contextsOpened() const { return contextsOpened_; }

private:
    bool open();
    void fail(const char* what, int error);
    void drop();

    ca_context* context_ = nullptr;
    bool failing_ = false;  // the last play failed (and the console said so)
    bool lastPlayed_ = false;
    int contextsOpened_ = 0;
};
