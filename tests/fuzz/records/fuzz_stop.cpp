/*
 * Runs the shared fuzzRecord check on stop records for each input.
 */
#include "data/models/stop_model.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzRecord<StopModel>(data, size);
    return 0;
}
