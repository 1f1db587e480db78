// The unprocessed path the host shield falls back to: inputs copied to outputs, silence
// without input, in-place buffers left as they are.
#include <gtest/gtest.h>

#include <vector>

#include "plugin/audio_frame.h"

namespace {

TEST(PassThrough, CopiesOrSilencesAsTheBuffersAllow) {
    constexpr int frames = 16;
    struct Case {
        const char* what;
        bool input;
        bool secondInput;
        bool inPlace;
        int numOutputs;
        std::vector<float> wantL, wantR;
    };
    // The marker 7.0 is neither an input value nor silence, so an output left unwritten differs
    // from one that was zeroed.
    const std::vector<float> left(frames, 0.25f), right(frames, -0.5f), zeros(frames, 0.0f),
        untouched(frames, 7.0f);
    const Case cases[] = {
        {"stereo", true, true, false, 2, left, right},
        {"in place", true, true, true, 2, left, right},
        {"mono input feeds both", true, false, false, 2, left, left},
        {"no input: silence", false, false, false, 2, zeros, zeros},
        {"one output", true, true, false, 1, left, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Buffers are rebuilt for each case, so nothing written in one reaches the next.
        std::vector<float> inL = left, inR = right, outL(frames, 7.0f), outR(frames, 7.0f);
        float* inputs[2] = {inL.data(), c.secondInput ? inR.data() : nullptr};
        float* outputs[2] = {outL.data(), outR.data()};
        float** in = c.input ? inputs : nullptr;
        // In place, both arguments are the same pointer array, so the results are checked in inL
        // and inR.
        float** out = c.inPlace ? inputs : outputs;
        passThrough(in, out, 2, c.numOutputs, frames);
        EXPECT_EQ(c.inPlace ? inL : outL, c.wantL);
        EXPECT_EQ(c.inPlace ? inR : outR, c.wantR);
    }
    std::vector<float> outL(frames, 7.0f);
    float* outputs[2] = {outL.data(), nullptr};
    // Zero frames with a null second output, then no output array at all: both calls must return
    // normally, and the marker in outL shows that the zero-frame call wrote nothing.
    passThrough(nullptr, outputs, 2, 2, 0);
    passThrough(nullptr, nullptr, 2, 2, frames);
    EXPECT_EQ(outL, untouched);
}

}  // namespace
