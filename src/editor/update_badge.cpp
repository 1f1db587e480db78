/*
 * Paints the update badge and the update strip from the status handed in, keeping no state of its
 * own. badgeLook turns the badge state and hover flag into one set of text and colours, and
 * paintUpdateBadge draws it without looking at the state again. The strip gets its line from
 * updateBannerText. Both texts are built as UTF-8 and pass through UiText just before drawing.
 */
#include "editor/update_badge.h"

#include <algorithm>

#include "editor/console_layout.h"
#include "editor/ui_text.h"
#include "state/suite_members.h"

namespace {

// badgeLook fills this by position, and several fields share a type, so reordering them would swap
// colours without a compile error.
struct BadgeLook {
    std::string text;
    Argb fill;
    Argb outline;
    float outlineWidth;
    Argb dot;
    Argb textColour;
};

BadgeLook badgeLook(const UpdateStatus& status, bool hovered) {
    const Argb baseFill = hovered ? 0xFF161D28 : 0xFF0D1118;
    const Argb baseOutline = hovered ? 0xFF44C6F8 : 0xFF242E3E;
    const Argb baseText = hovered ? 0xFFECF0F5 : 0xFFC4D0E0;
    switch (status.state) {
        case BadgeState::UpToDate:
            return {status.installedVersion.empty() ? "v3.1.0" : "v" + status.installedVersion,
                    hovered ? 0xFF101E1A : 0xFF0B1412, 0xFF2DB987, 1.0f, 0xFF2DB987, 0xFFB4E4CE};
        case BadgeState::UpdateAvailable:
            return {"UPDATE AVAIL", hovered ? 0xFF2A1E0E : 0xFF1C140A, 0xFFEAB308, 1.4f, 0xFFEAB308, 0xFFFAD660};
        // An idle badge and a failed check look the same, so the badge doesn't report the failure.
        case BadgeState::Idle:
        case BadgeState::CheckFailed: break;
    }
    return {status.installedVersion.empty() ? "UPDATE" : "v" + status.installedVersion, baseFill, baseOutline, 1.0f,
            0xFF6EC3E4, baseText};
}

}  // namespace

void paintUpdateBadge(Canvas& g, const RectF& r, const UpdateStatus& status, bool hovered) {
    const BadgeLook look = badgeLook(status, hovered);
    g.fillRect(r, solidBrush(look.fill));
    g.strokeLine({r.x + 1.0f, r.y + 1.0f}, {r.x + r.w - 1.0f, r.y + 1.0f}, solidPen(0x18D2E6FF, 1.0f));
    g.strokeRect(r, solidPen(look.outline, look.outlineWidth));
    float offset = 0.0f;
    // Below 56 wide the dot is dropped and the text gets the full width. At 90 wide, the text area
    // starts 11 units in and is 77 wide.
    if (r.w >= 56.0f) {
        g.fillEllipse({r.x + 7.0f, r.y + (r.h - 5.0f) / 2.0f, 5.0f, 5.0f}, solidBrush(look.dot));
        offset = 11.0f;
    }
    // The view points into the temporary UiText, which lives until this call ends; don't store the
    // view in a variable.
    g.drawText(UiText(look.text).view(), uiFont(r.h >= 24.0f ? 10.0f : 9.2f, true),
               {r.x + offset, r.y, std::max(r.w - offset - 2.0f, 10.0f), r.h},
               {TextAlign::centre, TextAlign::centre, false, false}, solidBrush(look.textColour));
}

std::string updateBannerText(const std::string& latestVersion) {
    // The fixed words take 59 of UiText's 128 units; a very long version would cut the end of the
    // line. The space after the last hex escape matters, since a following C would be read as part
    // of it.
    return "UPDATE AVAILABLE (" + (latestVersion.empty() ? std::string("LATEST") : "v" + latestVersion) +
           ")  \xE2\x80\xA2  CLICK TO SYNC & UPDATE ALL " + std::to_string(suiteMembers::pluginCount) + " PLUGINS";
}

// The strip covers the panels' title rows whole, so no part of a title or its accent bar
// shows below it.
void paintUpdateBanner(Canvas& g, const std::string& latestVersion, bool badgeHovered) {
    const RectF strip = layout::updateBannerStrip.rect();
    const float bottom = strip.y + strip.h;
    g.fillRect(strip, solidBrush(badgeHovered ? 0xFF181D26 : 0xFF0E1219));
    // A one-unit line at whole y covers the pixel row y (the canvas's pixel centres).
    g.strokeLine({strip.x, strip.y + 1.0f}, {strip.x + strip.w, strip.y + 1.0f}, solidPen(0xFFEAB308, 1.0f));
    // For a strip at y = 50 and 20 high, bottom is 70 and this line covers row 69, the strip's
    // last.
    g.strokeLine({strip.x, bottom - 1.0f}, {strip.x + strip.w, bottom - 1.0f}, solidPen(0xFFEAB308, 1.0f));
    g.drawText(UiText(updateBannerText(latestVersion)).view(), uiFont(10.5f, true), strip,
               {TextAlign::centre, TextAlign::centre, false, false}, solidBrush(0xFFF5C444));
}
