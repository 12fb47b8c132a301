/*
 * Requires each record read from the input list to survive rewriting.
 */
#include "data/models/notification_types_model.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzRecordList<NotificationTypesModel>(data, size);
    return 0;
}
