#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <concepts>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "data/errors/json_read_error.h"

// The strict readers every record is built on. Each takes a JSON object and a key and either
// returns the value or throws JsonReadError naming the key and the rule that was broken.
//
// Number rules are decided by how the number is written in the JSON text, which
// nlohmann::ordered_json keeps apart: a number written without fraction or exponent is an
// integer, one written with either is a real.
//   integer      - written without fraction or exponent, and within 64 bits.
//   strict real  - written with a fraction or an exponent.
//   any real     - either form, converted to double.
//
// For the optional variants a missing key and a JSON null both give nothing; a value of the
// wrong kind is still an error.
namespace json_read {

using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects that parseText accepts.
inline constexpr int kMaxDepth = 64;

// Parses JSON text safely: any fault (syntax, truncation, invalid UTF-8, nesting deeper than
// kMaxDepth, an integer literal beyond 64 bits, a number beyond the range of a double) throws
// JsonReadError with an empty path. Never crashes on any input.
Json parseText(std::string_view text);
inline Json parseText(const QByteArray& text) {
    return parseText(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

// The value under `key`, or nullptr when the key is missing. `object` must be an object.
const Json* find(const Json& object, std::string_view key);

// Throws unless `value` is an object; `what` names it in the error.
const Json& requireObject(const Json& value, const QString& what = QString());

qint64 integer(const Json& object, std::string_view key);
// A list element that must be an integer (the error has an empty path for the list to name).
qint64 integerValue(const Json& value);
std::optional<qint64> optionalInteger(const Json& object, std::string_view key);

double strictReal(const Json& object, std::string_view key);
std::optional<double> optionalStrictReal(const Json& object, std::string_view key);

double anyReal(const Json& object, std::string_view key);
std::optional<double> optionalAnyReal(const Json& object, std::string_view key);

QString text(const Json& object, std::string_view key);
std::optional<QString> optionalText(const Json& object, std::string_view key);

bool boolean(const Json& object, std::string_view key);
std::optional<bool> optionalBoolean(const Json& object, std::string_view key);

// ISO-8601 text (see parseIsoDateTime): with a zone designator a UTC date-time, without one
// a local date-time. Text that does not parse is an error.
QDateTime dateTime(const Json& object, std::string_view key);
std::optional<QDateTime> optionalDateTime(const Json& object, std::string_view key);
// Lenient: anything that is not a parsable date-time text reads as nothing.
std::optional<QDateTime> lenientDateTime(const Json& object, std::string_view key);

// The keys of `object` that are not among `modelled`, with their values, in the order read:
// what a record keeps of the server's data without reading it, so that its writer can send it
// back unchanged. Always an object (empty when every key is modelled).
Json otherKeys(const Json& object, std::initializer_list<std::string_view> modelled);

// Any JSON value, kept as received; a missing key gives null.
Json any(const Json& object, std::string_view key);
// Any JSON value; missing and null give nothing.
std::optional<Json> optionalAny(const Json& object, std::string_view key);

// The object under `key` (required) read with `read`; errors inside are reported under key.
template <class Reader>
auto nested(const Json& object, std::string_view key, Reader&& read) -> decltype(read(object));

// A required list under `key`, each element read with `read(element)`. One unreadable element
// fails the whole list; its error names key[index].
template <class Reader>
auto list(const Json& object, std::string_view key, Reader&& read)
    -> std::vector<decltype(read(object))>;

// A whole JSON array read element by element, for texts whose root is a list.
template <class Reader>
auto listOf(const Json& array, Reader&& read) -> std::vector<decltype(read(array))>;

// A list of records from a server reply, where one record that cannot be read is left out
// instead of failing the list: the console gets one line naming it and why
// ("<what>: se omite el elemento 3 (id 12): status: ..."), and the others are read. Counts
// what it left out in `leftOut` when given. The value itself must be a list.
template <class Reader>
auto recordsSkipping(const Json& array, Reader&& read, std::string_view what,
                     int* leftOut = nullptr) -> std::vector<decltype(read(array))>;

// Attribute values are typed by the tracker that sent them, not by their key: the same key
// comes as 85, 85.0 or "85" from different trackers. These take a value as what a computation
// needs and give nothing for any other kind (null included); they never fail.
std::optional<double> attributeNumber(const Json& value);  // a number of either form
std::optional<bool> attributeBoolean(const Json& value);
std::optional<QString> attributeText(const Json& value);

// ----- implementation details of the templates -----
[[noreturn]] void fail(std::string_view key, const char* rule);
// The console line of a record left out of its list.
void reportLeftOut(std::string_view what, size_t index, const Json& element, const QString& reason);
[[noreturn]] void failFound(std::string_view key, const char* expected, const Json& found);
QString keyText(std::string_view key);

template <class Reader>
auto nested(const Json& object, std::string_view key, Reader&& read) -> decltype(read(object)) {
    const Json* value = find(object, key);
    if (value == nullptr) fail(key, "required key is missing");
    if (!value->is_object()) failFound(key, "an object", *value);
    try {
        return read(*value);
    } catch (const JsonReadError& e) {
        throw e.within(keyText(key));
    }
}

template <class Reader>
auto listOf(const Json& array, Reader&& read) -> std::vector<decltype(read(array))> {
    if (!array.is_array()) failFound({}, "a list", array);
    std::vector<decltype(read(array))> out;
    out.reserve(array.size());
    size_t index = 0;
    try {
        for (; index < array.size(); ++index) out.push_back(read(array[index]));
    } catch (const JsonReadError& e) {
        throw e.within(QLatin1Char('[') + QString::number(index) + QLatin1Char(']'));
    }
    return out;
}

template <class Reader>
auto recordsSkipping(const Json& array, Reader&& read, std::string_view what, int* leftOut)
    -> std::vector<decltype(read(array))> {
    if (!array.is_array()) failFound({}, "a list", array);
    std::vector<decltype(read(array))> out;
    out.reserve(array.size());
    for (size_t index = 0; index < array.size(); ++index) {
        try {
            out.push_back(read(array[index]));
        } catch (const JsonReadError& e) {
            reportLeftOut(what, index, array[index], e.message());
            if (leftOut) ++*leftOut;
        }
    }
    return out;
}

template <class Reader>
auto list(const Json& object, std::string_view key, Reader&& read)
    -> std::vector<decltype(read(object))> {
    const Json* value = find(object, key);
    if (value == nullptr) fail(key, "required key is missing");
    if (!value->is_array()) failFound(key, "a list", *value);
    try {
        return listOf(*value, read);
    } catch (const JsonReadError& e) {
        throw e.within(keyText(key));
    }
}

}  // namespace json_read

// Reads a record from raw JSON text (the root must be an object) or a list of records from raw
// JSON text (the root must be an array). Every fault becomes a JsonReadError.
template <class Record>
Record recordFromText(std::string_view text) {
    const json_read::Json root = json_read::parseText(text);
    return Record::fromJson(json_read::requireObject(root));
}

template <class Record>
std::vector<Record> recordListFromText(std::string_view text) {
    const json_read::Json root = json_read::parseText(text);
    return json_read::listOf(root, [](const json_read::Json& e) { return Record::fromJson(e); });
}

// A server's list of records where one that cannot be read is left out, with its console line
// (json_read::recordsSkipping); the text must be a JSON list.
template <class Record>
std::vector<Record> recordListSkipping(std::string_view text, std::string_view what,
                                       int* leftOut = nullptr) {
    const json_read::Json root = json_read::parseText(text);
    return json_read::recordsSkipping(
        root, [](const json_read::Json& e) { return Record::fromJson(e); }, what, leftOut);
}

// The same for a QByteArray body (constrained so that a string literal still picks the
// std::string_view form).
template <class Record, class Bytes>
requires std::same_as<Bytes, QByteArray> Record recordFromText(const Bytes& text) {
    return recordFromText<Record>(
        std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

template <class Record, class Bytes>
requires std::same_as<Bytes, QByteArray> std::vector<Record> recordListSkipping(
    const Bytes& text, std::string_view what, int* leftOut = nullptr) {
    return recordListSkipping<Record>(
        std::string_view(text.constData(), static_cast<size_t>(text.size())), what, leftOut);
}

template <class Record, class Bytes>
requires std::same_as<Bytes, QByteArray> std::vector<Record> recordListFromText(const Bytes& text) {
    return recordListFromText<Record>(
        std::string_view(text.constData(), static_cast<size_t>(text.size())));
}
