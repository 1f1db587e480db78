#pragma once

#include <cstdint>
#include <vector>

#include "plugin/fault_injection.h"

// The console's states and what each shows, worked out from its layout and colours: one table
// for every backend. A test puts an instance and its editor in a state (parameters as a host
// sets them, editor values as the test module sets them), composes a frame its way and reads
// the probes back. Text is found by what only text paints in its rectangle, never by glyphs.
namespace pixelstates {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};
Rgb rgb(std::uint32_t colour);
// colour (ARGB) laid over `under`, as the painter composes it.
Rgb over(Rgb under, std::uint32_t argb);
Rgb mix(Rgb a, Rgb b, float t);
int distance(Rgb a, Rgb b);   // the largest channel difference

// The backgrounds the translucent faces lie on.
Rgb headerAt(float y);
Rgb panelAt(float y);

// One step of setting a state up: a parameter (normalised, as a host sets it) or one of the
// editor's own values.
struct Setting {
    enum class Kind : std::uint8_t { parameter, editor };
    Kind kind;
    int index;   // the parameter's index, or an EditorValue
    float value;
};
constexpr Setting parameter(int index, float value) {
    return {Setting::Kind::parameter, index, value};
}
constexpr Setting editorValue(EditorValue which, float value) {
    return {Setting::Kind::editor, static_cast<int>(which), value};
}

struct Probe {
    int x, y;
    Rgb want;
    int tolerance;
};

struct StateCase {
    const char* name;
    std::vector<Setting> settings;
    std::vector<Probe> probes;
};
const std::vector<StateCase>& stateCases();

// A rectangle of window pixels [left, right) x [top, bottom).
struct PixelArea {
    int left, top, right, bottom;
};

// Where the default console's texts sit; each shows ink there.
struct TextPlace {
    const char* what;
    PixelArea area;
};
const std::vector<TextPlace>& textPlaces();
// A plain stretch of panel where nothing text-like shows.
constexpr PixelArea plainPanel{200, 370, 260, 400};

// A text whose colour follows the state: its brightest pixels keep the colour's hue.
struct TextColourCase {
    const char* what;
    std::vector<Setting> settings;
    PixelArea area;
    Rgb want;
};
const std::vector<TextColourCase>& textColourCases();

// Parameter indexes as the host numbers them.
constexpr int lowCrossover = 0, highCrossover = 1, subFrequency = 2, subMono = 3;
constexpr int highWidth = 18, highPhase = 21, highGravity = 22, highSolo = 23, highMute = 24;
constexpr int dryWet = 25, bypass = 27, slotAB = 28;

// Pixels of an area that stand out from its background colour: what text paints. Picture is
// anything with at(x, y) giving 0x..RRGGBB.
template <typename Picture>
int textPixels(const Picture& p, PixelArea r, Rgb background) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            n += distance(rgb(p.at(x, y)), background) > 40 ? 1 : 0;
        }
    }
    return n;
}
template <typename Picture>
int textPixels(const Picture& p, PixelArea r) {
    return textPixels(p, r, rgb(p.at(r.left, r.top)));
}

// The brightest colour in an area: the colour its text is drawn in.
template <typename Picture>
Rgb textColour(const Picture& p, PixelArea r) {
    Rgb best{};
    int bestSum = -1;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const Rgb c = rgb(p.at(x, y));
            if (c.r + c.g + c.b > bestSum) {
                bestSum = c.r + c.g + c.b;
                best = c;
            }
        }
    }
    return best;
}

// Brightest glyph pixels keep the text colour's channel order and rough proportions.
inline bool sameHue(Rgb got, Rgb want) { return distance(got, want) <= 48; }

}   // namespace pixelstates
