#include "repositories/record_list_pieces.h"

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::vector<std::string_view>> recordListPieces(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isSpace(text[i])) ++i;
    if (i == n || text[i] != '[') return std::nullopt;
    ++i;
    std::vector<std::string_view> pieces;
    std::size_t start = i;
    int depth = 0;
    bool closed = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < n && text[i] != '"'; ++i) {
                if (text[i] == '\\')
                    ++i;
                else if (static_cast<unsigned char>(text[i]) < 0x20)
                    return std::nullopt;
            }
            if (i >= n) return std::nullopt;
        } else if (c == '\0') {
            return std::nullopt;
        } else if (c == '{' || c == '[') {
            // The whole list is one level deeper than its elements: keep well inside the limit.
            if (++depth > json_read::kMaxDepth - 2) return std::nullopt;
        } else if (c == '}' || c == ']') {
            if (depth > 0) {
                --depth;
                continue;
            }
            if (c != ']') return std::nullopt;
            const std::string_view last = trimmed(text.substr(start, i - start));
            if (!last.empty())
                pieces.push_back(last);
            else if (!pieces.empty())
                return std::nullopt;  // "[1,]"
            closed = true;
            ++i;
            break;
        } else if (c == ',' && depth == 0) {
            const std::string_view piece = trimmed(text.substr(start, i - start));
            if (piece.empty()) return std::nullopt;
            pieces.push_back(piece);
            start = i + 1;
        }
    }
    if (!closed) return std::nullopt;
    for (; i < n; ++i)
        if (!isSpace(text[i])) return std::nullopt;
    return pieces;
}
