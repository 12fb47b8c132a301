#include "fuzz_common.h"
#include "records/models/command_type_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzRecordList<CommandTypeModel>(data, size);
    return 0;
}
