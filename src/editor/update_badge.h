#pragma once

#include <string>

#include "canvas/canvas.h"
#include "editor/update_status.h"

// The header's update badge and the strip that offers an update, painted from the update
// client's state.

void paintUpdateBadge(Canvas& g, const RectF& r, const UpdateStatus& status, bool hovered);
// The strip's line: the version on offer and what a click on the strip does.
std::string updateBannerText(const std::string& latestVersion);
void paintUpdateBanner(Canvas& g, const std::string& latestVersion, bool badgeHovered);
