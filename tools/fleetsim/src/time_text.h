#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Instants are milliseconds since the Unix epoch, UTC.
class TimeText {
public:
    // "2024-05-01T10:00:00.000+00:00", as a tracking server writes its times
    static std::string iso(std::int64_t ms);
    // Accepts ISO-8601 with "Z" or a numeric offset, with or without a fraction. Text
    // without a zone designator is taken as UTC.
    static std::optional<std::int64_t> parse(const std::string& text);
};
