#pragma once

#include <cstdint>
#include <optional>

#include "editor/console_layout.h"
#include "editor/listen_switches.h"

// What is under a point of the design space, read from the console's layout
// (console_layout.h), which the painter draws from too; every range includes both ends.

// A value control under the pointer: the parameter it edits and the drag code of its gesture
// (0..11 the band cells, 14 the output fader and gain readout, 15 MONO FREQ, 16 DRY / WET;
// 12 and 13 are the crossover lines, found by the spatial display's own test).
struct ControlHit {
    std::int32_t parameter = -1;
    std::int32_t dragCode = -1;
};

namespace dragCode {
constexpr std::int32_t none = -1;
constexpr std::int32_t highCrossover = 12;
constexpr std::int32_t lowCrossover = 13;
constexpr std::int32_t fader = 14;
}  // namespace dragCode

std::optional<ControlHit> hitTestControl(int x, int y);

// The round header buttons: 0 power, 1 compact, 2 hide, -1 none.
std::int32_t hitTestHeaderButton(int x, int y);

// The value a double-click puts back (normalised).
float controlDefault(std::int32_t parameter);

// The top bar's buttons.
using layout::TopBarButton;
TopBarButton hitTestTopBar(int x, int y);

// The shield banner's RESET ENGINE button (only while the banner shows).
bool inResetEngineButton(int x, int y);
// The update banner strip (only while an update is offered).
bool inUpdateBanner(int y);

// The per-band buttons and the sub-bass switch: the parameter a click toggles, or -1.
std::int32_t hitTestToggle(int x, int y);

// The monitoring switch a click flips.
ListenSwitch hitTestListenSwitch(int x, int y);

// The spatial display, where a press near a crossover line starts its drag.
bool inSpatialDisplay(int x, int y);
