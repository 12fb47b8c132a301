#include "fuzz_common.h"
#include "records/models/geofence_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzRecord<GeofenceModel>(data, size);
    return 0;
}
