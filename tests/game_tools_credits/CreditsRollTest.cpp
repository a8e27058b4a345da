// The credits roll over the real GUI widgets: the order of titles, lines,
// logos and the end title, the fade bands, deletion past the far edge,
// finishing and looping.
#include "game_tools/credits/CreditsRoll.h"
#include "engine_gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace VelkorEngine;
using GameTools::CreditsRoll;
using GameTools::CreditsRollSettings;

namespace {

// The credits screen's settings.
CreditsRollSettings ScreenSettings()
{
    CreditsRollSettings settings;
    settings.speed = 50.0f;
    settings.fadeInBand = 30.0f;
    settings.visibleBand = 480.0f;
    settings.fadeOutBand = 30.0f;
    settings.blockSpacing = 80.0f;
    return settings;
}

class CreditsRollTest : public testing::Test {
protected:
    void SetUp() override { s.timers.frameTime = 0.1f; }

    std::unique_ptr<CreditsRoll> Make(const CreditsRollSettings& settings)
    {
        auto roll = std::make_unique<CreditsRoll>(settings, &texts, Vector2{560, 30}, s.gui->GetRootWindow());
        Record(*roll);
        return roll;
    }
    // Notes every label and image the roll has made since the last look, in
    // order (a block's logo comes before the line made in the same step).
    // They are told apart by their texts, never by their addresses: a
    // deleted label's memory may hold the next label. Lines leave at the
    // front of the roll's lists and enter at the back.
    void Record(const CreditsRoll& roll)
    {
        std::vector<std::wstring> images(roll.images.size(), L"<image>");
        std::vector<std::wstring> labels;
        for (const GUITextLabel* label : roll.labels)
            labels.push_back(label->GetText());
        NoteEntered(lastImages, images);
        NoteEntered(lastLabels, labels);
    }
    // What follows the longest tail of the last look that still starts the
    // list has entered since.
    void NoteEntered(std::vector<std::wstring>& last, const std::vector<std::wstring>& now)
    {
        std::size_t left = 0;
        while (left < last.size() &&
               !(last.size() - left <= now.size() && std::equal(last.begin() + std::ptrdiff_t(left), last.end(), now.begin())))
            ++left;
        for (std::size_t i = last.size() - left; i < now.size(); ++i)
            shown.push_back(now[i]);
        last = now;
    }
    // Frames until the roll finishes or `limit` frames have run.
    int Run(CreditsRoll& roll, int limit)
    {
        int frames = 0;
        while (!roll.IsFinished() && frames < limit) {
            roll.Update();
            Record(roll);
            ++frames;
        }
        return frames;
    }

    guitest::Services s;
    GUITools::GUITextTool texts;
    std::vector<std::wstring> lastImages;
    std::vector<std::wstring> lastLabels;
    std::vector<std::wstring> shown;
};

TEST(CreditsRollBands, FadeFollowsThePosition)
{
    const CreditsRollSettings settings = ScreenSettings();
    struct Case {
        float y, label, image;
    };
    // clang-format off
    const Case cases[] = {
        {-40, 0, 0}, {0, 0, 25.0f / 30.0f}, {15, 0.5f, 1}, {200, 1, 1},
        {509, 1, 1}, {525, 0.5f, 0.5f},     {540, 0, 0},   {600, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_FLOAT_EQ(CreditsRoll::LabelAlpha(c.y, settings), c.label);
        EXPECT_FLOAT_EQ(CreditsRoll::ImageAlpha(c.y, settings), c.image);
    }
    EXPECT_EQ(CreditsRoll::LineKey(0, 2), "credits/block_00/text_02");
    EXPECT_EQ(CreditsRoll::BlockKey(12, "title"), "credits/block_12/title");
}

TEST_F(CreditsRollTest, OneBlockRollsThroughAndFinishes)
{
    texts.texts = {{"credits/block_00/title", L"Team"},
                   {"credits/block_00/text_00", L"Ann"},
                   {"credits/block_00/text_01", L"Bob"},
                   {"credits/block_00/text_02", L"Cy"}};
    auto roll = Make(ScreenSettings());
    ASSERT_EQ(roll->labels.size(), 1u);
    GUITextLabel* title = roll->labels.front();
    EXPECT_EQ(title->alignment, 3u);
    EXPECT_EQ(title->layer, CreditsRoll::LabelLayer);
    EXPECT_FLOAT_EQ(title->size.y, 50.0f);
    EXPECT_FLOAT_EQ(title->alpha, 0.0f);

    // 5 units a frame: the title's own height, then the next line.
    for (int i = 0; i < 10; ++i)
        roll->Update();
    EXPECT_EQ(roll->labels.size(), 2u);
    EXPECT_FLOAT_EQ(title->position.y, 50.0f);
    EXPECT_FLOAT_EQ(title->alpha, 1.0f);
    roll->Update();
    Record(*roll);
    // Three frames: 15 units, alpha 0.5 at the middle of the fade-in band.
    roll->Update();
    roll->Update();
    EXPECT_FLOAT_EQ(roll->labels[1]->position.y, 15.0f);
    EXPECT_FLOAT_EQ(roll->labels[1]->alpha, 0.5f);

    const int frames = Run(*roll, 2000);
    EXPECT_TRUE(roll->IsFinished());
    EXPECT_LT(frames, 2000);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Team", L"Ann", L"Bob", L"Cy"}));
    EXPECT_TRUE(roll->labels.empty());
    // After the catalogue ran out no further blocks were looked for.
    EXPECT_EQ(roll->blockIndex, 1);
}

TEST_F(CreditsRollTest, LabelsGoOnePerFrameOnceBeyondTheFarEdge)
{
    texts.texts = {{"credits/block_00/text_00", L"Only"}};
    auto roll = Make(ScreenSettings());
    GUITextLabel* label = roll->labels.front();
    s.timers.frameTime = 0.02f; // 1 unit a frame
    while (roll->labels.size() == 1 && label->position.y < 600.0f) {
        roll->Update();
        if (!roll->labels.empty()) {
            EXPECT_LE(label->position.y, 540.0f);
        }
    }
    EXPECT_TRUE(roll->labels.empty());
    EXPECT_TRUE(roll->IsFinished());
}

TEST_F(CreditsRollTest, BlocksWithoutTitleWithLogoAndTitleOnly)
{
    texts.texts = {{"credits/block_00/text_00", L"First line"},
                   {"credits/block_01/image", L"studio.png"},
                   {"credits/block_01/title", L"Studio"},
                   {"credits/block_01/text_00", L"Someone"},
                   {"credits/block_02/title", L"Thanks"}};
    auto roll = Make(ScreenSettings());
    Run(*roll, 5000);
    EXPECT_TRUE(roll->IsFinished());
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"First line", L"<image>", L"Studio", L"Someone", L"Thanks"}));
    EXPECT_TRUE(roll->images.empty());
}

TEST_F(CreditsRollTest, LogoAndFirstLineComeInOneStep)
{
    texts.texts = {{"credits/block_00/image", L"logo.png"}, {"credits/block_00/title", L"Studio"}};
    auto roll = Make(ScreenSettings());
    ASSERT_EQ(roll->images.size(), 1u);
    ASSERT_EQ(roll->labels.size(), 1u);
    GUIWindow* logo = roll->images.front();
    EXPECT_FLOAT_EQ(logo->position.x, -128.0f);
    EXPECT_FLOAT_EQ(logo->position.y, -50.0f);
    EXPECT_FLOAT_EQ(logo->size.x, 512.0f);
    EXPECT_FLOAT_EQ(logo->alpha, 0.0f);
    // Block spacing plus the title's height before anything follows.
    EXPECT_FLOAT_EQ(roll->nextDistance, 80.0f + 50.0f);
}

TEST_F(CreditsRollTest, EndTitleStopsAndStays)
{
    texts.texts = {{"credits/block_00/text_00", L"Ann"}, {"credits/block_end/title", L"The End"}};
    CreditsRollSettings settings = ScreenSettings();
    settings.endTitle = true;
    auto roll = Make(settings);
    Run(*roll, 3000);
    EXPECT_FALSE(roll->IsFinished());
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Ann", L"The End"}));
    ASSERT_EQ(roll->labels.size(), 1u);
    GUITextLabel* end = roll->labels.front();
    EXPECT_FLOAT_EQ(end->size.y, 60.0f);
    // It stops at the first step past 0.65 x 480 + 30 = 342.
    EXPECT_GT(end->position.y, 342.0f);
    EXPECT_LE(end->position.y, 347.0f);
    EXPECT_FLOAT_EQ(end->alpha, 1.0f);
    EXPECT_EQ(roll->blockIndex, 2);
}

TEST_F(CreditsRollTest, LoopStartsAgainWithTheFirstBlock)
{
    texts.texts = {{"credits/block_00/title", L"Team"}, {"credits/block_00/text_00", L"Ann"}};
    CreditsRollSettings settings = ScreenSettings();
    settings.loop = true;
    auto roll = Make(settings);
    for (int i = 0; i < 3000 && shown.size() < 3; ++i) {
        roll->Update();
        Record(*roll);
    }
    EXPECT_FALSE(roll->IsFinished());
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Team", L"Ann", L"Team"}));
}

TEST_F(CreditsRollTest, EmptyCatalogueFinishesAtOnce)
{
    auto roll = Make(ScreenSettings());
    EXPECT_TRUE(roll->labels.empty());
    roll->Update();
    EXPECT_TRUE(roll->IsFinished());
    for (int i = 0; i < 5; ++i)
        roll->Update();
    EXPECT_EQ(roll->blockIndex, 0);
}

} // namespace
