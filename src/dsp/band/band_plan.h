#pragma once

// What the three band lanes run over one piece of a block, worked out once, before any stage
// runs, from the targets and the smoothed values of every sample of the piece. Each stage
// then takes its whole-piece form where the plan allows it, else its per-sample form.
struct BandPlan {
    int activeBits = 0;           // the bands not muted
    bool everyRecovers = false;   // every band runs phase recovery
    int spreadBits = -1;          // the bands spreading at every sample; -1: that changes
    bool historyInStep = false;   // both history lines are in step
    bool everyDeep = false;       // every band runs deep at every sample, histories in step
    bool anyWidens = false;       // some band is above 100 % width at some sample
    bool noneDeep = true;         // no active band runs deep at any sample
    bool settled = false;         // every sample has the smoothed values of the first,
                                  // which alone holds them where only it is read
    bool wider = false;           // the 512-bit forms run where a stage has one (useWider)
};
