// The composition layer brought up to date part by part holds, pixel for pixel, what drawing
// the whole live layer over the static layer gives: through hovers, typing bubbles that come
// and go, parameter changes, moving particles and meters, the shield banner, at both sizes.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "editor/editor_window.h"
#include "plugin/editor_link.h"
#include "plugin/widener_plugin.h"

namespace {

// Copies the layer's bitmap into a plain vector with GetDIBits, so two states of the same layer
// can be compared after the second has been drawn over the first. At 32 bits a pixel the rows need
// no padding, so width times height elements hold the whole image.
std::vector<std::uint32_t> pixelsOf(const BackBuffer& layer) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(layer.width) * static_cast<std::size_t>(layer.height));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = layer.width;
    // A negative height asks for top-down rows, so pixel (x, y) lands at index y * width + x.
    info.bmiHeader.biHeight = -layer.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(static_cast<HDC>(layer.dc), static_cast<HBITMAP>(layer.dib), 0, static_cast<UINT>(layer.height),
              pixels.data(), &info, DIB_RGB_COLORS);
    for (std::uint32_t& p : pixels) {
        // The top byte is dropped before comparing: 0xFF080C13 and 0x00080C13 count as the same
        // colour.
        p &= 0x00FFFFFFu;   // what the window shows
    }
    return pixels;
}

struct Step {
    const char* name;
    std::function<void(WidenerPlugin&)> change;
};

// Parameter indexes as the host numbers them.
constexpr int subMono = 3, highWidth = 18, master = 26, bypass = 27;

// The order matters: the steps run on one plugin and each starts from the state the last one left.
// Bypass, the hovers and the drag are not undone by a later step, so the banner steps run with
// them still set. The list is built once and serves both sizes, as the lambdas capture nothing.
const std::vector<Step>& steps() {
    static const std::vector<Step> all = {
        {"nothing changes", [](WidenerPlugin&) {}},
        {"particles and meters move",
         [](WidenerPlugin& p) {
             p.engine.meter.animate();
             p.editor.meterLevelLeft = 0.7f;
             p.editor.correlationDisplay = -0.3f;
         }},
        {"a header dot and a knob hovered",
         [](WidenerPlugin& p) {
             p.editor.headerButtonHover = 1;
             p.editor.knobHover = 25;
         }},
        {"width changed and bypassed",
         [](WidenerPlugin& p) {
             p.setParameterFromHost(highWidth, 0.9f);
             p.setParameterFromHost(bypass, 1.0f);
         }},
        {"typing into the high width",
         [](WidenerPlugin& p) {
             p.editor.valueEntry.target = highWidth;
             p.editor.valueEntry.text = u"42";
         }},
        {"typing into the gain over the meters",
         [](WidenerPlugin& p) {
             // The entry jumps from the high width to the gain without being cleared between, so a
             // single update has to remove one bubble and draw the other.
             p.editor.valueEntry.target = master;
             p.editor.valueEntry.text = u"-3";
             p.editor.meterLevelRight = 0.9f;
         }},
        {"typing ends", [](WidenerPlugin& p) { p.editor.valueEntry = ValueEntry{}; }},
        {"a crossover dragged, sub mono on",
         [](WidenerPlugin& p) {
             p.editor.dragTarget = 12;
             p.setParameterFromHost(subMono, 1.0f);
         }},
        {"shield tripped", [](WidenerPlugin& p) { p.shieldTripped = 1; }},
        {"particles move under the banner", [](WidenerPlugin& p) { p.engine.meter.animate(); }},
        {"shield reset", [](WidenerPlugin& p) { p.shieldTripped = 0; }},
    };
    return all;
}

// Each step is composed twice from the same state, first as an update of the previous frame and
// then with the memo invalidated, and the two results must match.
TEST(LiveRedraw, PartsRedrawnEqualTheWholeLiveLayer) {
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "full size");
        const int width = compact ? 864 : 1080, height = compact ? 544 : 680;
        auto plugin = std::make_unique<WidenerPlugin>();
        plugin->loadProgram(1);
        for (int i = 0; i < 20; ++i) {
            plugin->engine.meter.animate();
        }
        HDC screen = CreateCompatibleDC(nullptr);
        // This first frame gives the opening step, which changes nothing, an earlier frame to
        // build on.
        ASSERT_TRUE(composeFrame(*plugin, screen, width, height));
        for (const Step& step : steps()) {
            SCOPED_TRACE(step.name);
            step.change(*plugin);
            ASSERT_TRUE(composeFrame(*plugin, screen, width, height));
            const std::vector<std::uint32_t> inParts = pixelsOf(plugin->editor.compositionLayer);
            // Forces the next compose to draw the live layer whole. That frame is also the base
            // for the next step, so a mismatch is reported under the step that caused it.
            plugin->editor.liveMemo.valid = false;
            ASSERT_TRUE(composeFrame(*plugin, screen, width, height));
            const std::vector<std::uint32_t> whole = pixelsOf(plugin->editor.compositionLayer);
            int differ = 0;
            for (std::size_t i = 0; i < whole.size(); ++i) {
                differ += inParts[i] != whole[i] ? 1 : 0;
            }
            EXPECT_EQ(differ, 0) << "pixels that differ from the frame drawn whole";
        }
        releaseEditorResources(*plugin);
        DeleteDC(screen);
    }
}

}  // namespace
