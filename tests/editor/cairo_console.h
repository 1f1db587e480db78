#pragma once

#include <cstdint>
#include <string>

#include "console_pixel_states.h"
#include "headless_editor.h"
#include "window_pixels.h"

// The console composed on cairo image surfaces without a window, through the instance's editor
// host and an editor session as an open editor composes its frames: the static layer drawn once
// per size, then per frame the static layer put back under the live parts that changed and
// those parts drawn again.
struct CairoConsole : HeadlessEditor {
    CairoConsole(int w, int h) : width(w), height(h) {}

    EditorState& editor = host.state;
    ParticleField& field = host.field;
    KnobCache& knobCache = session.knobCache;
    int width;
    int height;

    void apply(const pixelstates::Setting& setting);
    ConsoleView view() const { return sessionView(session); }
    // One animation step of the meter's readings and the particles, as the editor's timer runs.
    void animate() { host.animate(); }
    // One frame on the composition layer; the layers are made and the static layer drawn on
    // the first.
    void compose();
    // The composed frame's pixel as 0x00RRGGBB (black outside), and the whole frame.
    std::uint32_t at(int x, int y) const;
    WindowPixels picture() const;
    // Puts particle i where a test wants it.
    void place(int i, const pixelstates::PlacedParticle& p);
    bool savePng(const std::string& path) const;
};
