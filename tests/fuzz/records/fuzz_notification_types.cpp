#include "fuzz_common.h"
#include "records/models/notification_types_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzRecordList<NotificationTypesModel>(data, size);
    return 0;
}
