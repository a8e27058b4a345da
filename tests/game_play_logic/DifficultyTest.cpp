/*
 * Checks how the difficulty settings of a profile become the parameters used in play.
 * DeriveDifficultyParameters() reads the hint and skip modes separately, and each gives an enabled
 * flag and a charge time. An unknown mode falls back to the normal values and leaves a warning, so
 * a bad value does not stop the game. The remaining flags are copied, and the fixed values do not
 * depend on them.
 */
#include "game/play/logic/DifficultyParameters.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using TheGame::DifficultyParameters;
using TheGame::DifficultySettings;

TEST(Difficulty, ModesGiveTheirChargeTimesAndUnknownModesPlayAsNormal)
{
    struct Row {
        uint32_t mode;
        bool enabled;
        float charge;
        float hintValue;
        const char* name;
        bool warns;
    };
    const Row rows[] = {
        {0, true, 30.0f, 5.0f, "quick", false},
        {1, true, 60.0f, 5.0f, "normal", false},
        {2, false, 0.0f, 0.0f, "inactive", false},
        {3, true, 60.0f, 5.0f, "", true},
        {0xFFFFFFFFu, true, 60.0f, 5.0f, "", true},
    };
    for (const Row& row : rows) {
        // A new capture for each row keeps the warnings of one mode from being counted for the
        // next.
        testsupport::LogCapture log;
        DifficultySettings settings;
        settings.hintMode = row.mode;
        // Both modes get the same number, so an unknown one gives two warnings, the hint's first
        // and the skip's second.
        settings.skipMode = row.mode;
        DifficultyParameters p;
        TheGame::DeriveDifficultyParameters(p, settings);
        SCOPED_TRACE(row.mode);
        EXPECT_EQ(p.hintEnabled, row.enabled);
        EXPECT_EQ(p.hintChargeTime, row.charge);
        EXPECT_EQ(p.questHintChargeTime, row.charge);
        EXPECT_EQ(p.hintValue, row.hintValue);
        EXPECT_EQ(p.skipEnabled, row.enabled);
        EXPECT_EQ(p.skipChargeTime, row.charge);
        EXPECT_EQ(QuestEngine::DifficultySettings::ModeName(row.mode), row.name);
        const auto warnings = log.Texts(VelkorEngine::MessageWarning);
        // Must stop the test on a wrong count, because the warnings are indexed below.
        ASSERT_EQ(warnings.size(), row.warns ? 2u : 0u);
        if (row.warns) {
            EXPECT_NE(warnings[0].find(L"Unknown HintDifficultyMode = " + std::to_wstring(row.mode)), std::wstring::npos);
            EXPECT_NE(warnings[1].find(L"Unknown SkipDifficultyMode = " + std::to_wstring(row.mode)), std::wstring::npos);
        }
    }
}

TEST(Difficulty, ProfileFlagsAndFixedValuesAreCopied)
{
    testsupport::LogCapture log;
    for (const bool flag : {false, true}) {
        DifficultySettings settings;
        settings.hintMode = DifficultySettings::Normal;
        settings.skipMode = DifficultySettings::Inactive;
        settings.hiddenObjectPenalty = flag;
        // Set opposite to the other two flags, so a copy that mixes up the two sparkle flags fails
        // in both passes.
        settings.sparklesInScenes = !flag;
        settings.sparklesOnHiddenObjects = flag;
        DifficultyParameters p;
        TheGame::DeriveDifficultyParameters(p, settings);
        EXPECT_TRUE(p.hintEnabled);
        EXPECT_FALSE(p.skipEnabled);
        EXPECT_EQ(p.rapidClick.penaltyEnabled, flag);
        EXPECT_EQ(p.rapidClick.timeWindow, 1.2f);
        EXPECT_EQ(p.rapidClick.count, 5);
        EXPECT_EQ(p.sparklesInScenes, !flag);
        EXPECT_EQ(p.sparklesOnHiddenObjects, flag);
        EXPECT_EQ(p.sparkleValueA, 6.0f);
        EXPECT_EQ(p.sparkleValueB, 9.0f);
        EXPECT_EQ(p.sparkleValueC, 5.0f);
    }
}

} // namespace
