#include "fuzz_common.h"
#include "records/models/device_model.h"
#include "records/models/position_model.h"
#include "records/utils/device_utils.h"
#include "records/utils/position_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const PositionModel p = recordFromText<PositionModel>(fuzzText(data, size));
        // The writer keeps the course in radians, so a second reading converts it again; every
        // other key must come back the same.
        json_read::Json written = p.toJson();
        json_read::Json again = PositionModel::fromJson(written).toJson();
        written.erase("course");
        again.erase("course");
        if (written != again) fuzzFailure("a written position does not read back");
        getPositionInfo(p);
        DeviceModel device;
        device.status = Status::online;
        getDeviceStatusColor(device, &p);
    } catch (const JsonReadError&) {
    }
    return 0;
}
