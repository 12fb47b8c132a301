#include "data/models/group_model.h"

#include "data/utils/json_readers.h"

using namespace json_read;

GroupModel GroupModel::fromJson(const Json& json) {
    requireObject(json);
    GroupModel g;
    g.id = integer(json, "id");
    g.name = text(json, "name");
    g.groupId = optionalInteger(json, "groupId").value_or(0);
    return g;
}
