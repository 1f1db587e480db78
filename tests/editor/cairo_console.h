#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console_pixel_states.h"
#include "editor/console_view.h"
#include "editor/editor_state.h"
#include "editor/particle_field.h"
#include "plugin/widener_plugin.h"

// A frame as it was composed, kept while the console goes on.
struct ConsolePicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;   // 0x00RRGGBB, top row first
    std::uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return 0;
        }
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// The console composed on cairo image surfaces without a window, the way an editor composes
// its frames: the static layer drawn once per size, then per frame the static layer put back
// under the live parts that changed and those parts drawn again. The view is made from an
// instance's values as the editor host makes it, with the editor's state and particles here.
struct CairoConsole {
    CairoConsole(int width, int height);
    ~CairoConsole();
    CairoConsole(const CairoConsole&) = delete;
    CairoConsole& operator=(const CairoConsole&) = delete;

    std::unique_ptr<WidenerPlugin> plugin;
    EditorState editor;
    ParticleField field;
    KnobCache knobCache;
    LiveLayerMemo memo;
    int width;
    int height;
    cairo_surface_t* staticLayer = nullptr;
    cairo_surface_t* frame = nullptr;
    bool staticDrawn = false;

    void apply(const pixelstates::Setting& setting);
    ConsoleView view() const;
    // One animation step of the meter's readings and the particles, as the editor's timer runs.
    void animate();
    // One frame on the composition layer; the static layer is drawn on the first.
    void compose();
    // Draws the static layer again (a new size, or to time it).
    void drawStatic();
    // The composed frame's pixel as 0x00RRGGBB (black outside), and the whole frame.
    std::uint32_t at(int x, int y) const;
    ConsolePicture picture() const;
    // Puts particle i where a test wants it.
    void place(int i, const pixelstates::PlacedParticle& p);
    bool savePng(const std::string& path) const;
};
