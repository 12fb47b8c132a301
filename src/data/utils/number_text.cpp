#include "data/utils/number_text.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

QString formatShortest(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // -0.0 compares equal to 0, so only signbit can tell the two apart.
    if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits in scientific form: [-]d[.ddd]e(+|-)XX
    std::array<char, 64> buf{};
    // Without a precision argument to_chars gives the fewest digits that read back as the same
    // double.
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    const std::string_view sci(buf.data(), static_cast<size_t>(res.ptr - buf.data()));

    size_t pos = 0;
    const bool negative = sci[0] == '-';
    if (negative) ++pos;
    std::string digits;
    digits.reserve(20);
    while (pos < sci.size() && sci[pos] != 'e') {
        if (sci[pos] != '.') digits.push_back(sci[pos]);
        ++pos;
    }
    int exponent = 0;
    // from_chars accepts '-' but not '+', so only a plus is skipped: "e+21" gives 21 and "e-07"
    // gives -7.
    std::from_chars(sci.data() + pos + 1 + (sci[pos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                    exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    const int k = static_cast<int>(digits.size());
    // For 1234.5 the scientific text is 1.2345e+03, so digits is "12345", k is 5 and n is 4, which
    // puts the point after "1234".
    const int n = exponent + 1;  // the decimal point sits after n digits
    std::string out;
    out.reserve(32);
    if (negative) out.push_back('-');
    // Whole numbers: 1900 has digits "19" and n = 4, so two zeros are added before ".0".
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<size_t>(n - k), '0');
        out += ".0";
    } else if (0 < n && n <= 21) {
        out.append(digits, 0, static_cast<size_t>(n));
        out.push_back('.');
        out.append(digits, static_cast<size_t>(n));
    } else if (-6 < n && n <= 0) {
        // 0.00012 has digits "12" and n = -3, so three zeros follow the point.
        out += "0.";
        out.append(static_cast<size_t>(-n), '0');
        out += digits;
    } else {
        out.push_back(digits[0]);
        if (k > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('e');
        out.push_back(n - 1 >= 0 ? '+' : '-');
        out += std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

namespace {

// Adds one unit in the last place of a non-negative fixed-point text ("0.12" -> "0.13",
// "9.99" -> "10.00").
void incrementLastDigit(std::string& text) {
    // Carries leftwards through the nines and stops at the first digit that can grow.
    for (size_t i = text.size(); i-- > 0;) {
        if (text[i] == '.') continue;
        if (text[i] != '9') {
            ++text[i];
            return;
        }
        text[i] = '0';
    }
    // Reached only when every digit was 9 and is now 0, so the number gains a leading 1.
    text.insert(text.begin(), '1');
}

std::string fixedText(double magnitude, int digits) {
    std::array<char, 400> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude,
                             std::chars_format::fixed, digits);
    std::string text(buf.data(), res.ptr);

    // to_chars rounds an exact tie to even; toFixed takes the larger candidate. A tie needs
    // the double to have at most digits+1 decimals, which happens exactly when it has at most
    // digits+1 binary fraction bits; then the digits+1 text is exact and ends in 5.
    const double scaled = std::ldexp(magnitude, digits + 1);
    // ldexp scales by a power of two, so the whole-number test is exact. 0.125 with 2 digits gives
    // 0.125 x 8 = 1, and its longer text "0.125" is cut to "0.12" and raised to "0.13". 1.005 x 8
    // is not whole, so "1.00" stands.
    if (scaled == std::floor(scaled)) {
        res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude,
                            std::chars_format::fixed, digits + 1);
        std::string longer(buf.data(), res.ptr);
        if (longer.back() == '5') {
            longer.pop_back();
            // 2.5 with 0 digits goes from "2.5" to "2." to "2", then up to "3".
            if (digits == 0) longer.pop_back();  // the point
            incrementLastDigit(longer);
            text = std::move(longer);
        }
    }
    return text;
}

}  // namespace

QString formatFixed(double value, int digits) {
    digits = std::clamp(digits, 0, 20);
    if (std::isnan(value)) return QStringLiteral("NaN");
    // Infinities take this path as well; NaN would fail the comparison, hence its earlier test.
    if (std::fabs(value) >= 1e21) return formatShortest(value);
    // -0.0 is not below zero and loses its sign, while -0.001 with 2 digits keeps it as "-0.00".
    const bool negative = value < 0;
    std::string text = fixedText(std::fabs(value), digits);
    if (negative) text.insert(text.begin(), '-');
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

double roundToDecimals(double value, int digits) {
    // Doubles this large are already whole, so there are no decimals to round.
    if (!std::isfinite(value) || std::fabs(value) >= 1e21) return value;
    const QByteArray text = formatFixed(value, digits).toLatin1();
    double result = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), result);
    return result;
}

std::optional<double> parseDecimal(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
    const size_t intStart = i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
    size_t mantissaDigits = i - intStart;
    if (i < n && text[i] == '.') {
        ++i;
        const size_t fracStart = i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
        mantissaDigits += i - fracStart;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
    // This also rejects empty text before text[0] is read below.
    if (mantissaDigits == 0) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
        const size_t expStart = i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
        if (i == expStart) return std::nullopt;
    }
    if (i != n) return std::nullopt;

    // from_chars takes no leading '+'.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    double value = 0;
    const auto res = std::from_chars(begin, text.data() + n, value);
    // Overflow, as in "1e400", is reported through ec and leaves value untouched at 0, so the
    // error must be checked before value is used.
    if (res.ec != std::errc() || res.ptr != text.data() + n) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

QString formatCount(qint64 value) {
    QString digits = QString::number(value);
    const qsizetype first = value < 0 ? 1 : 0;  // past the sign
    // Working from the right keeps the remaining insert positions valid: 1234567 gets points at 4,
    // then 1. The strict comparison prevents a leading point in 950 and one after the sign in
    // -950.
    for (qsizetype at = digits.size() - 3; at > first; at -= 3) digits.insert(at, u'.');
    return digits;
}

QString wholeNumberText(double value) {
    // Whole numbers up to 2^53 are exact in a double and print as integers.
    if (std::isfinite(value) && std::trunc(value) == value && std::abs(value) <= 9007199254740992.0)
        return QString::number(static_cast<qint64>(value));
    return formatShortest(value);
}
