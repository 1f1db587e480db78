#pragma once

#include <cstdint>

// The console's monitoring switches as it shows and flips them: MONO (both outputs carry the
// mono sum) and DELTA (the output minus the input). What the user hears, not part of any
// state, so flipping one is neither told to the host nor saved.
enum class ListenSwitch : std::uint8_t { none, mono, delta };

struct ListenSwitches {
    bool mono = false;
    bool delta = false;

    constexpr ListenSwitches flipped(ListenSwitch which) const {
        return {mono != (which == ListenSwitch::mono), delta != (which == ListenSwitch::delta)};
    }
    constexpr bool operator==(const ListenSwitches&) const = default;
};
