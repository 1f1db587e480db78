/*
 * Grows a side signal from the mid of each band lane: two chains of four allpass sections and a
 * pair of detuned voices read the mid, and their output is mixed back into mid and side. A piece
 * is taken section by section when its plan fixes which bands spread, otherwise sample by sample,
 * and both ways use the same mix. The chains and the voices' line keep state between calls, so
 * samples must arrive in order, and both must read the mid before the mix overwrites it.
 */
#include "dsp/band/spread_stage.h"

#include "dsp/band/band_constants.h"
#include "dsp/wide/modulated_allpass_wide.h"

namespace {

constexpr const SharedVoicing& v = bandVoicing;

}   // namespace

// Everything is linear in the spread. At s = 0 the three wet factors are 0 and the dry factor is
// 1, so mix would leave mid and side as they were.
inline __attribute__((always_inline)) SpreadStage::Factors SpreadStage::spreadFactors(Float4 s) {
    return {v.spreadSideVoices * s, v.spreadSideDiffuse * s, v.spreadMidVoices * s,
            1.0f - v.spreadMidDryLoss * s};
}

// The voices are folded like a stereo pair: half their difference goes to the side, half their sum
// to the mid. With up = 0.4 and down = 0.2 the side gains 0.1 times sideVoices and the mid takes
// 0.3 times midVoices. The side keeps its full dry level, while the mid's is scaled by midDry.
template <bool everyLane>
inline __attribute__((always_inline)) void SpreadStage::mix(Mask4 spreading, const Factors& f,
                                                            Float4 up, Float4 down, Float4 diffuse,
                                                            Float4& mid, Float4& side) {
    side = where<everyLane>(
        spreading, side + ((up - down) * 0.5f * f.sideVoices + f.sideDiffuse * diffuse), side);
    mid = where<everyLane>(spreading, (down + up) * 0.5f * f.midVoices + f.midDry * mid, mid);
}

template <bool everyLane>
inline __attribute__((always_inline)) void SpreadStage::mixDiffused(Mask4 spreading,
                                                                    const Factors& f,
                                                                    const Diffused& given,
                                                                    BandSample& step) {
    mix<everyLane>(spreading, f, given.up, given.down, given.diffuse, step.mid, step.side);
}

void SpreadStage::setupLane(int b, const BandDesign& design) {
    for (int i = 0; i < 4; ++i) {
        chainA[i].setupLane(b, design.chainA[i]);
        chainB[i].setupLane(b, design.chainB[i]);
    }
    voices.setupLane(b, design.voices);
}

void SpreadStage::clear() {
    for (int i = 0; i < 4; ++i) {
        chainA[i].clear();
        chainB[i].clear();
    }
    voices.clear();
}

// The sign of plan.spreadBits picks the path: positive is a fixed set of spreading bands, zero
// means none spread, and a negative value leaves the choice to step at each sample. frames must
// not exceed bandPieceFrames, the size of the piece's buffers.
void SpreadStage::run(const BandPlan& plan, BandSample* steps, int frames, bool useWide) {
    if (plan.spreadBits > 0) {
        DiffusedPiece piece;
        // Must come before the mixing loops, which replace the mid that the chains and voices
        // read.
        diffusePiece(plan.activeBits, plan.spreadBits, steps, frames, useWide, plan.wider, piece);
        const Mask4 spreading = maskOfBits(plan.spreadBits);
        if (plan.settled) {
            // Every sample has the same spread, so the same factors.
            const Factors f = spreadFactors(steps[0].spread);
            if (plan.spreadBits == allBandBits) {
                for (int n = 0; n < frames; ++n) {
                    mixDiffused<true>(spreading, f, piece.at(n), steps[n]);
                }
            } else {
                for (int n = 0; n < frames; ++n) {
                    mixDiffused<false>(spreading, f, piece.at(n), steps[n]);
                }
            }
        } else if (plan.spreadBits == allBandBits) {
            for (int n = 0; n < frames; ++n) {
                // The spread may differ from sample to sample here, so stepLanes works out the
                // factors anew each time. Its diffused form leaves the voices alone, since
                // diffusePiece has already fed them this sample.
                stepLanes<true, true>(allBandBits, spreading, allBandBits, steps[n], piece.at(n));
            }
        } else {
            for (int n = 0; n < frames; ++n) {
                stepLanes<false, true>(plan.activeBits, spreading, plan.spreadBits, steps[n],
                                       piece.at(n));
            }
        }
    } else if (plan.spreadBits == 0 && plan.activeBits == allBandBits) {
        // No band spreads in the piece: the voices' line only takes the mid signal.
        voices.writeRun(frames, [&](int n) { return steps[n].mid; });
    } else if (plan.spreadBits == 0) {
        const Mask4 active = maskOfBits(plan.activeBits);
        // Some bands are muted, so the line is written sample by sample under the active mask. No
        // lane spreads, and up and down are dropped.
        for (int n = 0; n < frames; ++n) {
            Float4 up{};
            Float4 down{};
            voices.process(active, plan.activeBits, Mask4{}, 0, steps[n].mid, up, down);
        }
    } else {
        for (int n = 0; n < frames; ++n) {
            step(plan.activeBits, steps[n]);
        }
    }
}

void SpreadStage::step(int activeBits, BandSample& step) {
    if (activeBits == 0) {
        return;
    }
    // The comparison is strict: a spread equal to activeAbove does not spread. The result is a
    // subset of activeBits, so full spreadBits also means that every band is active.
    const Mask4 spreading = maskOfBits(activeBits) & (step.spread > v.activeAbove);
    const int spreadBits = laneBits(spreading);
    if (spreadBits == allBandBits) {
        // The empty Diffused is not read: without the diffused flag, stepLanes runs the chains and
        // voices itself.
        stepLanes<true>(activeBits, spreading, spreadBits, step, Diffused{});
    } else {
        stepLanes<false>(activeBits, spreading, spreadBits, step, Diffused{});
    }
}

void SpreadStage::diffusePiece(int activeBits, int spreadBits, const BandSample* steps, int frames,
                               bool useWide, bool wider, DiffusedPiece& piece) {
    Float4 mid[bandPieceFrames];
    // Both chains start from the same mid, sample 3 filling slots 6 and 7. The wide path works on
    // these slots in place; the separate mid array stays dry for the voices.
    for (int n = 0; n < frames; ++n) {
        mid[n] = steps[n].mid;
        piece.chains[2 * n] = mid[n];
        piece.chains[2 * n + 1] = mid[n];
    }
    if (useWide) {
        diffuseWide(frames, spreadBits, wider, piece);
    } else {
        diffuseNarrow(mid, frames, spreadBits, piece);
    }
    // The voices' line takes the mid signal too, from every running lane.
    if (activeBits == allBandBits) {
        // Only the active bands must be complete for the run form; spreadBits may still be a
        // subset.
        voices.processRun(mid, piece.up, piece.down, frames, spreadBits, useWide, wider);
    } else {
        const Mask4 active = maskOfBits(activeBits);
        const Mask4 spreading = maskOfBits(spreadBits);
        for (int n = 0; n < frames; ++n) {
            voices.process(active, activeBits, spreading, spreadBits, mid[n], piece.up[n],
                           piece.down[n]);
        }
    }
}

void SpreadStage::diffuseNarrow(const Float4* mid, int frames, int spreadBits,
                                DiffusedPiece& piece) {
    Float4 a[bandPieceFrames];
    Float4 b[bandPieceFrames];
    for (int n = 0; n < frames; ++n) {
        a[n] = mid[n];
        b[n] = mid[n];
    }
    // Two sections of each chain at a time: the places of all four, then each section's
    // reads and writes in chain order.
    using ReadPoint = ModulatedAllpassLanes::Lines::ReadPoint;
    ReadPoint places[4][ModulatedAllpassLanes::maxRunFrames];
    for (int i = 0; i < 4; i += 2) {
        // The order here fixes the index into places: section i + j of chain A has row 2 * j, that
        // of chain B row 2 * j + 1.
        ModulatedAllpassLanes* const sections[4] = {&chainA[i], &chainB[i], &chainA[i + 1],
                                                    &chainB[i + 1]};
        ModulatedAllpassLanes::findReadPoints(sections, places, frames, spreadBits);
        for (int j = 0; j < 2; ++j) {
            // Each section overwrites its buffer with its output, which is the next section's
            // input, so j must ascend.
            chainA[i + j].readRun(places[2 * j], a, frames, spreadBits);
            chainB[i + j].readRun(places[2 * j + 1], b, frames, spreadBits);
        }
    }
    for (int n = 0; n < frames; ++n) {
        piece.chains[2 * n] = a[n];
        piece.chains[2 * n + 1] = b[n];
    }
}

void SpreadStage::diffuseWide(int frames, int spreadBits, bool wider, DiffusedPiece& piece) {
    // All eight sections' places at once, their oscillators side by side, then each pair's
    // reads and writes in chain order.
    PairReadPoints places[placedPairs][ModulatedAllpassLanes::maxRunFrames];
    ModulatedAllpassLanes* const sections[placedSections] = {&chainA[0], &chainB[0], &chainA[1],
                                                             &chainB[1], &chainA[2], &chainB[2],
                                                             &chainA[3], &chainB[3]};
    // Eight floats per sample: chain A's four lanes, then chain B's.
    float* const x = reinterpret_cast<float*>(piece.chains);
    if (wider) {
        // The reads need the places and farBits of the same search, so the two calls stay paired
        // within each branch.
        const int farBits = findReadPointsWider(sections, places, frames, spreadBits);
        readChainsWider(sections, places, x, frames, spreadBits, farBits);
    } else {
        const int farBits = findReadPointsWide(sections, places, frames, spreadBits);
        readChainsWide(sections, places, x, frames, spreadBits, farBits);
    }
}

template <bool everyLane, bool diffused>
inline __attribute__((always_inline)) void SpreadStage::stepLanes(int activeBits, Mask4 spreading,
                                                                  int spreadBits, BandSample& step,
                                                                  const Diffused& given) {
    const Mask4 active = maskOfBits(activeBits);
    const Float4 spreadValue = step.spread;
    Float4 mid = step.mid;
    Float4 side = step.side;

    // 6. Mono spread; the voices' line is written by every running lane.
    Float4 up{};
    Float4 down{};
    if (spreadBits != 0) {
        Float4 diffuse{};
        if constexpr (diffused) {
            diffuse = given.diffuse;
            up = given.up;
            down = given.down;
        } else {
            Float4 a = mid;
            Float4 b = mid;
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i) {
                a = chainA[i].process(spreading, spreadBits, a);
                b = chainB[i].process(spreading, spreadBits, b);
            }
            // Only what differs between the chains survives; where a equals b, nothing is added to
            // the side.
            diffuse = (a - b) * 0.5f;
            voices.process(active, activeBits, spreading, spreadBits, mid, up, down);
        }
        mix<everyLane>(spreading, spreadFactors(spreadValue), up, down, diffuse, mid, side);
    } else {
        // Nothing spreads, but the line still takes the mid, so that a band that starts to spread
        // later finds recent signal there.
        voices.process(active, activeBits, spreading, 0, mid, up, down);
    }

    step.mid = mid;
    step.side = side;
}
