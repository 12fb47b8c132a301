/*
 * Device lists have their own reader, so the refusal handling of fuzzRecordList is repeated around
 * it.
 */
#include "data/models/device_model.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        for (const DeviceModel& d : deviceModelFromJson(fuzzText(data, size))) checkRewrite(d);
    } catch (const JsonReadError&) {
    }
    return 0;
}
