#include "output_stage.h"

#include "setup_math.h"

float dbToGain(float db) { return setupPow(10.0f, db / 20.0f); }

void OutputStage::snap() {
    const float db = masterDb.load();
    const float g = dbToGain(db);
    lastDb = db;
    lastGain = g;
    gainNow = g;
    dryWetNow = dryWet.load();
}

void OutputStage::mix(float wetL, float wetR, float dryL, float dryR, float& outL, float& outR) {
    // The power function runs only when the target moves (a NaN always differs).
    const float db = masterDb.load();
    float target = lastGain.load();
    if (db != lastDb.load()) {
        target = dbToGain(db);
        lastDb = db;
        lastGain = target;
    }
    float g = gainNow.load();
    float mixNow = dryWetNow.load();
    g += (target - g) * outputSmoothing;
    mixNow += (dryWet.load() - mixNow) * outputSmoothing;
    gainNow = g;
    dryWetNow = mixNow;

    // The master gain applies to the processed part only; the dry part is the input as is.
    outL = g * wetL * mixNow + (1.0f - mixNow) * dryL;
    outR = g * wetR * mixNow + (1.0f - mixNow) * dryR;
}
