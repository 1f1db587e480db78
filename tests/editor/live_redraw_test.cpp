// The composition layer brought up to date part by part holds, pixel for pixel, what drawing
// the whole live layer over the static layer gives, with nothing put back from kept drawings:
// through hovers, typing bubbles that come and go, parameter changes, moving particles and
// meters, the shield banner, at both sizes.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <vector>

#include "canvas/kept_pixels.h"
#include "headless_editor.h"

namespace {

// Copies a layer's bitmap into one 32-bit value per pixel, row by row from the top, so that two
// frames can be compared index by index.
std::vector<std::uint32_t> pixelsOf(const BackBuffer& layer) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(layer.width) * static_cast<std::size_t>(layer.height));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = layer.width;
    // A negative height asks for the rows from the top down; with a positive one GetDIBits would
    // deliver the picture bottom up.
    info.bmiHeader.biHeight = -layer.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(static_cast<HDC>(layer.dc), static_cast<HBITMAP>(layer.dib), 0, static_cast<UINT>(layer.height),
              pixels.data(), &info, DIB_RGB_COLORS);
    // A BI_RGB pixel of 32 bits has no defined use for its top byte, so two frames of the same
    // colours could still differ there; clearing it leaves the colours alone to be compared.
    for (std::uint32_t& p : pixels) {
        p &= 0x00FFFFFFu;   // what the window shows
    }
    return pixels;
}

// One change made to a console that the earlier steps have already changed; the name labels a
// failure.
struct Step {
    const char* name;
    std::function<void(HeadlessEditor&)> change;
};

// Parameter indexes as the host numbers them.
constexpr int subMono = 3, highWidth = 18, master = 26, bypass = 27;

// Built on the first call and shared by both sizes. The changes capture nothing and get the
// console as an argument, so no state passes from one size to the next. Their order matters: a
// bubble must be open before typing can end, and the shield tripped before it is reset.
const std::vector<Step>& steps() {
    static const std::vector<Step> all = {
        {"nothing changes", [](HeadlessEditor&) {}},
        {"particles and meters move",
         [](HeadlessEditor& c) {
             c.host.animate();
             c.host.state.meterLevelLeft = 0.7f;
             c.host.state.correlationDisplay = -0.3f;
         }},
        {"a header dot and a knob hovered",
         [](HeadlessEditor& c) {
             c.host.state.headerButtonHover = 1;
             c.host.state.knobHover = 25;
         }},
        {"width changed and bypassed",
         [](HeadlessEditor& c) {
             c.plugin->setParameterFromHost(highWidth, 0.9f);
             c.plugin->setParameterFromHost(bypass, 1.0f);
         }},
        {"typing into the high width",
         [](HeadlessEditor& c) {
             c.host.state.valueEntry.target = highWidth;
             c.host.state.valueEntry.text = u"42";
         }},
        {"typing into the gain over the meters",
         [](HeadlessEditor& c) {
             // The entry moves straight from the width to the gain, so a single frame has to take
             // one bubble away and draw another while a meter level changes too.
             c.host.state.valueEntry.target = master;
             c.host.state.valueEntry.text = u"-3";
             c.host.state.meterLevelRight = 0.9f;
         }},
        {"typing ends", [](HeadlessEditor& c) { c.host.state.valueEntry = ValueEntry{}; }},
        {"a crossover dragged, sub mono on",
         [](HeadlessEditor& c) {
             c.host.state.dragTarget = 12;
             c.plugin->setParameterFromHost(subMono, 1.0f);
         }},
        {"shield tripped", [](HeadlessEditor& c) { c.plugin->shieldTripped = 1; }},
        {"particles move under the banner", [](HeadlessEditor& c) { c.host.animate(); }},
        {"shield reset", [](HeadlessEditor& c) { c.plugin->shieldTripped = 0; }},
        {"MONO and DELTA switched on", [](HeadlessEditor& c) { c.host.setListenSwitches({true, true}); }},
        {"typing into the gain above the lit switches",
         [](HeadlessEditor& c) {
             c.host.state.valueEntry.target = master;
             c.host.state.valueEntry.text = u"6";
         }},
        {"DELTA off, typing ends",
         [](HeadlessEditor& c) {
             c.host.setListenSwitches({true, false});
             c.host.state.valueEntry = ValueEntry{};
         }},
    };
    return all;
}

// After each step the frame is composed twice from the same state, first over what the previous
// frame left and then with the memo and the kept drawings dropped, and the two results are
// compared.
TEST(LiveRedraw, PartsRedrawnEqualTheWholeLiveLayer) {
    for (const bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "full size");
        const int width = compact ? 864 : 1080, height = compact ? 544 : 680;
        // A new console for each size, so both runs begin without the changes of the other.
        HeadlessEditor console;
        EditorSession& session = console.session;
        console.plugin->loadProgram(1);
        for (int i = 0; i < 20; ++i) {
            console.host.animate();
        }
        HDC screen = CreateCompatibleDC(nullptr);
        // This frame gives the first step something to update; without it the first comparison
        // would be between two frames drawn whole.
        ASSERT_TRUE(composeFrame(session, screen, width, height));
        for (const Step& step : steps()) {
            SCOPED_TRACE(step.name);
            step.change(console);
            ASSERT_TRUE(composeFrame(session, screen, width, height));
            // The pixels are copied out here because the second composition draws into the same
            // layer.
            const std::vector<std::uint32_t> inParts = pixelsOf(session.compositionLayer);
            session.liveMemo.valid = false;
            releaseKept();   // and every kept drawing drawn afresh
            ASSERT_TRUE(composeFrame(session, screen, width, height));
            const std::vector<std::uint32_t> whole = pixelsOf(session.compositionLayer);
            int differ = 0;
            for (std::size_t i = 0; i < whole.size(); ++i) {
                differ += inParts[i] != whole[i] ? 1 : 0;
            }
            EXPECT_EQ(differ, 0) << "pixels that differ from the frame drawn whole";
        }
        // The layers go before the device context that was passed in to make them. The console's
        // destructor releases the resources once more, so that call has to bear being repeated.
        releaseEditorResources(session);
        DeleteDC(screen);
    }
}

}  // namespace
