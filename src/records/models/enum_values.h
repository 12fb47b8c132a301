#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <utility>
#include <vector>

// A two-way table between the server's texts and an enumeration. `map` goes from text to
// value, in the table's order; `reverse` (value to text) is derived from it whenever asked.
template <class T>
class EnumValues {
public:
    explicit EnumValues(std::vector<std::pair<QString, T>> map) : map_(std::move(map)) {}

    const std::vector<std::pair<QString, T>>& map() const { return map_; }

    std::vector<std::pair<T, QString>> reverse() const {
        std::vector<std::pair<T, QString>> out;
        out.reserve(map_.size());
        for (const auto& [text, value] : map_) out.emplace_back(value, text);
        return out;
    }

    // Exact, case-sensitive lookup of a text.
    std::optional<T> valueOf(QStringView text) const {
        for (const auto& [key, value] : map_) {
            if (key == text) return value;
        }
        return std::nullopt;
    }

    // The text of a value (the first one listed for it).
    QString textOf(T value) const {
        for (const auto& [key, v] : map_) {
            if (v == value) return key;
        }
        return QString();
    }

private:
    std::vector<std::pair<QString, T>> map_;
};
