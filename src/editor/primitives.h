#pragma once

#include <memory>
#include <string_view>

#include "canvas/canvas.h"
#include "editor/editor_state.h"

// The console's drawing primitives, in design units. Each makes what it draws with and
// keeps nothing, except the knob bodies in the cache.

Path roundedRectPath(float x, float y, float w, float h, float radius);
void drawRoundedRect(Canvas& g, float x, float y, float w, float h, float radius, const Brush* fill, const Pen* outline);
void drawPanel(Canvas& g, float x, float y, float w, float h, std::u16string_view title, bool amber, float radius);
void drawToggleButton(Canvas& g, float x, float y, float w, float h, std::u16string_view text, bool lit, bool amber,
                      bool hovered, float fontSize, float radius);
struct ValueCell {
    std::u16string_view text;
    float value = 0.0f;   // normalised
    bool twoSided = false;
    bool amber = false;
    bool dragging = false;
    bool entryTarget = false;
    int parameter = -1;
};
void drawValueCell(Canvas& g, float x, float y, float w, float h, const ValueCell& cell, const ValueEntry& entry);
void drawEntryPopup(Canvas& g, float cx, float cy, float clearance, const ValueEntry& entry);

// Knob bodies: rendered at four times the size and reduced, for radii 10..72.
int knobCacheKey(float radius);
std::unique_ptr<CanvasBitmap> renderKnobBody(Canvas& like, int radius);
struct Knob {
    float cx = 0.0f;
    float cy = 0.0f;
    float radius = 0.0f;
    float value = 0.0f;   // normalised
    std::u16string_view label;
    std::u16string_view valueText;
    bool hovered = false;
    bool entryTarget = false;
    bool dragging = false;
    bool amber = false;
};
void drawKnob(Canvas& g, KnobCache& cache, const Knob& knob);

void drawHeaderTitle(Canvas& g, float x, float y, float titleSize);
void drawHeaderDot(Canvas& g, float x, Argb colour, bool dimmed, bool hovered);
void drawScrew(Canvas& g, float x, float y);
void drawBackground(Canvas& g);
