#include "fuzz_common.h"
#include "records/models/event_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzRecord<EventModel>(data, size);
    return 0;
}
