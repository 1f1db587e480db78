/*
 * Advances the editor's animated state by one tick and tells the caller whether to repaint. The
 * caller must tick at a steady rate, since the smoothing factors apply per call and not per
 * elapsed time.
 */
#include "editor/editor_timer.h"

namespace {

constexpr std::uint64_t typingTimeoutMs = 8000;
constexpr float silentLevel = 0.0004f;

// Rises faster than it falls: from 0 towards 1 it shows 0.55 after one tick, from 1 towards 0 it
// shows 0.78.
float follow(float shown, float peak) {
    const float k = peak > shown ? 0.55f : 0.22f;
    return shown + (peak - shown) * k;
}

}  // namespace

TickResult tickEditor(EditorState& editor, const TickReadings& readings) {
    ValueEntry& entry = editor.valueEntry;
    // The subtraction is unsigned, so lastKeyMs must not lie ahead of nowMs. Only the text
    // expires; the target stays.
    if (!entry.text.empty() && readings.nowMs - entry.lastKeyMs > typingTimeoutMs) {
        entry.text.clear();
        entry.lastKeyMs = 0;
    }
    editor.meterLevelLeft = follow(editor.meterLevelLeft, readings.peakLeft);
    editor.meterLevelRight = follow(editor.meterLevelRight, readings.peakRight);
    const float target = readings.sleeping ? 1.0f : readings.correlation;
    editor.correlationDisplay += (target - editor.correlationDisplay) * 0.24f;
    // The decay alone would take very long to reach zero; snapping lets the editor come to rest.
    if (editor.meterLevelLeft < silentLevel) {
        editor.meterLevelLeft = 0.0f;
    }
    if (editor.meterLevelRight < silentLevel) {
        editor.meterLevelRight = 0.0f;
    }
    const bool moving = !readings.sleeping || editor.meterLevelLeft > silentLevel ||
                        editor.meterLevelRight > silentLevel || editor.dragTarget != -1 || entry.showing();
    if (moving) {
        editor.wasAnimating = true;
        return TickResult::moving;
    }
    if (editor.wasAnimating) {
        editor.wasAnimating = false;
        return TickResult::finalFrame;
    }
    return TickResult::still;
}

DesignPoint designPoint(int windowX, int windowY, float scale) {
    // At scale 0.8, window x 400 becomes design x 500.
    const float s = scale > 0.01f ? scale : 1.0f;
    return {static_cast<int>(static_cast<float>(windowX) / s), static_cast<int>(static_cast<float>(windowY) / s)};
}
