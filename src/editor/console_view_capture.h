#pragma once

#include "editor/console_view.h"

struct WidenerPlugin;

// The state one frame shows, read from the instance (the engine's shared values through
// their relaxed loads).
ConsoleView consoleViewOf(const WidenerPlugin& plugin);
