#pragma once

#include <gtest/gtest.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

#include <algorithm>
#include <cmath>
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
Rgb windowAt(float y);   // the window's own background, below the header
Rgb panelAt(float y);

// One step of setting a state up: a parameter (normalised, as a host sets it), one of the
// editor's own values, or the monitoring switches (listen:: bits, as the render tool sets them
// through the effect's own vendor call).
struct Setting {
    enum class Kind : std::uint8_t { parameter, editor, listening };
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

constexpr Setting listening(int mode) { return {Setting::Kind::listening, 0, static_cast<float>(mode)}; }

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

// What a few states show that each backend sets up its own way (the test module's hooks on
// Windows, the instance and the editor state natively): checks on the pictures it takes.

// Where the spatial field's well shows a frequency: 114 + 420 (1 - log10(hz / 20) / 3).
float wellY(float hz);

// A particle placed by hand: position in the field (0..1), size, brightness, which signal.
struct PlacedParticle {
    float x, y, size, brightness;
    int followsOutput;
};
// None, so the shading and the lines can be read.
constexpr PlacedParticle noParticle{0.5f, 0.5f, 0.0f, 0.5f, 0};
// Particle i of 240 across the well's top edge and just inside it, over the whole width.
inline PlacedParticle edgeParticle(int i) {
    return {static_cast<float>(i % 40) / 39.0f, i < 120 ? 1.005f : 0.985f, 6.0f, 1.0f, i % 2};
}

// The sub-bass shading below 100 Hz (its frequency parameter at this value), with no
// particles: off, the bare well; on, shaded up to the frequency, with its label.
constexpr float subFrequencyAt100Hz = (100.0f - 20.0f) / 280.0f;
template <typename Off, typename On>
void expectSubBassShading(const Off& off, const On& on) {
    constexpr Rgb well{0x06, 0x09, 0x0F};
    const int ys = static_cast<int>(wellY(100.0f));
    EXPECT_LE(distance(rgb(off.at(420, 525)), well), 2) << "off: the bare well";
    EXPECT_LE(distance(rgb(on.at(420, 525)), over(well, 0x22E2BC7A)), 3) << "on: shaded";
    EXPECT_LE(distance(rgb(on.at(420, ys - 6)), well), 2) << "above the frequency: not shaded";
    EXPECT_GE(textPixels(on, {580, ys - 14, 670, ys - 1}), 10) << "MONO < 100 Hz";
}

// A row of a dashed line lights pixels across the well; the rows beside it stay dark.
template <typename Picture>
int linePixels(const Picture& p, int y) {
    int n = 0;
    for (int x = 610; x < 670; ++x) {
        const Rgb c = rgb(p.at(x, y));
        n += (c.b > 60 && c.b > c.r + 20) ? 1 : 0;
    }
    return n;
}

// The crossovers (their parameters from these frequencies) and their dashed lines.
struct CrossoverCase {
    float lowHz, highHz;
    float lowValue() const { return (lowHz - 40.0f) / 3960.0f; }
    float highValue() const { return (highHz - 500.0f) / 17500.0f; }
};
inline constexpr CrossoverCase crossoverCases[] = {{260.0f, 4000.0f}, {1000.0f, 12000.0f}};
template <typename Picture>
void expectCrossoverLines(const Picture& p, const CrossoverCase& c) {
    for (const float hz : {c.lowHz, c.highHz}) {
        const int y = static_cast<int>(std::floor(wellY(hz)));
        const int lit = std::max(linePixels(p, y), linePixels(p, y + 1));
        EXPECT_GE(lit, 15) << hz << " Hz at y " << y;
        EXPECT_EQ(linePixels(p, y - 5), 0) << hz << " Hz, 5 above";
        EXPECT_EQ(linePixels(p, y + 6), 0) << hz << " Hz, 6 below";
    }
}

// Lines and labels in the spatial field: with these settings (and no particles) each line
// runs at its frequency and no line passes through a label. A label is listed by its box and
// by the strips of it only the label's face shows (beside a readout's text, left of the
// right-aligned sub-bass label): a line through the label lights them.
struct FieldLabel {
    const char* what;
    PixelArea box;
    std::vector<PixelArea> bareStrips;
};
struct LabelCase {
    const char* name;
    std::vector<Setting> settings;
    std::vector<float> crossoversHz;
    float subLineHz;   // 0 while the sub-bass line is off
    std::vector<FieldLabel> labels;
};
const std::vector<LabelCase>& labelCases();

// Pixels of a bare strip that stand out from the strip's own face, on the rows a line at y
// lights: the face is read on the strip's row farthest from the line.
template <typename Picture>
int struckPixels(const Picture& p, const PixelArea& strip, float lineY) {
    const int row = static_cast<int>(std::floor(lineY));
    const int reference = std::abs(strip.top - row) > std::abs(strip.bottom - 1 - row) ? strip.top : strip.bottom - 1;
    int n = 0;
    for (int y = std::max(row - 1, strip.top); y <= std::min(row + 1, strip.bottom - 1); ++y) {
        for (int x = strip.left; x < strip.right; ++x) {
            n += distance(rgb(p.at(x, y)), rgb(p.at(x, reference))) > 40 ? 1 : 0;
        }
    }
    return n;
}
template <typename Picture>
void expectNoLineThroughLabels(const Picture& p, const LabelCase& c) {
    // A crossover line, lit or not, lights its rows at the well's right, unlike the rows 8 above and
    // below it.
    for (const float hz : c.crossoversHz) {
        const int y = static_cast<int>(std::floor(wellY(hz)));
        int lit = 0;
        for (int row = y - 1; row <= y + 1; ++row) {
            int n = 0;
            for (int x = 610; x < 670; ++x) {
                const Rgb here = rgb(p.at(x, row));
                n += distance(here, rgb(p.at(x, y - 8))) > 40 && distance(here, rgb(p.at(x, y + 8))) > 40 ? 1 : 0;
            }
            lit = std::max(lit, n);
        }
        EXPECT_GE(lit, 15) << "the line at " << hz << " Hz shows";
    }
    std::vector<float> lines = c.crossoversHz;
    if (c.subLineHz > 0.0f) {
        lines.push_back(c.subLineHz);
    }
    for (const FieldLabel& label : c.labels) {
        EXPECT_GE(textPixels(p, label.box), 10) << label.what << " shows in its box";
        for (const float hz : lines) {
            for (const PixelArea& strip : label.bareStrips) {
                EXPECT_EQ(struckPixels(p, strip, wellY(hz)), 0)
                    << "the line at " << hz << " Hz crosses " << label.what << " at x " << strip.left;
            }
        }
    }
}

// The shield banner: absent, shown while the shield is tripped (with RESET ENGINE lit amber),
// gone once it is reset.
template <typename Before, typename Tripped, typename After>
void expectShieldBanner(const Before& before, const Tripped& tripped, const After& after) {
    EXPECT_LE(distance(rgb(before.at(372, 372)), panelAt(372)), 3);
    EXPECT_LE(distance(rgb(tripped.at(372, 372)), over(panelAt(372), 0xEB1C0C0E)), 4);
    EXPECT_GE(textPixels(tripped, {350, 300, 730, 324}), 40) << "the banner's text";
    EXPECT_LE(distance(rgb(tripped.at(476, 362)), over(rgb(tripped.at(465, 362)), 0x2AE2BC7A)), 6)
        << "RESET ENGINE lit amber";
    EXPECT_LE(distance(rgb(after.at(372, 372)), panelAt(372)), 3);
}

// Particles across the well's top edge are cut at the well: outside it the frame is the frame
// without particles, pixel for pixel; inside, they show.
template <typename Empty, typename Full>
void expectParticlesInsideTheWell(const Empty& empty, const Full& full) {
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 680; ++y) {
        for (int x = 0; x < 1080; ++x) {
            const bool differs = empty.at(x, y) != full.at(x, y);
            const bool inClip = x >= 405 && x < 675 && y >= 115 && y < 533;
            (inClip ? inside : outside) += differs ? 1 : 0;
        }
    }
    EXPECT_EQ(outside, 0) << "pixels changed outside the well";
    EXPECT_GT(inside, 100) << "the particles inside show";
}

}   // namespace pixelstates
