/*
 * Advances loading by stages across calls, stopping early when the budget is spent. Stage 3 may
 * take several calls, and the empty stages pass one per call. Once loaded, further calls return
 * true without running work.
 */
#include "game/play/logic/LoadingSequence.h"

namespace TheGame {

void LoadingSequence::RunStage3()
{
    if (!subscreenManagersMade) {
        subscreenManagersMade = true;
        steps.makeSubscreenManagers();
    }
    const int32_t subscreens = steps.subscreenCount();
    const int32_t inventorySubscreens = steps.inventorySubscreenCount();
    // Paces one subscreen per call: with two subscreens and one inventory subscreen, the second
    // call completes both counts and moves to stage 4.
    if (subscreens > 0 && subscreensPaced < subscreens)
        ++subscreensPaced;
    if (subscreensPaced >= subscreens) {
        if (inventorySubscreens > 0 && inventorySubscreensPaced < inventorySubscreens)
            ++inventorySubscreensPaced;
        if (inventorySubscreensPaced >= inventorySubscreens)
            stage = 4;
    }
    steps.applySubscreenStates();
}

bool LoadingSequence::LoadLocation()
{
    if (loaded)
        return true;
    steps.restartClock();
    bool ran = false;

    if (stage == 0) {
        steps.runStage(0);
        stage = 1;
        ran = true;
    }
    if (Stop(ran))
        return false;
    if (stage == 1) {
        steps.runStage(1);
        stage = 2;
        ran = true;
    }
    for (int32_t n = 2; n <= LastWorkStage; ++n) {
        if (Stop(ran))
            return false;
        // Gives the coming stage a fresh budget, except the last.
        if (n != LastWorkStage)
            steps.restartClock();
        if (stage != n)
            continue;
        ran = true;
        if (n == 3) {
            RunStage3();
        } else {
            steps.runStage(n);
            // Stage 7 leaves the counter for the tail below to advance.
            if (n != LastWorkStage)
                stage = n + 1;
        }
    }
    // Stops the tail from advancing a stage whose work is unfinished.
    if (stage < LastWorkStage)
        return false; // stage 3 is still pacing its subscreens
    if (stage == LastStage) {
        stage = Done;
        loaded = true;
        return true;
    }
    // Moves 7 to 8 after the last work, then 8 to 10 one call at a time.
    ++stage;
    return false;
}

} // namespace TheGame
