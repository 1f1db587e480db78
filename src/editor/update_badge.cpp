#include "editor/update_badge.h"

#include <algorithm>

#include "editor/ui_text.h"

namespace {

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
    if (r.w >= 56.0f) {
        g.fillEllipse({r.x + 7.0f, r.y + (r.h - 5.0f) / 2.0f, 5.0f, 5.0f}, solidBrush(look.dot));
        offset = 11.0f;
    }
    g.drawText(UiText(look.text).view(), uiFont(r.h >= 24.0f ? 10.0f : 9.2f, true),
               {r.x + offset, r.y, std::max(r.w - offset - 2.0f, 10.0f), r.h},
               {TextAlign::centre, TextAlign::centre, false, false}, solidBrush(look.textColour));
}

void paintUpdateBanner(Canvas& g, const std::string& latestVersion, bool badgeHovered) {
    g.fillRect({0.0f, 51.0f, 1080.0f, 26.0f}, solidBrush(badgeHovered ? 0xFF181D26 : 0xFF0E1219));
    g.strokeLine({0.0f, 51.0f}, {1080.0f, 51.0f}, solidPen(0xFFEAB308, 1.0f));
    g.strokeLine({0.0f, 77.0f}, {1080.0f, 77.0f}, solidPen(0xFFEAB308, 1.0f));
    const std::string text = "UPDATE AVAILABLE (" + (latestVersion.empty() ? std::string("LATEST") : "v" + latestVersion) +
                             ")  \xE2\x80\xA2  CLICK TO SYNC & UPDATE ALL 14 PLUGINS";
    g.drawText(UiText(text).view(), uiFont(10.5f, true), {0.0f, 51.0f, 1080.0f, 26.0f},
               {TextAlign::centre, TextAlign::centre, false, false}, solidBrush(0xFFF5C444));
}
