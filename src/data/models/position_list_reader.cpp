#include "data/models/position_list_reader.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "core/utils/date_text.h"
#include "core/utils/json_readers.h"

using json_read::Json;

namespace {

constexpr double kPi = 3.141592653589793;

// The keys of a position, in the order the server writes them.
enum class Top : uint8_t {
    // The values index kTopKeys and serve as bit numbers in a 32-bit mask, so their order must
    // match the table and there can be at most 32 of them.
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

// Entry k must be the key of the enumerator with value k. The array size does not check the order,
// and a missing entry would compile as an empty key.
constexpr std::array<std::string_view, size_t(Top::Count)> kTopKeys = {
    "id",      "attributes", "deviceId", "protocol", "serverTime", "deviceTime",
    "fixTime", "outdated",   "valid",    "latitude", "longitude",  "altitude",
    "speed",   "course",     "address",  "accuracy", "network",    "geofenceIds"};

// The keys a position cannot do without.
constexpr uint32_t bit(Top t) {
    // For example, DeviceId has the value 2, so its bit is 1 << 2 = 4.
    return uint32_t{1} << unsigned(t);
}
// Outdated, address, network and geofenceIds are left out: a position without them keeps the
// defaults of a fresh record.
constexpr uint32_t kRequiredTop = bit(Top::Id) | bit(Top::Attributes) | bit(Top::DeviceId) |
                                  bit(Top::Protocol) | bit(Top::ServerTime) | bit(Top::DeviceTime) |
                                  bit(Top::FixTime) | bit(Top::Valid) | bit(Top::Latitude) |
                                  bit(Top::Longitude) | bit(Top::Altitude) | bit(Top::Speed) |
                                  bit(Top::Course) | bit(Top::Accuracy);

enum class Attr : uint8_t {
    // The same contract as for Top: the order follows kAttrKeys and each value is a bit number in
    // a 32-bit mask. No attribute is required, so there is no mask of required ones.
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

// Finds a key among `keys`, trying first the one after the previous key: the server writes
// every position's keys in the same order.
template <class Enum, size_t N>
Enum lookUp(const std::array<std::string_view, N>& keys, std::string_view key, size_t& next) {
    if (next < N && keys[next] == key) return Enum(next++);
    for (size_t i = 0; i < N; ++i) {
        if (keys[i] == key) {
            next = i + 1;
            return Enum(i);
        }
    }
    return Enum::Unknown;
}

// A scalar as the parser reports it.
struct Scalar {
    enum Kind : uint8_t { Null, Boolean, Integer, Unsigned, Real, Text } kind = Null;
    bool boolean = false;
    int64_t integer = 0;
    uint64_t unsignedInteger = 0;
    double real = 0;
    const std::string* text = nullptr;
};

// The parser's handler. Returning false stops the parse; `bailed_` then says the text must be
// read the slow way.
class Handler {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // The list is held by reference and must outlive the handler. Only complete positions are
    // appended to it.
    explicit Handler(std::vector<PositionModel>& out) : out_(out) {}

    bool null() { return value(Scalar{}); }
    bool boolean(bool v) {
        Scalar s;
        s.kind = Scalar::Boolean;
        s.boolean = v;
        return value(s);
    }
    bool number_integer(number_integer_t v) {
        Scalar s;
        s.kind = Scalar::Integer;
        s.integer = v;
        return value(s);
    }
    bool number_unsigned(number_unsigned_t v) {
        Scalar s;
        s.kind = Scalar::Unsigned;
        s.unsignedInteger = v;
        return value(s);
    }
    bool number_float(number_float_t v, const string_t& literal) {
        // An integer literal beyond 64 bits arrives as a double: the document reader refuses it.
        if (literal.find_first_of(".eE") == string_t::npos) return bail();
        if (mode_ == Mode::Capture)
            return forward([&](auto& dom) { return dom.number_float(v, literal); });
        Scalar s;
        s.kind = Scalar::Real;
        s.real = v;
        return value(s);
    }
    bool string(string_t& v) {
        if (mode_ == Mode::Capture) return forward([&](auto& dom) { return dom.string(v); });
        Scalar s;
        s.kind = Scalar::Text;
        s.text = &v;
        return value(s);
    }
    bool binary(binary_t&) { return bail(); }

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
                nextTop_ = 0;
                mode_ = Mode::Position;
                return true;
            case Mode::Position:
                if (topField_ == Top::Attributes) {
                    position_.attributes = PositionAttributes();
                    seenAttr_ = 0;
                    nextAttr_ = 0;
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
            // The outermost bracket opens the list of positions; its elements must then be
            // objects.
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

    bool key(string_t& k) {
        switch (mode_) {
            case Mode::Capture:
                return captureDom_->key(k);
            case Mode::Skip:
                return true;
            case Mode::Position: {
                topField_ = lookUp<Top>(kTopKeys, k, nextTop_);
                if (topField_ == Top::Unknown) return true;
                if (seenTop_ & bit(topField_)) return bail();  // a repeated key
                seenTop_ |= bit(topField_);
                return true;
            }
            case Mode::Attributes: {
                attrField_ = lookUp<Attr>(kAttrKeys, k, nextAttr_);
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
                // nested_ reaches 0 when the bracket that opened the captured value closes, and
                // only then is the document complete.
                return --nested_ == 0 ? endCapture() : true;
            case Mode::Skip:
                // The skipped value has ended, so keys are again those of the object that
                // contained it.
                if (--nested_ == 0) mode_ = resume_;
                return true;
            case Mode::Attributes:
                // The attributes were filled in place, so there is nothing to store; the position
                // goes on with its next key.
                mode_ = Mode::Position;
                return true;
            case Mode::Position:
                // Checked at the closing brace because keys may come in any order. One missing key
                // gives up the whole streaming read, not just this position.
                if ((seenTop_ & kRequiredTop) != kRequiredTop) return bail();
                // Leaves position_ moved from; start_object() assigns a new record before the next
                // use.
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
                // Reached at the bracket that closes the root list. Further tokens would be
                // refused in this mode.
                mode_ = Mode::Done;
                return true;
            default:
                return bail();
        }
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&) {
        return bail();
    }

    bool bailed() const { return bailed_; }
    // Distinguishes a list that was closed from a scan that ended in some other state.
    bool done() const { return mode_ == Mode::Done; }

private:
    // A usual run goes Root, List, then Position and Attributes and back for each element, and
    // finally Done. Capture and Skip are entered from Position or Attributes and return there
    // through resume_.
    enum class Mode : uint8_t {
        Root,        // before the list
        List,        // between positions
        Position,    // inside a position
        Attributes,  // inside its attributes
        Capture,     // inside a value kept as a document (network, geofenceIds, adc1-3)
        Skip,        // inside the value of a key no record keeps
        Done,
    };

    // Returns false so that a callback can leave with "return bail()", which also stops the
    // scanner.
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
        // Which field counts depends on the mode: inside a position it is topField_, inside the
        // attributes attrField_. The other one is left over from an earlier key.
        const bool keep =
            mode_ == Mode::Position
                ? topField_ == Top::Network || topField_ == Top::GeofenceIds
                : attrField_ == Attr::Adc1 || attrField_ == Attr::Adc2 || attrField_ == Attr::Adc3;
        const bool known =
            mode_ == Mode::Position ? topField_ != Top::Unknown : attrField_ != Attr::Unknown;
        if (known && !keep) return bail();  // an object or list where a scalar belongs
        // Must be saved before mode_ changes below, as it is the way back.
        resume_ = mode_;
        // Counts the bracket just opened. For {"a":[]} the count goes 1, 2, 1, 0.
        nested_ = 1;
        if (!keep) {
            mode_ = Mode::Skip;
            return true;
        }
        mode_ = Mode::Capture;
        // The builder writes into this document, so it starts out as null for each capture.
        captured_ = Json();
        // The builder keeps a reference to captured_. The false turns off its exceptions, so that
        // an error comes back as a false result.
        captureDom_.emplace(captured_, false);
        return object ? captureDom_->start_object(n) : captureDom_->start_array(n);
    }

    // A value kept as a document is complete: read it into its field.
    bool endCapture() {
        // Restored first, because the branches below use the mode to tell an attribute from a
        // field of the position.
        mode_ = resume_;
        // The builder refers to captured_ and is removed before the document is moved out.
        captureDom_.reset();
        Json value = std::move(captured_);
        captured_ = Json();
        try {
            if (mode_ == Mode::Attributes) {
                setAdc(std::move(value));
            } else if (topField_ == Top::Network) {
                // A list here is not a network; the general reader gets to judge it.
                if (!value.is_object()) return bail();
                position_.network = Network::fromJson(value);
            } else {
                // Reads the captured list with the shared list reader, so its elements follow the
                // same integer rule as elsewhere.
                position_.geofenceIds = json_read::listOf(value, json_read::integerValue);
            }
        } catch (const AppException&) {
            // A refusal by a record reader becomes a fallback here, not an error for the caller.
            return bail();
        }
        return true;
    }

    void setAdc(Json value) {
        std::optional<Json> v;
        // A null leaves the field empty, as for the other optional attributes, instead of storing
        // a null document.
        if (!value.is_null()) v = std::move(value);
        // Callers come here for the three adc keys only, so the default branch means adc3.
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

    // Sends a scalar to the place the mode calls for. Reals and texts do not come here during a
    // capture, as their callbacks forward them first.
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
        auto parsed = parseIsoDateTime(*s.text);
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
    QString text(const std::string& utf8, QString& last, std::string& lastUtf8) {
        if (utf8 != lastUtf8) {
            lastUtf8 = utf8;
            last = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        }
        return last;
    }
    bool textValue(const Scalar& s, QString& out, QString& last, std::string& lastUtf8) {
        if (s.kind != Scalar::Text) return false;
        out = text(*s.text, last, lastUtf8);
        return true;
    }
    bool optionalText(const Scalar& s, std::optional<QString>& out, QString& last,
                      std::string& lastUtf8) {
        if (s.kind == Scalar::Null) {
            out.reset();
            return true;
        }
        if (s.kind != Scalar::Text) return false;
        out = text(*s.text, last, lastUtf8);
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
                p.course = p.courseDegrees * kPi / 180;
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

    // The counterpart of topValue() for the attributes. Nearly all of them are optional, so null
    // is accepted and empties the field.
    bool attrValue(const Scalar& s) {
        PositionAttributes& a = position_.attributes;
        bool ok = true;
        switch (attrField_) {
            case Attr::Alarm1Status:
                ok = optional(s, a.alarm1Status, integer);
                break;
            case Attr::OtherStatus:
                ok = optional(s, a.otherStatus, integer);
                break;
            case Attr::Alarm2Status:
                ok = optional(s, a.alarm2Status, integer);
                break;
            case Attr::Alarm3Status:
                ok = optional(s, a.alarm3Status, integer);
                break;
            case Attr::EngineStatus:
                ok = optional(s, a.engineStatus, integer);
                break;
            case Attr::Distance:
                ok = optional(s, a.distance, strictReal);
                break;
            case Attr::TotalDistance:
                ok = optional(s, a.totalDistance, strictReal);
                break;
            case Attr::Motion:
                ok = optional(s, a.motion, booleanValue);
                break;
            case Attr::Hours:
                ok = optional(s, a.hours, integer);
                break;
            case Attr::Ignition: {
                // The field itself is a plain bool, so null passes through an optional and ends as
                // false. Another type than boolean is still refused.
                std::optional<bool> v;
                ok = optional(s, v, booleanValue);
                a.ignition = v.value_or(false);
                break;
            }
            case Attr::Blocked:
                ok = optional(s, a.blocked, booleanValue);
                break;
            case Attr::BatteryLevel:
                ok = optional(s, a.batteryLevel, integer);
                break;
            case Attr::Charge:
                ok = optional(s, a.charge, booleanValue);
                break;
            case Attr::Power:
                ok = optional(s, a.power, strictReal);
                break;
            case Attr::Battery:
                ok = optional(s, a.battery, strictReal);
                break;
            case Attr::Type:
                ok = optional(s, a.type, integer);
                break;
            case Attr::Status:
                ok = optional(s, a.status, integer);
                break;
            case Attr::Rssi:
                ok = optional(s, a.rssi, integer);
                break;
            case Attr::Sat:
                ok = optional(s, a.sat, integer);
                break;
            case Attr::Event:
                ok = optional(s, a.event, integer);
                break;
            case Attr::Hdop:
                ok = optional(s, a.hdop, strictReal);
                break;
            case Attr::Odometer:
                ok = optional(s, a.odometer, integer);
                break;
            case Attr::Input:
                ok = optional(s, a.input, integer);
                break;
            case Attr::Output:
                ok = optional(s, a.output, integer);
                break;
            case Attr::Adc1:
            case Attr::Adc2:
            case Attr::Adc3:
                // Any scalar is accepted here; an object or list for the same keys reaches
                // setAdc() through endCapture().
                setAdc(scalarJson(s));
                break;
            case Attr::Result:
                ok = optionalText(s, a.result, result_, resultUtf8_);
                break;
            case Attr::Unknown:
                break;
        }
        return ok ? true : bail();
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
                return Json(*s.text);
            case Scalar::Null:
                break;
        }
        return Json();
    }

    std::vector<PositionModel>& out_;
    Mode mode_ = Mode::Root;
    // The mode to return to after Capture or Skip; it has meaning only in those two.
    Mode resume_ = Mode::Root;
    // Open brackets in the whole text, whereas nested_ starts anew for each captured or skipped
    // value.
    int depth_ = 0;
    int nested_ = 0;  // depth inside a captured or skipped value
    bool bailed_ = false;

    PositionModel position_;
    uint32_t seenTop_ = 0;
    uint32_t seenAttr_ = 0;
    size_t nextTop_ = 0;
    size_t nextAttr_ = 0;
    Top topField_ = Top::Unknown;
    Attr attrField_ = Attr::Unknown;

    Json captured_;
    // Exists only during a capture and refers to captured_, which therefore must not be moved
    // while it is set.
    std::optional<nlohmann::detail::json_sax_dom_parser<Json>> captureDom_;

    // The last text of each of these fields. Each has its own cache, as mixing them would make the
    // fields displace each other's text.
    QString protocol_, address_, result_;
    std::string protocolUtf8_, addressUtf8_, resultUtf8_;
};

}  // namespace

namespace {

// About how many positions the text holds (each has one "deviceId" key), so that the list is
// allocated once instead of growing through copies of itself.
size_t estimatedCount(std::string_view text) {
    // The quotes keep longer names such as "deviceIds" from matching. The key may also occur in a
    // nested value or be spelled with escapes; that changes only the reserved size, not the
    // result.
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
        ok = Json::sax_parse(text.begin(), text.end(), &handler);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!ok || handler.bailed() || !handler.done()) return std::nullopt;
    return out;
}

std::vector<PositionModel> PositionListReader::read(std::string_view text) {
    // An empty list is a success as well, since the optional then holds a vector without elements.
    if (auto fast = readStreaming(text)) return std::move(*fast);
    // Starts over from the beginning of the text, so its verdict alone decides what the caller
    // gets for unusual or invalid input.
    return recordListFromText<PositionModel>(text);
}
