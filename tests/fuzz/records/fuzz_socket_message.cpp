#include "fuzz_common.h"
#include "records/models/socket_model.h"

// The live channel's reader, and its streaming pass against the document reader: a message the
// streaming pass reads is one the document reads, with the same records.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzzText(data, size);
    std::optional<SocketModel> document;
    try {
        document = recordFromText<SocketModel>(text);
    } catch (const JsonReadError&) {
    }
    if (const auto streamed = SocketModel::readStreaming(text)) {
        if (!document) fuzzFailure("the streaming pass read a message the records refuse");
        if (*streamed != *document)
            fuzzFailure("the streaming pass read other records than the document");
    }
    try {
        const SocketModel m = SocketModel::fromText(text);
        if (m.devices)
            for (const DeviceModel& d : *m.devices) checkRewrite(d);
        if (m.events)
            for (const EventModel& e : *m.events) checkRewrite(e);
        if (m.positions)
            for (const PositionModel& p : *m.positions) PositionModel::fromJson(p.toJson());
    } catch (const JsonReadError&) {
    }
    return 0;
}
