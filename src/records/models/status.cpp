#include "records/models/status.h"

const EnumValues<Status>& statusValues() {
    static const EnumValues<Status> values({
        {QStringLiteral("offline"), Status::offline},
        {QStringLiteral("online"), Status::online},
        {QStringLiteral("unknown"), Status::unknown},
    });
    return values;
}
