#include "fuzz_common.h"
#include "records/models/trip_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzRecord<TripModel>(data, size);
    return 0;
}
