#include "records/models/command_type_model.h"

#include "records/utils/json_readers.h"
#include "records/utils/json_writers.h"

CommandTypeModel CommandTypeModel::fromJson(const json_read::Json& json) {
    json_read::requireObject(json);
    return {json_read::text(json, "type")};
}

json_read::Json CommandTypeModel::toJson() const {
    json_read::Json out = json_read::Json::object();
    out["type"] = json_write::text(type);
    return out;
}
