#pragma once
// The pacing of a location's staged loading: stages 0 to 7 do the work,
// 8 to 10 are empty frames, and a frame stops at the loading budget.
// The work of each stage is handed in, so the pacing is the same for the
// game logic and for tests.
#include <cstdint>
#include <functional>

namespace TheGame {

class LoadingSequence {
public:
    static constexpr int32_t Done = -1;
    static constexpr int32_t LastWorkStage = 7;
    static constexpr int32_t LastStage = 10;

    struct Steps {
        // Stages 0..7 except 3; each runs once when its turn comes.
        std::function<void(int32_t stage)> runStage;
        // Stage 3's first call: makes the subscreen managers.
        std::function<void()> makeSubscreenManagers;
        // Stage 3, every call: applies the saved subscreen states.
        std::function<void()> applySubscreenStates;
        std::function<int32_t()> subscreenCount;
        std::function<int32_t()> inventorySubscreenCount;
        // Restarts the loading clock.
        std::function<void()> restartClock;
        // True when the budget of this call is spent (the budget flag is
        // off, or the clock passed the budget).
        std::function<bool()> budgetSpent;
    };

    explicit LoadingSequence(Steps steps) : steps(std::move(steps)) {}

    // Runs stages until the budget is spent or loading completes; true
    // exactly once, on the call that completes loading. A call always runs
    // at least one stage before it tests the budget, so a budget that is
    // spent at once (or switched off) still makes progress.
    bool LoadLocation();

    int32_t Stage() const { return stage; }
    bool Loaded() const { return loaded; }
    int32_t SubscreensPaced() const { return subscreensPaced; }
    int32_t InventorySubscreensPaced() const { return inventorySubscreensPaced; }

private:
    // The budget test before a stage: only after some stage ran this call.
    bool Stop(bool ranStage) const { return ranStage && steps.budgetSpent(); }
    void RunStage3();

    Steps steps;
    int32_t stage = 0;
    bool loaded = false;
    bool subscreenManagersMade = false;
    int32_t subscreensPaced = 0;
    int32_t inventorySubscreensPaced = 0;
};

} // namespace TheGame
