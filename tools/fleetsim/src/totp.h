#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>

// One-time codes of two-factor accounts (RFC 6238): HMAC-SHA1 over the number of 30-second
// steps since the epoch, six digits. The key is written in base32, as servers keep it.
class Totp {
public:
    static constexpr std::int64_t kStepMs = 30'000;

    // The key's bytes, or nothing when the text is not base32 (blanks and '=' are skipped,
    // letters of either case are taken).
    static std::optional<QByteArray> decodeBase32(const std::string& text);
    // The code of one step (RFC 4226's HOTP of the step number).
    static int code(const QByteArray& key, std::int64_t step);
    // Whether `code` (the form field's text, an integer) is the code of the key at nowMs, or of
    // the step just before or after it (a clock a little off still signs in).
    static bool verify(const std::string& base32Key, const std::string& code, std::int64_t nowMs);
};
