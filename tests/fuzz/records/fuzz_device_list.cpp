#include "fuzz_common.h"
#include "records/models/device_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        for (const DeviceModel& d : deviceModelFromJson(fuzzText(data, size))) checkRewrite(d);
    } catch (const JsonReadError&) {
    }
    return 0;
}
