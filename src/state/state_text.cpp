#include "state_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "number_text.h"

namespace {

// One value field as the reader takes it: the number at text[0..length), as a float.
float readValueField(const char* text, std::size_t length) {
    return static_cast<float>(readDecimal(text, length));
}

}  // namespace

float recalledValue(float v) {
    char text[fixed6Bytes];
    const char* const end = writeFixed6(text, clampNormalised(v));
    return clampNormalised(readValueField(text, static_cast<std::size_t>(end - text)));
}

std::string buildStateText(int program, const float (&values)[parameterCount]) {
    std::string text;
    text.reserve(stateTextPrefixLength + 4 + parameterCount * 9);
    text.append(stateTextPrefix);
    text.append(std::to_string(program));
    text.push_back(':');
    for (const float v : values) {
        appendFixed6(text, v);
        text.push_back(',');
    }
    return text;
}

std::optional<StoredState> readStateText(const char* data, std::size_t length) {
    if (data == nullptr || length < stateTextPrefixLength ||
        std::memcmp(data, stateTextPrefix, stateTextPrefixLength) != 0) {
        return std::nullopt;
    }
    // The steps below stop at a zero byte or at the end, whichever comes first.
    const std::size_t end = static_cast<std::size_t>(
        std::find(data, data + length, '\0') - data);
    StoredState state;

    // The program number, read as a decimal integer is read (leading blanks, a sign); the
    // colon that follows it is where the values begin.
    std::size_t pos = stateTextPrefixLength;
    {
        std::size_t p = pos;
        while (p < end && (data[p] == ' ' || (data[p] >= '\t' && data[p] <= '\r'))) {
            ++p;
        }
        bool negative = false;
        if (p < end && (data[p] == '+' || data[p] == '-')) {
            negative = data[p] == '-';
            ++p;
        }
        long long number = 0;
        std::size_t digits = 0;
        for (; p < end && data[p] >= '0' && data[p] <= '9'; ++p, ++digits) {
            if (number < 1000) {   // anything longer is out of range anyway
                number = number * 10 + (data[p] - '0');
            }
        }
        if (digits > 0) {
            const long long program = negative ? -number : number;
            if (program >= 0 && program <= 31) {
                state.program = static_cast<int>(program);
            }
        }
    }

    // The values, each after a separator (the colon, then the commas).
    const char* colon = static_cast<const char*>(std::memchr(data + pos, ':', end - pos));
    if (colon == nullptr) {
        return state;
    }
    pos = static_cast<std::size_t>(colon - data);
    for (int i = 0; i < parameterCount; ++i) {
        ++pos;   // past the separator
        if (pos >= end) {
            break;
        }
        const float v = readValueField(data + pos, end - pos);
        if (std::isfinite(v)) {
            state.values[i] = clampNormalised(v);
        }
        const char* comma = static_cast<const char*>(std::memchr(data + pos, ',', end - pos));
        if (comma == nullptr) {
            break;
        }
        pos = static_cast<std::size_t>(comma - data);
    }
    return state;
}

std::optional<StoredState> readStateBinary(const void* data, std::size_t length) {
    if (data == nullptr || length < stateBinaryBytes) {
        return std::nullopt;
    }
    StoredState state;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < parameterCount; ++i) {
        float v = 0.0f;
        std::memcpy(&v, bytes + 4 * i, 4);   // host data need not be aligned; both targets are little-endian
        state.values[i] = std::isfinite(v) ? clampNormalised(v) : 0.0f;
    }
    return state;
}
