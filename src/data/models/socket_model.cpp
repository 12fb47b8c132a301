#include "data/models/socket_model.h"

#include <algorithm>

#include "data/models/position_list_reader.h"
#include "data/utils/json_readers.h"

using namespace json_read;

namespace {
// A list of the message; `skipping`: an unreadable record is left out (with its console line),
// otherwise it fails the list.
template <class Record>
std::optional<std::vector<Record>> optionalList(const Json& json, std::string_view key,
                                                bool skipping) {
    const Json* value = find(json, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (!skipping) return list(json, key, Record::fromJson);
    if (!value->is_array()) failFound(key, "a list", *value);
    return recordsSkipping(*value, Record::fromJson, key);
}
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A scan of one JSON text that finds where values end, without reading them: strings (with
// their escapes) and the nesting of brackets. What the values hold is left to their readers.
class MemberScan {
public:
    explicit MemberScan(std::string_view text) : text_(text) {}

    void skipSpace() {
        while (i_ < text_.size() && isSpace(text_[i_])) ++i_;
    }
    bool take(char c) {
        if (i_ >= text_.size() || text_[i_] != c) return false;
        ++i_;
        return true;
    }
    bool atEnd() const { return i_ >= text_.size(); }
    // A key of plain printable ASCII, without escapes; anything else is left to the document.
    std::optional<std::string_view> key() {
        if (!take('"')) return std::nullopt;
        const std::size_t start = i_;
        while (i_ < text_.size() && text_[i_] != '"') {
            const auto c = static_cast<unsigned char>(text_[i_]);
            if (c < 0x20 || c > 0x7e || c == '\\') return std::nullopt;
            ++i_;
        }
        if (i_ >= text_.size()) return std::nullopt;
        return text_.substr(start, i_++ - start);
    }
    // The text of the value that starts here.
    std::optional<std::string_view> value() {
        const std::size_t start = i_;
        if (i_ >= text_.size()) return std::nullopt;
        const char first = text_[i_];
        if (first == '"') {
            if (!skipString()) return std::nullopt;
        } else if (first == '[' || first == '{') {
            int depth = 0;
            do {
                const char c = text_[i_];
                if (c == '"') {
                    if (!skipString()) return std::nullopt;
                    continue;
                }
                if (c == '[' || c == '{') {
                    maxDepth_ = std::max(maxDepth_, ++depth);
                } else if (c == ']' || c == '}') {
                    --depth;
                }
                ++i_;
            } while (depth > 0 && i_ < text_.size());
            if (depth != 0) return std::nullopt;
        } else {
            while (i_ < text_.size() && !isSpace(text_[i_]) && text_[i_] != ',' &&
                   text_[i_] != '}' && text_[i_] != ']')
                ++i_;
            if (i_ == start) return std::nullopt;
        }
        return text_.substr(start, i_ - start);
    }
    // The deepest nesting seen inside the values.
    int maxDepth() const { return maxDepth_; }

private:
    bool skipString() {
        ++i_;  // the opening quote
        while (i_ < text_.size()) {
            const char c = text_[i_];
            if (c == '"') {
                ++i_;
                return true;
            }
            i_ += c == '\\' ? 2 : 1;
        }
        return false;
    }

    std::string_view text_;
    std::size_t i_ = 0;
    int maxDepth_ = 0;
};

// A member's value read as a document of its own, every record of it readable: a list with a
// record to leave out is read the document way, which says which.
template <class Record>
std::optional<std::vector<Record>> listOf(std::string_view key, std::string_view text) {
    Json member = Json::object();
    member[std::string(key)] = parseText(text);
    return optionalList<Record>(member, key, false);
}

}  // namespace

SocketModel SocketModel::fromJson(const Json& json) {
    requireObject(json);
    SocketModel m;
    m.devices = optionalList<DeviceModel>(json, "devices", true);
    m.positions = optionalList<PositionModel>(json, "positions", true);
    m.events = optionalList<EventModel>(json, "events", true);
    return m;
}

SocketModel SocketModel::fromText(std::string_view text) {
    if (auto streamed = readStreaming(text)) return std::move(*streamed);
    return recordFromText<SocketModel>(text);
}

std::optional<SocketModel> SocketModel::readStreaming(std::string_view text) {
    // The JSON parser takes a NUL byte for the end of its input: a member's value cut there
    // could read where the whole text does not.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    MemberScan scan(text);
    std::vector<std::pair<std::string_view, std::string_view>> members;
    scan.skipSpace();
    if (!scan.take('{')) return std::nullopt;
    scan.skipSpace();
    if (!scan.take('}')) {
        for (;;) {
            const auto key = scan.key();
            if (!key) return std::nullopt;
            scan.skipSpace();
            if (!scan.take(':')) return std::nullopt;
            scan.skipSpace();
            const auto value = scan.value();
            if (!value) return std::nullopt;
            members.emplace_back(*key, *value);
            scan.skipSpace();
            if (scan.take(',')) {
                scan.skipSpace();
                continue;
            }
            if (scan.take('}')) break;
            return std::nullopt;
        }
    }
    scan.skipSpace();
    // The object itself is one level more than its values.
    if (!scan.atEnd() || scan.maxDepth() + 1 >= kMaxDepth) return std::nullopt;
    for (std::size_t i = 0; i < members.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j)
            if (members[j].first == members[i].first) return std::nullopt;
    }
    SocketModel m;
    try {
        for (const auto& [key, value] : members) {
            if (key == "positions") {
                if (value == "null") continue;
                auto positions = PositionListReader::readStreaming(value);
                if (!positions) return std::nullopt;
                m.positions = std::move(*positions);
            } else if (key == "devices") {
                m.devices = listOf<DeviceModel>(key, value);
            } else if (key == "events") {
                m.events = listOf<EventModel>(key, value);
            } else {
                parseText(value);  // read all the same: the message is refused for any fault
            }
        }
    } catch (...) {
        return std::nullopt;
    }
    return m;
}
