#include "render/parameter_value.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "state/parameter_table.h"

namespace {

// "it takes 0 to 200 (%)": a range in the units --set takes, with the parameter's label.
std::string rangeText(const HostedPlugin& plugin, int index, const std::string& low, const std::string& high) {
    const std::string label = plugin.parameterLabel(index);
    return "it takes " + low + " to " + high + (label.empty() ? "" : " (" + label + ")");
}

std::string numberText(float x) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(x));
    return text;
}

std::string lowerTrimmed(const std::string& text) {
    std::string s;
    for (const char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            s.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    return s;
}

// A number at the start of a display text ("150.0", "+3.5 dB", "1.2k" reads as 1.2); gains
// often show "-inf" at the bottom, which still orders with the rest.
bool leadingNumber(const std::string& text, double& x) {
    const char* begin = text.c_str();
    while (*begin == ' ') {
        ++begin;
    }
    char* end = nullptr;
    x = std::strtod(begin, &end);
    return end != begin && !std::isnan(x);
}

bool wholeNumber(const std::string& text, double& x) {
    char* end = nullptr;
    x = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(x);
}

// The display at a normalised value, read back through the plug-in.
std::string displayAt(const HostedPlugin& plugin, int index, float v) {
    plugin.setParameter(index, v);
    return plugin.parameterDisplay(index);
}

constexpr int gridSteps = 200;

// Any plug-in: sample the display over the range and invert it between neighbours.
bool fromDisplay(const HostedPlugin& plugin, int index, const std::string& text, float& value,
                 std::string& error) {
    const std::string wanted = lowerTrimmed(text);
    std::vector<std::string> shown;
    for (int i = 0; i <= gridSteps; ++i) {
        shown.push_back(displayAt(plugin, index, static_cast<float>(i) / gridSteps));
    }
    for (int i = 0; i <= gridSteps; ++i) {
        if (lowerTrimmed(shown[static_cast<std::size_t>(i)]) == wanted) {
            value = static_cast<float>(i) / gridSteps;
            return true;
        }
    }
    double x = 0.0;
    if (!wholeNumber(text, x)) {
        error = "'" + text + "' is neither a number nor one of its display texts (" +
                shown.front() + " .. " + shown.back() + ")";
        return false;
    }
    std::vector<double> numbers;
    for (const std::string& s : shown) {
        double n = 0.0;
        if (!leadingNumber(s, n)) {
            error = "its display texts are not numbers (" + s + "): use --normalised";
            return false;
        }
        numbers.push_back(n);
    }
    for (int i = 0; i < gridSteps; ++i) {
        const double a = numbers[static_cast<std::size_t>(i)],
                     b = numbers[static_cast<std::size_t>(i) + 1];
        if (x < std::min(a, b) || x > std::max(a, b)) {
            continue;
        }
        // The display rounds, so a range of values shows x: bisect for where it starts and
        // where it ends, and take the middle, which survives the rounding of a saved state.
        const bool rising = b >= a;
        const auto edge = [&](bool inclusive) {
            float lo = static_cast<float>(i) / gridSteps,
                  hi = static_cast<float>(i + 1) / gridSteps;
            for (int k = 0; k < 30; ++k) {
                const float mid = 0.5f * (lo + hi);
                double n = 0.0;
                leadingNumber(displayAt(plugin, index, mid), n);
                if ((inclusive ? n <= x : n < x) == rising) {
                    lo = mid;
                } else {
                    hi = mid;
                }
            }
            return 0.5f * (lo + hi);
        };
        value = 0.5f * (edge(false) + edge(true));
        return true;
    }
    error = "value " + text + " is out of range: " + rangeText(plugin, index, shown.front(), shown.back());
    return false;
}

}   // namespace

int findParameter(const HostedPlugin& plugin, const std::string& name) {
    const std::string wanted = lowerTrimmed(name);
    for (int i = 0; i < plugin.parameterCount(); ++i) {
        if (lowerTrimmed(plugin.parameterName(i)) == wanted) {
            return i;
        }
    }
    return -1;
}

bool normalisedValue(const HostedPlugin& plugin, int index, const std::string& text,
                     bool normalised, float& value, std::string& error) {
    double x = 0.0;
    if (normalised) {
        if (!wholeNumber(text, x)) {
            error = "'" + text + "' is not a number";
            return false;
        }
        if (x < 0.0 || x > 1.0) {
            error = "normalised value " + text + " is out of range: it takes 0 to 1";
            return false;
        }
        value = static_cast<float>(x);
        return true;
    }
    if (plugin.isOurs() && index < ::parameterCount && wholeNumber(text, x)) {
        // Our typed-entry units; the mapping clamps, so a value is in range exactly where a
        // small step either side still changes the result.
        const float fx = static_cast<float>(x);
        if (const std::optional<float> v = normalisedFromDisplayValue(index, fx)) {
            constexpr float step = 1e-3f;
            if (*normalisedFromDisplayValue(index, fx - step) ==
                *normalisedFromDisplayValue(index, fx + step)) {
                error = "value " + text + " is out of range: " +
                        rangeText(plugin, index, numberText(*displayValueFromNormalised(index, 0.0f)),
                                  numberText(*displayValueFromNormalised(index, 1.0f)));
                return false;
            }
            value = *v;
            return true;
        }
    }
    const float before = plugin.parameter(index);
    const bool ok = fromDisplay(plugin, index, text, value, error);
    plugin.setParameter(index, before);
    return ok;
}
