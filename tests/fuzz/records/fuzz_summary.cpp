#include "fuzz_common.h"
#include "records/models/summary_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzRecord<SummaryModel>(data, size);
    return 0;
}
