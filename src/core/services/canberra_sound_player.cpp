#include "core/services/canberra_sound_player.h"

#include <canberra.h>
#include <dlfcn.h>

#include <QDebug>

namespace {
// The id of every sound this player starts, so that stop() cancels them.
constexpr uint32_t kSoundId = 1;

void quiet(const char*, int, const char*, int, const char*, ...) {}

// libcanberra's ALSA driver leaves ALSA's own error printer on, which writes several lines to
// the console for every sound it cannot play (no card). When that driver has loaded ALSA,
// its printer is replaced by a silent one: the player says what failed itself, once.
void silenceAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&quiet);
    dlclose(alsa);
}
}  // namespace

CanberraSoundPlayer::CanberraSoundPlayer() = default;

CanberraSoundPlayer::~CanberraSoundPlayer() {
    if (context_) ca_context_destroy(context_);
}

void CanberraSoundPlayer::complain(const char* what, int error) {
    if (complained_) return;
    complained_ = true;
    qWarning().noquote() << QStringLiteral("Sin sonido de alarmas (%1: %2); Velmo sigue sin sonido")
                                .arg(QLatin1String(what), QString::fromUtf8(ca_strerror(error)));
}

bool CanberraSoundPlayer::open() {
    if (context_) return true;
    if (failed_) return false;
    int error = ca_context_create(&context_);
    if (error == CA_SUCCESS) {
        ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Velmo", CA_PROP_APPLICATION_ID,
                                "io.velmo.Velmo", CA_PROP_APPLICATION_ICON_NAME, "io.velmo.Velmo",
                                nullptr);
        error = ca_context_open(context_);
        silenceAlsa();
    }
    if (error != CA_SUCCESS) {
        if (context_) ca_context_destroy(context_);
        context_ = nullptr;
        failed_ = true;
        complain("servicio de sonido", error);
        return false;
    }
    return true;
}

void CanberraSoundPlayer::play(const QString& eventId, const QString& description) {
    lastPlayed_ = false;
    if (!open()) return;
    ca_context_cancel(context_, kSoundId);
    const QByteArray id = eventId.toUtf8();
    const QByteArray text = description.toUtf8();
    const int error = ca_context_play(context_, kSoundId, CA_PROP_EVENT_ID, id.constData(),
                                      CA_PROP_EVENT_DESCRIPTION, text.constData(), nullptr);
    if (error != CA_SUCCESS) {
        // No device to play on, or no such sound in the theme: it will not get better in this
        // session, so no later alarm tries again.
        complain("sonido", error);
        ca_context_destroy(context_);
        context_ = nullptr;
        failed_ = true;
        return;
    }
    lastPlayed_ = true;
}

void CanberraSoundPlayer::stop() {
    if (context_) ca_context_cancel(context_, kSoundId);
}
