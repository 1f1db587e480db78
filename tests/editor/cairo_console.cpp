#include "cairo_console.h"

#include <algorithm>

#include "canvas/canvas_cairo.h"
#include "dsp/engine/listen_mode.h"
#include "editor/console_painter.h"
#include "editor/live_redraw.h"
#include "state/factory_presets.h"

CairoConsole::CairoConsole(int w, int h)
    : plugin(std::make_unique<WidenerPlugin>()), width(w), height(h) {
    staticLayer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    field.scatter();
}

CairoConsole::~CairoConsole() {
    knobCache.clear();   // the knob bodies' surfaces go before the layers
    cairo_surface_destroy(frame);
    cairo_surface_destroy(staticLayer);
}

void CairoConsole::apply(const pixelstates::Setting& s) {
    if (s.kind == pixelstates::Setting::Kind::parameter) {
        plugin->setParameterFromHost(s.index, s.value);
        return;
    }
    if (s.kind == pixelstates::Setting::Kind::listening) {
        plugin->listenMode = static_cast<std::uint8_t>(s.value);
        return;
    }
    switch (static_cast<EditorValue>(s.index)) {
        case EditorValue::linkWidths: editor.linkWidths = s.value != 0.0f; break;
        case EditorValue::correlationDisplay: editor.correlationDisplay = s.value; break;
        case EditorValue::meterLevelLeft: editor.meterLevelLeft = s.value; break;
        case EditorValue::meterLevelRight: editor.meterLevelRight = s.value; break;
        case EditorValue::dragTarget: editor.dragTarget = static_cast<int>(s.value); break;
    }
}

ConsoleView CairoConsole::view() const {
    const WidenerPlugin& p = *plugin;
    ConsoleView v;
    for (int i = 0; i < parameterCount; ++i) {
        v.paramValues[i] = p.paramValues[i];
    }
    const SpatialControls& controls = p.engine.controls;
    for (int b = 0; b < 3; ++b) {
        const BandControls& band = controls.bands[b];
        v.bands[b] = {band.width,   band.depth,     band.spread,   band.phaseRecovery,
                      band.gravity, band.solo != 0, band.mute != 0};
    }
    v.lowCrossoverHz = controls.crossover.lowCrossoverHz;
    v.highCrossoverHz = controls.crossover.highCrossoverHz;
    v.subMonoHz = controls.subMono.monoHz;
    v.subMonoEnabled = controls.subMono.enabled != 0;
    v.dryWet = controls.output.dryWet;
    v.masterDb = controls.output.masterDb;
    v.bypass = controls.output.bypass != 0;
    v.currentProgram = p.currentProgram;
    v.presetName =
        factoryPresets[std::clamp<int>(v.currentProgram, 0, factoryPresetCount - 1)].name;
    v.currentSlot = p.slots.currentSlot;
    v.shieldTripped = p.shieldTripped != 0;
    v.listening = {(p.listenMode & listen::mono) != 0, (p.listenMode & listen::delta) != 0};
    v.vaultAvailable = p.vaultAvailable != 0;
    v.update.installedVersion = p.pluginVersion;
    v.editor = &editor;
    v.particles = &field.particles;
    return v;
}

void CairoConsole::animate() {
    SpatialMeter& meter = plugin->engine.meter;
    meter.animate();
    FieldLevels in, out;
    for (int b = 0; b < fieldBandCount; ++b) {
        in[b] = meter.inputLevel[b];
        out[b] = meter.outputLevel[b];
    }
    field.animate(in, out);
}

void CairoConsole::drawStatic() {
    std::unique_ptr<Canvas> g = canvasOnSurface(staticLayer);
    g->scaleTransform(static_cast<float>(width) / designWidth,
                      static_cast<float>(height) / designHeight);
    g->setQuality(Quality::antiAlias);
    drawStaticLayer(*g);
    memo.valid = false;
}

namespace {

// Copies the pixels [x0, x1) x [y0, y1) of one layer to the same place in the other.
void copyPixels(cairo_t* to, cairo_surface_t* from, int x0, int y0, int x1, int y1) {
    cairo_set_source_surface(to, from, 0.0, 0.0);
    cairo_rectangle(to, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(to);
}

}   // namespace

void CairoConsole::compose() {
    if (!staticDrawn) {
        drawStatic();
        staticDrawn = true;
    }
    const float sx = static_cast<float>(width) / designWidth,
                sy = static_cast<float>(height) / designHeight;
    std::unique_ptr<Canvas> g = canvasOnSurface(frame);
    g->scaleTransform(sx, sy);
    g->setQuality(Quality::antiAlias);
    const ConsoleView v = view();
    const LiveRedraw plan = planLiveRedraw(*g, v, knobCache, memo);
    cairo_surface_flush(frame);
    cairo_t* copy = cairo_create(frame);
    cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
    if (plan.whole) {
        copyPixels(copy, staticLayer, 0, 0, width, height);
    } else {
        for (int part = 0; part < livePartCount; ++part) {
            if (plan.redraw[part]) {
                const PixelRect r = pixelsOf(plan.area[part], sx, sy);
                copyPixels(copy, staticLayer, r.x0, r.y0, r.x1, r.y1);
            }
        }
    }
    cairo_destroy(copy);
    drawPlannedParts(*g, plan, v, knobCache);
    memo = plan.next;
}

std::uint32_t CairoConsole::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return 0;
    }
    cairo_surface_flush(frame);
    const unsigned char* row =
        cairo_image_surface_get_data(frame) + y * cairo_image_surface_get_stride(frame);
    std::uint32_t px;
    std::copy(row + 4 * x, row + 4 * x + 4, reinterpret_cast<unsigned char*>(&px));
    return px & 0xFFFFFFu;   // the frame is opaque: premultiplied is straight
}

ConsolePicture CairoConsole::picture() const {
    ConsolePicture p{width, height, {}};
    p.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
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
    return cairo_surface_write_to_png(frame, path.c_str()) == CAIRO_STATUS_SUCCESS;
}
