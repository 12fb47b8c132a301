#include "records/models/position_list_reader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

#include "records/utils/date_text.h"
#include "records/utils/json_readers.h"

using json_read::Json;

namespace {

// The keys of a position, in the order the server writes them.
enum class Top : uint8_t {
    Id,
    Attributes,
    DeviceId,
    Protocol,
    ServerTime,
    DeviceTime,
    FixTime,
    Outdated,
    Valid,
    Latitude,
    Longitude,
    Altitude,
    Speed,
    Course,
    Address,
    Accuracy,
    Network,
    GeofenceIds,
    Count,
    Unknown = Count,
};

constexpr std::array<std::string_view, size_t(Top::Count)> kTopKeys = {
    "id",      "attributes", "deviceId", "protocol", "serverTime", "deviceTime",
    "fixTime", "outdated",   "valid",    "latitude", "longitude",  "altitude",
    "speed",   "course",     "address",  "accuracy", "network",    "geofenceIds"};

// The keys a position cannot do without.
constexpr uint32_t bit(Top t) {
    return uint32_t{1} << unsigned(t);
}
constexpr uint32_t kRequiredTop = bit(Top::Id) | bit(Top::Attributes) | bit(Top::DeviceId) |
                                  bit(Top::Protocol) | bit(Top::ServerTime) | bit(Top::DeviceTime) |
                                  bit(Top::FixTime) | bit(Top::Valid) | bit(Top::Latitude) |
                                  bit(Top::Longitude) | bit(Top::Altitude) | bit(Top::Speed) |
                                  bit(Top::Course) | bit(Top::Accuracy);

enum class Attr : uint8_t {
    Alarm1Status,
    OtherStatus,
    Alarm2Status,
    Alarm3Status,
    EngineStatus,
    Distance,
    TotalDistance,
    Motion,
    Hours,
    Ignition,
    Blocked,
    BatteryLevel,
    Charge,
    Power,
    Battery,
    Type,
    Status,
    Rssi,
    Sat,
    Event,
    Hdop,
    Odometer,
    Input,
    Output,
    Adc1,
    Adc2,
    Adc3,
    Result,
    Count,
    Unknown = Count,
};

constexpr std::array<std::string_view, size_t(Attr::Count)> kAttrKeys = {
    "alarm1Status",  "otherStatus", "alarm2Status", "alarm3Status", "engineStatus", "distance",
    "totalDistance", "motion",      "hours",        "ignition",     "blocked",      "batteryLevel",
    "charge",        "power",       "battery",      "type",         "status",       "rssi",
    "sat",           "event",       "hdop",         "odometer",     "input",        "output",
    "adc1",          "adc2",        "adc3",         "result"};

// Finds the field of a key. The server writes every position's keys in the same order, so the
// keys of the previous object, in their order, are tried first: one comparison a key instead of
// a search (unknown keys included).
template <class Enum, size_t N>
class KeyTable {
public:
    explicit constexpr KeyTable(const std::array<std::string_view, N>& keys) : keys_(keys) {}

    void startObject() { index_ = 0; }

    Enum find(std::string_view key) {
        const size_t i = index_++;
        if (i < seen_.size() && seen_[i].first == key) return seen_[i].second;
        Enum field = Enum::Unknown;
        for (size_t k = 0; k < N; ++k) {
            if (keys_[k] == key) {
                field = Enum(k);
                break;
            }
        }
        if (i < kRemembered) {
            if (seen_.size() <= i) seen_.resize(i + 1);
            seen_[i] = {std::string(key), field};
        }
        return field;
    }

private:
    static constexpr size_t kRemembered = 64;
    const std::array<std::string_view, N>& keys_;
    std::vector<std::pair<std::string, Enum>> seen_;
    size_t index_ = 0;
};

// A scalar as the parser reports it.
struct Scalar {
    enum Kind : uint8_t { Null, Boolean, Integer, Unsigned, Real, Text } kind = Null;
    bool boolean = false;
    int64_t integer = 0;
    uint64_t unsignedInteger = 0;
    double real = 0;
    std::string_view text;
};

// What the scanner reads, put into positions. Returning false stops the scan; `bailed_` then
// says the text must be read the slow way.
class Handler {
public:
    explicit Handler(std::vector<PositionModel>& out) : out_(out) {}

    bool null() { return value(Scalar{}); }
    bool boolean(bool v) {
        Scalar s;
        s.kind = Scalar::Boolean;
        s.boolean = v;
        return value(s);
    }
    bool number_integer(int64_t v) {
        Scalar s;
        s.kind = Scalar::Integer;
        s.integer = v;
        return value(s);
    }
    bool number_unsigned(uint64_t v) {
        Scalar s;
        s.kind = Scalar::Unsigned;
        s.unsignedInteger = v;
        return value(s);
    }
    bool number_float(double v) {
        if (mode_ == Mode::Capture)
            return forward([&](auto& dom) { return dom.number_float(v, std::string()); });
        Scalar s;
        s.kind = Scalar::Real;
        s.real = v;
        return value(s);
    }
    bool string(std::string_view v) {
        if (mode_ == Mode::Capture) {
            return forward([&](auto& dom) {
                std::string copy(v);
                return dom.string(copy);
            });
        }
        Scalar s;
        s.kind = Scalar::Text;
        s.text = v;
        return value(s);
    }

    bool start_object(std::size_t n) {
        if (++depth_ > json_read::kMaxDepth) return bail();
        switch (mode_) {
            case Mode::Capture:
                ++nested_;
                return captureDom_->start_object(n);
            case Mode::Skip:
                ++nested_;
                return true;
            case Mode::List:
                position_ = PositionModel();
                seenTop_ = 0;
                topKeys_.startObject();
                mode_ = Mode::Position;
                return true;
            case Mode::Position:
                if (topField_ == Top::Attributes) {
                    position_.attributes = PositionAttributes();
                    seenAttr_ = 0;
                    attrKeys_.startObject();
                    mode_ = Mode::Attributes;
                    return true;
                }
                return beginNested(n, true);
            case Mode::Attributes:
                return beginNested(n, true);
            case Mode::Root:
            case Mode::Done:
                return bail();
        }
        return bail();
    }

    bool start_array(std::size_t n) {
        if (++depth_ > json_read::kMaxDepth) return bail();
        switch (mode_) {
            case Mode::Capture:
                ++nested_;
                return captureDom_->start_array(n);
            case Mode::Skip:
                ++nested_;
                return true;
            case Mode::Root:
                mode_ = Mode::List;
                return true;
            case Mode::Position:
            case Mode::Attributes:
                return beginNested(n, false);
            case Mode::List:
            case Mode::Done:
                return bail();
        }
        return bail();
    }

    bool key(std::string_view k) {
        switch (mode_) {
            case Mode::Capture: {
                std::string copy(k);
                return captureDom_->key(copy);
            }
            case Mode::Skip:
                return true;
            case Mode::Position: {
                topField_ = topKeys_.find(k);
                if (topField_ == Top::Unknown) return true;
                if (seenTop_ & bit(topField_)) return bail();  // a repeated key
                seenTop_ |= bit(topField_);
                return true;
            }
            case Mode::Attributes: {
                attrField_ = attrKeys_.find(k);
                if (attrField_ == Attr::Unknown) return true;
                const uint32_t b = uint32_t{1} << unsigned(attrField_);
                if (seenAttr_ & b) return bail();
                seenAttr_ |= b;
                return true;
            }
            default:
                return bail();
        }
    }

    bool end_object() {
        --depth_;
        switch (mode_) {
            case Mode::Capture:
                if (!captureDom_->end_object()) return bail();
                return --nested_ == 0 ? endCapture() : true;
            case Mode::Skip:
                if (--nested_ == 0) mode_ = resume_;
                return true;
            case Mode::Attributes:
                mode_ = Mode::Position;
                return true;
            case Mode::Position:
                if ((seenTop_ & kRequiredTop) != kRequiredTop) return bail();
                if (!placeAndMotionReadable()) return bail();
                out_.push_back(std::move(position_));
                mode_ = Mode::List;
                return true;
            default:
                return bail();
        }
    }

    bool end_array() {
        --depth_;
        switch (mode_) {
            case Mode::Capture:
                if (!captureDom_->end_array()) return bail();
                return --nested_ == 0 ? endCapture() : true;
            case Mode::Skip:
                if (--nested_ == 0) mode_ = resume_;
                return true;
            case Mode::List:
                mode_ = Mode::Done;
                return true;
            default:
                return bail();
        }
    }

    bool bailed() const { return bailed_; }
    bool done() const { return mode_ == Mode::Done; }

private:
    enum class Mode : uint8_t {
        Root,        // before the list
        List,        // between positions
        Position,    // inside a position
        Attributes,  // inside its attributes
        Capture,     // inside a value kept as a document (network, geofenceIds, adc1-3)
        Skip,        // inside the value of a key no record keeps
        Done,
    };

    bool bail() {
        bailed_ = true;
        return false;
    }

    template <class Step>
    bool forward(Step&& step) {
        if (!step(*captureDom_)) return bail();
        return nested_ == 0 ? endCapture() : true;
    }

    // An object or list as the value of a key: kept as a document when a record reads it,
    // skipped otherwise.
    bool beginNested(std::size_t n, bool object) {
        // A record field keeps what it reads; an attribute keeps any value (as received when
        // it is not of its key's kind).
        const bool keep = mode_ == Mode::Position
                              ? topField_ == Top::Network || topField_ == Top::GeofenceIds
                              : attrField_ != Attr::Unknown;
        const bool known =
            mode_ == Mode::Position ? topField_ != Top::Unknown : attrField_ != Attr::Unknown;
        if (known && !keep) return bail();  // an object or list where a scalar belongs
        resume_ = mode_;
        nested_ = 1;
        if (!keep) {
            mode_ = Mode::Skip;
            return true;
        }
        mode_ = Mode::Capture;
        captured_ = Json();
        captureDom_.emplace(captured_, false);
        return object ? captureDom_->start_object(n) : captureDom_->start_array(n);
    }

    // A value kept as a document is complete: read it into its field.
    bool endCapture() {
        mode_ = resume_;
        captureDom_.reset();
        Json value = std::move(captured_);
        captured_ = Json();
        try {
            if (mode_ == Mode::Attributes) {
                if (isAdc(attrField_))
                    setAdc(std::move(value));
                else
                    keepAsReceived(std::move(value));
            } else if (topField_ == Top::Network) {
                if (!value.is_object()) return bail();
                position_.network = Network::fromJson(value);
            } else {
                position_.geofenceIds = json_read::listOf(value, json_read::integerValue);
            }
        } catch (const AppException&) {
            return bail();
        }
        return true;
    }

    static bool isAdc(Attr field) {
        return field == Attr::Adc1 || field == Attr::Adc2 || field == Attr::Adc3;
    }

    // An attribute value of another kind than its key's reading takes, kept for the details.
    void keepAsReceived(Json value) {
        position_.attributes.asReceived[std::string(kAttrKeys[size_t(attrField_)])] =
            std::move(value);
    }

    void setAdc(Json value) {
        std::optional<Json> v;
        if (!value.is_null()) v = std::move(value);
        switch (attrField_) {
            case Attr::Adc1:
                position_.attributes.adc1 = std::move(v);
                break;
            case Attr::Adc2:
                position_.attributes.adc2 = std::move(v);
                break;
            default:
                position_.attributes.adc3 = std::move(v);
                break;
        }
    }

    bool value(const Scalar& s) {
        switch (mode_) {
            case Mode::Position:
                return topValue(s);
            case Mode::Attributes:
                return attrValue(s);
            case Mode::Skip:
                return true;
            case Mode::Capture:
                return forward([&](auto& dom) {
                    switch (s.kind) {
                        case Scalar::Null:
                            return dom.null();
                        case Scalar::Boolean:
                            return dom.boolean(s.boolean);
                        case Scalar::Integer:
                            return dom.number_integer(s.integer);
                        case Scalar::Unsigned:
                            return dom.number_unsigned(s.unsignedInteger);
                        default:
                            return false;  // reals and texts are forwarded by their callbacks
                    }
                });
            default:
                return bail();  // a scalar as the list or as one of its elements
        }
    }

    // The readers' rules, each giving false for a value the document reader would refuse.
    static bool integer(const Scalar& s, qint64& out) {
        if (s.kind == Scalar::Integer) {
            out = s.integer;
            return true;
        }
        if (s.kind == Scalar::Unsigned &&
            s.unsignedInteger <= uint64_t(std::numeric_limits<qint64>::max())) {
            out = qint64(s.unsignedInteger);
            return true;
        }
        return false;
    }
    static bool anyReal(const Scalar& s, double& out) {
        switch (s.kind) {
            case Scalar::Real:
                out = s.real;
                return true;
            case Scalar::Integer:
                out = double(s.integer);
                return true;
            case Scalar::Unsigned:
                out = double(s.unsignedInteger);
                return true;
            default:
                return false;
        }
    }
    static bool strictReal(const Scalar& s, double& out) {
        if (s.kind != Scalar::Real) return false;
        out = s.real;
        return true;
    }
    static bool dateTime(const Scalar& s, QDateTime& out) {
        if (s.kind != Scalar::Text) return false;
        auto parsed = parseIsoDateTime(s.text);
        if (!parsed) return false;
        out = *parsed;
        return true;
    }
    // Optional values: null gives nothing.
    template <class T, class Read>
    static bool optional(const Scalar& s, std::optional<T>& out, Read read) {
        if (s.kind == Scalar::Null) {
            out.reset();
            return true;
        }
        T v{};
        if (!read(s, v)) return false;
        out = v;
        return true;
    }
    static bool booleanValue(const Scalar& s, bool& out) {
        if (s.kind != Scalar::Boolean) return false;
        out = s.boolean;
        return true;
    }

    // Texts repeated from position to position (the protocol) share one string.
    QString text(std::string_view utf8, QString& last, std::string& lastUtf8) {
        if (utf8 != lastUtf8) {
            lastUtf8 = utf8;
            last = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        }
        return last;
    }
    bool textValue(const Scalar& s, QString& out, QString& last, std::string& lastUtf8) {
        if (s.kind != Scalar::Text) return false;
        out = text(s.text, last, lastUtf8);
        return true;
    }
    bool optionalText(const Scalar& s, std::optional<QString>& out, QString& last,
                      std::string& lastUtf8) {
        if (s.kind == Scalar::Null) {
            out.reset();
            return true;
        }
        if (s.kind != Scalar::Text) return false;
        out = text(s.text, last, lastUtf8);
        return true;
    }

    bool topValue(const Scalar& s) {
        PositionModel& p = position_;
        bool ok = true;
        switch (topField_) {
            case Top::Id:
                ok = integer(s, p.id);
                break;
            case Top::DeviceId:
                ok = integer(s, p.deviceId);
                break;
            case Top::Protocol:
                ok = textValue(s, p.protocol, protocol_, protocolUtf8_);
                break;
            case Top::ServerTime:
                ok = dateTime(s, p.serverTime);
                break;
            case Top::DeviceTime:
                ok = dateTime(s, p.deviceTime);
                break;
            case Top::FixTime:
                ok = dateTime(s, p.fixTime);
                break;
            case Top::Outdated:
                ok = optional(s, p.outdated, booleanValue);
                break;
            case Top::Valid:
                ok = booleanValue(s, p.valid);
                break;
            case Top::Latitude:
                ok = anyReal(s, p.latitude);
                break;
            case Top::Longitude:
                ok = anyReal(s, p.longitude);
                break;
            case Top::Altitude:
                ok = strictReal(s, p.altitude);
                break;
            case Top::Speed:
                ok = anyReal(s, p.speed);
                break;
            case Top::Course:
                ok = anyReal(s, p.courseDegrees);
                p.course = p.courseDegrees * std::numbers::pi / 180;
                break;
            case Top::Address:
                ok = optionalText(s, p.address, address_, addressUtf8_);
                break;
            case Top::Accuracy:
                ok = strictReal(s, p.accuracy);
                break;
            case Top::Network:
                if (s.kind == Scalar::Null)
                    p.network.reset();
                else
                    ok = false;  // the reader wants an object
                break;
            case Top::GeofenceIds:
                if (s.kind == Scalar::Null)
                    p.geofenceIds.reset();
                else
                    ok = false;  // the reader wants a list
                break;
            case Top::Attributes:
                ok = false;  // the reader wants an object
                break;
            case Top::Unknown:
                break;
        }
        return ok ? true : bail();
    }

    // The attributes' readings (PositionAttributes::fromJson): a number of either form, a
    // boolean, a text; null is nothing; a value of another kind is kept as received.
    template <class T, class Take>
    void reading(const Scalar& s, std::optional<T>& out, Take take) {
        if (s.kind == Scalar::Null) {
            out.reset();
            return;
        }
        T v{};
        if (take(s, v))
            out = std::move(v);
        else
            keepAsReceived(scalarJson(s));
    }
    static bool number(const Scalar& s, double& out) { return anyReal(s, out); }

    bool attrValue(const Scalar& s) {
        PositionAttributes& a = position_.attributes;
        switch (attrField_) {
            case Attr::Alarm1Status:
                reading(s, a.alarm1Status, number);
                break;
            case Attr::OtherStatus:
                reading(s, a.otherStatus, number);
                break;
            case Attr::Alarm2Status:
                reading(s, a.alarm2Status, number);
                break;
            case Attr::Alarm3Status:
                reading(s, a.alarm3Status, number);
                break;
            case Attr::EngineStatus:
                reading(s, a.engineStatus, number);
                break;
            case Attr::Distance:
                reading(s, a.distance, number);
                break;
            case Attr::TotalDistance:
                reading(s, a.totalDistance, number);
                break;
            case Attr::Motion:
                reading(s, a.motion, booleanValue);
                break;
            case Attr::Hours:
                reading(s, a.hours, number);
                break;
            case Attr::Ignition: {
                std::optional<bool> v;
                reading(s, v, booleanValue);
                a.ignition = v.value_or(false);
                a.ignitionReported = v.has_value();
                break;
            }
            case Attr::Blocked:
                reading(s, a.blocked, booleanValue);
                break;
            case Attr::BatteryLevel:
                reading(s, a.batteryLevel, number);
                break;
            case Attr::Charge:
                reading(s, a.charge, booleanValue);
                break;
            case Attr::Power:
                reading(s, a.power, number);
                break;
            case Attr::Battery:
                reading(s, a.battery, number);
                break;
            case Attr::Type:
                reading(s, a.type, number);
                break;
            case Attr::Status:
                reading(s, a.status, number);
                break;
            case Attr::Rssi:
                reading(s, a.rssi, number);
                break;
            case Attr::Sat:
                reading(s, a.sat, number);
                break;
            case Attr::Event:
                reading(s, a.event, number);
                break;
            case Attr::Hdop:
                reading(s, a.hdop, number);
                break;
            case Attr::Odometer:
                reading(s, a.odometer, number);
                break;
            case Attr::Input:
                reading(s, a.input, number);
                break;
            case Attr::Output:
                reading(s, a.output, number);
                break;
            case Attr::Adc1:
            case Attr::Adc2:
            case Attr::Adc3:
                setAdc(scalarJson(s));
                break;
            case Attr::Result:
                if (s.kind == Scalar::Null) {
                    a.result.reset();
                } else if (s.kind == Scalar::Text) {
                    a.result = text(s.text, result_, resultUtf8_);
                } else {
                    keepAsReceived(scalarJson(s));
                }
                break;
            case Attr::Unknown:
                break;
        }
        return true;
    }

    // The checks PositionModel::fromJson makes after the keys (a place on the globe).
    bool placeAndMotionReadable() const {
        try {
            PositionModel::checkPlaceAndMotion(position_);
        } catch (const AppException&) {
            return false;
        }
        return true;
    }

    static Json scalarJson(const Scalar& s) {
        switch (s.kind) {
            case Scalar::Boolean:
                return Json(s.boolean);
            case Scalar::Integer:
                return Json(s.integer);
            case Scalar::Unsigned:
                return Json(s.unsignedInteger);
            case Scalar::Real:
                return Json(s.real);
            case Scalar::Text:
                return Json(std::string(s.text));
            case Scalar::Null:
                break;
        }
        return Json();
    }

    std::vector<PositionModel>& out_;
    Mode mode_ = Mode::Root;
    Mode resume_ = Mode::Root;
    int depth_ = 0;
    int nested_ = 0;  // depth inside a captured or skipped value
    bool bailed_ = false;

    PositionModel position_;
    uint32_t seenTop_ = 0;
    uint32_t seenAttr_ = 0;
    KeyTable<Top, size_t(Top::Count)> topKeys_{kTopKeys};
    KeyTable<Attr, size_t(Attr::Count)> attrKeys_{kAttrKeys};
    Top topField_ = Top::Unknown;
    Attr attrField_ = Attr::Unknown;

    Json captured_;
    std::optional<nlohmann::detail::json_sax_dom_parser<Json>> captureDom_;

    QString protocol_, address_, result_;
    std::string protocolUtf8_, addressUtf8_, resultUtf8_;
};

// A JSON scanner for the common form of the text: it reads the grammar of RFC 8259 as the
// document parser does (the same numbers, the same strings, UTF-8 checked) and hands each
// token to the handler. Whatever it is unsure of (a number beyond what a double or a 64-bit
// integer holds, a lone surrogate) stops it, and the slow way decides.
class Scanner {
public:
    Scanner(std::string_view text, Handler& handler)
        : p_(text.data()), end_(text.data() + text.size()), handler_(handler) {}

    bool run() {
        skipBlanks();
        if (!value(0)) return false;
        skipBlanks();
        return p_ == end_;
    }

private:
    static constexpr std::size_t kUnknownSize = std::size_t(-1);

    void skipBlanks() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Whether any byte of `w` is a quote, a backslash, below 0x20 or from 0x80 on (a word
    // bit trick; it may flag a word that has none, never miss one).
    static bool special(uint64_t w) {
        constexpr uint64_t kOnes = 0x0101010101010101ULL;
        constexpr uint64_t kHigh = 0x8080808080808080ULL;
        const auto zeroByte = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
        const uint64_t quote = zeroByte(w ^ (kOnes * '"'));
        const uint64_t backslash = zeroByte(w ^ (kOnes * '\\'));
        const uint64_t control = (w - kOnes * 0x20) & ~w & kHigh;
        return (quote | backslash | control | (w & kHigh)) != 0;
    }

    bool value(int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{':
                return object(depth + 1);
            case '[':
                return array(depth + 1);
            case '"': {
                std::string_view text;
                return string(text) && handler_.string(text);
            }
            case 't':
                return word("true") && handler_.boolean(true);
            case 'f':
                return word("false") && handler_.boolean(false);
            case 'n':
                return word("null") && handler_.null();
            default:
                return number();
        }
    }

    bool word(std::string_view w) {
        if (std::size_t(end_ - p_) < w.size() || std::string_view(p_, w.size()) != w) return false;
        p_ += w.size();
        return true;
    }

    bool object(int depth) {
        // The handler refuses nesting beyond the document parser's limit; this bound only
        // keeps the recursion finite.
        if (depth > json_read::kMaxDepth + 1) return false;
        ++p_;
        if (!handler_.start_object(kUnknownSize)) return false;
        skipBlanks();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return handler_.end_object();
        }
        for (;;) {
            skipBlanks();
            if (p_ == end_ || *p_ != '"') return false;
            std::string_view key;
            if (!string(key) || !handler_.key(key)) return false;
            skipBlanks();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            skipBlanks();
            if (!value(depth)) return false;
            skipBlanks();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != '}') return false;
            ++p_;
            return handler_.end_object();
        }
    }

    bool array(int depth) {
        if (depth > json_read::kMaxDepth + 1) return false;
        ++p_;
        if (!handler_.start_array(kUnknownSize)) return false;
        skipBlanks();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return handler_.end_array();
        }
        for (;;) {
            skipBlanks();
            if (!value(depth)) return false;
            skipBlanks();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != ']') return false;
            ++p_;
            return handler_.end_array();
        }
    }

    // A string token; `out` views the text itself when it has no escapes, else a scratch copy
    // (valid until the next string).
    bool string(std::string_view& out) {
        const char* start = ++p_;
        bool ascii = true;
        for (;;) {
            // Eight plain bytes at a time (no quote, backslash, control character or byte of a
            // multi-byte character); the first word with any of them goes byte by byte.
            while (end_ - p_ >= 8) {
                uint64_t w;
                std::memcpy(&w, p_, 8);
                if (special(w)) break;
                p_ += 8;
            }
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out = std::string_view(start, std::size_t(p_ - start));
                ++p_;
                return ascii || validUtf8(out);
            }
            if (c == '\\') break;
            if (c < 0x20) return false;  // control characters must be escaped
            if (c >= 0x80) ascii = false;
            ++p_;
        }
        scratch_.assign(start, p_);
        while (p_ != end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                out = scratch_;
                return validUtf8(out);
            }
            if (c < 0x20) return false;
            if (c != '\\') {
                scratch_ += char(c);
                ++p_;
                continue;
            }
            if (++p_ == end_) return false;
            switch (*p_++) {
                case '"':
                    scratch_ += '"';
                    break;
                case '\\':
                    scratch_ += '\\';
                    break;
                case '/':
                    scratch_ += '/';
                    break;
                case 'b':
                    scratch_ += '\b';
                    break;
                case 'f':
                    scratch_ += '\f';
                    break;
                case 'n':
                    scratch_ += '\n';
                    break;
                case 'r':
                    scratch_ += '\r';
                    break;
                case 't':
                    scratch_ += '\t';
                    break;
                case 'u':
                    if (!codePoint()) return false;
                    break;
                default:
                    return false;
            }
        }
        return false;
    }

    bool hex4(uint32_t& out) {
        if (end_ - p_ < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= uint32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // The code point of a \u escape (a surrogate pair takes two), written as UTF-8.
    bool codePoint() {
        uint32_t cp = 0;
        if (!hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate alone
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if (cp < 0x80) {
            scratch_ += char(cp);
        } else if (cp < 0x800) {
            scratch_ += char(0xC0 | (cp >> 6));
            scratch_ += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            scratch_ += char(0xE0 | (cp >> 12));
            scratch_ += char(0x80 | ((cp >> 6) & 0x3F));
            scratch_ += char(0x80 | (cp & 0x3F));
        } else {
            scratch_ += char(0xF0 | (cp >> 18));
            scratch_ += char(0x80 | ((cp >> 12) & 0x3F));
            scratch_ += char(0x80 | ((cp >> 6) & 0x3F));
            scratch_ += char(0x80 | (cp & 0x3F));
        }
        return true;
    }

    // UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing beyond U+10FFFF.
    static bool validUtf8(std::string_view text) {
        const auto* s = reinterpret_cast<const unsigned char*>(text.data());
        const auto* end = s + text.size();
        while (s != end) {
            const unsigned char c = *s;
            if (c < 0x80) {
                ++s;
                continue;
            }
            int extra = 0;
            unsigned char low = 0x80, high = 0xBF;
            if (c >= 0xC2 && c <= 0xDF) {
                extra = 1;
            } else if (c >= 0xE0 && c <= 0xEF) {
                extra = 2;
                if (c == 0xE0) low = 0xA0;
                if (c == 0xED) high = 0x9F;
            } else if (c >= 0xF0 && c <= 0xF4) {
                extra = 3;
                if (c == 0xF0) low = 0x90;
                if (c == 0xF4) high = 0x8F;
            } else {
                return false;
            }
            if (end - s <= extra) return false;
            if (s[1] < low || s[1] > high) return false;
            for (int i = 2; i <= extra; ++i)
                if (s[i] < 0x80 || s[i] > 0xBF) return false;
            s += extra + 1;
        }
        return true;
    }

    bool number() {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_) return false;
        const char* digits = p_;
        if (*p_ == '0') {
            ++p_;
        } else if (*p_ >= '1' && *p_ <= '9') {
            while (p_ != end_ && isDigit(*p_)) ++p_;
        } else {
            return false;
        }
        const char* integerEnd = p_;
        const char* fraction = p_;
        bool real = false;
        if (p_ != end_ && *p_ == '.') {
            real = true;
            fraction = ++p_;
            if (p_ == end_ || !isDigit(*p_)) return false;
            while (p_ != end_ && isDigit(*p_)) ++p_;
        }
        const char* fractionEnd = p_;
        bool exponent = false;
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            real = exponent = true;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !isDigit(*p_)) return false;
            while (p_ != end_ && isDigit(*p_)) ++p_;
        }
        if (real) {
            // Up to 15 digits and no exponent: the digits and the power of ten are exact
            // doubles, so one division is the correctly rounded value, as strtod's.
            const auto integerDigits = integerEnd - digits;
            const auto fractionDigits = fractionEnd - fraction;
            if (!exponent && integerDigits + fractionDigits <= 15) {
                uint64_t mantissa = 0;
                for (const char* d = digits; d != integerEnd; ++d)
                    mantissa = mantissa * 10 + uint64_t(*d - '0');
                for (const char* d = fraction; d != fractionEnd; ++d)
                    mantissa = mantissa * 10 + uint64_t(*d - '0');
                const double v = double(mantissa) / kPowersOfTen[fractionDigits];
                return handler_.number_float(negative ? -v : v);
            }
            double v = 0;
            const auto [at, error] = std::from_chars(start, p_, v);
            // Beyond a double's range (either way) the slow way decides what it reads.
            if (error != std::errc() || at != p_ || !std::isfinite(v)) return false;
            return handler_.number_float(v);
        }
        // An integer beyond 64 bits: the document reader refuses it.
        if (negative) {
            int64_t v = 0;
            const auto [at, error] = std::from_chars(start, p_, v);
            if (error != std::errc() || at != p_) return false;
            return handler_.number_integer(v);
        }
        uint64_t v = 0;
        const auto [at, error] = std::from_chars(start, p_, v);
        if (error != std::errc() || at != p_) return false;
        return handler_.number_unsigned(v);
    }

    static constexpr double kPowersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

    const char* p_;
    const char* end_;
    Handler& handler_;
    std::string scratch_;
};

}  // namespace

namespace {

// About how many positions the text holds (each has one "deviceId" key), so that the list is
// allocated once instead of growing through copies of itself.
size_t estimatedCount(std::string_view text) {
    constexpr std::string_view kKey = "\"deviceId\"";
    size_t count = 0;
    for (size_t at = text.find(kKey); at != std::string_view::npos;
         at = text.find(kKey, at + kKey.size()))
        ++count;
    return count;
}

}  // namespace

std::optional<std::vector<PositionModel>> PositionListReader::readStreaming(std::string_view text) {
    std::vector<PositionModel> out;
    out.reserve(estimatedCount(text));
    Handler handler(out);
    bool ok = false;
    try {
        ok = Scanner(text, handler).run();
    } catch (const std::exception&) {
        return std::nullopt;  // a captured value the record readers refused
    }
    if (!ok || handler.bailed() || !handler.done()) return std::nullopt;
    return out;
}

std::vector<PositionModel> PositionListReader::read(std::string_view text) {
    if (auto fast = readStreaming(text)) return std::move(*fast);
    return recordListSkipping<PositionModel>(text, "Posiciones");
}
