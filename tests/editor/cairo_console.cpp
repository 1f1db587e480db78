/*
 * Drives the console without a window and reads back what it drew. Settings from the test tables
 * go to the plugin, the editor state or the update client; compose then draws a frame into the
 * session's composition layer, and the pixel reads and the PNG writer take it from there. They see
 * the last composed frame, so a changed setting shows only after another compose.
 */
#include "cairo_console.h"

#include <cairo.h>

#include <algorithm>

#include "editor/back_buffer.h"

void CairoConsole::apply(const pixelstates::Setting& s) {
    if (s.kind == pixelstates::Setting::Kind::parameter) {
        plugin->setParameterFromHost(s.index, s.value);
        return;
    }
    if (s.kind == pixelstates::Setting::Kind::listening) {
        plugin->listenMode = static_cast<std::uint8_t>(s.value);
        return;
    }
    // For the remaining settings the index is an EditorValue, not a parameter number; one without
    // a case here changes nothing.
    switch (static_cast<EditorValue>(s.index)) {
        case EditorValue::linkWidths: editor.linkWidths = s.value != 0.0f; break;
        case EditorValue::correlationDisplay: editor.correlationDisplay = s.value; break;
        case EditorValue::meterLevelLeft: editor.meterLevelLeft = s.value; break;
        case EditorValue::meterLevelRight: editor.meterLevelRight = s.value; break;
        case EditorValue::dragTarget: editor.dragTarget = static_cast<int>(s.value); break;
        case EditorValue::updateAvailable: host.updateClient.state.store(updateStateFor(s.value)); break;
    }
}

void CairoConsole::compose() { EXPECT_TRUE(composeAt(width, height)); }

std::uint32_t CairoConsole::at(int x, int y) const {
    const BackBuffer& frame = session.compositionLayer;
    if (frame.pixels == nullptr || x < 0 || y < 0 || x >= frame.width || y >= frame.height) {
        return 0;
    }
    finishLayerDrawing(frame);
    const std::uint8_t* row = frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride;
    std::uint32_t px;
    // Copying the four bytes avoids a misaligned or aliased read, and keeps them in the machine's
    // own order, which is how cairo stores ARGB32.
    std::copy(row + 4 * x, row + 4 * x + 4, reinterpret_cast<std::uint8_t*>(&px));
    return px & 0xFFFFFFu;   // the frame is opaque: premultiplied is straight
}

WindowPixels CairoConsole::picture() const {
    WindowPixels p{width, height, {}};
    p.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Row by row, so pixel (x, y) lands at y * width + x: (5, 2) at width 1080 is entry 2165.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            p.pixels.push_back(at(x, y));
        }
    }
    return p;
}

void CairoConsole::place(int i, const pixelstates::PlacedParticle& p) {
    FieldParticle& f = field.particles[static_cast<std::size_t>(i)];
    f.x = p.x;
    f.y = p.y;
    f.size = p.size;
    f.brightness = p.brightness;
    f.followsOutput = static_cast<std::uint8_t>(p.followsOutput);
}

bool CairoConsole::savePng(const std::string& path) const {
    const BackBuffer& frame = session.compositionLayer;
    if (frame.pixels == nullptr) {
        return false;
    }
    finishLayerDrawing(frame);
    // The surface borrows the layer's pixels instead of copying them, so destroying it below
    // leaves the layer intact.
    cairo_surface_t* picture = cairo_image_surface_create_for_data(
        frame.pixels, CAIRO_FORMAT_ARGB32, frame.width, frame.height, frame.stride);
    const bool saved = cairo_surface_write_to_png(picture, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(picture);
    return saved;
}
