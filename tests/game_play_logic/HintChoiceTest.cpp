/*
 * Checks the shuffle and the hint choice by replaying a seed: one run goes through the tested
 * function, the other through a model of it in the test. The choice's model calls the shuffle
 * itself, so it relies on the first test having pinned that down.
 */
#include "game/play/logic/HintChoice.h"

#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using QuestEngine::HintEntry;
using QuestEngine::HintPoint;

HintEntry Entry(std::vector<std::string> paths)
{
    HintEntry entry;
    for (auto& path : paths) {
        HintPoint point;
        point.layerPath = path;
        entry.points.push_back(point);
    }
    return entry;
}

TEST(HintChoice, ShuffleFollowsTheSharedGenerator)
{
    // The same seed gives the same order; the swaps draw Random(i + 1).
    VelkorEngine::SetRandomSeed(77);
    std::vector<int> a{0, 1, 2, 3, 4, 5, 6, 7};
    TheGame::ShuffleWithSharedRandom(a);
    VelkorEngine::SetRandomSeed(77);
    std::vector<int> expected{0, 1, 2, 3, 4, 5, 6, 7};
    // Eight elements take seven draws, with bounds 2 up to 8; an extra draw or another order of
    // swaps would change the outcome.
    for (std::size_t i = 1; i < expected.size(); ++i)
        std::swap(expected[i], expected[VelkorEngine::Random(static_cast<uint32_t>(i + 1))]);
    EXPECT_EQ(a, expected);
    // Sorting shows that no element was lost or doubled.
    std::vector<int> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(HintChoice, LastHintWithAUsableSpotWins)
{
    const HintEntry found = Entry({"found_item"});
    const HintEntry open1 = Entry({"found_item", "cup"});
    const HintEntry open2 = Entry({"vase"});
    const HintEntry disabled = Entry({"disabled_layer"});
    // open1 qualifies by its second point alone, so one usable spot among several is enough.
    auto usable = [](const HintPoint& p) { return p.layerPath == "cup" || p.layerPath == "vase"; };

    for (uint32_t seed : {1u, 2u, 1235u, 99u}) {
        SCOPED_TRACE(seed);
        std::vector<const HintEntry*> hints{&found, &open1, &open2, &disabled};
        VelkorEngine::SetRandomSeed(seed);
        std::vector<const HintEntry*> order = hints;
        TheGame::ShuffleWithSharedRandom(order);
        const HintEntry* expected = nullptr;
        // No break here: a later usable hint replaces an earlier one.
        for (const HintEntry* h : order)
            if (h == &open1 || h == &open2)
                expected = h;
        // The model's shuffle has used up draws, so the generator is rewound before the real call.
        VelkorEngine::SetRandomSeed(seed);
        EXPECT_EQ(TheGame::ChooseHiddenObjectHint(hints, usable), expected);
    }

    // Nothing usable: no winner, nothing spent.
    std::vector<const HintEntry*> none{&found, &disabled};
    EXPECT_EQ(TheGame::ChooseHiddenObjectHint(none, usable), nullptr);
    std::vector<const HintEntry*> empty;
    EXPECT_EQ(TheGame::ChooseHiddenObjectHint(empty, usable), nullptr);
}

} // namespace
