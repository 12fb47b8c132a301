#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// One push message received while the application runs.
//
// Its JSON form is the messaging client's message map:
//   {"messageId": text, "sentTime": integer milliseconds since the epoch,
//    "data": {text: value, ...},
//    "notification": {"title": text, "body": text, "apple": {"imageUrl": text}}}
// where every key may be absent or null.
struct PushNotificationModel {
    QString id;          // the message id without ":" and "%"; "" when there is none
    QString title;       // "" when absent
    QString body;        // "" when absent
    QDateTime sentDate;  // local time; the arrival time when the message has none
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    std::optional<QString> imageUrl;  // from the notification's Apple-specific section

    // `now` is the local time of arrival, used when the message carries no sent time.
    static PushNotificationModel fromJson(const nlohmann::ordered_json& json, const QDateTime& now);
    // False for a data-only message (no "notification" object), which is not shown.
    static bool hasNotification(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    // The data map as text: "{key: value, key2: value2}", "{}" when empty. Text values are
    // written as they are, other values as JSON.
    QString dataText() const;

    // Seven lines:
    //   "PushMessage - " / "  id:    " id / "  title: " title / "  body:  " body /
    //   "  data:  " dataText / "  imageUrl: " url or "null" / "  sentDate: " ISO text,
    // each ended by a line break.
    QString toString() const;

    bool operator==(const PushNotificationModel&) const = default;
};
