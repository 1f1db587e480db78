// The console's clicks whose work belongs to other parts of the suite, on Linux: the feedback
// capture writes its report and screenshot as on Windows, without the dialogue, the clipboard
// and the relay, which exist only there; the update request and its panel exist only on
// Windows, so the badge and the banner show the last check and their clicks change nothing.
#include <cstdint>
#include <cstring>
#include <vector>

#include "diagnostics/report_capture.h"
#include "plugin/editor_host.h"
#include "plugin/widener_plugin.h"
#include "update/suite_settings.h"

// The FEEDBACK button: the report files with the last composed frame and the state snapshot.
void EditorHost::feedbackClicked(void*, const BackBuffer& frame) {
    std::vector<std::uint32_t> argb;
    FramePixels pixels;
    if (frame.pixels != nullptr && frame.width > 0 && frame.height > 0) {
        argb.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
        for (int y = 0; y < frame.height; ++y) {
            std::memcpy(
                argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width),
                frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.stride,
                static_cast<std::size_t>(frame.width) * 4);
        }
        pixels = {frame.width, frame.height, argb.data()};
    }
    CaptureRequest request;
    request.pluginName = plugin.pluginName;
    request.pluginVersion = plugin.pluginVersion;
    request.frame = argb.empty() ? nullptr : &pixels;
    request.stateJson = plugin.buildStateSnapshotJson();
    request.relayUrl = SuiteSettings::readRelayUrl();
    writeDiagnosticReport(request, false);
}

void EditorHost::updateBadgeClicked(void*) {}
void EditorHost::updateBannerClicked(void*) {}
