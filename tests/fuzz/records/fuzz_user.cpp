#include "fuzz_common.h"
#include "records/models/user_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzRecord<UserModel>(data, size);
    return 0;
}
