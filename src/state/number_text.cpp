/*
 * Converts numbers to and from text through to_chars and from_chars, which ignore the locale;
 * readDecimal adds the blank, sign and range handling that from_chars lacks.
 */
#include "number_text.h"

#include <charconv>
#include <limits>
#include <system_error>

char* writeFixed6(char (&text)[fixed6Bytes], float v) {
    // The longest finite float needs 47 characters (sign, 39 digits, point, 6 decimals), so the
    // buffer cannot run out.
    return std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6).ptr;
}

void appendFixed6(std::string& out, float v) {
    char text[fixed6Bytes];
    out.append(text, writeFixed6(text, v));
}

void appendGeneral6(std::string& out, double v) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 6);
    out.append(text, result.ptr);
}

double readDecimal(const char* text, std::size_t length) {
    const char* p = text;
    const char* const end = text + length;
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) {
        ++p;
    }
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // from_chars takes a minus itself, so without this test "+-5" would read as -5.
    if (p < end && (*p == '+' || *p == '-')) {
        return 0.0;   // a second sign: no number
    }
    double value = 0.0;
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    // from_chars leaves value untouched here, so the text must tell: "1e-400" gives 0, "1e400"
    // infinity.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small: tell them apart by the sign of the exponent.
        bool smallExponent = false;
        for (const char* q = p; q < result.ptr; ++q) {
            if ((*q == 'e' || *q == 'E') && q + 1 < result.ptr && q[1] == '-') {
                smallExponent = true;
            }
        }
        value = smallExponent ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc{}) {
        value = 0.0;
    }
    return negative ? -value : value;
}
