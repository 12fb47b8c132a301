#include "totp.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <algorithm>

std::optional<QByteArray> Totp::decodeBase32(const std::string& text) {
    QByteArray out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == ' ' || c == '=' || c == '-') continue;
        int value = -1;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        if (c >= 'a' && c <= 'z') value = c - 'a';
        if (c >= '2' && c <= '7') value = c - '2' + 26;
        if (value < 0) return std::nullopt;
        buffer = (buffer << 5) | static_cast<std::uint32_t>(value);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.append(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    if (out.isEmpty()) return std::nullopt;
    return out;
}

int Totp::code(const QByteArray& key, std::int64_t step) {
    QByteArray counter(8, '\0');
    for (int i = 7; i >= 0; --i) {
        counter[i] = static_cast<char>(step & 0xff);
        step >>= 8;
    }
    const QByteArray mac = QMessageAuthenticationCode::hash(counter, key, QCryptographicHash::Sha1);
    const int offset = mac.at(mac.size() - 1) & 0x0f;
    const std::uint32_t binary = (static_cast<std::uint32_t>(mac.at(offset) & 0x7f) << 24) |
                                 (static_cast<std::uint32_t>(mac.at(offset + 1) & 0xff) << 16) |
                                 (static_cast<std::uint32_t>(mac.at(offset + 2) & 0xff) << 8) |
                                 static_cast<std::uint32_t>(mac.at(offset + 3) & 0xff);
    return static_cast<int>(binary % 1'000'000);
}

bool Totp::verify(const std::string& base32Key, const std::string& code, std::int64_t nowMs) {
    const auto key = decodeBase32(base32Key);
    if (!key || code.empty() || code.size() > 9 ||
        !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const int given = std::stoi(code);
    const std::int64_t step = nowMs / kStepMs;
    for (std::int64_t s = step - 1; s <= step + 1; ++s) {
        if (Totp::code(*key, s) == given) return true;
    }
    return false;
}
