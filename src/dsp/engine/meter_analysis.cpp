#include "dsp/engine/meter_analysis.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <new>

#include "dsp/wide/biquad_pair_wide.h"
#include "dsp/blocks/setup_math.h"

namespace {

constexpr int groupCount = meterGroupCount;
constexpr float peakHold = meterPeakHold;
constexpr float levelHold = meterLevelHold;
constexpr float levelFallPerTick = 0.88f;
constexpr float peakFallPerTick = 0.92f;

}   // namespace

void MeterReadings::setupBands() {
    const float logLow = setupLog10(30.0f);
    const float logHigh = setupLog10(18000.0f);
    for (int i = 0; i < meterBandCount; ++i) {
        const float exponent = logLow + (static_cast<float>(i) / 31.0f) * (logHigh - logLow);
        bandFrequencyHz[i] = setupPow(10.0f, exponent);
    }
}

void MeterAnalysis::setup(float sampleRate) {
    setupBands();
    // Every bank is designed for the full rate, although each band's sections advance only
    // on every fourth sample (see processSample).
    for (auto& bank : analyzerLanes) {
        for (int q = 0; q < bandQuads; ++q) {
            Biquad sections[4];
            for (int k = 0; k < 4; ++k) {
                designBandPass(sections[k], bandFrequencyHz[4 * q + k], sampleRate);
            }
            bank[q].copyCoefficients(sections[0], sections[1], sections[2], sections[3]);
        }
    }
    clearReadings();
}

inline __attribute__((always_inline)) void MeterReadings::Window::follow(SharedFloat& correlation,
                                                                         float outL, float outR) {
    count += 1;
    sumRR += outR * outR;
    sumLR += outL * outR;
    sumLL += outL * outL;
    if (count >= correlationWindowSamples) {
        float c = sumLR / (std::sqrt(sumRR * sumLL) + 1e-9f);
        c = c < 1.0f ? c : 1.0f;   // an overflowing window (inf / inf = NaN) reads as 1
        c = c > -1.0f ? c : -1.0f;
        const float previous = correlation.load();
        correlation = previous + (c - previous) * 0.25f;
        sumLR = sumLL = sumRR = 0.0f;
        count = 0;
    }
}

inline __attribute__((always_inline)) void MeterReadings::followWindow(float outL, float outR) {
    Window window{sumLR, sumLL, sumRR, windowCount};
    window.follow(correlation, outL, outR);
    sumLR = window.sumLR;
    sumLL = window.sumLL;
    sumRR = window.sumRR;
    windowCount = window.count;
}

int MeterReadings::followOutput(float outL, float outR) {
    followWindow(outL, outR);
    peakLeft = std::max(peakLeft.load() * peakHold, std::fabs(outL));
    peakRight = std::max(peakRight.load() * peakHold, std::fabs(outR));

    // The counter wraps instead of overflowing (undefined for a signed type) after about
    // twelve hours at 48 kHz; 2^32 is a multiple of four, so the groups keep their turn.
    analyzerCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(analyzerCounter) + 1u);
    return analyzerCounter & (groupCount - 1);
}

inline __attribute__((always_inline)) void MeterAnalysis::analyseQuad(int q, float inL, float inR,
                                                                      float outL, float outR) {
    const Float4 vL = analyzerLanes[0][q].process(splat(inL));
    const Float4 vR = analyzerLanes[1][q].process(splat(inR));
    const Float4 wL = analyzerLanes[2][q].process(splat(outL));
    const Float4 wR = analyzerLanes[3][q].process(splat(outR));
    const Float4 inNow = (abs(vL) + abs(vR)) * 0.5f;
    const Float4 outNow = (abs(wL) + abs(wR)) * 0.5f;
    const int b = 4 * q;
    const Float4 inHeld{inputLevel[b].load(), inputLevel[b + 1].load(), inputLevel[b + 2].load(),
                        inputLevel[b + 3].load()};
    const Float4 outHeld{outputLevel[b].load(), outputLevel[b + 1].load(),
                         outputLevel[b + 2].load(), outputLevel[b + 3].load()};
    const Float4 in = maxOf(inHeld * levelHold, inNow);
    const Float4 out = maxOf(outHeld * levelHold, outNow);
    for (int k = 0; k < 4; ++k) {
        inputLevel[b + k] = in[k];
        outputLevel[b + k] = out[k];
    }
}

void MeterAnalysis::processSample(float inL, float inR, float outL, float outR) {
    const int firstQuad = meterBandsPerSample / 4 * followOutput(outL, outR);
    for (int q = firstQuad; q < firstQuad + meterBandsPerSample / 4; ++q) {
        analyseQuad(q, inL, inR, outL, outR);
    }
}

void MeterAnalysis::processChunk(const float* inL, const float* inR, const float* outL,
                                 const float* outR, int frames, bool useWide, bool useWider) {
    if (frames <= 0) {
        return;
    }
    if (useWide && useWider) {
        processChunkWider(inL, inR, outL, outR, frames);
        return;
    }
    if (useWide) {
        processChunkWide(inL, inR, outL, outR, frames);
        return;
    }
    float left = peakLeft.load();
    float right = peakRight.load();
    for (int k = 0; k < frames; ++k) {
        followWindow(outL[k], outR[k]);
        left = std::max(left * peakHold, std::fabs(outL[k]));
        right = std::max(right * peakHold, std::fabs(outR[k]));
    }
    peakLeft = left;
    peakRight = right;
    const std::uint32_t counterBefore = static_cast<std::uint32_t>(analyzerCounter);
    analyzerCounter = static_cast<std::int32_t>(counterBefore + static_cast<std::uint32_t>(frames));

    // Sample k analyses group (counterBefore + k + 1) & 3. Each quad runs its own samples in
    // order, which is all its sections and levels see of the sample-by-sample order.
    for (int q = 0; q < bandQuads; ++q) {
        const std::uint32_t group = static_cast<std::uint32_t>(q / (meterBandsPerSample / 4));
        const int firstSample = static_cast<int>((group - counterBefore - 1u) & (groupCount - 1));
        if (firstSample >= frames) {
            continue;
        }
        const int b = 4 * q;
        Float4 in{inputLevel[b].load(), inputLevel[b + 1].load(), inputLevel[b + 2].load(),
                  inputLevel[b + 3].load()};
        Float4 out{outputLevel[b].load(), outputLevel[b + 1].load(), outputLevel[b + 2].load(),
                   outputLevel[b + 3].load()};
        // The quad's four sections run as copies the compiler keeps in registers for the
        // chunk (filtering into buffers instead costs about 40 instructions a sample more),
        // and hand their states back at its end.
        BiquadLanes banks[4] = {analyzerLanes[0][q], analyzerLanes[1][q], analyzerLanes[2][q],
                                analyzerLanes[3][q]};
        for (int k = firstSample; k < frames; k += groupCount) {
            const Float4 vL = banks[0].process(splat(inL[k]));
            const Float4 vR = banks[1].process(splat(inR[k]));
            const Float4 wL = banks[2].process(splat(outL[k]));
            const Float4 wR = banks[3].process(splat(outR[k]));
            in = maxOf(in * levelHold, (abs(vL) + abs(vR)) * 0.5f);
            out = maxOf(out * levelHold, (abs(wL) + abs(wR)) * 0.5f);
        }
        for (int bank = 0; bank < 4; ++bank) {
            analyzerLanes[bank][q].takeStates(banks[bank]);
        }
        for (int k = 0; k < 4; ++k) {
            inputLevel[b + k] = in[k];
            outputLevel[b + k] = out[k];
        }
    }
}

namespace {

using wide::BiquadPair;
using wide::Float8;

// Whether two sets of sections hold the same coefficients and states, bit for bit. Compared
// inline, member by member: the C runtime's memcmp (a call, and byte by byte in some runtimes)
// cost about as much as the rest of a bypassed chunk's meter.
bool sameBits(const BiquadLanes& a, const BiquadLanes& b) {
    const Float4 BiquadLanes::*const members[] = {&BiquadLanes::b0, &BiquadLanes::b1,
                                                  &BiquadLanes::b2, &BiquadLanes::a1,
                                                  &BiquadLanes::a2, &BiquadLanes::z1,
                                                  &BiquadLanes::z2};
    static_assert(sizeof(BiquadLanes) == sizeof members / sizeof members[0] * sizeof(Float4));
    Mask4 differing{};
    for (const auto member : members) {
        differing |= std::bit_cast<Mask4>(a.*member) ^ std::bit_cast<Mask4>(b.*member);
    }
    return laneBits(differing != 0) == 0;
}

// BiquadPair::process for the analysers' band-pass sections, whose b1 is +0: b1·x adds only
// a zero to -a1·y, so z1 comes out the same but, where it is zero, for the zero's sign. A
// zero of either sign then gives the same values but zeros' signs from here on, and the
// levels take magnitudes, so every reading keeps its bits. (A non-finite output sample,
// which could tell the difference, makes the block a runaway, which clears the analysis.)
VZ_WIDE_INLINE inline Float8 bandPass(BiquadPair& s, Float8 x) {
    const Float8 y = s.b0 * x + s.z1;
    s.z1 = s.z2 - s.a1 * y;
    s.z2 = s.b2 * x - s.a2 * y;
    return y;
}

VZ_WIDE_INLINE inline Float8 abs8(Float8 x) {
    return (Float8)((__m256i)x & _mm256_set1_epi32(0x7fffffff));
}
// maxOf on eight lanes.
VZ_WIDE_INLINE inline Float8 maxOf8(Float8 a, Float8 b) {
    return (Float8)_mm256_max_ps((__m256)b, (__m256)a);
}

}   // namespace

void MeterAnalysis::processChunkWide(const float* inL, const float* inR, const float* outL,
                                     const float* outR, int frames) {
    constexpr int quadsPerGroup = meterBandsPerSample / 4;
    static_assert(quadsPerGroup == 2 && groupCount == 4, "a group of bands fills one register");
    const std::uint32_t counterBefore = static_cast<std::uint32_t>(analyzerCounter);
    analyzerCounter = static_cast<std::int32_t>(counterBefore + static_cast<std::uint32_t>(frames));
    // Sample k analyses group (counterBefore + k + 1) & 3, so sample 4r + j of the chunk
    // analyses the group in slot j. The section of a group and bank is its quads 2g and
    // 2g+1 side by side: the eight bands a sample analyses.
    int groupOf[groupCount];
    struct Working {
        BiquadPair sections[groupCount][4];
        Float8 in[groupCount];
        Float8 out[groupCount];
    };
    // On the stack at a 32-byte boundary of its own: GCC keeps the Win64 stack only 16-byte
    // aligned, and the 256-bit values there that straddle a cache line cost the Windows
    // build about a tenth of the meter's time.
    alignas(16) unsigned char storage[sizeof(Working) + 16];
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(storage);
    Working& working = *new (storage + ((32 - at % 32) % 32)) Working;
    auto& sections = working.sections;
    auto& in = working.in;
    auto& out = working.out;
    for (int j = 0; j < groupCount; ++j) {
        const int g = static_cast<int>((counterBefore + 1u + static_cast<std::uint32_t>(j)) &
                                       (groupCount - 1));
        groupOf[j] = g;
        for (int bank = 0; bank < 4; ++bank) {
            sections[j][bank] =
                BiquadPair::of(analyzerLanes[bank][2 * g], analyzerLanes[bank][2 * g + 1]);
        }
        for (int k = 0; k < meterBandsPerSample; ++k) {
            in[j][k] = inputLevel[meterBandsPerSample * g + k].load();
            out[j][k] = outputLevel[meterBandsPerSample * g + k].load();
        }
    }
    float left = peakLeft.load();
    float right = peakRight.load();
    Window window{sumLR, sumLL, sumRR, windowCount};

    const auto follow = [&](int k) VZ_WIDE_INLINE {
        window.follow(correlation, outL[k], outR[k]);
        left = std::max(left * peakHold, std::fabs(outL[k]));
        right = std::max(right * peakHold, std::fabs(outR[k]));
    };
    // Where the output is the input (bypass) and the output banks stand exactly where the
    // input banks stand, both compute the same bits: the input banks' results serve both.
    bool mirrored = inL == outL && inR == outR;
    for (int q = 0; q < bandQuads && mirrored; ++q) {
        mirrored = sameBits(analyzerLanes[0][q], analyzerLanes[2][q]) &&
                   sameBits(analyzerLanes[1][q], analyzerLanes[3][q]);
    }
    const auto analyse = [&](int j, int k, bool mirror) VZ_WIDE_INLINE {
        BiquadPair* s = sections[j];
        const Float8 vL = bandPass(s[0], (Float8)_mm256_set1_ps(inL[k]));
        const Float8 vR = bandPass(s[1], (Float8)_mm256_set1_ps(inR[k]));
        const Float8 inNow = (abs8(vL) + abs8(vR)) * 0.5f;
        in[j] = maxOf8(in[j] * levelHold, inNow);
        if (mirror) {
            out[j] = maxOf8(out[j] * levelHold, inNow);
            return;
        }
        const Float8 wL = bandPass(s[2], (Float8)_mm256_set1_ps(outL[k]));
        const Float8 wR = bandPass(s[3], (Float8)_mm256_set1_ps(outR[k]));
        out[j] = maxOf8(out[j] * levelHold, (abs8(wL) + abs8(wR)) * 0.5f);
    };
    // Sample 4r + j analyses slot j: the four slots of a round are independent, so their
    // chains overlap, and the peaks and the window run beside them.
    const int whole = frames - frames % groupCount;
    // The rounds with `mirrored` known, once for the chunk.
    const auto rounds = [&](bool mirror) VZ_WIDE_INLINE {
        for (int base = 0; base < whole; base += groupCount) {
#pragma GCC unroll 4
            for (int j = 0; j < groupCount; ++j) {
                follow(base + j);
                analyse(j, base + j, mirror);
            }
        }
    };
    if (mirrored) {
        rounds(true);
    } else {
        rounds(false);
    }
    for (int k = whole; k < frames; ++k) {
        follow(k);
        analyse(k - whole, k, mirrored);
    }

    peakLeft = left;
    peakRight = right;
    sumLR = window.sumLR;
    sumLL = window.sumLL;
    sumRR = window.sumRR;
    windowCount = window.count;
    for (int j = 0; j < groupCount; ++j) {
        const int g = groupOf[j];
        if (mirrored) {
            sections[j][2] = sections[j][0];
            sections[j][3] = sections[j][1];
        }
        for (int bank = 0; bank < 4; ++bank) {
            sections[j][bank].giveStates(analyzerLanes[bank][2 * g],
                                         analyzerLanes[bank][2 * g + 1]);
        }
        for (int k = 0; k < meterBandsPerSample; ++k) {
            inputLevel[meterBandsPerSample * g + k] = in[j][k];
            outputLevel[meterBandsPerSample * g + k] = out[j][k];
        }
    }
}

namespace {

using Float16 = float __attribute__((vector_size(64)));

VZ_WIDER_INLINE inline Float8 lowEight(Float16 v) {
    return __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7);
}
VZ_WIDER_INLINE inline Float8 highEight(Float16 v) {
    return __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
}
VZ_WIDER_INLINE inline Float16 joinedEights(Float8 low, Float8 high) {
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// Two BiquadPairs in one 512-bit register, the first in the low half; bandPass on both.
struct BandPassPairs {
    Float16 b0, b2, a1, a2, z1, z2;

    VZ_WIDER_INLINE static BandPassPairs of(const BiquadPair& a, const BiquadPair& b) {
        return {joinedEights(a.b0, b.b0), joinedEights(a.b2, b.b2), joinedEights(a.a1, b.a1),
                joinedEights(a.a2, b.a2), joinedEights(a.z1, b.z1), joinedEights(a.z2, b.z2)};
    }
    VZ_WIDER_INLINE void giveStates(BiquadPair& a, BiquadPair& b) const {
        a.z1 = lowEight(z1);
        b.z1 = highEight(z1);
        a.z2 = lowEight(z2);
        b.z2 = highEight(z2);
    }
    VZ_WIDER_INLINE Float16 process(Float16 x) {
        const Float16 y = b0 * x + z1;
        z1 = z2 - a1 * y;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

VZ_WIDER_INLINE inline Float16 abs16(Float16 x) {
    using Int16 = std::int32_t __attribute__((vector_size(64)));
    return (Float16)((Int16)x & 0x7fffffff);
}

// The two channels' samples k, each in a half.
VZ_WIDER_INLINE inline Float16 channelsAt(const float* left, const float* right, int k) {
    return Float16{left[k],  left[k],  left[k],  left[k],  left[k],  left[k],  left[k],  left[k],
                   right[k], right[k], right[k], right[k], right[k], right[k], right[k], right[k]};
}

}   // namespace

void MeterAnalysis::processChunkWider(const float* inL, const float* inR, const float* outL,
                                      const float* outR, int frames) {
    constexpr int quadsPerGroup = meterBandsPerSample / 4;
    static_assert(quadsPerGroup == 2 && groupCount == 4, "a group of bands fills one register");
    const std::uint32_t counterBefore = static_cast<std::uint32_t>(analyzerCounter);
    analyzerCounter = static_cast<std::int32_t>(counterBefore + static_cast<std::uint32_t>(frames));
    // Sample k analyses group (counterBefore + k + 1) & 3, so sample 4r + j of the chunk
    // analyses the group in slot j. The section of a group and bank is its quads 2g and
    // 2g+1 side by side: the eight bands a sample analyses.
    int groupOf[groupCount];
    struct Working {
        BiquadPair sections[groupCount][4];
        BandPassPairs both[groupCount][2];
        Float8 in[groupCount];
        Float8 out[groupCount];
    };
    // At a 64-byte boundary of its own, as processChunkWide places its values at 32.
    alignas(16) unsigned char storage[sizeof(Working) + 48];
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(storage);
    Working& working = *new (storage + ((64 - at % 64) % 64)) Working;
    auto& sections = working.sections;
    auto& in = working.in;
    auto& out = working.out;
    auto& both = working.both;
    for (int j = 0; j < groupCount; ++j) {
        const int g = static_cast<int>((counterBefore + 1u + static_cast<std::uint32_t>(j)) &
                                       (groupCount - 1));
        groupOf[j] = g;
        for (int bank = 0; bank < 4; ++bank) {
            sections[j][bank] =
                BiquadPair::of(analyzerLanes[bank][2 * g], analyzerLanes[bank][2 * g + 1]);
        }
        for (int k = 0; k < meterBandsPerSample; ++k) {
            in[j][k] = inputLevel[meterBandsPerSample * g + k].load();
            out[j][k] = outputLevel[meterBandsPerSample * g + k].load();
        }
    }
    float left = peakLeft.load();
    float right = peakRight.load();
    Window window{sumLR, sumLL, sumRR, windowCount};

    const auto follow = [&](int k) VZ_WIDER_INLINE {
        window.follow(correlation, outL[k], outR[k]);
        left = std::max(left * peakHold, std::fabs(outL[k]));
        right = std::max(right * peakHold, std::fabs(outR[k]));
    };
    // Where the output is the input (bypass) and the output banks stand exactly where the
    // input banks stand, both compute the same bits: the input banks' results serve both.
    bool mirrored = inL == outL && inR == outR;
    for (int q = 0; q < bandQuads && mirrored; ++q) {
        mirrored = sameBits(analyzerLanes[0][q], analyzerLanes[2][q]) &&
                   sameBits(analyzerLanes[1][q], analyzerLanes[3][q]);
    }
    for (int j = 0; j < groupCount; ++j) {
        both[j][0] = BandPassPairs::of(sections[j][0], sections[j][1]);
        both[j][1] = BandPassPairs::of(sections[j][2], sections[j][3]);
    }
    const auto analyse = [&](int j, int k, bool mirror) VZ_WIDER_INLINE {
        const Float16 v = abs16(both[j][0].process(channelsAt(inL, inR, k)));
        const Float8 inNow = (lowEight(v) + highEight(v)) * 0.5f;
        in[j] = maxOf8(in[j] * levelHold, inNow);
        if (mirror) {
            out[j] = maxOf8(out[j] * levelHold, inNow);
            return;
        }
        const Float16 w = abs16(both[j][1].process(channelsAt(outL, outR, k)));
        out[j] = maxOf8(out[j] * levelHold, (lowEight(w) + highEight(w)) * 0.5f);
    };
    // Sample 4r + j analyses slot j: the four slots of a round are independent, so their
    // chains overlap, and the peaks and the window run beside them.
    const int whole = frames - frames % groupCount;
    // The rounds with `mirrored` known, once for the chunk.
    const auto rounds = [&](bool mirror) VZ_WIDER_INLINE {
        for (int base = 0; base < whole; base += groupCount) {
#pragma GCC unroll 4
            for (int j = 0; j < groupCount; ++j) {
                follow(base + j);
                analyse(j, base + j, mirror);
            }
        }
    };
    if (mirrored) {
        rounds(true);
    } else {
        rounds(false);
    }
    for (int k = whole; k < frames; ++k) {
        follow(k);
        analyse(k - whole, k, mirrored);
    }

    peakLeft = left;
    peakRight = right;
    sumLR = window.sumLR;
    sumLL = window.sumLL;
    sumRR = window.sumRR;
    windowCount = window.count;
    for (int j = 0; j < groupCount; ++j) {
        both[j][0].giveStates(sections[j][0], sections[j][1]);
        both[j][1].giveStates(sections[j][2], sections[j][3]);
    }
    for (int j = 0; j < groupCount; ++j) {
        const int g = groupOf[j];
        if (mirrored) {
            sections[j][2] = sections[j][0];
            sections[j][3] = sections[j][1];
        }
        for (int bank = 0; bank < 4; ++bank) {
            sections[j][bank].giveStates(analyzerLanes[bank][2 * g],
                                         analyzerLanes[bank][2 * g + 1]);
        }
        for (int k = 0; k < meterBandsPerSample; ++k) {
            inputLevel[meterBandsPerSample * g + k] = in[j][k];
            outputLevel[meterBandsPerSample * g + k] = out[j][k];
        }
    }
}

void MeterReadings::decaySilentBlock() {
    // Below 2e-4 (about -74 dB) a peak is dropped, so the meters come to rest at zero.
    for (SharedFloat* peak : {&peakLeft, &peakRight}) {
        const float decayed = peak->load() * 0.9f;
        *peak = decayed < 2e-4f ? 0.0f : decayed;
    }
}

void MeterAnalysis::clearReadings() {
    clearValues();
    for (auto& bank : analyzerLanes) {
        for (BiquadLanes& quad : bank) {
            quad.clear();
        }
    }
}

void MeterReadings::clearValues() {
    for (int b = 0; b < meterBandCount; ++b) {
        inputLevel[b] = 0.0f;
        outputLevel[b] = 0.0f;
    }
    correlation = 1.0f;
    peakLeft = 0.0f;
    peakRight = 0.0f;
    sumLR = sumLL = sumRR = 0.0f;
    windowCount = 0;
    analyzerCounter = 0;
}

void MeterReadings::decayReadings() {
    for (int b = 0; b < meterBandCount; ++b) {
        inputLevel[b] = inputLevel[b].load() * levelFallPerTick;
        outputLevel[b] = outputLevel[b].load() * levelFallPerTick;
    }
    peakLeft = peakLeft.load() * peakFallPerTick;
    peakRight = peakRight.load() * peakFallPerTick;
}
