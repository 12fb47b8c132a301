#include "api_server.h"

#include <algorithm>
#include <map>
#include <set>

#include "fleet.h"
#include "geofence_area.h"
#include "json_writer.h"
#include "report_calculator.h"
#include "simulator.h"
#include "store.h"
#include "time_text.h"
#include "totp.h"

namespace {
using Json = nlohmann::ordered_json;

// Ends the handling of a request with a text reply.
struct Refusal {
    int status;
    std::string message;
};

// Being noreturn, it lets callers dereference an optional or a pointer right after the check, and
// end a non-void function without a return.
[[noreturn]] void refuse(int status, std::string message) {
    throw Refusal{status, std::move(message)};
}

// A tracking server refuses with 400 and its internal error trace as plain text, whose first
// line names the cause; it is not meant for users.
std::string refusalBody(const Refusal& refusal) {
    if (refusal.status != 400) return refusal.message;
    return refusal.message +
           "\n    at fleetsim.ApiServer.check(api_server.cpp)"
           "\n    at fleetsim.ApiServer.handle(api_server.cpp)"
           "\n    at fleetsim.FleetsimServer.dispatch(fleetsim_server.cpp)"
           "\n    at QHttpServer.handleRequest(qhttpserver)\n";
}

// A permission the user does not hold: refused like any other request (400, never 403).
[[noreturn]] void denied(const std::string& what) {
    refuse(400, what + " access denied");
}

// A body may carry only the keys of the record the server writes: any other is refused.
void checkKeys(const Json& body, const Json& record) {
    for (const auto& [key, value] : body.items()) {
        if (!record.contains(key)) {
            refuse(400, "Unrecognized field \"" + key + "\"");
        }
    }
}

// Empty parts are dropped, so doubled and trailing slashes make no difference: "/api//devices/"
// gives "api" and "devices".
std::vector<std::string> segments(const std::string& path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '/') {
            if (!current.empty()) {
                parts.push_back(current);
            }
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) {
        parts.push_back(current);
    }
    return parts;
}

std::int64_t parseInteger(const std::string& text, const std::string& what) {
    // The limit of 18 characters keeps std::stoll from overflowing, as 18 nines still fit in 64
    // bits. A lone "-" needs its own test because all_of is true for the empty rest behind the
    // sign. A leading "+" or a space is refused.
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin() + (text[0] == '-' ? 1 : 0), text.end(),
                     [](char c) { return c >= '0' && c <= '9'; }) ||
        text == "-") {
        refuse(400, "Invalid " + what);
    }
    return std::stoll(text);
}

int pathId(const std::string& text) {
    const std::int64_t id = parseInteger(text, "id");
    if (id <= 0 || id > 2147483647) {
        refuse(400, "Invalid id");
    }
    return static_cast<int>(id);
}

// An absent parameter is nullopt, but one that is present and empty, as in "deviceId=", is refused
// by parseInteger. If the name is repeated, the first value counts.
std::optional<std::int64_t> queryInteger(const QUrlQuery& query, const char* name) {
    if (!query.hasQueryItem(QString::fromLatin1(name))) {
        return std::nullopt;
    }
    return parseInteger(
        query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded).toStdString(), name);
}

// Collects a repeated parameter in query order, so "id=4&id=9" gives 4 and 9. One malformed value
// refuses the whole request, and an absent name gives an empty list.
std::vector<std::int64_t> queryIntegers(const QUrlQuery& query, const char* name) {
    std::vector<std::int64_t> values;
    for (const QString& value :
         query.allQueryItemValues(QString::fromLatin1(name), QUrl::FullyDecoded)) {
        values.push_back(parseInteger(value.toStdString(), name));
    }
    return values;
}

// The result is in milliseconds. A missing parameter arrives as empty text and goes through
// TimeText::parse like any other, which is why one message covers both cases.
std::int64_t queryTime(const QUrlQuery& query, const char* name) {
    const QString text = query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    const auto ms = TimeText::parse(text.toStdString());
    if (!ms) {
        refuse(400, std::string("Invalid or missing ") + name);
    }
    return *ms;
}

Json bodyObject(const ApiRequest& request) {
    // With exceptions turned off, a parse error yields a discarded value instead of a throw that
    // handle does not catch. Arrays and plain values are refused too, so the readers below can
    // look up keys in an object.
    Json body = Json::parse(request.body.toStdString(), nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        refuse(400, "Malformed JSON body");
    }
    return body;
}

// Decodes a URL-encoded form. Splitting at "&" and "=" comes before percent-decoding, so encoded
// separators stay part of the value. If a key is repeated, the last one wins.
std::map<std::string, std::string> formFields(const QByteArray& body) {
    std::map<std::string, std::string> fields;
    for (QByteArray pair : body.split('&')) {
        if (pair.isEmpty()) {
            continue;
        }
        // Must come before the percent-decoding, or an encoded plus would also become a space:
        // "a%2Bb+c" decodes to "a+b c".
        pair.replace('+', ' ');
        // Only the first "=" separates, so "password=a=b" has the value "a=b". A pair without one
        // is a key with an empty value.
        const int equals = pair.indexOf('=');
        const QByteArray key = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        fields[QByteArray::fromPercentEncoding(key).toStdString()] =
            QByteArray::fromPercentEncoding(value).toStdString();
    }
    return fields;
}

// Readers of the request bodies: each names the key and the rule it broke.
std::optional<std::string> optionalText(const Json& body, const char* key, bool allowEmpty = true) {
    if (!body.contains(key)) {
        return std::nullopt;
    }
    const Json& value = body.at(key);
    if (!value.is_string() || (!allowEmpty && value.get<std::string>().empty())) {
        refuse(400, std::string(key) + (allowEmpty ? " must be text" : " must be non-empty text"));
    }
    return value.get<std::string>();
}

// Returns Json and not a string so that an explicit null stays apart from an absent key: the first
// is a value holding null, the second is nullopt.
std::optional<Json> optionalTextOrNull(const Json& body, const char* key) {
    if (!body.contains(key)) {
        return std::nullopt;
    }
    const Json& value = body.at(key);
    if (!value.is_string() && !value.is_null()) {
        refuse(400, std::string(key) + " must be text or null");
    }
    return value;
}

std::optional<std::int64_t> optionalInteger(const Json& body, const char* key) {
    if (!body.contains(key)) {
        return std::nullopt;
    }
    const Json& value = body.at(key);
    // Looks at how the number was written, so 5 passes while 5.0, which is parsed as floating
    // point, is refused.
    if (!value.is_number_integer()) {
        refuse(400, std::string(key) + " must be an integer");
    }
    return value.get<std::int64_t>();
}

std::optional<bool> optionalBoolean(const Json& body, const char* key) {
    if (!body.contains(key)) {
        return std::nullopt;
    }
    const Json& value = body.at(key);
    if (!value.is_boolean()) {
        refuse(400, std::string(key) + " must be true or false");
    }
    return value.get<bool>();
}

std::optional<double> optionalNumber(const Json& body, const char* key) {
    if (!body.contains(key)) {
        return std::nullopt;
    }
    const Json& value = body.at(key);
    // Accepts integers as well as fractions, so 52 is read as 52.0.
    if (!value.is_number()) {
        refuse(400, std::string(key) + " must be a number");
    }
    return value.get<double>();
}

std::optional<Json> optionalObject(const Json& body, const char* key) {
    if (!body.contains(key)) {
        return std::nullopt;
    }
    const Json& value = body.at(key);
    if (!value.is_object()) {
        refuse(400, std::string(key) + " must be an object");
    }
    return value;
}

// The id in the body is optional and 0 counts as not given. For path id 7, a body with id 7, id 0
// or no id passes, and id 8 is refused.
void checkBodyId(const Json& body, int id) {
    if (const auto bodyId = optionalInteger(body, "id"); bodyId && *bodyId != id && *bodyId != 0) {
        refuse(400, "id of the body does not match the path");
    }
}

// The userId query of the listing endpoints may only name the signed-in user.
void checkUserQuery(const QUrlQuery& query, int userId) {
    if (const auto asked = queryInteger(query, "userId"); asked && *asked != userId) {
        denied("User");
    }
}

[[noreturn]] void methodNotAllowed() {
    refuse(405, "Method not allowed");
}
}  // namespace

ApiServer::ApiServer(Store& store, Fleet& fleet, Simulator& simulator)
    : m_store(store), m_fleet(fleet), m_simulator(simulator) {}

HttpReply ApiServer::handle(const ApiRequest& request) {
    try {
        const auto path = segments(request.path);
        if (path.empty() || path[0] != "api") {
            refuse(404, "Not found");
        }
        if (path.size() == 2 && path[1] == "session") {
            return session(request);
        }
        if (path.size() == 2 && path[1] == "server") {
            return server(request);
        }
        const auto userId = m_store.sessionUser(request.cookie);
        if (!userId) {
            refuse(401, "Unauthorized");
        }
        if (path.size() < 2) {
            refuse(404, "Not found");
        }
        const std::vector<std::string> rest(path.begin() + 2, path.end());
        const std::string& resource = path[1];
        if (resource == "users") {
            return users(request, *userId, rest);
        }
        if (resource == "devices") {
            return devices(request, *userId, rest);
        }
        if (resource == "positions" && rest.empty()) {
            return positions(request, *userId);
        }
        if (resource == "reports" && rest.size() == 1) {
            return reports(request, *userId, rest[0]);
        }
        if (resource == "commands") {
            return commands(request, *userId, rest);
        }
        if (resource == "geofences") {
            return geofences(request, *userId, rest);
        }
        if (resource == "permissions" && rest.empty()) {
            return permissions(request, *userId);
        }
        if (resource == "notifications") {
            return notifications(request, *userId, rest);
        }
        if (resource == "groups") {
            return groups(request, *userId, rest);
        }
        refuse(404, "Not found");
    } catch (const Refusal& refusal) {
        return HttpReply::text(refusal.status, refusalBody(refusal));
    }
}

HttpReply ApiServer::session(const ApiRequest& request) {
    if (request.method == "POST") {
        auto fields = formFields(request.body);
        if (fields.count("email") == 0 || fields.count("password") == 0) {
            refuse(400, "email and password are required");
        }
        const UserRecord* user = m_store.authenticate(fields["email"], fields["password"]);
        if (user == nullptr) {
            refuse(401, "Unauthorized");
        }
        if (user->disabled) {
            refuse(400, "Account is disabled");
        }
        if (user->totpKey.is_string()) {
            // A two-factor account: without its one-time code the server asks for it.
            if (fields.count("code") == 0) {
                HttpReply reply = HttpReply::text(401, "Unauthorized");
                reply.headers.emplace_back("WWW-Authenticate", "TOTP");
                return reply;
            }
            if (!Totp::verify(user->totpKey.get<std::string>(), fields["code"],
                              m_simulator.now())) {
                refuse(400, "Wrong code");
            }
        }
        HttpReply reply = HttpReply::json(JsonWriter::user(*user));
        reply.headers.emplace_back(
            "Set-Cookie",
            QByteArray::fromStdString(m_store.openSession(user->id) + "; Path=/; HttpOnly"));
        return reply;
    }
    if (request.method == "GET") {
        const auto userId = m_store.sessionUser(request.cookie);
        if (!userId) {
            refuse(404, "Not found");
        }
        return HttpReply::json(JsonWriter::user(*m_store.user(*userId)));
    }
    if (request.method == "DELETE") {
        m_store.closeSession(request.cookie);
        return HttpReply::noContent();
    }
    methodNotAllowed();
}

HttpReply ApiServer::server(const ApiRequest& request) const {
    if (request.method != "GET") {
        methodNotAllowed();
    }
    const Settings::Server& server = m_fleet.settings().server;
    const auto textOrNull = [](const std::string& text) {
        return text.empty() ? Json(nullptr) : Json(text);
    };
    Json json;
    json["id"] = 1;
    json["attributes"] = Json::object();
    json["registration"] = server.registration;
    json["readonly"] = server.readonly;
    json["deviceReadonly"] = server.deviceReadonly;
    json["map"] = textOrNull(server.map);
    json["bingKey"] = nullptr;
    json["mapUrl"] = textOrNull(server.mapUrl);
    json["overlayUrl"] = nullptr;
    json["latitude"] = server.latitude;
    json["longitude"] = server.longitude;
    json["zoom"] = server.zoom;
    json["forceSettings"] = false;
    json["coordinateFormat"] = nullptr;
    json["limitCommands"] = server.limitCommands;
    json["disableReports"] = server.disableReports;
    json["fixedEmail"] = false;
    json["poiLayer"] = nullptr;
    json["announcement"] = nullptr;
    json["emailEnabled"] = false;
    json["geocoderEnabled"] = true;
    json["textEnabled"] = false;
    json["storageSpace"] = nullptr;
    json["newServer"] = false;
    json["openIdEnabled"] = false;
    json["openIdForce"] = false;
    json["version"] = "6.6";
    return HttpReply::json(json);
}

ApiServer::Restrictions ApiServer::restrictionsOf(int userId) const {
    const UserRecord* user = m_store.user(userId);
    if (user == nullptr || user->administrator) {
        return {};
    }
    const Settings::Server& server = m_fleet.settings().server;
    Restrictions r;
    r.readonly = server.readonly || user->readonly;
    r.deviceReadonly = server.deviceReadonly || user->deviceReadonly;
    r.limitCommands = server.limitCommands || user->limitCommands;
    r.disableReports = server.disableReports || user->disableReports;
    return r;
}

void ApiServer::checkWrite(int userId) const {
    if (restrictionsOf(userId).readonly) {
        refuse(400, "Write access denied");
    }
}

void ApiServer::checkDeviceWrite(int userId) const {
    const Restrictions r = restrictionsOf(userId);
    if (r.readonly || r.deviceReadonly) {
        refuse(400, "Write access denied");
    }
}

void ApiServer::checkCommands(int userId) const {
    if (restrictionsOf(userId).limitCommands) {
        refuse(400, "Operation restricted");
    }
}

void ApiServer::checkReports(int userId) const {
    if (restrictionsOf(userId).disableReports) {
        refuse(400, "Operation restricted");
    }
}

HttpReply ApiServer::users(const ApiRequest& request, int userId,
                           const std::vector<std::string>& path) {
    if (path.size() != 1) {
        refuse(404, "Not found");
    }
    const int id = pathId(path[0]);
    if (request.method != "PUT") {
        methodNotAllowed();
    }
    if (id != userId) {
        denied("User");
    }
    // The body replaces the account: what it leaves out is reset (the password, which is never
    // sent back, only changes when given).
    const Json body = bodyObject(request);
    checkKeys(body, JsonWriter::user(UserRecord{}));
    checkBodyId(body, id);
    const auto name = optionalText(body, "name", false);
    const auto email = optionalText(body, "email", false);
    // The password changes only when the body has a non-empty text for it.
    const auto password = optionalTextOrNull(body, "password");
    const auto phone = optionalTextOrNull(body, "phone");
    const auto map = optionalTextOrNull(body, "map");
    const auto coordinateFormat = optionalTextOrNull(body, "coordinateFormat");
    const auto poiLayer = optionalTextOrNull(body, "poiLayer");
    const auto latitude = optionalNumber(body, "latitude");
    const auto longitude = optionalNumber(body, "longitude");
    const auto zoom = optionalInteger(body, "zoom");
    const auto attributes = optionalObject(body, "attributes");
    const auto twelveHourFormat = optionalBoolean(body, "twelveHourFormat");
    const auto totpKey = optionalTextOrNull(body, "totpKey");
    if (!name || !email) {
        refuse(400, "name and email are required");
    }
    // What only an administrator may change, as the body leaves it (a key left out is reset).
    const UserRecord& current = *m_store.user(id);
    if (!current.administrator) {
        const auto flag = [&](const char* key) {
            return optionalBoolean(body, key).value_or(false);
        };
        const bool changed = flag("administrator") != current.administrator ||
                             flag("readonly") != current.readonly ||
                             flag("deviceReadonly") != current.deviceReadonly ||
                             flag("limitCommands") != current.limitCommands ||
                             flag("disableReports") != current.disableReports ||
                             flag("disabled") != current.disabled ||
                             optionalInteger(body, "deviceLimit").value_or(0) != -1 ||
                             optionalInteger(body, "userLimit").value_or(0) != 0 ||
                             !optionalTextOrNull(body, "expirationTime").value_or(Json()).is_null();
        if (changed) {
            refuse(400, "Administrator access required");
        }
    }
    if (email->find('@') == std::string::npos || m_store.emailTaken(*email, id)) {
        refuse(400, "email is not valid or already used");
    }
    UserRecord& user = *m_store.mutableUser(id);
    UserRecord updated;
    updated.id = user.id;
    updated.password = password && password->is_string() && !password->get<std::string>().empty()
                           ? password->get<std::string>()
                           : user.password;
    updated.name = *name;
    updated.email = *email;
    updated.phone = phone.value_or(Json());
    updated.map = map.value_or(Json());
    updated.coordinateFormat = coordinateFormat.value_or(Json());
    updated.poiLayer = poiLayer.value_or(Json());
    updated.latitude = latitude.value_or(0.0);
    updated.longitude = longitude.value_or(0.0);
    updated.zoom = static_cast<int>(zoom.value_or(0));
    updated.attributes = attributes.value_or(Json::object());
    updated.twelveHourFormat = twelveHourFormat.value_or(false);
    updated.totpKey = totpKey.value_or(Json());
    updated.administrator = user.administrator;
    updated.readonly = user.readonly;
    updated.deviceReadonly = user.deviceReadonly;
    updated.limitCommands = user.limitCommands;
    updated.disableReports = user.disableReports;
    updated.disabled = user.disabled;
    user = std::move(updated);
    return HttpReply::json(JsonWriter::user(user));
}

HttpReply ApiServer::devices(const ApiRequest& request, int userId,
                             const std::vector<std::string>& path) {
    if (path.empty()) {
        if (request.method != "GET") {
            methodNotAllowed();
        }
        const auto ids = queryIntegers(request.query, "id");
        Json list = Json::array();
        for (int deviceId : m_fleet.devicesOf(userId)) {
            if (ids.empty() || std::find(ids.begin(), ids.end(), deviceId) != ids.end()) {
                list.push_back(m_fleet.deviceJson(deviceId));
            }
        }
        return HttpReply::json(list);
    }
    if (path.size() != 1) {
        refuse(404, "Not found");
    }
    const int id = pathId(path[0]);
    if (request.method != "PUT") {
        methodNotAllowed();
    }
    if (!m_fleet.ownedBy(id, userId)) {
        denied("Device");
    }
    checkDeviceWrite(userId);
    const Json body = bodyObject(request);
    checkKeys(body, m_fleet.deviceJson(id));
    checkBodyId(body, id);
    const auto name = optionalText(body, "name", false);
    const auto uniqueId = optionalText(body, "uniqueId", false);
    const auto phone = optionalTextOrNull(body, "phone");
    const auto model = optionalTextOrNull(body, "model");
    const auto category = optionalTextOrNull(body, "category");
    const auto disabled = optionalBoolean(body, "disabled");
    const auto groupId = optionalInteger(body, "groupId");
    const auto calendarId = optionalInteger(body, "calendarId");
    const auto attributes = optionalObject(body, "attributes");
    const auto overspeedState = optionalBoolean(body, "overspeedState");
    const auto overspeedGeofenceId = optionalInteger(body, "overspeedGeofenceId");
    if (!name || !uniqueId) {
        refuse(400, "name and uniqueId are required");
    }
    // The body replaces the device: what it leaves out is reset. Status, positions and motion
    // are the server's own and are not taken from it.
    DeviceRecord updated;
    updated.name = *name;
    updated.uniqueId = *uniqueId;
    updated.phone = phone.value_or(Json());
    updated.model = model.value_or(Json());
    updated.category = category.value_or(Json());
    updated.contact = body.value("contact", Json());
    updated.expirationTime = body.value("expirationTime", Json());
    updated.disabled = disabled.value_or(false);
    updated.groupId = static_cast<int>(groupId.value_or(0));
    updated.calendarId = static_cast<int>(calendarId.value_or(0));
    updated.attributes = attributes.value_or(Json::object());
    updated.overspeedState = overspeedState.value_or(false);
    updated.overspeedTime = body.value("overspeedTime", Json());
    updated.overspeedGeofenceId = static_cast<int>(overspeedGeofenceId.value_or(0));
    m_fleet.record(id) = std::move(updated);
    m_simulator.announceDevice(id);
    return HttpReply::json(m_fleet.deviceJson(id));
}

HttpReply ApiServer::positions(const ApiRequest& request, int userId) {
    if (request.method != "GET") {
        methodNotAllowed();
    }
    const auto ids = queryIntegers(request.query, "id");
    const std::int64_t now = m_simulator.now();
    Json list = Json::array();
    if (ids.empty()) {
        for (int deviceId : m_fleet.devicesOf(userId)) {
            if (const auto& id = m_fleet.live(deviceId).positionId) {
                if (auto position = m_fleet.positionById(*id, userId, now + 60000)) {
                    list.push_back(std::move(*position));
                }
            }
        }
        return HttpReply::json(list);
    }
    // The fleet's latest positions (no query) are not refused by disableReports; positions
    // asked for by id are.
    checkReports(userId);
    for (std::int64_t id : ids) {
        auto position = m_fleet.positionById(id, userId, now + 60000);
        if (!position) {
            // An unknown id is refused, not an empty list.
            denied("Position");
        }
        list.push_back(std::move(*position));
    }
    return HttpReply::json(list);
}

HttpReply ApiServer::reports(const ApiRequest& request, int userId, const std::string& kind) {
    static const std::set<std::string> kinds = {"route", "events", "trips", "stops", "summary"};
    if (kinds.count(kind) == 0) {
        refuse(404, "Not found");
    }
    if (request.method != "GET") {
        methodNotAllowed();
    }
    checkReports(userId);
    const auto deviceIds = queryIntegers(request.query, "deviceId");
    if (deviceIds.empty()) {
        refuse(400, "deviceId is required");
    }
    const std::int64_t from = queryTime(request.query, "from");
    const std::int64_t to = queryTime(request.query, "to");
    if (from > to) {
        refuse(400, "from is after to");
    }
    for (std::int64_t deviceId : deviceIds) {
        if (deviceId <= 0 || deviceId > m_fleet.size() ||
            !m_fleet.ownedBy(static_cast<int>(deviceId), userId)) {
            denied("Device");
        }
    }
    std::set<std::string> types;
    for (const QString& type : request.query.allQueryItemValues(QStringLiteral("type"))) {
        if (type != QStringLiteral("allEvents") && type != QStringLiteral("%")) {
            types.insert(type.toStdString());
        }
    }

    const std::int64_t now = m_simulator.now();
    const Settings& settings = m_fleet.settings();
    const std::int64_t low = std::max(from, m_fleet.originMs());
    const std::int64_t high = std::min(to, now);
    Json list = Json::array();
    for (std::int64_t rawId : deviceIds) {
        const int deviceId = static_cast<int>(rawId);
        const DeviceTimeline& timeline = m_fleet.timeline(deviceId);
        const DeviceProfile& profile = m_fleet.profile(deviceId);
        const std::string& name = m_fleet.record(deviceId).name;
        const auto samples = timeline.samples(low, high, settings.movingStepSeconds * 1000LL,
                                              settings.parkedStepSeconds * 1000LL);
        if (kind == "route") {
            for (const auto& sample : samples) {
                list.push_back(m_fleet.positionOf(deviceId, sample));
            }
        } else if (kind == "events") {
            std::vector<std::pair<std::int64_t, Json>> events;
            for (const auto& event : timeline.events(low - 1, high)) {
                Json attributes = Json::object();
                if (event.type == "alarm") {
                    attributes["alarm"] = event.alarm;
                } else if (event.type == "deviceOverspeed") {
                    attributes["speed"] = JsonWriter::round(event.speedKnots, 2);
                    attributes["speedLimit"] = event.speedLimitKnots;
                }
                const auto reported = timeline.lastReportAtOrBefore(event.ms);
                const std::int64_t positionId =
                    reported ? m_fleet.positionId(deviceId, *reported) : 0;
                events.emplace_back(
                    event.ms, JsonWriter::event(Fleet::eventId(positionId, event.type, 0), deviceId,
                                                event.type, event.ms, positionId, attributes, 0));
            }
            std::set<int> inside;
            bool first = true;
            for (const auto& sample : samples) {
                const auto containing =
                    m_store.geofencesContaining(profile.ownerId, sample.latitude, sample.longitude);
                const std::set<int> current(containing.begin(), containing.end());
                if (!first) {
                    const std::int64_t positionId = m_fleet.positionId(deviceId, sample.ms);
                    for (int geofenceId : current) {
                        if (inside.count(geofenceId) == 0) {
                            events.emplace_back(
                                sample.ms,
                                JsonWriter::event(
                                    Fleet::eventId(positionId, "geofenceEnter", geofenceId),
                                    deviceId, "geofenceEnter", sample.ms, positionId,
                                    Json::object(), geofenceId));
                        }
                    }
                    for (int geofenceId : inside) {
                        if (current.count(geofenceId) == 0) {
                            events.emplace_back(
                                sample.ms,
                                JsonWriter::event(
                                    Fleet::eventId(positionId, "geofenceExit", geofenceId),
                                    deviceId, "geofenceExit", sample.ms, positionId, Json::object(),
                                    geofenceId));
                        }
                    }
                }
                inside = current;
                first = false;
            }
            std::stable_sort(events.begin(), events.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& [ms, event] : events) {
                if (types.empty() || types.count(event["type"].get<std::string>()) != 0) {
                    list.push_back(std::move(event));
                }
            }
        } else if (kind == "trips") {
            for (const auto& trip : ReportCalculator::trips(samples)) {
                list.push_back(JsonWriter::trip(trip, profile, name,
                                                m_fleet.positionId(deviceId, trip.start.ms),
                                                m_fleet.positionId(deviceId, trip.end.ms)));
            }
        } else if (kind == "stops") {
            for (const auto& stop : ReportCalculator::stops(samples)) {
                list.push_back(JsonWriter::stop(stop, profile, name,
                                                m_fleet.positionId(deviceId, stop.start.ms)));
            }
        } else if (const auto summary = ReportCalculator::summary(samples)) {
            list.push_back(JsonWriter::summary(*summary, deviceId, name));
        }
    }
    return HttpReply::json(list);
}

HttpReply ApiServer::commands(const ApiRequest& request, int userId,
                              const std::vector<std::string>& path) {
    if (path.size() != 1) {
        refuse(404, "Not found");
    }
    if (path[0] == "types") {
        if (request.method != "GET") {
            methodNotAllowed();
        }
        const auto deviceId = queryInteger(request.query, "deviceId");
        if (!deviceId) {
            refuse(400, "deviceId is required");
        }
        if (*deviceId <= 0 || *deviceId > m_fleet.size() ||
            !m_fleet.ownedBy(static_cast<int>(*deviceId), userId)) {
            denied("Device");
        }
        Json list = Json::array();
        for (const auto& type : m_fleet.commandTypes(static_cast<int>(*deviceId))) {
            list.push_back(JsonWriter::commandType(type));
        }
        return HttpReply::json(list);
    }
    if (path[0] != "send") {
        refuse(404, "Not found");
    }
    if (request.method != "POST") {
        methodNotAllowed();
    }
    checkCommands(userId);
    const Json body = bodyObject(request);
    checkKeys(body, Json{{"id", 0},
                         {"attributes", Json::object()},
                         {"deviceId", 0},
                         {"description", nullptr},
                         {"type", ""},
                         {"textChannel", false}});
    const auto deviceId = optionalInteger(body, "deviceId");
    const auto type = optionalText(body, "type", false);
    if (!deviceId || !type) {
        refuse(400, "deviceId and type are required");
    }
    if (*deviceId <= 0 || *deviceId > m_fleet.size() ||
        !m_fleet.ownedBy(static_cast<int>(*deviceId), userId)) {
        denied("Device");
    }
    const auto supported = m_fleet.commandTypes(static_cast<int>(*deviceId));
    if (std::find(supported.begin(), supported.end(), *type) == supported.end()) {
        refuse(400, "Command type not supported by the device");
    }
    // A device that is not connected gets the command when it next connects: the server
    // queues it and says so with 202.
    const bool online = m_fleet.live(static_cast<int>(*deviceId)).status == "online";
    if (*type == "engineStop" || *type == "engineResume") {
        if (online) {
            m_simulator.sendCommand(static_cast<int>(*deviceId), *type);
        } else {
            m_simulator.queueCommand(static_cast<int>(*deviceId), *type);
        }
    }
    Json command;
    command["id"] = 0;
    command["attributes"] = body.contains("attributes") && body.at("attributes").is_object()
                                ? body.at("attributes")
                                : Json::object();
    command["deviceId"] = *deviceId;
    command["description"] = nullptr;
    command["type"] = *type;
    command["textChannel"] = false;
    return HttpReply::json(command, online ? 200 : 202);
}

HttpReply ApiServer::geofences(const ApiRequest& request, int userId,
                               const std::vector<std::string>& path) {
    // Reads a whole geofence: a new one, or the replacement of an updated one.
    auto readInto = [&](GeofenceRecord& geofence, const Json& body) {
        checkKeys(body, JsonWriter::geofence(GeofenceRecord{}));
        const auto name = optionalText(body, "name", false);
        const auto area = optionalText(body, "area", false);
        const auto description = optionalTextOrNull(body, "description");
        const auto calendarId = optionalInteger(body, "calendarId");
        const auto attributes = optionalObject(body, "attributes");
        if (!name || !area) {
            refuse(400, "name and area are required");
        }
        std::optional<GeofenceArea> shape;
        if (area) {
            shape = GeofenceArea::parse(*area);
            if (!shape) {
                refuse(400, "area is not a valid POLYGON, CIRCLE or LINESTRING");
            }
        }
        if (name) geofence.name = *name;
        if (area) {
            geofence.area = *area;
            geofence.shape = *shape;
        }
        if (description) geofence.description = *description;
        if (calendarId) geofence.calendarId = static_cast<int>(*calendarId);
        if (attributes) geofence.attributes = *attributes;
    };

    if (path.empty()) {
        if (request.method == "GET") {
            checkUserQuery(request.query, userId);
            const auto deviceId = queryInteger(request.query, "deviceId");
            if (deviceId && (*deviceId <= 0 || *deviceId > m_fleet.size() ||
                             !m_fleet.ownedBy(static_cast<int>(*deviceId), userId))) {
                denied("Device");
            }
            Json list = Json::array();
            for (const GeofenceRecord* geofence : m_store.geofences(userId)) {
                if (!deviceId || m_store.linked(static_cast<int>(*deviceId), geofence->id)) {
                    list.push_back(JsonWriter::geofence(*geofence));
                }
            }
            return HttpReply::json(list);
        }
        if (request.method == "POST") {
            checkWrite(userId);
            const Json body = bodyObject(request);
            GeofenceRecord geofence;
            geofence.ownerId = userId;
            readInto(geofence, body);
            return HttpReply::json(JsonWriter::geofence(m_store.addGeofence(std::move(geofence))));
        }
        methodNotAllowed();
    }
    if (path.size() != 1) {
        refuse(404, "Not found");
    }
    const int id = pathId(path[0]);
    if (request.method != "PUT") {
        methodNotAllowed();
    }
    GeofenceRecord* geofence = m_store.geofence(id);
    if (geofence == nullptr || geofence->ownerId != userId) {
        denied("Geofence");
    }
    checkWrite(userId);
    // The body replaces the geofence: what it leaves out is reset.
    const Json body = bodyObject(request);
    checkBodyId(body, id);
    GeofenceRecord updated;
    updated.id = geofence->id;
    updated.ownerId = geofence->ownerId;
    readInto(updated, body);
    *geofence = std::move(updated);
    return HttpReply::json(JsonWriter::geofence(*geofence));
}

HttpReply ApiServer::permissions(const ApiRequest& request, int userId) {
    if (request.method != "POST" && request.method != "DELETE") {
        methodNotAllowed();
    }
    const Json body = bodyObject(request);
    static const std::set<std::string> known = {
        "userId",     "deviceId",    "groupId",  "geofenceId",    "notificationId",
        "calendarId", "attributeId", "driverId", "managedUserId", "commandId"};
    for (const auto& [key, value] : body.items()) {
        if (known.count(key) == 0) {
            refuse(400, "Unknown permission key " + key);
        }
        if (!value.is_number_integer()) {
            refuse(400, key + " must be an integer");
        }
    }
    if (body.size() != 2 || !body.contains("deviceId") ||
        (!body.contains("geofenceId") && !body.contains("notificationId"))) {
        refuse(400, "Only device and geofence or notification links are supported");
    }
    const auto deviceId = body.at("deviceId").get<std::int64_t>();
    if (deviceId <= 0 || deviceId > m_fleet.size() ||
        !m_fleet.ownedBy(static_cast<int>(deviceId), userId)) {
        denied("Device");
    }
    if (body.contains("notificationId")) {
        const auto notificationId = body.at("notificationId").get<std::int64_t>();
        const NotificationRecord* rule =
            notificationId > 0 && notificationId < 2147483647
                ? m_store.notification(static_cast<int>(notificationId))
                : nullptr;
        if (rule == nullptr || rule->ownerId != userId) {
            denied("Notification");
        }
        checkWrite(userId);
        if (request.method == "POST") {
            m_store.linkNotification(static_cast<int>(deviceId), rule->id);
        } else {
            m_store.unlinkNotification(static_cast<int>(deviceId), rule->id);
        }
        return HttpReply::noContent();
    }
    const auto geofenceId = body.at("geofenceId").get<std::int64_t>();
    const GeofenceRecord* geofence = geofenceId > 0 && geofenceId < 2147483647
                                         ? m_store.geofence(static_cast<int>(geofenceId))
                                         : nullptr;
    if (geofence == nullptr || geofence->ownerId != userId) {
        denied("Geofence");
    }
    checkWrite(userId);
    if (request.method == "POST") {
        m_store.link(static_cast<int>(deviceId), geofence->id);
    } else {
        m_store.unlink(static_cast<int>(deviceId), geofence->id);
    }
    return HttpReply::noContent();
}

HttpReply ApiServer::notifications(const ApiRequest& request, int userId,
                                   const std::vector<std::string>& path) {
    // Reads a whole rule: a new one, or the replacement of an updated one.
    auto readInto = [&](NotificationRecord& rule, const Json& body) {
        checkKeys(body, JsonWriter::notification(NotificationRecord{}));
        const auto type = optionalText(body, "type", false);
        const auto description = optionalTextOrNull(body, "description");
        const auto always = optionalBoolean(body, "always");
        const auto notificators = optionalText(body, "notificators");
        const auto calendarId = optionalInteger(body, "calendarId");
        const auto commandId = optionalInteger(body, "commandId");
        const auto attributes = optionalObject(body, "attributes");
        if (!type) {
            refuse(400, "type is required");
        }
        const auto& types = Store::notificationTypes();
        if (type && std::find(types.begin(), types.end(), *type) == types.end()) {
            refuse(400, "Unknown notification type " + *type);
        }
        if (attributes && attributes->contains("alarms") && !attributes->at("alarms").is_string() &&
            !attributes->at("alarms").is_null()) {
            refuse(400, "attributes.alarms must be text");
        }
        if (type) rule.type = *type;
        if (description) rule.description = *description;
        if (always) rule.always = *always;
        if (notificators) rule.notificators = *notificators;
        if (calendarId) rule.calendarId = static_cast<int>(*calendarId);
        if (commandId) rule.commandId = static_cast<int>(*commandId);
        if (attributes) rule.attributes = *attributes;
    };

    if (path.empty()) {
        if (request.method == "GET") {
            checkUserQuery(request.query, userId);
            // With a device: the rules linked to it.
            const auto deviceId = queryInteger(request.query, "deviceId");
            if (deviceId && (*deviceId <= 0 || *deviceId > m_fleet.size() ||
                             !m_fleet.ownedBy(static_cast<int>(*deviceId), userId))) {
                denied("Device");
            }
            Json list = Json::array();
            for (const NotificationRecord* rule : m_store.notifications(userId)) {
                if (!deviceId ||
                    m_store.notificationLinked(static_cast<int>(*deviceId), rule->id)) {
                    list.push_back(JsonWriter::notification(*rule));
                }
            }
            return HttpReply::json(list);
        }
        if (request.method == "POST") {
            checkWrite(userId);
            const Json body = bodyObject(request);
            NotificationRecord rule;
            rule.ownerId = userId;
            rule.notificators = "web";
            readInto(rule, body);
            return HttpReply::json(
                JsonWriter::notification(m_store.addNotification(std::move(rule))));
        }
        methodNotAllowed();
    }
    if (path.size() != 1) {
        refuse(404, "Not found");
    }
    if (path[0] == "types") {
        if (request.method != "GET") {
            methodNotAllowed();
        }
        Json list = Json::array();
        for (const auto& type : Store::notificationTypes()) {
            list.push_back(Json{{"type", type}});
        }
        return HttpReply::json(list);
    }
    if (path[0] == "notificators") {
        if (request.method != "GET") {
            methodNotAllowed();
        }
        Json list = Json::array();
        for (const auto& channel : m_store.channels()) {
            list.push_back(Json{{"type", channel}});
        }
        return HttpReply::json(list);
    }
    const int id = pathId(path[0]);
    if (request.method != "PUT") {
        methodNotAllowed();
    }
    NotificationRecord* rule = m_store.notification(id);
    if (rule == nullptr || rule->ownerId != userId) {
        denied("Notification");
    }
    checkWrite(userId);
    // The body replaces the rule: what it leaves out is reset.
    const Json body = bodyObject(request);
    checkBodyId(body, id);
    NotificationRecord updated;
    updated.id = rule->id;
    updated.ownerId = rule->ownerId;
    readInto(updated, body);
    *rule = std::move(updated);
    return HttpReply::json(JsonWriter::notification(*rule));
}

HttpReply ApiServer::groups(const ApiRequest& request, int userId,
                            const std::vector<std::string>& path) {
    if (!path.empty()) {
        refuse(404, "Not found");
    }
    if (request.method != "GET") {
        methodNotAllowed();
    }
    Json list = Json::array();
    for (const GroupCatalog::Group* group : m_fleet.groups().groupsOf(userId)) {
        list.push_back(GroupCatalog::json(*group));
    }
    return HttpReply::json(list);
}
