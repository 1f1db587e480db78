#pragma once

#include <cstdint>
#include <memory>

#include "editor/canvas.h"

// The canvas on GDI+ (flat interface). A canvas draws on a device context or on a GDI+
// bitmap of its own; GDI+ must have been started (startDrawing) and stay up while it exists.

// A canvas on a device context (an HDC); null when GDI+ cannot draw on it.
std::unique_ptr<Canvas> canvasOnDc(void* dc);
