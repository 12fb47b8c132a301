#include "fuzz_common.h"
#include "records/models/push_notification_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both readings get this one fixed time, so the clock cannot make them differ.
    static const QDateTime now = QDateTime::fromMSecsSinceEpoch(1717243200000, Qt::LocalTime);
    try {
        const json_read::Json json = json_read::parseText(fuzzText(data, size));
        PushNotificationModel::hasNotification(json);
        const PushNotificationModel m = PushNotificationModel::fromJson(json, now);
        m.toString();
        if (!(PushNotificationModel::fromJson(m.toJson(), now) == m))
            fuzzFailure("a written push message does not read back");
    } catch (const JsonReadError&) {
    }
    return 0;
}
