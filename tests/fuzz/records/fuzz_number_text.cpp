#include <cmath>
#include <cstring>

#include "fuzz_common.h"
#include "records/utils/number_text.h"

// The first 8 bytes are a double, the next one a digit count; the whole input is also tried
// as decimal text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    parseDecimal(fuzzText(data, size));
    if (size < 9) return 0;
    double value = 0;
    std::memcpy(&value, data, sizeof value);
    // Limits the count to 0 through 20; a byte of 25 gives 4.
    const int digits = data[8] % 21;
    if (!std::isfinite(value)) return 0;

    const QByteArray shortest = formatShortest(value).toLatin1();
    const auto back = parseDecimal(std::string_view(shortest.constData(), shortest.size()));
    // Since 0.0 == -0.0, only the sign bit reveals a lost minus.
    if (!back || *back != value || std::signbit(*back) != std::signbit(value))
        fuzzFailure("shortest text does not read back to the same double");

    const QByteArray fixed = formatFixed(value, digits).toLatin1();
    const auto rounded = parseDecimal(std::string_view(fixed.constData(), fixed.size()));
    if (!rounded) fuzzFailure("fixed text is not a number");
    if (std::fabs(value) < 1e21) {
        const double step = std::pow(10.0, -digits);
        // Rounding to 2 digits may move the value by 0.005; the relative term covers double
        // precision error, which dominates for large values.
        const double tolerance = step / 2 + std::fabs(value) * 1e-15;
        if (std::fabs(*rounded - value) > tolerance)
            fuzzFailure("fixed text too far from the value");
    }
    return 0;
}
