// The console composed on the cairo canvas, natively: the same table of states and the same
// checks as the Windows pixel tests, read back from the composed frame; the texts inked where they
// sit and in the colours the state gives them, at both sizes; every label fits its box in the font
// fontconfig gives the console; frames brought up to date part by part match frames drawn whole.
// The frames are written as PNG to the build tree to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cairo_console.h"
#include "editor/back_buffer.h"
#include "editor/console_painter.h"
#include "state/factory_presets.h"

namespace {

using namespace pixelstates;

void applyAll(CairoConsole& c, const std::vector<Setting>& settings) {
    for (const Setting& s : settings) {
        c.apply(s);
    }
}

// The macro must expand to something a std::string can be built from. Cairo makes no directories,
// so the folder has to exist before a test saves into it, or savePng returns false and the test
// fails.
std::string picturePath(const std::string& name) {
    return std::string(VZ_CAIRO_PICTURES) + "/" + name + ".png";
}

TEST(ConsoleOnCairo, EveryStateShowsItsColours) {
    int number = 0;
    for (const StateCase& c : stateCases()) {
        SCOPED_TRACE(c.name);
        // A new console for each case keeps the settings of one state from leaking into the next.
        CairoConsole console(1080, 680);
        applyAll(console, c.settings);
        console.compose();
        // The pictures are numbered by their place in the table, so a case inserted in the middle
        // renumbers the pictures after it.
        EXPECT_TRUE(console.savePng(picturePath("state-" + std::to_string(number++))));
        for (const Probe& probe : c.probes) {
            const Rgb got = rgb(console.at(probe.x, probe.y));
            EXPECT_LE(distance(got, probe.want), probe.tolerance)
                << "at (" << probe.x << ", " << probe.y << "): got " << got.r << "," << got.g << ","
                << got.b << " want " << probe.want.r << "," << probe.want.g << "," << probe.want.b;
        }
    }
}

// At the compact size every area shrinks with the console.
PixelArea scaled(PixelArea a, float s) {
    // Each edge is rounded by itself, so two areas that share an edge still share it after
    // scaling: at 0.8 an edge at 101 becomes 80.8 and then 81 in both.
    auto at = [s](int v) { return static_cast<int>(std::lround(static_cast<float>(v) * s)); };
    return {at(a.left), at(a.top), at(a.right), at(a.bottom)};
}

TEST(ConsoleOnCairo, TextIsPaintedWhereItBelongs) {
    struct Size {
        const char* name;
        int width, height;
        float scale;
    };
    // The compact size is the full one times 0.8 both ways (1080 to 864, 680 to 544), so one scale
    // serves for x and y.
    for (const Size size : {Size{"100", 1080, 680, 1.0f}, Size{"compact", 864, 544, 0.8f}}) {
        SCOPED_TRACE(size.name);
        CairoConsole console(size.width, size.height);
        console.compose();
        EXPECT_TRUE(console.savePng(picturePath(std::string("console-") + size.name)));
        for (const TextPlace& t : textPlaces()) {
            SCOPED_TRACE(t.what);
            // The least count of text pixels drops with the area: 0.8 squared is 0.64, and 12 *
            // 0.64 is 7.68, hence 8 at the compact size.
            EXPECT_GE(textPixels(console, scaled(t.area, size.scale)), size.scale < 1.0f ? 8 : 12);
        }
        // The counter-check: a panel area without text must give no text pixels, or the counts
        // above could come from the background.
        EXPECT_LE(textPixels(console, scaled(plainPanel, size.scale)), 0);
    }
}

TEST(ConsoleOnCairo, TextColoursFollowTheState) {
    for (const TextColourCase& c : textColourCases()) {
        SCOPED_TRACE(c.what);
        CairoConsole console(1080, 680);
        applyAll(console, c.settings);
        console.compose();
        const Rgb got = textColour(console, c.area);
        EXPECT_TRUE(sameHue(got, c.want)) << got.r << "," << got.g << "," << got.b;
    }
}

// Forwards everything to a canvas and notes each text drawn in a box that its line does not
// fit: wider than the box less GDI+'s margins (where it would be trimmed or cut), or taller.
class FitCheck final : public Canvas {
public:
    // Keeps a reference to the canvas and a bare pointer to the family name, so both must outlive
    // this object.
    FitCheck(Canvas& target, const char16_t* family) : to(target), fontFamily(family) {}
    std::vector<std::string> misfits;
    float tightest = 1e9f;   // the least room left beside a line, design units
    std::string tightestText;

    void fillPath(const Path& p, const Brush& b) override { to.fillPath(p, b); }
    void strokePath(const Path& p, const Pen& q) override { to.strokePath(p, q); }
    void fillRect(const RectF& r, const Brush& b) override { to.fillRect(r, b); }
    void strokeRect(const RectF& r, const Pen& q) override { to.strokeRect(r, q); }
    void fillEllipse(const RectF& r, const Brush& b) override { to.fillEllipse(r, b); }
    void strokeEllipse(const RectF& r, const Pen& q) override { to.strokeEllipse(r, q); }
    void strokeLine(PointF a, PointF b, const Pen& q) override { to.strokeLine(a, b, q); }
    void strokeArc(const RectF& r, float a, float s, const Pen& q) override {
        to.strokeArc(r, a, s, q);
    }
    void fillDiscs(const Disc* d, int n) override { to.fillDiscs(d, n); }
    void fillBoxes(const Box* b, int n) override { to.fillBoxes(b, n); }
    void drawText(std::u16string_view t, const Font& f, const RectF& r, const TextFormat& m,
                  const Brush& b) override {
        // The painter's font is copied and its family replaced, so a text is measured and drawn in
        // the family under test, while its size and other traits stay as asked.
        Font font = f;
        font.family = fontFamily;
        // A box without width sets no limit to fit, so its text is drawn unchecked.
        if (r.w > 0.0f) {
            // Measured with no width or height and the default format, to get the natural size of
            // the line. Measured in its own box, a long text could come back already wrapped or
            // trimmed, and would then seem to fit.
            const RectF line = to.measureText(t, font, {r.x, r.y, 0.0f, 0.0f}, {});
            const float room = r.w - line.w;
            // Narrowing to char garbles the dash, which only affects how the text reads in a
            // report, not how it is measured.
            const std::string text(t.begin(),
                                   t.end());   // the console's texts are ASCII but for a dash
            if (room < tightest) {
                tightest = room;
                tightestText = text;
            }
            if (room < 0.0f || (r.h > 0.0f && line.h > r.h + 0.5f)) {
                misfits.push_back(text + " (" + std::to_string(line.w) + " x " +
                                  std::to_string(line.h) + " in " + std::to_string(r.w) + " x " +
                                  std::to_string(r.h) + ")");
            }
        }
        to.drawText(t, font, r, m, b);
    }
    RectF measureText(std::u16string_view t, const Font& f, const RectF& r,
                      const TextFormat& m) override {
        // The same change of family as in drawText; otherwise places the painter works out from a
        // measured width would not match the text it then draws.
        Font font = f;
        font.family = fontFamily;
        return to.measureText(t, font, r, m);
    }
    // The bitmap comes from the target canvas, so text drawn on the bitmap's own canvas does not
    // pass through the checks here.
    std::unique_ptr<CanvasBitmap> makeBitmap(int w, int h) override { return to.makeBitmap(w, h); }
    void drawBitmap(const CanvasBitmap& b, const RectF& d, Interpolation m) override {
        to.drawBitmap(b, d, m);
    }
    void setQuality(Quality q) override { to.setQuality(q); }
    void scaleTransform(float sx, float sy) override { to.scaleTransform(sx, sy); }
    void setClip(const RectF& r) override { to.setClip(r); }
    unsigned save() override { return to.save(); }
    void restore(unsigned s) override { to.restore(s); }

private:
    Canvas& to;
    const char16_t* fontFamily;
};

// The states whose texts are longest: every label, value and readout the console shows.
const std::vector<std::vector<Setting>>& longestTexts() {
    // The empty first entry adds nothing to the loaded program. The others push values to their
    // ends, where signs, extra digits and warning texts make the lines longest.
    static const std::vector<std::vector<Setting>> states = {
        {},
        {parameter(bypass, 1.0f), editorValue(EditorValue::linkWidths, 1.0f),
         parameter(highPhase, 1.0f), parameter(subMono, 1.0f), parameter(highGravity, 0.0f),
         editorValue(EditorValue::correlationDisplay, -1.0f)},
        {parameter(highGravity, 1.0f), parameter(lowCrossover, 1.0f),
         parameter(highCrossover, 1.0f), parameter(dryWet, 1.0f),
         editorValue(EditorValue::correlationDisplay, 0.2f)},
    };
    return states;
}

TEST(ConsoleOnCairo, EveryLabelFitsItsBoxInTheConsolesFont) {
    CairoConsole console(1080, 680);
    console.compose();   // makes the layers
    for (int program = 0; program < factoryPresetCount; ++program) {
        for (const std::vector<Setting>& state : longestTexts()) {
            // Loaded again for each state rather than once for each program, so the settings go on
            // top of the program and not on top of the previous state's parameters.
            console.plugin->loadProgram(program);
            applyAll(console, state);
            std::unique_ptr<Canvas> g = canvasOnLayer(console.session.compositionLayer);
            // Only the family is taken from this font; the sizes come with each text the painter
            // draws.
            FitCheck fit(*g, uiFont(10.0f).family);
            drawStaticLayer(fit);
            // No pixel is checked after this. Both layers are painted only so that their texts
            // pass through the fit check, and the view is taken after the settings are applied.
            drawLiveLayer(fit, console.view(), console.knobCache);
            for (const std::string& m : fit.misfits) {
                // A failure here does not end the test, so one run lists the misfits of all
                // programs and states.
                ADD_FAILURE() << "program " << program << ": " << m;
            }
        }
    }
}

// The frame brought up to date from the last one holds what composing the new state afresh
// gives, pixel for pixel.
TEST(ConsoleOnCairo, PartRedrawsMatchWholeFrames) {
    struct Change {
        const char* name;
        std::vector<Setting> settings;
        bool animate;
    };
    // The changes add up, because one console goes through them in this order: the crossover drag
    // is drawn on a frame that already has the new meters, moved particles and bypass. Reordering
    // them changes which redraws are tested.
    const Change changes[] = {
        {"meters and correlation",
         {editorValue(EditorValue::meterLevelLeft, 0.7f),
          editorValue(EditorValue::correlationDisplay, -0.3f)},
         false},
        {"particles move", {}, true},
        {"width and bypass", {parameter(highWidth, 0.9f), parameter(bypass, 1.0f)}, false},
        {"crossover dragged",
         {editorValue(EditorValue::dragTarget, 12.0f), parameter(highCrossover, 0.2f)},
         false},
    };
    for (const auto& [width, height] : {std::pair{1080, 680}, std::pair{864, 544}}) {
        CairoConsole stepped(width, height);
        stepped.compose();
        for (const Change& c : changes) {
            SCOPED_TRACE(std::to_string(width) + ": " + c.name);
            applyAll(stepped, c.settings);
            if (c.animate) {
                // Steps the particles alone, without the meter readings that the host's animation
                // step would move too, so this change tests the redraw of the particles.
                stepped.field.animate(FieldLevels{}, FieldLevels{});
            }
            // The stepped console keeps its session between frames, so this is an update of the
            // previous frame, while the fresh console below has no earlier frame to build on.
            stepped.compose();
            CairoConsole fresh(width, height);
            // The parameters are carried over one by one through the host's entry point, since the
            // two consoles have separate plugins.
            for (int p = 0; p < parameterCount; ++p) {
                fresh.plugin->setParameterFromHost(p, stepped.plugin->paramValues[p]);
            }
            // Both members are references into the host, so these assignments copy the contents
            // into the fresh console's own state. They must come before its compose. Copying the
            // particles, rather than animating them again, gives both consoles the same positions.
            fresh.editor = stepped.editor;
            fresh.field = stepped.field;
            fresh.compose();
            int differ = 0;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    // Differences are counted and checked once, since a check for each pixel could
                    // report up to 734400 failures at the full size. No tolerance is given: a
                    // single differing pixel fails.
                    differ += stepped.at(x, y) != fresh.at(x, y) ? 1 : 0;
                }
            }
            EXPECT_EQ(differ, 0);
        }
    }
}

// Gives all particles the same noParticle placement. Tests call it before composing, so that dots
// do not disturb the lines, labels and shading they look at.
void noParticles(CairoConsole& c) {
    for (int i = 0; i < fieldParticleCount; ++i) {
        c.place(i, noParticle);
    }
}

TEST(ConsoleOnCairo, ShieldBannerShowsOnlyWhileTripped) {
    CairoConsole c(1080, 680);
    c.compose();
    // A copy of the frame is needed because the next compose draws into the same layer.
    const WindowPixels before = c.picture();
    c.plugin->shieldTripped = 1;
    c.compose();
    const WindowPixels tripped = c.picture();
    EXPECT_TRUE(c.savePng(picturePath("shield-tripped")));
    c.plugin->shieldTripped = 0;
    c.compose();
    // The console now holds a third frame, composed after the flag was cleared, so the check has
    // the frames before, during and after the trip.
    expectShieldBanner(before, tripped, c);
}

TEST(ConsoleOnCairo, SubBassShadingFollowsTheSwitch) {
    CairoConsole c(1080, 680);
    noParticles(c);
    // The frequency is the same for both frames, which leaves the mono switch as the only
    // difference between them.
    applyAll(c, {parameter(subFrequency, subFrequencyAt100Hz), parameter(subMono, 0.0f)});
    c.compose();
    const WindowPixels off = c.picture();
    c.apply(parameter(subMono, 1.0f));
    c.compose();
    expectSubBassShading(off, c);
}

TEST(ConsoleOnCairo, CrossoverLinesSitAtTheirFrequencies) {
    for (const CrossoverCase& crossover : crossoverCases) {
        SCOPED_TRACE(crossover.highHz);
        CairoConsole c(1080, 680);
        noParticles(c);
        // Both crossovers are set before the only compose, so the lines are read from a frame that
        // has never shown other frequencies.
        applyAll(c, {parameter(lowCrossover, crossover.lowValue()),
                     parameter(highCrossover, crossover.highValue())});
        c.compose();
        expectCrossoverLines(c, crossover);
    }
}

TEST(ConsoleOnCairo, NoLineRunsThroughALabel) {
    int number = 0;
    for (const LabelCase& labels : labelCases()) {
        SCOPED_TRACE(labels.name);
        CairoConsole c(1080, 680);
        noParticles(c);
        applyAll(c, labels.settings);
        c.compose();
        EXPECT_TRUE(c.savePng(picturePath("field-labels-" + std::to_string(number++))));
        expectNoLineThroughLabels(c, labels);
    }
}

TEST(ConsoleOnCairo, ParticlesStayInsideTheWell) {
    CairoConsole c(1080, 680);
    noParticles(c);
    c.compose();
    // The well without particles is the reference: what differs from it in the next frame was
    // drawn by the particles placed at the edge.
    const WindowPixels empty = c.picture();
    for (int i = 0; i < fieldParticleCount; ++i) {
        c.place(i, edgeParticle(i));
    }
    c.compose();
    EXPECT_TRUE(c.savePng(picturePath("particles-at-the-edge")));
    expectParticlesInsideTheWell(empty, c);
}

}   // namespace
