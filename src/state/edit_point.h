#pragma once

#include <cstdint>

#include "dsp/engine/engine_settings.h"
#include "state/parameter_table.h"

// Everything a console edit can move, as it stood at one moment: every parameter's normalised
// value, the factory program last loaded and what both A/B slots hold. An undo step keeps one
// from before the gesture and one from after it; what differs between the two is what the
// step moved.
struct EditPoint {
    float values[parameterCount] = {};
    std::int32_t program = 0;
    EngineSettings slotA;
    EngineSettings slotB;

    bool operator==(const EditPoint&) const = default;
};
