#include "data/models/position_list_reader.h"
#include "fuzz_common.h"

// The streaming position reader against the document reader: whatever the text, both give the
// same positions (those that cannot be read left out) or both refuse it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzzText(data, size);
    std::optional<std::vector<PositionModel>> document;
    try {
        document = recordListSkipping<PositionModel>(text, "Posiciones");
    } catch (const JsonReadError&) {
    }
    const auto streamed = PositionListReader::readStreaming(text);
    if (streamed && !document) fuzzFailure("the streaming pass read a text the records refuse");
    if (streamed && *streamed != *document)
        fuzzFailure("the streaming pass read other positions than the records");
    try {
        const auto read = PositionListReader::read(text);
        if (!document) fuzzFailure("the reader took a text the records refuse");
        if (read != *document) fuzzFailure("the reader read other positions than the records");
    } catch (const JsonReadError&) {
        if (document) fuzzFailure("the reader refused a text the records read");
    }
    return 0;
}
