#include "console_pixel_states.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pixelstates {

Rgb rgb(std::uint32_t colour) {
    return {static_cast<int>((colour >> 16) & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
            static_cast<int>(colour & 0xFF)};
}

Rgb over(Rgb under, std::uint32_t argb) {
    const float a = static_cast<float>((argb >> 24) & 0xFF) / 255.0f;
    return mix(under, rgb(argb), a);
}

Rgb mix(Rgb a, Rgb b, float t) {
    auto m = [t](int x, int y) {
        return static_cast<int>(static_cast<float>(x) + (static_cast<float>(y - x)) * t + 0.5f);
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

int distance(Rgb a, Rgb b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

Rgb headerAt(float y) { return mix(rgb(0x0D121C), rgb(0x080B12), (y + 0.5f) / 50.0f); }
Rgb windowAt(float y) { return mix(rgb(0x070A11), rgb(0x04060B), (y + 0.5f) / 680.0f); }
Rgb panelAt(float y) { return mix(rgb(0x0D111A), rgb(0x090C13), (y + 0.5f - 60.0f) / 488.0f); }

float wellY(float hz) {
    return 114.0f + 420.0f * (1.0f - (std::log10(hz) - std::log10(20.0f)) / 3.0f);
}

namespace {

constexpr Rgb idleFace{0x0E, 0x13, 0x1D};
constexpr std::uint32_t litCyan = 0x2A6EC4E8;
constexpr std::uint32_t litAmber = 0x2AE2BC7A;
constexpr Rgb accentCyan{0x6E, 0xC4, 0xE8};
constexpr Rgb barTrack{0x16, 0x1E, 0x2C};

// The centre of correlation segment i.
Probe segment(int i, Rgb want) {
    return {static_cast<int>(406.0f + 15.65f * static_cast<float>(i) + 6.0f), 627, want, 2};
}

}   // namespace

const std::vector<StateCase>& stateCases() {
    static const std::vector<StateCase> cases = {
        {"active: ACTIVE lit cyan, green dot full",
         {},
         {{268, 34, over(headerAt(34), litCyan), 4}, {1016, 25, rgb(0x34D399), 3}}},
        {"bypassed: BYP idle, green dot dimmed",
         {parameter(bypass, 1.0f)},
         {{268, 34, idleFace, 2}, {1016, 25, over(headerAt(25), 0x6434D399), 4}}},
        {"slot A lit amber, B idle",
         {},
         {{326, 35, over(headerAt(35), litAmber), 4}, {350, 35, idleFace, 2}}},
        {"slot B lit amber, A idle",
         {parameter(slotAB, 1.0f)},
         {{326, 35, idleFace, 2}, {350, 35, over(headerAt(35), litAmber), 4}}},
        // The window's outline lies on its outermost pixels, the right and bottom edges too
        // (not half a pixel outside the window); the pixels inside them are plain background.
        {"window frame: all four edges inside the window",
         {},
         {{1079, 340, over(windowAt(340), 0x732A384C), 2},
          {540, 679, over(windowAt(679), 0x732A384C), 2},
          {1078, 340, windowAt(340), 1},
          {540, 678, windowAt(678), 1}}},
        // The header dots (radius 5.5 about (1016, 25)): their rings stay inside the fill, so the
        // pixels just beyond a dot show the header.
        {"header dots: rings within their fill",
         {},
         {{1022, 25, headerAt(25), 2},
          {1010, 25, headerAt(25), 2},
          {1016, 31, headerAt(31), 2},
          {1016, 19, headerAt(19), 2},
          {1062, 25, headerAt(25), 2}}},
        // The update strip (y 50..90) covers the panels' title rows whole: their accent bars
        // (x 27, 399 and 713, y 70.5..82) lie under its face, its lower edge is amber and the
        // panels go on plain below it.
        {"update strip shows: no title fragment below it",
         {editorValue(EditorValue::updateAvailable, 1.0f)},
         {{28, 80, rgb(0x0E1219), 2},
          {400, 81, rgb(0x0E1219), 2},
          {714, 81, rgb(0x0E1219), 2},
          {200, 89, rgb(0xEAB308), 3},
          {28, 93, panelAt(93), 2},
          {400, 93, panelAt(93), 2},
          {714, 93, panelAt(93), 2}}},
        {"LINK off", {}, {{676, 35, idleFace, 2}}},
        {"LINK on",
         {editorValue(EditorValue::linkWidths, 1.0f)},
         {{676, 35, over(headerAt(35), litAmber), 4}}},
        {"HIGH phase off", {parameter(highPhase, 0.0f)}, {{283, 201, idleFace, 2}}},
        {"HIGH phase on",
         {parameter(highPhase, 1.0f)},
         {{283, 201, over(panelAt(201), litCyan), 4}}},
        {"solo and mute off", {}, {{30, 206, idleFace, 2}, {56, 206, idleFace, 2}}},
        {"solo and mute on",
         {parameter(highSolo, 1.0f), parameter(highMute, 1.0f)},
         {{30, 206, over(panelAt(206), litAmber), 4}, {56, 206, over(panelAt(206), litCyan), 4}}},
        // One-sided cell (HIGH width, track x 91..163 at y 205): filled to 91 + 72 v.
        {"one-sided cell at 0.5",
         {},
         {{100, 206, accentCyan, 3},
          {124, 206, accentCyan, 3},
          {131, 206, barTrack, 2},
          {150, 206, barTrack, 2}}},
        {"one-sided cell at 0",
         {parameter(highWidth, 0.0f)},
         {{92, 206, barTrack, 2}, {100, 206, barTrack, 2}}},
        // Two-sided cell (HIGH gravity, centre x 865): nothing at 0.5, a fill to one side.
        {"two-sided cell at 0.5", {}, {{845, 206, barTrack, 2}, {885, 206, barTrack, 2}}},
        {"two-sided cell at 0",
         {parameter(highGravity, 0.0f)},
         {{835, 206, accentCyan, 3}, {860, 206, accentCyan, 3}, {885, 206, barTrack, 2}}},
        {"two-sided cell at 1",
         {parameter(highGravity, 1.0f)},
         {{845, 206, barTrack, 2}, {870, 206, accentCyan, 3}, {895, 206, accentCyan, 3}}},
        // DRY / WET knob at (322, 626), arc radius 16: its top is at 2/3 of the sweep.
        {"knob arc at 0: only the track",
         {parameter(dryWet, 0.0f)},
         {{322, 610, rgb(0x1E2838), 8}}},
        {"knob arc at 1",
         {parameter(dryWet, 1.0f)},
         {{322, 610, accentCyan, 10}, {311, 637, accentCyan, 14}, {333, 637, accentCyan, 14}}},
        // Output meters: a level of 0.5 fills to about 466 - 308; 0.001 (-60 dB) shows nothing.
        {"output meters at 0.5 and 0.001",
         {editorValue(EditorValue::meterLevelLeft, 0.5f),
          editorValue(EditorValue::meterLevelRight, 0.001f)},
         {{937, 170, mix(rgb(0x6EC4E8), rgb(0xE2BC7A), (466.0f - 170.5f) / 342.0f), 4},
          {937, 462, mix(rgb(0x6EC4E8), rgb(0xE2BC7A), (466.0f - 462.5f) / 342.0f), 4},
          {937, 150, rgb(0x080C13), 1},
          {949, 462, rgb(0x080C13), 1},
          {949, 300, rgb(0x080C13), 1}}},
        {"correlation +1",
         {editorValue(EditorValue::correlationDisplay, 1.0f)},
         {segment(20, accentCyan), segment(39, accentCyan), segment(19, rgb(0x131A26)),
          segment(0, rgb(0x131A26))}},
        {"correlation 0",
         {editorValue(EditorValue::correlationDisplay, 0.0f)},
         {segment(19, rgb(0x131A26)), segment(20, rgb(0x131A26)), segment(39, rgb(0x131A26))}},
        {"correlation 0.4",
         {editorValue(EditorValue::correlationDisplay, 0.4f)},
         {segment(20, accentCyan), segment(27, accentCyan), segment(28, rgb(0x131A26)),
          segment(19, rgb(0x131A26))}},
        {"correlation -1",
         {editorValue(EditorValue::correlationDisplay, -1.0f)},
         {segment(0, rgb(0xEE6860)), segment(19, rgb(0xEE6860)), segment(20, rgb(0x131A26))}},
        // The monitoring switches under the gain readout (MONO x 932..987, DELTA 991..1046).
        {"MONO lit amber, DELTA idle",
         {listening(1)},
         {{936, 529, over(panelAt(529), litAmber), 4}, {995, 529, idleFace, 2}}},
        {"MONO and DELTA lit amber",
         {listening(3)},
         {{936, 529, over(panelAt(529), litAmber), 4}, {995, 529, over(panelAt(529), litAmber), 4}}},
    };
    return cases;
}

namespace {

// Parameter values of the field's frequencies, as the host sets them.
float lowCrossoverAt(float hz) { return (hz - 40.0f) / 3960.0f; }
float highCrossoverAt(float hz) { return (hz - 500.0f) / 17500.0f; }
float subFrequencyAt(float hz) { return (hz - 20.0f) / 280.0f; }

// A crossover readout (x 412..480, 20 high) centred on y: bare between its border and its
// text on both sides, away from its rounded corners.
FieldLabel readoutAt(const char* what, float centre) {
    const int top = static_cast<int>(std::lround(centre - 10.0f));
    return {what, {414, top + 2, 478, top + 18}, {{416, top + 3, 419, top + 17}, {473, top + 3, 476, top + 17}}};
}
FieldLabel readout(const char* what, float hz) { return readoutAt(what, wellY(hz)); }

// The sub-bass label (x 580..670, 13 high, its text right-aligned) with its top at `top`:
// bare at its left.
FieldLabel subLabelAt(float top) {
    const int t = static_cast<int>(std::lround(top));
    return {"the MONO < label", {604, t, 670, t + 13}, {{580, t + 1, 590, t + 12}}};
}
// Just above its line where no crossover line runs there; just below it where one does.
FieldLabel subLabelAbove(float hz) { return subLabelAt(wellY(hz) - 14.0f); }
FieldLabel subLabelBelow(float hz) { return subLabelAt(wellY(hz) + 2.0f); }

}   // namespace

const std::vector<LabelCase>& labelCases() {
    // Crossovers 3 units apart: the readouts make room for each other about the lines' middle,
    // 22 units apart.
    const float closeMiddle = 0.5f * (wellY(2100.0f) + wellY(2000.0f));
    static const std::vector<LabelCase> cases = {
        {"Lo-Fi Mono Box 300Hz: the 340 Hz line runs where MONO < 295 Hz sat",
         {parameter(lowCrossover, lowCrossoverAt(340.0f)), parameter(highCrossover, highCrossoverAt(2800.0f)),
          parameter(subFrequency, subFrequencyAt(295.0f)), parameter(subMono, 1.0f)},
         {340.0f, 2800.0f},
         295.0f,
         {readout("the 340 Hz readout", 340.0f), readout("the 2.80 kHz readout", 2800.0f),
          subLabelBelow(295.0f)}},
        {"sub-bass label clear of the lines: above its line",
         {parameter(lowCrossover, lowCrossoverAt(600.0f)), parameter(highCrossover, highCrossoverAt(5000.0f)),
          parameter(subFrequency, subFrequencyAt(100.0f)), parameter(subMono, 1.0f)},
         {600.0f, 5000.0f},
         100.0f,
         {readout("the 600 Hz readout", 600.0f), subLabelAbove(100.0f)}},
        {"the high crossover dragged: its line clear of its lit readout",
         {parameter(highCrossover, highCrossoverAt(7960.0f)), parameter(lowCrossover, lowCrossoverAt(300.0f)),
          editorValue(EditorValue::dragTarget, 12.0f)},
         {7960.0f, 300.0f},
         0.0f,
         {readout("the 7.96 kHz readout", 7960.0f), readout("the 300 Hz readout", 300.0f)}},
        {"the low crossover dragged",
         {parameter(highCrossover, highCrossoverAt(7960.0f)), parameter(lowCrossover, lowCrossoverAt(300.0f)),
          editorValue(EditorValue::dragTarget, 13.0f)},
         {7960.0f, 300.0f},
         0.0f,
         {readout("the 300 Hz readout", 300.0f)}},
        {"crossovers 3 units apart: neither line through either readout",
         {parameter(lowCrossover, lowCrossoverAt(2000.0f)), parameter(highCrossover, highCrossoverAt(2100.0f)),
          editorValue(EditorValue::dragTarget, 13.0f)},
         {2000.0f, 2100.0f},
         0.0f,
         {readoutAt("the 2.10 kHz readout", closeMiddle - 11.0f), readoutAt("the 2.00 kHz readout", closeMiddle + 11.0f)}},
    };
    return cases;
}

const std::vector<TextPlace>& textPlaces() {
    static const std::vector<TextPlace> places = {
        {"title", {29, 8, 200, 30}},
        {"panel 01 title", {35, 66, 300, 84}},
        {"column label WIDTH (%)", {82, 94, 172, 108}},
        {"row label HIGH", {26, 164, 74, 186}},
        {"preset name", {456, 14, 634, 36}},
        {"badge v3.1.0", {912, 14, 966, 36}},
        {"hint line", {26, 520, 368, 538}},
        {"output scale 0 dB", {1010, 288, 1054, 302}},
        // The meters' own dBFS marks left of them, where a level puts its bar's top:
        // 466 - 342 (60 + dBFS) / 60.
        {"meter scale -12", {911, 186, 928, 199}},
        {"meter scale -24", {911, 255, 928, 267}},
        {"correlation label", {406, 602, 556, 616}},
    };
    return places;
}

const std::vector<TextColourCase>& textColourCases() {
    static const std::vector<TextColourCase> cases = {
        {"one-sided cell at 0: grey text",
         {parameter(highWidth, 0.0f)},
         {90, 167, 164, 200},
         rgb(0x8C9CB4)},
        {"one-sided cell at 0.5: cyan text", {}, {90, 167, 164, 200}, accentCyan},
        {"two-sided cell at 0.5: cyan text", {}, {828, 167, 902, 200}, accentCyan},
        {"correlation 0: amber readout",
         {editorValue(EditorValue::correlationDisplay, 0.0f)},
         {862, 602, 1030, 616},
         rgb(0xE2BC7A)},
        {"correlation 0.4: cyan readout",
         {editorValue(EditorValue::correlationDisplay, 0.4f)},
         {862, 602, 1030, 616},
         rgb(0x6EC4E8)},
        {"correlation -1: red readout",
         {editorValue(EditorValue::correlationDisplay, -1.0f)},
         {862, 602, 1030, 616},
         rgb(0xF2665E)},
        {"ACTIVE: light cyan", {}, {264, 14, 314, 36}, rgb(0xA2E0F8)},
        {"BYP: label grey", {parameter(bypass, 1.0f)}, {264, 14, 314, 36}, rgb(0x8C9CB4)},
    };
    return cases;
}

}   // namespace pixelstates
