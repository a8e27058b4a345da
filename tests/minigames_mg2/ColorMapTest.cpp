#include "StateBytes.h"
#include "game/minigames/color_map/ColorMapModel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace TheGame::ColorMap;

ColorMapInput ClickRegion(int region, float dt = 0.0f)
{
    ColorMapInput input;
    input.frameTime = dt;
    input.click = true;
    input.regionUnderCursor[size_t(region)] = true;
    return input;
}

ColorMapInput ClickLamp(int lamp)
{
    ColorMapInput input;
    input.click = true;
    input.lampUnderCursor[size_t(lamp)] = true;
    return input;
}

TEST(ColorMap, NeighbourTableIsSymmetricAndTheSkipSolutionRespectsIt)
{
    for (int r = 0; r < kRegionCount; ++r)
        for (int n : Neighbours(r)) {
            const auto& back = Neighbours(n);
            EXPECT_NE(std::find(back.begin(), back.end(), r), back.end()) << r << " - " << n;
            EXPECT_NE(kSkipSolution[size_t(r)], kSkipSolution[size_t(n)]) << r << " - " << n;
        }
    ColorMapModel model;
    model.TryColour(1, 3);
    model.ApplySkipSolution();
    EXPECT_TRUE(model.AllRegionsColoured());
    for (int r = 0; r < kRegionCount; ++r) {
        EXPECT_EQ(model.regions[size_t(r)].colour, kSkipSolution[size_t(r)]);
        EXPECT_EQ(model.regions[size_t(r)].alpha[kSkipSolution[size_t(r)]], 1.0f);
    }
}

TEST(ColorMap, ConflictRefusesAndBlinksTheNeighbour)
{
    ColorMapModel model;
    model.Refresh(ClickLamp(0));
    ASSERT_EQ(model.selectedColour, 0u);
    model.Refresh(ClickRegion(6));
    EXPECT_EQ(model.regions[6].colour, 0u);
    model.sounds.clear();
    model.Refresh(ClickRegion(7));
    EXPECT_EQ(model.sounds, std::vector<std::string>({kSoundColouringFail}));
    EXPECT_EQ(model.regions[7].colour, kUnpainted);
    EXPECT_EQ(model.regions[6].alpha[0], 0.0f);
    // The blinked layer is back within two thirds of a second.
    for (int frame = 0; frame < 7; ++frame)
        model.Refresh({0.1f});
    EXPECT_EQ(model.regions[6].alpha[0], 1.0f);
}

TEST(ColorMap, LampsSelectDeselectAndClicksClear)
{
    ColorMapModel model;
    EXPECT_EQ(model.selectedColour, kNoColourAtStart);
    model.Refresh(ClickLamp(2));
    EXPECT_EQ(model.selectedColour, 2u);
    model.Refresh(ClickLamp(2));
    EXPECT_EQ(model.selectedColour, kDeselected);
    model.Refresh(ClickLamp(3));
    ColorMapInput nowhere;
    nowhere.click = true;
    model.Refresh(nowhere);
    EXPECT_EQ(model.selectedColour, kDeselected);

    // Painting with the region's own colour clears it; so does a click with
    // no lamp selected.
    model.Refresh(ClickLamp(1));
    model.Refresh(ClickRegion(0));
    EXPECT_EQ(model.regions[0].colour, 1u);
    model.Refresh(ClickRegion(0));
    EXPECT_EQ(model.regions[0].colour, kUnpainted);
    model.Refresh(ClickRegion(0));
    model.Refresh(ClickLamp(1));
    EXPECT_EQ(model.regions[0].colour, 1u);
    EXPECT_EQ(model.regions[0].alpha, (std::array<float, 4>{0, 1, 0, 0}));
    model.Refresh(ClickRegion(0));
    EXPECT_EQ(model.regions[0].colour, kUnpainted);
    EXPECT_EQ(model.regions[0].alpha, (std::array<float, 4>{0, 0, 0, 0}));

    // Unselected lamps fade down to 0.1, the selected one up to 1.
    model.Refresh(ClickLamp(2));
    for (int frame = 0; frame < 10; ++frame)
        model.Refresh({0.1f});
    EXPECT_EQ(model.lampAlpha, (std::array<float, 4>{kLampFloor, kLampFloor, 1.0f, kLampFloor}));
}

TEST(ColorMap, ClickingTheSolutionCompletesOnTheLastRegion)
{
    ColorMapModel model;
    int completions = 0;
    for (int r = 0; r < kRegionCount; ++r) {
        if (model.selectedColour != kSkipSolution[size_t(r)])
            model.Refresh(ClickLamp(int(kSkipSolution[size_t(r)])));
        completions += model.Refresh(ClickRegion(r)) ? 1 : 0;
        EXPECT_EQ(completions, r == kRegionCount - 1 ? 1 : 0);
    }
}

TEST(ColorMap, StateIsThirtyColoursAndConflictsAreRefusedOnReading)
{
    ColorMapModel model;
    model.ApplySkipSolution();
    const auto bytes = mg2test::SaveBytes(model);
    ASSERT_EQ(bytes.size(), 120u);
    ColorMapModel copy;
    mg2test::LoadBytes(copy, bytes);
    EXPECT_EQ(copy.Colours(), model.Colours());

    std::vector<uint8_t> empty(120, 0);
    for (size_t r = 0; r < 30; ++r)
        mg2test::PutInt32(empty, r * 4, 100);
    mg2test::PutInt32(empty, 0, 2);
    mg2test::PutInt32(empty, 4, 2); // region 1 borders region 0
    ColorMapModel restored;
    mg2test::LoadBytes(restored, empty);
    EXPECT_EQ(restored.regions[0].colour, 2u);
    EXPECT_EQ(restored.regions[1].colour, kUnpainted);
    EXPECT_EQ(std::count_if(restored.regions.begin(), restored.regions.end(),
                            [](const Region& r) { return r.colour != kUnpainted; }),
              1);

    ColorMapModel shortRead;
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 119);
    EXPECT_THROW(mg2test::LoadBytes(shortRead, cut), TheGame::MiniGameCommon::StateReadError);
}

} // namespace
