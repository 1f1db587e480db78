// The console painter on a canvas that records what it is asked to draw: it runs in every
// build (the drawing code includes no system header), and shows the order and the clipping
// of the spatial field's live drawing and what the layers draw for the states that matter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editor/console_painter.h"
#include "editor/field_display.h"
#include "editor/palette.h"

namespace {

// Records each call; bitmaps are empty stand-ins.
class RecordingCanvas final : public Canvas {
public:
    // One drawing request. The box is the rectangle for shapes and texts, but start and extent for
    // a line and the first element's numbers for a path. The colour is the brush's fromColour, so
    // a gradient is known only by that one colour.
    struct Call {
        std::string what;
        RectF box;
        Argb colour = 0;
        std::u16string text;
        bool clipped = false;
    };
    std::vector<Call> calls;

    void fillPath(const Path& path, const Brush& b) override { add("fillPath", bounds(path), b.fromColour); }
    void strokePath(const Path& path, const Pen& p) override { add("strokePath", bounds(path), p.brush.fromColour); }
    void fillRect(const RectF& r, const Brush& b) override { add("fillRect", r, b.fromColour); }
    void strokeRect(const RectF& r, const Pen& p) override { add("strokeRect", r, p.brush.fromColour); }
    void fillEllipse(const RectF& r, const Brush& b) override { add("fillEllipse", r, b.fromColour); }
    void strokeEllipse(const RectF& r, const Pen& p) override { add("strokeEllipse", r, p.brush.fromColour); }
    void strokeLine(PointF a, PointF b, const Pen& p) override {
        // The extent keeps its sign: a line from (10, 20) to (4, 20) is stored with width -6.
        add("strokeLine", {a.x, a.y, b.x - a.x, b.y - a.y}, p.brush.fromColour);
    }
    void strokeArc(const RectF& r, float, float, const Pen& p) override { add("strokeArc", r, p.brush.fromColour); }
    void fillBoxes(const Box* boxes, int count) override {
        // Recorded one by one as fillRect, so a test sees the same calls whether the painter draws
        // boxes singly or in a batch.
        for (int i = 0; i < count; ++i) {
            add("fillRect", boxes[i].r, boxes[i].colour);
        }
    }
    // A disc is the circle one fillEllipse would fill.
    void fillDiscs(const Disc* discs, int count) override {
        for (int i = 0; i < count; ++i) {
            const Disc& d = discs[i];
            // From centre to corner: a disc at (10, 5) with diameter 4 gives the box 8, 3, 4, 4.
            add("fillEllipse", {d.cx - d.diameter / 2.0f, d.cy - d.diameter / 2.0f, d.diameter, d.diameter}, d.colour);
        }
    }
    void drawText(std::u16string_view text, const Font&, const RectF& r, const TextFormat&, const Brush& b) override {
        add("drawText", r, b.fromColour);
        // Fills in the call that add has just appended, so it has to come after it.
        calls.back().text = std::u16string(text);
    }
    RectF measureText(std::u16string_view text, const Font& f, const RectF& r, const TextFormat&) override {
        // An invented measure that needs no system font and is the same on every machine: 0.6 of
        // the font size for each UTF-16 unit, so ten characters at 10 px are 60 wide and 10 high.
        return {r.x, r.y, static_cast<float>(text.size()) * f.sizePx * 0.6f, f.sizePx};
    }
    // Only declared here, because its body makes a BlankBitmap, which in turn holds a
    // RecordingCanvas and so can be defined only after this class.
    std::unique_ptr<CanvasBitmap> makeBitmap(int w, int h) override;
    void drawBitmap(const CanvasBitmap&, const RectF& r, Interpolation) override { add("drawBitmap", r, 0); }
    void setQuality(Quality) override {}
    void scaleTransform(float, float) override {}
    void setClip(const RectF& r) override {
        clip = r;
        // Clipping is a single flag, not a stack: setClip turns it on, and a restore turns it off
        // whichever saved state it names.
        clipping = true;
    }
    unsigned save() override { return ++saves; }
    void restore(unsigned) override { clipping = false; }

    // The pointers lead into the calls vector, so they hold only until the next call is recorded;
    // search after the drawing is done.
    std::vector<const Call*> find(const std::string& what) const {
        std::vector<const Call*> found;
        for (const Call& c : calls) {
            if (c.what == what) {
                found.push_back(&c);
            }
        }
        return found;
    }
    // Compares the whole text, not a part of it. The tests for absent texts rely on this: "LINK"
    // is not found in "LINK: ON".
    bool hasText(std::u16string_view text) const {
        for (const Call& c : calls) {
            if (c.what == "drawText" && c.text == text) {
                return true;
            }
        }
        return false;
    }

private:
    RectF clip;
    bool clipping = false;
    unsigned saves = 0;

    // Stores the clipping flag as it is at this moment, so each call tells whether it was made
    // under a clip.
    void add(const char* what, RectF box, Argb colour) { calls.push_back({what, box, colour, {}, clipping}); }
    static RectF bounds(const Path& path) {
        if (path.count == 0) {
            return {};
        }
        // Takes the four numbers of the first element as a rectangle and ignores later elements,
        // so the box is a mark to know the path by rather than its full extent.
        const Path::Element& e = path.elements[0];
        return {e.a, e.b, e.c, e.d};
    }
};

class BlankBitmap final : public CanvasBitmap {
public:
    BlankBitmap(int w, int h) : w_(w), h_(h) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    // The bitmap records on a canvas of its own, so what is drawn into it does not show up among
    // the outer canvas's calls; there only the drawBitmap appears.
    Canvas& canvas() override { return surface; }

private:
    int w_, h_;
    RecordingCanvas surface;
};

std::unique_ptr<CanvasBitmap> RecordingCanvas::makeBitmap(int w, int h) { return std::make_unique<BlankBitmap>(w, h); }

TEST(ConsolePainter, ParticlesAreDrawnInsideTheFieldsClip) {
    std::array<FieldParticle, fieldParticleCount> particles{};
    for (int i = 0; i < fieldParticleCount; ++i) {
        particles[i].x = static_cast<float>(i) / fieldParticleCount;
        particles[i].y = 0.5f;
        particles[i].size = 4.0f;
        // Even particles are dim input ones and odd particles are output ones at full brightness,
        // so the first two dots cover both colours and both ends of the alpha range.
        particles[i].brightness = i % 2 == 0 ? 0.1f : 1.0f;
        particles[i].followsOutput = static_cast<std::uint8_t>(i % 2);
    }
    ConsoleView view;
    view.particles = &particles;
    RecordingCanvas g;
    drawSpatialFieldLive(g, view);
    const std::vector<const RecordingCanvas::Call*> dots = g.find("fillEllipse");
    // An assertion that ends the test, because the checks below index the first two dots.
    ASSERT_EQ(dots.size(), static_cast<std::size_t>(fieldParticleCount));
    for (const RecordingCanvas::Call* d : dots) {
        EXPECT_TRUE(d->clipped);
    }
    // The top byte is the alpha: 0x12 is 18 and 0x91 is 145. The indices count on dots being drawn
    // in particle order.
    EXPECT_EQ(dots[0]->colour, 0x12E2BC7Au) << "input particle at the alpha floor 18";
    EXPECT_EQ(dots[1]->colour, 0x916EC4E8u) << "output particle at brightness 1: alpha 145";
    // Goes beyond the dots: the clip has to be set before the first thing the live field draws and
    // must last until the final call.
    for (const RecordingCanvas::Call& c : g.calls) {
        EXPECT_TRUE(c.clipped) << c.what;
    }
}

TEST(ConsolePainter, LiveLayerShowsTheStateTexts) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything. The
        // editor state is passed separately because the view does not point to it yet when this
        // runs.
        void (*setUp)(ConsoleView&, EditorState&);
        std::u16string shown;
        std::u16string absent;
    };
    // Several cases sit on rounding edges. Gravity 0.004 is 0.4 %, which rounds to 0 and takes no
    // sign; -0.03 dB rounds to zero and must not show a minus. 999.9 Hz is below 1000 before
    // rounding, so it stays in Hz and reads "1000 Hz", while 1000.0 switches to kHz.
    const Case cases[] = {
        {"active", [](ConsoleView&, EditorState&) {}, u"ACTIVE", u"BYP"},
        {"bypassed", [](ConsoleView& v, EditorState&) { v.bypass = true; }, u"BYP", u"ACTIVE"},
        {"link", [](ConsoleView&, EditorState& e) { e.linkWidths = true; }, u"LINK: ON", u"LINK"},
        {"gravity 0.4 %", [](ConsoleView& v, EditorState&) { v.bands[2].gravity = 0.004f; }, u"0", u"+0"},
        {"gravity -37 %", [](ConsoleView& v, EditorState&) { v.bands[2].gravity = -0.37f; }, u"-37", u""},
        {"master -0.03 dB", [](ConsoleView& v, EditorState&) { v.masterDb = -0.03f; }, u"+0.0 dB", u"-0.0 dB"},
        {"correlation 0", [](ConsoleView&, EditorState& e) { e.correlationDisplay = 0.0f; }, u"+0.00  WIDE FIELD",
         u"MONO SAFE"},
        {"correlation -1", [](ConsoleView&, EditorState& e) { e.correlationDisplay = -1.0f; },
         u"-1.00  PHASE WARN", u"MONO SAFE"},
        {"crossover 999.9 Hz", [](ConsoleView& v, EditorState&) { v.lowCrossoverHz = 999.9f; }, u"1000 Hz",
         u"1.00 kHz"},
        {"crossover 1000 Hz", [](ConsoleView& v, EditorState&) { v.lowCrossoverHz = 1000.0f; }, u"1.00 kHz",
         u"1000 Hz"},
        {"sub mono off", [](ConsoleView&, EditorState&) {}, u"SUB MONO: OFF", u"MONO < 100 Hz"},
        {"sub mono on", [](ConsoleView& v, EditorState&) { v.subMonoEnabled = true; }, u"MONO < 100 Hz",
         u"SUB MONO: OFF"},
        {"shield tripped", [](ConsoleView& v, EditorState&) { v.shieldTripped = true; }, u"RESET ENGINE", u""},
        // The strip quotes the suite's size as the update panel and the updater's message do.
        {"update available",
         [](ConsoleView& v, EditorState&) {
             v.update.state = BadgeState::UpdateAvailable;
             v.update.latestVersion = "3.2.0";
         },
         u"UPDATE AVAILABLE (v3.2.0)  \u2022  CLICK TO SYNC & UPDATE ALL 15 PLUGINS", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleView view;
        view.presetName = u"Init Transparent";
        EditorState editor;
        c.setUp(view, editor);
        // The view only points to the editor state, which therefore has to live until the drawing
        // is done.
        view.editor = &editor;
        RecordingCanvas g;
        // An empty cache for each case, so that its size afterwards counts the knob bodies made by
        // this one drawing.
        KnobCache cache;
        drawLiveLayer(g, view, cache);
        EXPECT_TRUE(g.hasText(c.shown));
        // An empty text in the table means there is nothing to look for, so the check is left out.
        if (!c.absent.empty()) {
            EXPECT_FALSE(g.hasText(c.absent));
        }
        EXPECT_TRUE(g.hasText(u"Init Transparent  v"));
        EXPECT_EQ(cache.size(), 1u) << "one knob body for both knobs";
    }
}

TEST(ConsolePainter, StaticLayerDrawsPanelsAndLabels) {
    RecordingCanvas g;
    drawStaticLayer(g);
    // The static layer is drawn from the canvas alone, without a view, so these are texts that
    // cannot depend on the state.
    for (const char16_t* text : {u"01 // WIDTH, DEPTH & PHASE RECOVERY", u"02 // SPATIAL FIELD & CROSSOVERS",
                                 u"03 // MONO SPREAD, GRAVITY & OUTPUT", u"04 // SUB-BASS MONO & PHASE CORRELATION",
                                 u"VELORA", u"WIDENER", u"3-BAND LINKWITZ-RILEY SPATIAL CONSOLE", u"0 dB", u"HIGH",
                                 u"LEFT", u"CENTER", u"RIGHT", u"PHASE CORRELATION", u"+1.0 MONO"}) {
        EXPECT_TRUE(g.hasText(text));
    }
}

}  // namespace

namespace {

// WCAG relative luminance and contrast ratio of two opaque colours.
double luminance(Argb c) {
    // Turns one 8-bit channel into linear light, with a straight line near black and a power curve
    // above it: 0x0A is 0.039 and takes the line, giving about 0.003, while 0x15 is 0.082 and
    // takes the curve, giving about 0.0075.
    auto channel = [c](int shift) {
        const double v = static_cast<double>((c >> shift) & 0xFF) / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1. The alpha byte is ignored,
    // which is why the colours have to be opaque.
    return 0.2126 * channel(16) + 0.7152 * channel(8) + 0.0722 * channel(0);
}
double contrast(Argb a, Argb b) {
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top whatever the order of the arguments, so the ratio runs from 1
    // for equal colours to 1.05 / 0.05 = 21 for black and white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

TEST(ConsolePalette, DimTextsReadOnEveryFaceTheySitOn) {
    struct Case {
        const char* background;
        Argb colour;
    };
    // The first three colours are written out here and only the idle button follows the palette,
    // so a changed window, panel or header colour has to be changed here too.
    const Case faces[] = {
        {"window", 0xFF0A0D15},
        {"panel face, top", 0xFF0D111A},
        {"header", 0xFF0D121C},
        {"idle button face", palette::idleFace},
    };
    for (const Case& face : faces) {
        SCOPED_TRACE(face.background);
        // 4.5 to 1 is the least contrast WCAG level AA asks of text at normal size.
        EXPECT_GE(contrast(palette::dimText, face.colour), 4.5);
    }
}

// The canvas draws no font below a legible height in device pixels, whatever its scale.
TEST(ConsolePalette, FontsKeepALegibleSizeAtEveryScale) {
    struct Case {
        float designPx, scale, drawnPx;
    };
    // 8 px at scale 0.8 would be 6.4 device pixels, under the least height of 7, so the design
    // size grows to 7 / 0.8 = 8.75. 10 px at 0.8 gives 8 and stays as it is, and at scale 2 the
    // font is not made smaller.
    const Case cases[] = {{8.0f, 1.0f, 8.0f}, {8.0f, 0.8f, 7.0f / 0.8f}, {8.0f, 0.6f, 7.0f / 0.6f},
                          {10.0f, 0.8f, 10.0f}, {8.0f, 2.0f, 8.0f}};
    for (const Case& c : cases) {
        const Font f = legibleFont(uiFont(c.designPx), c.scale);
        EXPECT_FLOAT_EQ(f.sizePx, c.drawnPx) << c.designPx << " at " << c.scale;
        // The slack is for float rounding: dividing by the scale and multiplying again can land
        // just under the limit.
        EXPECT_GE(f.sizePx * c.scale, legibleTextPx - 1e-4f);
    }
}
