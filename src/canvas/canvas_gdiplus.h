#pragma once

#include <cstdint>
#include <memory>

#include "canvas/canvas.h"

// The canvas on GDI+ (flat interface). A canvas draws on a device context or on a GDI+
// bitmap of its own; GDI+ must have been started (startDrawing) and stay up while it exists.

// The drawing library for one instance: started when its editor host is made, stopped with
// the token (0 when it could not start) after everything drawn with it is gone.
std::uintptr_t startDrawing();
void stopDrawing(std::uintptr_t token);

// A canvas on a device context (an HDC); null when GDI+ cannot draw on it.
std::unique_ptr<Canvas> canvasOnDc(void* dc);
