#include "editor/field_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/console_layout.h"
#include "editor/palette.h"
#include "editor/primitives.h"
#include "editor/ui_text.h"

namespace {

constexpr float wellTop = static_cast<float>(layout::spatialWell.y);
constexpr float wellHeight = static_cast<float>(layout::spatialWell.h);
constexpr float wellBottom = wellTop + wellHeight;
constexpr float centreX = 540.0f;
constexpr float halfWidthFull = 119.68f;
const float logLow = std::log10(20.0f);
const float logHigh = std::log10(20000.0f);

constexpr TextFormat centred{TextAlign::centre, TextAlign::centre, false, false};

void drawBandColumn(Canvas& g, float top, float bottom, const BandView& band, Argb accent) {
    const float hw = halfWidthFull * std::clamp(band.width * 0.5f, 0.04f, 1.0f);
    const float cx = centreX + halfWidthFull * 0.35f * std::clamp(band.gravity, -1.0f, 1.0f);
    const float h = bottom - top;
    g.fillRect({cx - hw, top, hw, h}, linearBrush({cx - hw, top}, withAlpha(accent, 0x08), {cx + hw, top},
                                                  withAlpha(accent, 0x24)));
    g.fillRect({cx, top, hw, h}, linearBrush({cx, top}, withAlpha(accent, 0x24), {cx + hw, top},
                                             withAlpha(accent, 0x08)));
    const Pen edge = solidPen(withAlpha(accent, 0x5F), 1.1f);
    g.strokeLine({cx - hw, top + 2.0f}, {cx - hw, bottom - 2.0f}, edge);
    g.strokeLine({cx + hw, top + 2.0f}, {cx + hw, bottom - 2.0f}, edge);
}

struct CrossoverLine {
    float hz, y;
    bool dragged;
    float labelY;   // the label's centre: on the line, unless the other line's label is too near
};

// The crossover readouts and the sub-bass label: each has a box in the well, and no line
// runs through a box (a line stops short of it, the sub-bass label moves off a line).
constexpr float crossoverLabelLeft = 412.0f, crossoverLabelWidth = 68.0f, crossoverLabelHeight = 20.0f;
constexpr float subLabelLeft = 580.0f, subLabelWidth = 90.0f, subLabelHeight = 13.0f;
constexpr float lineClearance = 3.0f;

RectF crossoverLabelBox(float labelY) {
    return {crossoverLabelLeft, labelY - crossoverLabelHeight * 0.5f, crossoverLabelWidth, crossoverLabelHeight};
}

// The labels' centres: on their lines, or pushed apart about the lines' middle when the two
// lines come closer than a label is tall.
void placeCrossoverLabels(CrossoverLine& high, CrossoverLine& low) {
    constexpr float apart = crossoverLabelHeight + 2.0f;
    high.labelY = high.y;
    low.labelY = low.y;
    if (low.y - high.y < apart) {
        const float middle = 0.5f * (high.y + low.y);
        high.labelY = middle - 0.5f * apart;
        low.labelY = middle + 0.5f * apart;
    }
}

bool lineCrosses(float lineY, const RectF& box) {
    return lineY >= box.y - lineClearance && lineY <= box.y + box.h + lineClearance;
}

// The sub-bass label's top: just above its line, else just below it, else higher up, the
// first of them no crossover line runs through.
float subLabelTop(float ys, const CrossoverLine& high, const CrossoverLine& low) {
    const float tops[] = {ys - subLabelHeight - 1.0f, ys + 2.0f, ys - 2.0f * subLabelHeight - 4.0f};
    for (const float top : tops) {
        const RectF box{subLabelLeft, top, subLabelWidth, subLabelHeight};
        if (!lineCrosses(high.y, box) && !lineCrosses(low.y, box)) {
            return top;
        }
    }
    return tops[0];
}

// A line across the well, left out where it would cross one of the label boxes.
void strokeAroundLabels(Canvas& g, float y, const Pen& pen, const RectF* labels, int count) {
    float from = 404.0f;
    constexpr float to = 676.0f;
    // The boxes the line crosses, left to right (they never overlap sideways: the readouts sit
    // at the left, the sub-bass label at the right).
    const RectF* crossed[3];
    int n = 0;
    for (int i = 0; i < count && n < 3; ++i) {
        if (lineCrosses(y, labels[i])) {
            crossed[n++] = &labels[i];
        }
    }
    std::sort(crossed, crossed + n, [](const RectF* a, const RectF* b) { return a->x < b->x; });
    for (int i = 0; i < n; ++i) {
        const float gapLeft = crossed[i]->x - lineClearance;
        if (gapLeft > from) {
            g.strokeLine({from, y}, {gapLeft, y}, pen);
        }
        from = std::max(from, crossed[i]->x + crossed[i]->w + lineClearance);
    }
    if (from < to) {
        g.strokeLine({from, y}, {to, y}, pen);
    }
}

// The labels over the particles are kept drawings too: a frame in which no particle moved
// under a label puts it back (the crossover and sub-bass lines, which particles cross all
// the time, are drawn every frame).
void drawCrossoverLabel(Canvas& g, const void* context) {
    const auto& c = *static_cast<const CrossoverLine*>(context);
    char text[32];
    if (c.hz >= 1000.0f) {
        std::snprintf(text, sizeof text, "%.2f kHz", static_cast<double>(c.hz / 1000.0f));
    } else {
        std::snprintf(text, sizeof text, "%.0f Hz", static_cast<double>(c.hz));
    }
    const RectF box = crossoverLabelBox(c.labelY);
    drawToggleButton(g, box.x, box.y, box.w, box.h, UiText(text).view(), c.dragged, c.dragged, false, 8.5f, 4.0f);
}

struct SubMonoLabel {
    float hz, top;
};

void drawSubMonoLabel(Canvas& g, const void* context) {
    const auto& label = *static_cast<const SubMonoLabel*>(context);
    char text[32];
    std::snprintf(text, sizeof text, "MONO < %.0f Hz", static_cast<double>(label.hz));
    g.drawText(UiText(text).view(), uiFont(8.0f), {subLabelLeft, label.top, subLabelWidth, subLabelHeight},
               {TextAlign::end, TextAlign::centre, false, false}, solidBrush(palette::lightAmber));
}

void drawCrossoverLine(Canvas& g, const CrossoverLine& c, const RectF* labels, int count) {
    strokeAroundLabels(g, c.y, c.dragged ? solidPen(palette::lightAmber, 1.8f, DashStyle::dash)
                                         : solidPen(0xA56EC4E8, 1.2f, DashStyle::dash),
                       labels, count);
    const RectF box = crossoverLabelBox(c.labelY);
    g.drawKept({box.x - 2.0f, box.y - 2.0f, box.w + 4.0f, box.h + 4.0f}, {drawCrossoverLabel, &c});
}

}  // namespace

float frequencyToY(float hz) {
    const float f = std::clamp(hz, 20.0f, 20000.0f);
    return wellTop + wellHeight * (1.0f - (std::log10(f) - logLow) / (logHigh - logLow));
}

float yToFrequency(float y) {
    const float t = std::clamp((y - wellTop) / wellHeight, 0.0f, 1.0f);
    return std::pow(10.0f, logLow + (1.0f - t) * (logHigh - logLow));
}

void drawSpatialFieldStatic(Canvas& g) {
    const Font label = uiFont(8.5f, true);
    const Brush grey = solidBrush(palette::labelGrey);
    g.drawText(u"LEFT", label, {414.0f, 94.0f, 50.0f, 14.0f}, centred, grey);
    g.drawText(u"CENTER", label, {515.0f, 94.0f, 50.0f, 14.0f}, centred, grey);
    g.drawText(u"RIGHT", label, {616.0f, 94.0f, 50.0f, 14.0f}, centred, grey);
    const Brush face = solidBrush(0xFF06090F);
    const Pen border = solidPen(0xA51C2738, 1.0f);
    drawRoundedRect(g, 404.0f, wellTop, 272.0f, wellHeight, 7.0f, &face, &border);
    g.strokeLine({centreX, 120.0f}, {centreX, 528.0f}, solidPen(0x2A6EC4E8, 1.0f, DashStyle::dash));
    g.strokeLine({472.0f, 120.0f}, {472.0f, 528.0f}, solidPen(0x186EC4E8, 1.0f));
    g.strokeLine({608.0f, 120.0f}, {608.0f, 528.0f}, solidPen(0x186EC4E8, 1.0f));
}

namespace {

// The three bands' columns: they change only with the bands' widths, gravities and the
// crossovers, so a playing frame puts back what they left rather than drawing them again.
void drawBandColumns(Canvas& g, const void* context) {
    const ConsoleView& view = *static_cast<const ConsoleView*>(context);
    const float yHigh = frequencyToY(view.highCrossoverHz);
    const float yLow = frequencyToY(view.lowCrossoverHz);
    drawBandColumn(g, wellTop, yHigh, view.bands[2], palette::accentCyan);
    drawBandColumn(g, yHigh, yLow, view.bands[1], palette::accentCyan);
    drawBandColumn(g, yLow, wellBottom, view.bands[0], palette::accentAmber);
}

}  // namespace

void drawSpatialFieldLive(Canvas& g, const ConsoleView& view) {
    const unsigned saved = g.save();
    constexpr RectF inside{405.0f, 115.0f, 270.0f, 418.0f};
    g.setClip(inside);
    g.drawKept(inside, {drawBandColumns, &view});

    const float yHigh = frequencyToY(view.highCrossoverHz);
    const float yLow = frequencyToY(view.lowCrossoverHz);
    const BandView& low = view.bands[0];
    const BandView& mid = view.bands[1];
    const BandView& high = view.bands[2];

    if (view.particles != nullptr) {
        Disc discs[fieldParticleCount];
        int count = 0;
        for (const FieldParticle& p : *view.particles) {
            const float py = wellTop + wellHeight * (1.0f - p.y);
            const BandView& band = py < yHigh ? high : (py < yLow ? mid : low);
            const float s = std::clamp(0.55f * band.width + 0.15f, 0.12f, 0.96f);
            const float px = centreX + 272.0f * (p.x - 0.5f) * s;
            const bool output = p.followsOutput != 0;
            const int alpha =
                static_cast<int>(std::clamp(p.brightness * (output ? 145.0f : 60.0f), 18.0f, 185.0f));
            const Argb colour = withAlpha(output ? palette::accentCyan : palette::accentAmber,
                                          static_cast<unsigned>(alpha));
            discs[count++] = {px, py, p.size, colour};
        }
        g.fillDiscs(discs, count);
    }

    const std::int32_t drag = view.editor != nullptr ? view.editor->dragTarget : -1;
    CrossoverLine highLine{view.highCrossoverHz, yHigh, drag == 12, yHigh};
    CrossoverLine lowLine{view.lowCrossoverHz, yLow, drag == 13, yLow};
    placeCrossoverLabels(highLine, lowLine);
    RectF labels[3] = {crossoverLabelBox(highLine.labelY), crossoverLabelBox(lowLine.labelY)};
    int labelCount = 2;
    if (view.subMonoEnabled) {
        const float ys = frequencyToY(view.subMonoHz);
        g.fillRect({404.0f, ys, 272.0f, wellBottom - ys}, solidBrush(0x22E2BC7A));
        strokeAroundLabels(g, ys, solidPen(0xC3E2BC7A, 1.3f, DashStyle::dot), labels, labelCount);
        const SubMonoLabel label{view.subMonoHz, subLabelTop(ys, highLine, lowLine)};
        labels[labelCount++] = {subLabelLeft, label.top, subLabelWidth, subLabelHeight};
        g.drawKept({subLabelLeft - 4.0f, label.top - 2.0f, subLabelWidth + 8.0f, subLabelHeight + 4.0f},
                   {drawSubMonoLabel, &label});
    }

    drawCrossoverLine(g, highLine, labels, labelCount);
    drawCrossoverLine(g, lowLine, labels, labelCount);
    g.restore(saved);
}
