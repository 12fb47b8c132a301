#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "records/utils/date_text.h"

// Small helpers for the record writers.
namespace json_write {

using Json = nlohmann::ordered_json;

inline Json text(const QString& value) {
    return value.toStdString();
}
inline Json dateTime(const QDateTime& value) {
    return toIsoText(value).toStdString();
}

// The value, or JSON null when it is absent.
inline Json orNull(const std::optional<QString>& value) {
    return value ? text(*value) : Json(nullptr);
}
inline Json orNull(const std::optional<QDateTime>& value) {
    return value ? dateTime(*value) : Json(nullptr);
}
inline Json orNull(const std::optional<Json>& value) {
    return value ? *value : Json(nullptr);
}
template <class T>
Json orNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Sets object[key] only when the value is present.
template <class T>
void putIfPresent(Json& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = orNull(value);
}

// Appends the keys a record read but does not model (json_read::otherKeys), in the order read,
// after the modelled keys. A key the writer already wrote keeps the writer's value.
inline void appendOtherKeys(Json& object, const Json& others) {
    if (!others.is_object()) return;
    for (const auto& [key, value] : others.items())
        if (!object.contains(key)) object[key] = value;
}

}  // namespace json_write
