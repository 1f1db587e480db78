#pragma once

#include <algorithm>
#include <cstdint>

#include "dsp/blocks/design_counter.h"
#include "dsp/blocks/setup_math.h"

// The frequencies a set of filter sections is designed at, moving towards the stored ones in
// small steps. A recursive section whose design jumps far (a crossover from 4000 to 40 Hz)
// keeps states that belong to the old design and rings out many times louder than the
// signal; a glide of a small fraction of an octave every few samples changes the design as
// gently as a slow sweep does. The audio thread runs it and designs the sections itself at
// each step, from frequencies it took whole from the parameter thread (see DesignCounter);
// a setting that stays put ends at exactly the design of its stored value. Straight after a
// clear there is nothing a jump could disturb, so the first step goes all the way.
struct FrequencyGlide {
    static constexpr int stepFrames = 16;             // samples from one step to the next
    static constexpr float octavesPerSecond = 64.0f;  // 40 to 4000 Hz in about 0.1 s

    float now[2] = {};      // what the sections are designed at
    float target[2] = {};   // the stored frequencies, as last taken whole
    float stepUp = 1.0f;    // the frequency ratio of one step, and its inverse
    float stepDown = 1.0f;
    int framesToStep = 0;   // samples before the next step
    bool jump = true;       // the next step goes all the way
    std::uint32_t taken = ~0u;   // the design count `target` was taken under

    void setup(float rate) {
        stepUp = setupPow(2.0f, octavesPerSecond * static_cast<float>(stepFrames) / rate);
        stepDown = 1.0f / stepUp;
    }
    // After the states were cleared: the next step, due before the next sample, jumps.
    void restart() {
        framesToStep = 0;
        jump = true;
    }
    // Takes the stored frequencies, when they changed and are whole, as the target.
    template <typename Read>
    void take(DesignCounter& designs, Read read) {
        const std::uint32_t count = designs.read();
        if (count == taken) {
            return;
        }
        float fresh[2] = {target[0], target[1]};
        read(fresh);
        if (designs.wholeSince(count)) {   // else a change is under way: the next step sees it
            target[0] = fresh[0];
            target[1] = fresh[1];
            taken = count;
        }
    }
    // One step: the target taken anew, the frequencies one step closer. True when they moved.
    template <typename Read>
    bool step(DesignCounter& designs, Read read) {
        take(designs, read);
        const bool all = jump;
        jump = false;
        const bool moved0 = moveTowards(now[0], target[0], all);
        const bool moved1 = moveTowards(now[1], target[1], all);
        return moved0 || moved1;
    }
    // For one sample: whether a step falls before it.
    bool due() {
        if (framesToStep == 0) {
            framesToStep = stepFrames - 1;
            return true;
        }
        --framesToStep;
        return false;
    }
    // A piece of samples as the per-sample forms take it: run(start, count) for the runs
    // between steps, each run that begins at a step after onStep(). When no step of the piece
    // can change anything (nothing changed, nothing moves), the piece is one run.
    template <typename OnStep, typename Run>
    void runBetweenSteps(const DesignCounter& designs, int frames, OnStep onStep, Run run) {
        if (resting(designs)) {
            pass(frames);
            run(0, frames);
            return;
        }
        for (int start = 0; start < frames;) {
            if (framesToStep == 0) {
                onStep();
                framesToStep = stepFrames;
            }
            const int count = std::min(frames - start, framesToStep);
            run(start, count);
            framesToStep -= count;
            start += count;
        }
    }

private:
    // Whether every step of the next samples would change nothing (on the audio thread).
    bool resting(const DesignCounter& designs) const {
        return !jump && designs.read() == taken && now[0] == target[0] && now[1] == target[1];
    }
    // The count of a run of resting samples, whose steps change nothing.
    void pass(int frames) {
        if (frames <= framesToStep) {
            framesToStep -= frames;
            return;
        }
        const int after = (frames - framesToStep) % stepFrames;
        framesToStep = after == 0 ? 0 : stepFrames - after;
    }
    bool moveTowards(float& f, float to, bool all) const {
        if (f == to) {
            return false;
        }
        if (all || !(f > 0.0f)) {
            f = to;
        } else if (f < to) {
            const float up = f * stepUp;
            f = up < to ? up : to;
        } else {
            const float down = f * stepDown;
            f = down > to ? down : to;
        }
        return true;
    }
};

// The glide's design steps for a block that designs its sections itself, the same for its
// lane form and its plain form. Controls store the frequencies (readFrequencies) under their
// design counter; design(hz) designs the block's sections at hz.
template <typename Controls, typename Design>
bool glideDesignStep(FrequencyGlide& glide, Controls& c, Design design) {
    const bool moved = glide.step(c.designs, [&c](float* hz) { c.readFrequencies(hz); });
    if (moved) {
        design(glide.now);
    }
    return moved;
}
// After a set-up for a new rate, with the states cleared: designed at once for this rate, also
// where the frequencies stay as they were, and still jumping to a change that comes before
// the first sample.
template <typename Controls, typename Design>
void glideDesignAfresh(FrequencyGlide& glide, Controls& c, Design design) {
    glideDesignStep(glide, c, design);
    design(glide.now);
    glide.restart();
}
