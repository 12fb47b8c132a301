#include "fuzz_common.h"
#include "records/models/stop_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzRecord<StopModel>(data, size);
    return 0;
}
