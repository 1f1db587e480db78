#pragma once

#include <array>

#include "state/edit_point.h"

// One console edit: the instance before the gesture and after it.
struct EditStep {
    EditPoint before;
    EditPoint after;
};

// The console's undo history: the last editHistoryCapacity steps in a ring, the oldest
// dropped when a new one does not fit. Steps [0, done) are applied and can be undone; steps
// [done, count) were undone and can be redone until a new step drops them.
constexpr int editHistoryCapacity = 128;

struct EditHistory {
    std::array<EditStep, editHistoryCapacity> steps{};
    int oldest = 0;   // the ring position of step 0
    int count = 0;
    int done = 0;

    bool canUndo() const { return done > 0; }
    bool canRedo() const { return done < count; }

    void record(const EditPoint& before, const EditPoint& after) {
        count = done;   // a new edit after undos: what was undone cannot come back
        if (count == editHistoryCapacity) {
            oldest = (oldest + 1) % editHistoryCapacity;
            --count;
        }
        steps[position(count)] = {before, after};
        done = ++count;
    }
    // The last applied step ends where the instance is now (a wheel run goes on); false when
    // there is no such step.
    bool extendLast(const EditPoint& after) {
        if (!canUndo() || canRedo()) {
            return false;
        }
        steps[position(done - 1)].after = after;
        return true;
    }
    // The step to take back (then counted as undone), or null.
    const EditStep* undo() { return canUndo() ? &steps[position(--done)] : nullptr; }
    // The step to apply again (then counted as done), or null.
    const EditStep* redo() { return canRedo() ? &steps[position(done++)] : nullptr; }

    int position(int step) const { return (oldest + step) % editHistoryCapacity; }
};
