/*
 * Defines the factory sounds and turns one row into the settings the engine and the A/B slots work
 * with. A row reaches the engine by two paths: AbSlots::start converts rows 0 and 1 here in one
 * go, while presetParameterValues turns a row into normalised parameter values that are scaled
 * when they are written. Both paths must give the same sound, so a change of unit in the table has
 * to be made in both. Reordering rows changes program numbers, and a change to the first two also
 * changes what the slots start with.
 */
#include "factory_presets.h"

// Program number = row. Phase recovery is 1 in every preset but the transparent one, and
// only "Mastering Subtle Lift" blends in the dry signal.
const FactoryPreset factoryPresets[factoryPresetCount] = {
    {u"Init Transparent", {{0.5f, 0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f, 0.0f, 0.0f}}, 260.0f, 4000.0f, 100.0f, 0, 1.0f, 0.0f},
    {u"Mastering Wide Silk", {{0.45f, 0.05f, 0.0f, 1.0f, 0.0f}, {0.62f, 0.14f, 0.18f, 1.0f, 0.0f}, {0.78f, 0.2f, 0.22f, 1.0f, 0.0f}}, 240.0f, 4200.0f, 95.0f, 1, 1.0f, 0.0f},
    {u"Vocal Air Double", {{0.42f, 0.06f, 0.12f, 1.0f, 0.0f}, {0.66f, 0.28f, 0.56f, 1.0f, 0.0f}, {0.78f, 0.34f, 0.65f, 1.0f, 0.0f}}, 220.0f, 3800.0f, 120.0f, 1, 1.0f, 0.0f},
    {u"Acoustic Guitar Halo", {{0.35f, 0.12f, 0.1f, 1.0f, 0.0f}, {0.65f, 0.32f, 0.55f, 1.0f, 0.0f}, {0.8f, 0.38f, 0.65f, 1.0f, 0.0f}}, 260.0f, 3400.0f, 100.0f, 1, 1.0f, 0.0f},
    {u"Holographic Synth Pad", {{0.42f, 0.2f, 0.25f, 1.0f, 0.0f}, {0.82f, 0.48f, 0.72f, 1.0f, 0.0f}, {0.92f, 0.56f, 0.8f, 1.0f, 0.0f}}, 280.0f, 3600.0f, 110.0f, 1, 1.0f, 0.0f},
    {u"Mono-to-3D Stage", {{0.45f, 0.15f, 0.28f, 1.0f, 0.0f}, {0.68f, 0.35f, 0.75f, 1.0f, 0.0f}, {0.76f, 0.42f, 0.82f, 1.0f, 0.0f}}, 250.0f, 3500.0f, 110.0f, 1, 1.0f, 0.0f},
    {u"Club Tight Sub & Top", {{0.05f, 0.0f, 0.0f, 1.0f, 0.0f}, {0.62f, 0.12f, 0.2f, 1.0f, 0.0f}, {0.86f, 0.24f, 0.38f, 1.0f, 0.0f}}, 220.0f, 3800.0f, 145.0f, 1, 1.0f, 0.0f},
    {u"Drum Overhead Room", {{0.38f, 0.14f, 0.05f, 1.0f, 0.0f}, {0.64f, 0.3f, 0.28f, 1.0f, 0.0f}, {0.82f, 0.38f, 0.34f, 1.0f, 0.0f}}, 350.0f, 4000.0f, 90.0f, 1, 1.0f, 0.0f},
    {u"Front-to-Back Depth", {{0.45f, 0.35f, 0.1f, 1.0f, 0.0f}, {0.58f, 0.68f, 0.32f, 1.0f, 0.0f}, {0.64f, 0.78f, 0.38f, 1.0f, 0.0f}}, 300.0f, 3200.0f, 100.0f, 1, 1.0f, 0.0f},
    {u"Intimate Piano Stage", {{0.46f, 0.18f, 0.15f, 1.0f, 0.0f}, {0.64f, 0.32f, 0.4f, 1.0f, 0.0f}, {0.74f, 0.36f, 0.45f, 1.0f, 0.0f}}, 280.0f, 3600.0f, 85.0f, 1, 1.0f, 0.0f},
    {u"Bass Mono Lock", {{0.0f, 0.0f, 0.0f, 1.0f, 0.0f}, {0.58f, 0.15f, 0.15f, 1.0f, 0.0f}, {0.74f, 0.24f, 0.22f, 1.0f, 0.0f}}, 260.0f, 3200.0f, 160.0f, 1, 1.0f, 0.0f},
    {u"Sub Bass Center Lock", {{0.0f, 0.0f, 0.0f, 1.0f, 0.0f}, {0.56f, 0.1f, 0.22f, 1.0f, 0.0f}, {0.76f, 0.22f, 0.35f, 1.0f, 0.0f}}, 210.0f, 3000.0f, 180.0f, 1, 1.0f, 0.0f},
    {u"Vocal Whisper Halo", {{0.32f, 0.04f, 0.0f, 1.0f, 0.0f}, {0.58f, 0.22f, 0.36f, 1.0f, 0.0f}, {0.88f, 0.4f, 0.68f, 1.0f, 0.0f}}, 420.0f, 3200.0f, 130.0f, 1, 1.0f, 0.0f},
    {u"Backing Vocal Spread", {{0.25f, 0.18f, 0.15f, 1.0f, 0.0f}, {0.78f, 0.52f, 0.7f, 1.0f, 0.0f}, {0.86f, 0.6f, 0.76f, 1.0f, 0.0f}}, 360.0f, 3500.0f, 140.0f, 1, 1.0f, 0.0f},
    {u"Electric Guitar Wall", {{0.3f, 0.16f, 0.22f, 1.0f, 0.0f}, {0.74f, 0.34f, 0.78f, 1.0f, 0.0f}, {0.8f, 0.38f, 0.72f, 1.0f, 0.0f}}, 240.0f, 3100.0f, 115.0f, 1, 1.0f, 0.0f},
    {u"Clean Pluck Shimmer", {{0.4f, 0.1f, 0.1f, 1.0f, 0.0f}, {0.66f, 0.28f, 0.58f, 1.0f, 0.0f}, {0.88f, 0.44f, 0.74f, 1.0f, 0.0f}}, 340.0f, 4200.0f, 110.0f, 1, 1.0f, 0.0f},
    {u"Supersaw Horizon", {{0.2f, 0.08f, 0.05f, 1.0f, 0.0f}, {0.84f, 0.36f, 0.68f, 1.0f, 0.0f}, {0.95f, 0.46f, 0.76f, 1.0f, 0.0f}}, 280.0f, 3800.0f, 135.0f, 1, 1.0f, 0.0f},
    {u"Analog Brass Section", {{0.38f, 0.22f, 0.18f, 1.0f, 0.0f}, {0.68f, 0.44f, 0.52f, 1.0f, 0.0f}, {0.76f, 0.5f, 0.56f, 1.0f, 0.0f}}, 260.0f, 3400.0f, 105.0f, 1, 1.0f, 0.0f},
    {u"Cinematic Strings 3D", {{0.48f, 0.38f, 0.28f, 1.0f, 0.0f}, {0.74f, 0.58f, 0.56f, 1.0f, 0.0f}, {0.86f, 0.68f, 0.64f, 1.0f, 0.0f}}, 300.0f, 4000.0f, 80.0f, 1, 1.0f, 0.0f},
    {u"Immersive Cinema Bus", {{0.42f, 0.24f, 0.12f, 1.0f, 0.0f}, {0.72f, 0.42f, 0.38f, 1.0f, 0.0f}, {0.86f, 0.52f, 0.46f, 1.0f, 0.0f}}, 260.0f, 4400.0f, 95.0f, 1, 1.0f, 0.0f},
    {u"Mastering Subtle Lift", {{0.46f, 0.0f, 0.0f, 1.0f, 0.0f}, {0.56f, 0.08f, 0.1f, 1.0f, 0.0f}, {0.68f, 0.14f, 0.14f, 1.0f, 0.0f}}, 200.0f, 4800.0f, 85.0f, 1, 0.75f, 0.0f},
    {u"Mastering Vinyl Safe", {{0.0f, 0.0f, 0.0f, 1.0f, 0.0f}, {0.55f, 0.08f, 0.08f, 1.0f, 0.0f}, {0.66f, 0.14f, 0.12f, 1.0f, 0.0f}}, 240.0f, 4500.0f, 180.0f, 1, 1.0f, 0.0f},
    {u"Phase Rescue Master", {{0.2f, 0.0f, 0.0f, 1.0f, 0.0f}, {0.48f, 0.05f, 0.0f, 1.0f, 0.0f}, {0.54f, 0.08f, 0.0f, 1.0f, 0.0f}}, 250.0f, 4000.0f, 130.0f, 1, 1.0f, 0.0f},
    {u"Snare & Clap Room", {{0.2f, 0.12f, 0.05f, 1.0f, 0.0f}, {0.68f, 0.42f, 0.46f, 1.0f, 0.0f}, {0.82f, 0.5f, 0.54f, 1.0f, 0.0f}}, 320.0f, 3600.0f, 150.0f, 1, 1.0f, 0.0f},
    {u"Hi-Hat & Top Air", {{0.1f, 0.0f, 0.0f, 1.0f, 0.0f}, {0.6f, 0.2f, 0.35f, 1.0f, 0.0f}, {0.92f, 0.36f, 0.62f, 1.0f, 0.0f}}, 450.0f, 4200.0f, 180.0f, 1, 1.0f, 0.0f},
    {u"Percussion Panorama", {{0.25f, 0.14f, 0.12f, 1.0f, 0.0f}, {0.72f, 0.38f, 0.54f, 1.0f, 0.0f}, {0.84f, 0.46f, 0.6f, 1.0f, 0.0f}}, 300.0f, 3800.0f, 120.0f, 1, 1.0f, 0.0f},
    {u"Reverb Return Wide", {{0.28f, 0.3f, 0.22f, 1.0f, 0.0f}, {0.86f, 0.54f, 0.66f, 1.0f, 0.0f}, {0.96f, 0.64f, 0.74f, 1.0f, 0.0f}}, 280.0f, 3400.0f, 150.0f, 1, 1.0f, 0.0f},
    {u"Ambient Drone Cloud", {{0.44f, 0.45f, 0.35f, 1.0f, 0.0f}, {0.82f, 0.74f, 0.78f, 1.0f, 0.0f}, {0.92f, 0.84f, 0.85f, 1.0f, 0.0f}}, 260.0f, 3000.0f, 90.0f, 1, 1.0f, 0.0f},
    {u"Electric Keys Shimmer", {{0.42f, 0.16f, 0.2f, 1.0f, 0.0f}, {0.68f, 0.34f, 0.56f, 1.0f, 0.0f}, {0.78f, 0.4f, 0.58f, 1.0f, 0.0f}}, 280.0f, 3500.0f, 100.0f, 1, 1.0f, 0.0f},
    {u"Stage Left Offset", {{0.25f, 0.05f, 0.0f, 1.0f, 0.0f}, {0.64f, 0.26f, 0.42f, 1.0f, -0.28f}, {0.74f, 0.32f, 0.48f, 1.0f, -0.22f}}, 280.0f, 3600.0f, 120.0f, 1, 1.0f, 0.0f},
    {u"Stage Right Offset", {{0.25f, 0.05f, 0.0f, 1.0f, 0.0f}, {0.64f, 0.26f, 0.42f, 1.0f, 0.28f}, {0.74f, 0.32f, 0.48f, 1.0f, 0.22f}}, 280.0f, 3600.0f, 120.0f, 1, 1.0f, 0.0f},
    {u"Lo-Fi Mono Box 300Hz", {{0.0f, 0.0f, 0.0f, 1.0f, 0.0f}, {0.38f, 0.26f, 0.24f, 1.0f, 0.0f}, {0.56f, 0.34f, 0.3f, 1.0f, 0.0f}}, 340.0f, 2800.0f, 295.0f, 1, 1.0f, 0.0f},
};

// Builds a complete EngineSettings by value and leaves the preset untouched. Nothing is clamped
// here, whereas presetParameterValues clamps, so a row has to stay inside the parameter ranges for
// both paths to agree: X_Low 40..4000 Hz, X_High 500..18000 Hz, SubFreq 20..300 Hz, gravity -1..+1
// and Master -12..+12 dB. The highest SubFreq in the table, 295 Hz, is still inside. Solo, mute
// and bypass have no place in a preset.
EngineSettings presetEngineSettings(const FactoryPreset& preset) {
    EngineSettings s;
    // The table already holds these three in Hz, so they are copied as they are. Each row keeps
    // its low crossover below its high one; the closest pair is 340 and 2800 Hz.
    s.lowCrossoverHz = preset.lowCrossoverHz;
    s.highCrossoverHz = preset.highCrossoverHz;
    s.subMonoHz = preset.subMonoHz;
    // Any non-zero byte counts as on and is stored as exactly 1.
    s.subMonoEnabled = preset.subMonoEnabled != 0 ? 1 : 0;
    // Bands run low, mid, high, the same order as the parameter groups that start at index 4, 11
    // and 18.
    for (int i = 0; i < 3; ++i) {
        const FactoryPreset::Band& b = preset.bands[i];
        // Width is the one value that changes scale: 0.5 becomes 1.0 (unchanged), 0.78 becomes
        // 1.56 and 0 stays 0. The factor 2 must match the engineScale of the width entries in
        // parameterSpecs, or a preset would sound different from a slot and from a program load.
        // The braces fill BandSettings by position, so the order of the five values matters.
        s.bands[i] = {2.0f * b.width, b.depth, b.spread, b.phaseRecovery, b.gravity};
    }
    // The mix is a fraction in both units, so 0.75 stays 0.75, and the master gain is already in
    // dB. Every row has 0 dB, which is the middle of the Master parameter, 0.5 normalised.
    s.dryWet = preset.dryWet;
    s.masterDb = preset.masterDb;
    return s;
}
