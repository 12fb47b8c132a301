#include "fuzz_common.h"
#include "records/models/notification_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzRecord<NotificationModel>(data, size);
    return 0;
}
