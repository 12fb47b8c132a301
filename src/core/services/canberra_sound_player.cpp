#include "core/services/canberra_sound_player.h"

#include <canberra.h>
#include <dlfcn.h>

#include <QDebug>
#include <utility>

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
    drop();
}

void CanberraSoundPlayer::drop() {
    if (context_) ca_context_destroy(context_);
    context_ = nullptr;
}

void CanberraSoundPlayer::fail(const char* what, int error) {
    drop();
    lastPlayed_ = false;
    if (std::exchange(failing_, true)) return;
    qWarning().noquote() << QStringLiteral("Sin sonido de alarmas (%1: %2); se intentará de nuevo")
                                .arg(QLatin1String(what), QString::fromUtf8(ca_strerror(error)));
}

bool CanberraSoundPlayer::open() {
    if (context_) return true;
    int error = ca_context_create(&context_);
    if (error == CA_SUCCESS) {
        ++contextsOpened_;
        ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Velmo", CA_PROP_APPLICATION_ID,
                                "io.velmo.Velmo", CA_PROP_APPLICATION_ICON_NAME, "io.velmo.Velmo",
                                nullptr);
        error = ca_context_open(context_);
        silenceAlsa();
    }
    if (error != CA_SUCCESS) {
        fail("servicio de sonido", error);
        return false;
    }
    return true;
}

bool CanberraSoundPlayer::play(const QString& eventId, const QString& description) {
    lastPlayed_ = false;
    if (!open()) return false;
    ca_context_cancel(context_, kSoundId);
    const QByteArray id = eventId.toUtf8();
    const QByteArray text = description.toUtf8();
    const int error = ca_context_play(context_, kSoundId, CA_PROP_EVENT_ID, id.constData(),
                                      CA_PROP_EVENT_DESCRIPTION, text.constData(), nullptr);
    if (error != CA_SUCCESS) {
        // No device to play on, the sound server went, or no such sound in the theme: the
        // context goes, and the next play opens a new one.
        fail("sonido", error);
        return false;
    }
    if (std::exchange(failing_, false))
        qInfo().noquote() << QStringLiteral("Sonido de alarmas disponible de nuevo");
    lastPlayed_ = true;
    return true;
}

void CanberraSoundPlayer::stop() {
    if (context_) ca_context_cancel(context_, kSoundId);
}
