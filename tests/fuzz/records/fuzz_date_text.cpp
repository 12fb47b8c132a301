#include "fuzz_common.h"
#include "records/utils/date_text.h"
#include "records/utils/dates_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parsed = parseIsoDateTime(fuzzText(data, size));
    if (!parsed) return 0;
    const QByteArray written = toIsoText(*parsed).toLatin1();
    const auto again = parseIsoDateTime(std::string_view(written.constData(), written.size()));
    // QDateTime equality compares instants, so the time spec needs its own check.
    if (!again || *again != *parsed || again->timeSpec() != parsed->timeSpec())
        fuzzFailure("ISO text does not read back to the same date-time");
    formatDateForIso8601(*parsed);
    formatLocalDateTime(*parsed, kDateTimeSecondsPattern);
    timeAgoText(*parsed, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    return 0;
}
