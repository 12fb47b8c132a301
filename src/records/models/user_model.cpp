#include "records/models/user_model.h"

#include "records/utils/json_readers.h"
#include "records/utils/json_writers.h"

using namespace json_read;

UserModel UserModel::fromJson(const Json& json) {
    requireObject(json);
    UserModel u;
    u.id = integer(json, "id");
    u.name = text(json, "name");
    u.email = text(json, "email");
    u.readonly = boolean(json, "readonly");
    u.administrator = boolean(json, "administrator");
    u.map = optionalText(json, "map");
    u.latitude = strictReal(json, "latitude");
    u.longitude = strictReal(json, "longitude");
    u.zoom = integer(json, "zoom");
    u.attributes = nested(json, "attributes", UserAttributes::fromJson);
    u.coordinateFormat = optionalText(json, "coordinateFormat");
    u.disabled = boolean(json, "disabled");
    u.expirationTime = optionalDateTime(json, "expirationTime");
    u.deviceLimit = integer(json, "deviceLimit");
    u.userLimit = integer(json, "userLimit");
    u.deviceReadonly = boolean(json, "deviceReadonly");
    u.phone = optionalText(json, "phone");
    u.limitCommands = boolean(json, "limitCommands");
    u.login = optionalText(json, "login");
    u.poiLayer = optionalText(json, "poiLayer");
    u.disableReports = boolean(json, "disableReports");
    u.fixedEmail = boolean(json, "fixedEmail");
    u.totpKey = optionalText(json, "totpKey");
    u.temporary = boolean(json, "temporary");
    u.password = optionalText(json, "password");
    u.unmodelled = otherKeys(json, {"id",
                                    "name",
                                    "email",
                                    "readonly",
                                    "administrator",
                                    "map",
                                    "latitude",
                                    "longitude",
                                    "zoom",
                                    "attributes",
                                    "coordinateFormat",
                                    "disabled",
                                    "expirationTime",
                                    "deviceLimit",
                                    "userLimit",
                                    "deviceReadonly",
                                    "phone",
                                    "limitCommands",
                                    "login",
                                    "poiLayer",
                                    "disableReports",
                                    "fixedEmail",
                                    "totpKey",
                                    "temporary",
                                    "password"});
    return u;
}

Json UserModel::toJson() const {
    using json_write::putIfPresent;
    using json_write::text;
    Json out = Json::object();
    out["id"] = id;
    out["name"] = text(name);
    out["email"] = text(email);
    out["readonly"] = readonly;
    out["administrator"] = administrator;
    putIfPresent(out, "map", map);
    out["latitude"] = latitude;
    out["longitude"] = longitude;
    out["zoom"] = zoom;
    out["attributes"] = attributes.toJson();
    putIfPresent(out, "coordinateFormat", coordinateFormat);
    out["disabled"] = disabled;
    putIfPresent(out, "expirationTime", expirationTime);
    out["deviceLimit"] = deviceLimit;
    out["userLimit"] = userLimit;
    out["deviceReadonly"] = deviceReadonly;
    putIfPresent(out, "phone", phone);
    out["limitCommands"] = limitCommands;
    putIfPresent(out, "login", login);
    putIfPresent(out, "poiLayer", poiLayer);
    out["disableReports"] = disableReports;
    out["fixedEmail"] = fixedEmail;
    putIfPresent(out, "totpKey", totpKey);
    out["temporary"] = temporary;
    putIfPresent(out, "password", password);
    json_write::appendOtherKeys(out, unmodelled);
    return out;
}

QByteArray userModelToJson(const UserModel& user) {
    return QByteArray::fromStdString(user.toJson().dump());
}
