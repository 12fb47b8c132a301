/*
 * Reads a socket message from the input and writes and rereads the devices, events and positions
 * it carries; a list that is absent is skipped.
 */
#include "data/models/socket_model.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const SocketModel m = SocketModel::fromText(fuzzText(data, size));
        if (m.devices)
            for (const DeviceModel& d : *m.devices) checkRewrite(d);
        if (m.events)
            for (const EventModel& e : *m.events) checkRewrite(e);
        // Positions are not compared, because a second reading converts the course again.
        if (m.positions)
            for (const PositionModel& p : *m.positions) PositionModel::fromJson(p.toJson());
    } catch (const JsonReadError&) {
    }
    return 0;
}
