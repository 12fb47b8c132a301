#include "records/models/push_notification_model.h"

#include "records/utils/date_text.h"
#include "records/utils/json_readers.h"
#include "records/utils/json_writers.h"

using namespace json_read;

namespace {
// 0001-01-01T00:00:00Z and 10000-01-01T00:00:00Z in milliseconds since the epoch.
constexpr qint64 kFirstSentMs = -62135596800000;
constexpr qint64 kEndSentMs = 253402300800000;

const Json* presentObject(const Json& json, std::string_view key) {
    const Json* value = find(json, key);
    if (value == nullptr || value->is_null()) return nullptr;
    return &requireObject(*value, keyText(key));
}
}  // namespace

bool PushNotificationModel::hasNotification(const Json& json) {
    if (!json.is_object()) return false;
    const Json* n = find(json, "notification");
    return n != nullptr && n->is_object();
}

PushNotificationModel PushNotificationModel::fromJson(const Json& json, const QDateTime& now) {
    requireObject(json);
    PushNotificationModel m;
    QString id = optionalText(json, "messageId").value_or(QString());
    id.remove(QLatin1Char(':'));
    id.remove(QLatin1Char('%'));
    m.id = id;
    if (const auto sent = optionalInteger(json, "sentTime")) {
        if (*sent < kFirstSentMs || *sent >= kEndSentMs)
            throw JsonReadError(QStringLiteral("sentTime"), QStringLiteral("time out of range"));
        m.sentDate = QDateTime::fromMSecsSinceEpoch(*sent, Qt::LocalTime);
    } else {
        m.sentDate = now.toLocalTime();
    }
    if (const Json* data = presentObject(json, "data")) m.data = *data;
    if (const Json* n = presentObject(json, "notification")) {
        try {
            m.title = optionalText(*n, "title").value_or(QString());
            m.body = optionalText(*n, "body").value_or(QString());
            if (const Json* apple = presentObject(*n, "apple")) {
                try {
                    m.imageUrl = optionalText(*apple, "imageUrl");
                } catch (const JsonReadError& e) {
                    throw e.within(QStringLiteral("apple"));
                }
            }
        } catch (const JsonReadError& e) {
            throw e.within(QStringLiteral("notification"));
        }
    }
    return m;
}

Json PushNotificationModel::toJson() const {
    Json notification = Json::object();
    notification["title"] = json_write::text(title);
    notification["body"] = json_write::text(body);
    if (imageUrl) {
        Json apple = Json::object();
        apple["imageUrl"] = json_write::text(*imageUrl);
        notification["apple"] = std::move(apple);
    }
    Json out = Json::object();
    out["messageId"] = json_write::text(id);
    out["sentTime"] = sentDate.toMSecsSinceEpoch();
    out["data"] = data;
    out["notification"] = std::move(notification);
    return out;
}

QString PushNotificationModel::dataText() const {
    if (!data.is_object()) return QStringLiteral("{}");
    QString out = QStringLiteral("{");
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (it != data.begin()) out += QStringLiteral(", ");
        out += QString::fromStdString(it.key()) + QStringLiteral(": ");
        out += it->is_string() ? QString::fromStdString(it->get<std::string>())
                               : QString::fromStdString(it->dump());
    }
    out += QLatin1Char('}');
    return out;
}

QString PushNotificationModel::toString() const {
    return QStringLiteral("PushMessage - \n") + QStringLiteral("  id:    ") + id +
           QLatin1Char('\n') + QStringLiteral("  title: ") + title + QLatin1Char('\n') +
           QStringLiteral("  body:  ") + body + QLatin1Char('\n') + QStringLiteral("  data:  ") +
           dataText() + QLatin1Char('\n') + QStringLiteral("  imageUrl: ") +
           imageUrl.value_or(QStringLiteral("null")) + QLatin1Char('\n') +
           QStringLiteral("  sentDate: ") + toIsoText(sentDate) + QLatin1Char('\n');
}
