/*
 * Plays scripted presses, each with a time and a position, into a DoubleClick and checks the
 * answer to each one; the presses of a case share one object, so their order matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "editor/double_click.h"

namespace {

// Where the window system reports only presses: a second press soon enough and near enough
// completes a double-click, and a third starts afresh.
TEST(DoubleClick, TimeAndDistanceDecide) {
    struct Press {
        std::uint64_t ms;
        int x, y;
        // What press() must return here, given the presses before it.
        bool completes;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;
    };
    // The pairs sit on both sides of each limit: 400 ms apart completes, 401 does not; 4 off in x
    // and y completes, 5 in x alone does not.
    const Case cases[] = {
        {"two quick presses in place", {{1000, 50, 50, false}, {1300, 50, 50, true}}},
        {"at the time limit", {{1000, 50, 50, false}, {1400, 50, 50, true}}},
        {"too slow", {{1000, 50, 50, false}, {1401, 50, 50, false}}},
        {"within the distance", {{1000, 50, 50, false}, {1100, 54, 46, true}}},
        {"too far", {{1000, 50, 50, false}, {1100, 55, 50, false}}},
        {"a third press starts afresh", {{1000, 50, 50, false}, {1100, 50, 50, true}, {1200, 50, 50, false},
                                         {1300, 50, 50, true}}},
        {"a slow second press can start a double-click of its own",
         {{1000, 50, 50, false}, {2000, 50, 50, false}, {2100, 50, 50, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case, so no press carries over from the case before.
        DoubleClick clicks;
        for (const Press& p : c.presses) {
            EXPECT_EQ(clicks.press(p.ms, p.x, p.y), p.completes) << "at " << p.ms;
        }
    }
}

}   // namespace
