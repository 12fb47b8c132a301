#include "data/utils/json_readers.h"

#include <algorithm>
#include <limits>
#include <string>

#include <QDebug>

#include "data/utils/date_text.h"

namespace json_read {

namespace {

// Words the "found" half of failFound's message; the parser stores integers from zero up as
// unsigned and negative ones as signed, hence two cases for one wording.
const char* kindName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::string:
            return "a text";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number with a fraction";
        default:
            return "an unsupported value";
    }
}

// Builds the document like nlohmann's own DOM parser, and adds the limits the records need.
class GuardedDomBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // The builder writes into root as events arrive, so root must outlive it and may be half
    // filled when parsing fails.
    explicit GuardedDomBuilder(Json& root) : dom_(root, false) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
    // The literal 18446744073709551616 (2^64) arrives here as a double and is refused, while 1e3
    // has its exponent and passes; returning false stops the parse.
    bool number_float(number_float_t v, const string_t& s) {
        // nlohmann falls back to a double when an integer literal does not fit 64 bits; such
        // a literal has no '.', 'e' or 'E'.
        if (s.find_first_of(".eE") == string_t::npos) {
            error_ = "integer literal out of 64-bit range";
            return false;
        }
        return dom_.number_float(v, s);
    }
    bool string(string_t& v) { return dom_.string(v); }
    bool binary(binary_t& v) { return dom_.binary(v); }
    // enter() runs first, so a container beyond the limit is refused before the document builder
    // sees it.
    bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
    bool key(string_t& k) { return dom_.key(k); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    // A template because the library reports faults with different exception types; only the
    // message is kept, for parseText to put in its error.
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& ex) {
        error_ = ex.what();
        return false;
    }

    const std::string& error() const { return error_; }

private:
    bool enter() {
        // Counts before comparing: the 64th open level passes and the 65th fails.
        if (++depth_ > kMaxDepth) {
            error_ = "nesting deeper than " + std::to_string(kMaxDepth) + " levels";
            return false;
        }
        return true;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    // Arrays and objects open at this moment; enter() raises it and the two end events lower it.
    int depth_ = 0;
    std::string error_;
};

}  // namespace

QString keyText(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

void fail(std::string_view key, const char* rule) {
    throw JsonReadError(keyText(key), QString::fromLatin1(rule));
}

void failFound(std::string_view key, const char* expected, const Json& found) {
    throw JsonReadError(keyText(key),
                        QStringLiteral("expected %1, found %2")
                            .arg(QLatin1String(expected), QLatin1String(kindName(found))));
}

Json parseText(std::string_view text) {
    Json root;
    GuardedDomBuilder builder(root);
    bool ok = false;
    try {
        // Faults come back in two ways: false, with the reason stored in the builder, or a library
        // exception; both leave as JsonReadError. Text after the root value counts as a fault too.
        ok = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const Json::exception& e) {
        throw JsonReadError(QString(),
                            QStringLiteral("invalid JSON: ") + QString::fromUtf8(e.what()));
    }
    if (!ok) {
        // The conditional makes a temporary string, which this const reference keeps alive to the
        // end of the block.
        const std::string& why =
            builder.error().empty() ? std::string("parse failed") : builder.error();
        throw JsonReadError(QString(), QStringLiteral("invalid JSON: ") + QString::fromUtf8(why));
    }
    return root;
}

// The pointer leads into the object itself, so it holds only while that object lives and is not
// changed.
const Json* find(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json& requireObject(const Json& value, const QString& what) {
    if (!value.is_object()) {
        throw JsonReadError(
            what,
            QStringLiteral("expected an object, found %1").arg(QLatin1String(kindName(value))));
    }
    return value;
}

namespace {

// The value under key, or nullptr for missing or null. Required readers treat nullptr as an
// error, optional ones as nothing.
const Json* present(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    return value == nullptr || value->is_null() ? nullptr : value;
}

// A missing key and a null get different messages: "required key is missing" against, say,
// "expected a text, found null".
const Json& required(const Json& object, std::string_view key, const char* expected) {
    const Json* value = find(object, key);
    if (value == nullptr) fail(key, "required key is missing");
    if (value->is_null()) failFound(key, expected, *value);
    return *value;
}

// These phrases follow "expected " in failFound's message, so each must read on from it.
constexpr const char* kInteger = "an integer (a number written without fraction or exponent)";
constexpr const char* kStrictReal = "a number written with a fraction or exponent";
constexpr const char* kNumber = "a number";
constexpr const char* kText = "a text";
constexpr const char* kBoolean = "true or false";
constexpr const char* kDateTime = "an ISO-8601 date-time text";

qint64 asInteger(const Json& v, std::string_view key) {
    // Unsigned must be tested first, since is_number_integer is also true for unsigned values.
    // 9223372036854775808 fits the parser's unsigned type but is one above the largest qint64, so
    // it fails instead of wrapping to a negative number.
    if (v.is_number_unsigned()) {
        const auto u = v.get<Json::number_unsigned_t>();
        if (u > static_cast<Json::number_unsigned_t>(std::numeric_limits<qint64>::max()))
            fail(key, "integer out of 64-bit signed range");
        return static_cast<qint64>(u);
    }
    if (v.is_number_integer()) return v.get<Json::number_integer_t>();
    failFound(key, kInteger, v);
}

double asStrictReal(const Json& v, std::string_view key) {
    // 12.0 and 1.2e1 pass; 12 is refused as an integer.
    if (!v.is_number_float()) failFound(key, kStrictReal, v);
    return v.get<double>();
}

double asAnyReal(const Json& v, std::string_view key) {
    if (v.is_number_float()) return v.get<double>();
    // Integers above 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    if (v.is_number_unsigned()) return static_cast<double>(v.get<Json::number_unsigned_t>());
    if (v.is_number_integer()) return static_cast<double>(v.get<Json::number_integer_t>());
    failFound(key, kNumber, v);
}

QString asText(const Json& v, std::string_view key) {
    if (!v.is_string()) failFound(key, kText, v);
    const auto& s = v.get_ref<const Json::string_t&>();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool asBoolean(const Json& v, std::string_view key) {
    if (!v.is_boolean()) failFound(key, kBoolean, v);
    return v.get<bool>();
}

QDateTime asDateTime(const Json& v, std::string_view key) {
    if (!v.is_string()) failFound(key, kDateTime, v);
    auto parsed = parseIsoDateTime(v.get_ref<const Json::string_t&>());
    if (!parsed) fail(key, "not a valid ISO-8601 date-time");
    return *parsed;
}

}  // namespace

qint64 integerValue(const Json& value) {
    return asInteger(value, {});
}

qint64 integer(const Json& o, std::string_view key) {
    return asInteger(required(o, key, kInteger), key);
}
std::optional<qint64> optionalInteger(const Json& o, std::string_view key) {
    const Json* v = present(o, key);
    return v ? std::optional<qint64>(asInteger(*v, key)) : std::nullopt;
}

double strictReal(const Json& o, std::string_view key) {
    return asStrictReal(required(o, key, kStrictReal), key);
}
std::optional<double> optionalStrictReal(const Json& o, std::string_view key) {
    const Json* v = present(o, key);
    return v ? std::optional<double>(asStrictReal(*v, key)) : std::nullopt;
}

double anyReal(const Json& o, std::string_view key) {
    return asAnyReal(required(o, key, kNumber), key);
}
std::optional<double> optionalAnyReal(const Json& o, std::string_view key) {
    const Json* v = present(o, key);
    return v ? std::optional<double>(asAnyReal(*v, key)) : std::nullopt;
}

QString text(const Json& o, std::string_view key) {
    return asText(required(o, key, kText), key);
}
std::optional<QString> optionalText(const Json& o, std::string_view key) {
    const Json* v = present(o, key);
    return v ? std::optional<QString>(asText(*v, key)) : std::nullopt;
}

bool boolean(const Json& o, std::string_view key) {
    return asBoolean(required(o, key, kBoolean), key);
}
std::optional<bool> optionalBoolean(const Json& o, std::string_view key) {
    const Json* v = present(o, key);
    return v ? std::optional<bool>(asBoolean(*v, key)) : std::nullopt;
}

QDateTime dateTime(const Json& o, std::string_view key) {
    return asDateTime(required(o, key, kDateTime), key);
}
std::optional<QDateTime> optionalDateTime(const Json& o, std::string_view key) {
    const Json* v = present(o, key);
    return v ? std::optional<QDateTime>(asDateTime(*v, key)) : std::nullopt;
}
std::optional<QDateTime> lenientDateTime(const Json& o, std::string_view key) {
    const Json* v = present(o, key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return parseIsoDateTime(v->get_ref<const Json::string_t&>());
}

Json otherKeys(const Json& o, std::initializer_list<std::string_view> modelled) {
    Json out = Json::object();
    for (const auto& [key, value] : o.items()) {
        // The key is compared with each modelled name in turn; null values are copied like others,
        // so {"id":1,"x":null} with id modelled gives {"x":null}.
        if (std::find(modelled.begin(), modelled.end(), std::string_view(key)) == modelled.end())
            out[key] = value;
    }
    return out;
}

void reportLeftOut(std::string_view what, size_t index, const Json& element,
                   const QString& reason) {
    QString line =
        keyText(what) + QStringLiteral(": se omite el elemento ") + QString::number(index);
    if (element.is_object()) {
        const auto id = element.find("id");
        if (id != element.end() && id->is_number_integer())
            line += QStringLiteral(" (id %1)").arg(QString::fromStdString(id->dump()));
    }
    qWarning().noquote() << line + QStringLiteral(": ") + reason;
}

std::optional<double> attributeNumber(const Json& v) {
    if (v.is_number_float()) return v.get<double>();
    if (v.is_number_unsigned()) return static_cast<double>(v.get<Json::number_unsigned_t>());
    if (v.is_number_integer()) return static_cast<double>(v.get<Json::number_integer_t>());
    return std::nullopt;
}

std::optional<bool> attributeBoolean(const Json& v) {
    return v.is_boolean() ? std::optional<bool>(v.get<bool>()) : std::nullopt;
}

std::optional<QString> attributeText(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    const auto& s = v.get_ref<const Json::string_t&>();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The result is a copy, and a missing key cannot be told from a null one; use find when that
// matters.
Json any(const Json& o, std::string_view key) {
    const Json* v = find(o, key);
    return v ? *v : Json();
}
std::optional<Json> optionalAny(const Json& o, std::string_view key) {
    const Json* v = present(o, key);
    return v ? std::optional<Json>(*v) : std::nullopt;
}

}  // namespace json_read
