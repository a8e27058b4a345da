#include "game/minigames/galley/GalleyModel.h"

#include "engine/core/Errors.h"
#include "engine/xml/XMLParser.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using namespace TheGame::GalleyMinigame;

namespace {

// A data file of `count` points on a 200-unit grid (far apart, so chips
// block nothing unless a test moves them), with the given paths.
std::string DataText(int count, const std::vector<std::string>& paths, const std::map<int, Vec2>& moved = {})
{
    std::string text = "<galley>";
    for (int i = 0; i < count; ++i) {
        Vec2 p{float(i % 10 * 200), float(i / 10 * 200)};
        if (auto it = moved.find(i); it != moved.end())
            p = it->second;
        text += "<point id=\"" + std::to_string(i) + "\" pos=\"" + std::to_string(int(p.x)) + ", " +
                std::to_string(int(p.y)) + "\"/>";
    }
    for (const std::string& path : paths)
        text += "<path points=\"" + path + "\"/>";
    return text + "</galley>";
}

GalleyData Parse(const std::string& text)
{
    std::unique_ptr<GameTools::XMLNode<char>> root;
    GameTools::XMLParser().ParseBuffer(text.data(), text.size(), L"galley.xml", root);
    return ReadGalleyData(root.get(), L"data\\mini_games\\newlywed_minigame\\galley.xml");
}

FrameInput Click(Vec2 cursor, int hoveredChip = -1)
{
    FrameInput in;
    in.dt = 0.01f;
    in.pressed = true;
    in.cursor = cursor;
    if (hoveredChip >= 0)
        in.chipHovered[std::size_t(hoveredChip)] = true;
    return in;
}

// The cursor position whose nearest point is p.
Vec2 CursorAt(const GalleyModel& model, int p)
{
    return {float(model.points[std::size_t(p)].x) + kCursorOffset, float(model.points[std::size_t(p)].y) + kCursorOffset};
}

void RunFrames(GalleyModel& model, int frames, float dt = 0.01f)
{
    FrameInput in;
    in.dt = dt;
    for (int i = 0; i < frames; ++i)
        model.Frame(in);
}

TEST(Galley, DataFaultsAreFatalAndNameTheFile)
{
    const std::pair<const char*, std::string> cases[] = {
        {"too few points", DataText(46, {"0 1"})},
        {"id not its position", "<g><point id=\"1\" pos=\"0 0\"/></g>"},
        {"path out of range", DataText(47, {"0 47"})},
        {"path without points", DataText(47, {""})},
        {"point number not a number", DataText(47, {"0 x"})},
        {"no root", ""},
    };
    for (const auto& [what, text] : cases) {
        try {
            Parse(text);
            ADD_FAILURE() << what;
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_NE(error.message.find(L"newlywed_minigame\\galley.xml"), std::wstring::npos) << what;
        }
    }
    EXPECT_NO_THROW(Parse(DataText(47, {"0 1 2", "46"})));
}

TEST(Galley, BreadthFirstPrefersFewestStepsThenLowestPoints)
{
    // From point 1 to point 5: 1-3-5 and 1-2-5 have two steps, 1-6-7-5 three.
    GalleyModel model(Parse(DataText(47, {"1 6 7 5", "1 3 5", "1 2 5"})));
    model.Frame(Click({}, 4)); // the chip "beach" stands on point 1
    ASSERT_EQ(model.selected, 4);
    ASSERT_EQ(model.state, 1);
    const FrameOutput out = model.Frame(Click(CursorAt(model, 5)));
    EXPECT_FALSE(out.addElapsed);
    EXPECT_EQ(model.state, 2);
    EXPECT_EQ(model.route, (std::vector<int32_t>{2, 5}));
    RunFrames(model, 200);
    EXPECT_EQ(model.chips[4].current, 5);
    EXPECT_EQ(model.chips[4].firstHeading, 2);
    EXPECT_FLOAT_EQ(model.chips[4].position.x, 1000.0f);
    EXPECT_EQ(model.state, 1);
    EXPECT_FALSE(model.moveLoopPlaying);
}

TEST(Galley, NearestPointTieGoesToTheEarlierPoint)
{
    // Points 2 and 3 lie at the same distance from the cursor.
    GalleyModel model(Parse(DataText(47, {"0 1"}, {{2, {100, 900}}, {3, {140, 900}}})));
    EXPECT_EQ(model.NearestPoint({120 + kCursorOffset, 950 + kCursorOffset}), 2);
}

TEST(Galley, BlockedRouteIsTakenWhenNoOtherAndStopsAtTheCollision)
{
    // Only one route 1-2; chip 0 stands 40 units beyond point 2.
    GalleyModel model(Parse(DataText(47, {"1 2"})));
    std::vector<ChipRecord> records = model.SaveRecords();
    records[0] = {3, 0, 0.0f, 440.0f, 0.0f};
    ASSERT_TRUE(model.LoadRecords(records));
    model.Frame(Click({}, 4));
    model.Frame(Click(CursorAt(model, 2)));
    ASSERT_EQ(model.route, (std::vector<int32_t>{2}));
    bool started = false;
    for (int i = 0; i < 100 && !model.route.empty(); ++i) {
        FrameInput in;
        in.dt = 0.01f;
        for (Sound s : model.Frame(in).sounds)
            started = started || s == Sound::MoveLoopStart;
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(model.route.empty());
    EXPECT_LT(440.0f - model.chips[4].position.x, 65.0f + 560.0f * 0.01f + 0.01f);
    EXPECT_GE(440.0f - model.chips[4].position.x, 65.0f);
    EXPECT_EQ(model.chips[4].current, 1);
    EXPECT_GT(model.chips[4].segmentTime, kRestLimit);
    EXPECT_FALSE(model.moveLoopPlaying);
    RunFrames(model, 1);
    EXPECT_EQ(model.state, 1);
    // Clicked back to its own point, the chip slides back to it.
    model.Frame(Click(CursorAt(model, 1)));
    ASSERT_TRUE(model.backMove);
    RunFrames(model, 100);
    // The last placement lies within one frame's travel of the point.
    EXPECT_NEAR(model.chips[4].position.x, 200.0f, 560.0f * 0.01f + 0.01f);
    EXPECT_EQ(model.chips[4].segmentTime, 0.0f);
    EXPECT_EQ(model.state, 1);
    EXPECT_FALSE(model.moveLoopPlaying);
}

TEST(Galley, ClickOnOwnRestingPointDoesNotMove)
{
    GalleyModel model(Parse(DataText(47, {"1 2"})));
    model.Frame(Click({}, 4));
    model.Frame(Click(CursorAt(model, 1)));
    EXPECT_EQ(model.state, 2);
    EXPECT_FALSE(model.backMove);
    RunFrames(model, 1);
    EXPECT_EQ(model.state, 1);
    EXPECT_FLOAT_EQ(model.chips[4].position.x, 200.0f);
}

TEST(Galley, HomeShowsEndPictureAndAllHomeCompletes)
{
    // "beach" (chip 4) waits on point 2, one path away from its home 30.
    GalleyModel model(Parse(DataText(47, {"2 30"}, {{30, {400, 1000}}})));
    std::vector<ChipRecord> records;
    for (int i = 0; i < kChipCount; ++i) {
        const int p = i == 4 ? 2 : kChips[std::size_t(i)].home;
        records.push_back({p, 0, 0.0f, model.PointPos(p).x, model.PointPos(p).y});
    }
    ASSERT_TRUE(model.LoadRecords(records));
    // The end pictures and path pictures of the chips at home fade in.
    RunFrames(model, 1, 0.5f);
    EXPECT_FLOAT_EQ(model.chips[0].endAlpha, 0.5f);
    EXPECT_FLOAT_EQ(model.pathPictureAlpha[0], 0.5f);
    EXPECT_FLOAT_EQ(model.chips[4].endAlpha, 0.0f);
    model.Frame(Click({}, 4));
    model.Frame(Click(CursorAt(model, 30)));
    bool complete = false;
    for (int i = 0; i < 300 && !complete; ++i) {
        FrameInput in;
        in.dt = 0.01f;
        complete = model.Frame(in).complete;
    }
    EXPECT_TRUE(complete);
    for (const Chip& chip : model.chips)
        EXPECT_TRUE(chip.endVisible);
    // The chip that arrived last shows its end picture too once the game is
    // complete, and none stays highlighted.
    EXPECT_LT(model.chips[4].endAlpha, 0.5f);
    FrameInput done;
    done.dt = 0.5f;
    done.completed = true;
    for (int i = 0; i < 3; ++i)
        model.Frame(done);
    for (const Chip& chip : model.chips) {
        EXPECT_FLOAT_EQ(chip.endAlpha, 1.0f);
        EXPECT_FLOAT_EQ(chip.highlightAlpha, 0.0f);
    }
}

TEST(Galley, ChipsLeftHomeReadBackLitWithoutFadingIn)
{
    // Every chip but "base" (chip 0, left on point 5) at home once "beach"
    // (chip 4) goes from point 2 home to 30: one move short of the end.
    const std::string text = DataText(47, {"2 30"}, {{30, {400, 1000}}});
    GalleyModel model(Parse(text));
    std::vector<ChipRecord> records;
    for (int i = 0; i < kChipCount; ++i) {
        int p = kChips[std::size_t(i)].home;
        if (i == 0)
            p = 5;
        else if (i == 4)
            p = 2;
        records.push_back({p, 0, 0.0f, model.PointPos(p).x, model.PointPos(p).y});
    }
    ASSERT_TRUE(model.LoadRecords(records));
    model.Frame(Click({}, 4));
    model.Frame(Click(CursorAt(model, 30)));
    RunFrames(model, 300);
    ASSERT_EQ(model.chips[4].current, 30);
    ASSERT_EQ(model.selected, 4);
    for (int i = 1; i < kChipCount; ++i) {
        ASSERT_FLOAT_EQ(model.chips[std::size_t(i)].endAlpha, 1.0f) << i;
        ASSERT_FLOAT_EQ(model.pathPictureAlpha[std::size_t(i)], 1.0f) << i;
    }
    ASSERT_FLOAT_EQ(model.chips[0].endAlpha, 0.0f);

    GalleyModel reopened(Parse(text));
    ASSERT_TRUE(reopened.LoadRecords(model.SaveRecords()));
    reopened.ShowSettled();
    // From the first frame on, as left: the chip at home lit and its
    // stretch shown, the others without, nothing chosen.
    for (int frame = 0; frame < 3; ++frame) {
        for (int i = 0; i < kChipCount; ++i) {
            const Chip& left = model.chips[std::size_t(i)];
            const Chip& read = reopened.chips[std::size_t(i)];
            EXPECT_FLOAT_EQ(read.endAlpha, left.endAlpha) << i << " frame " << frame;
            EXPECT_EQ(read.endVisible, left.endVisible) << i << " frame " << frame;
            EXPECT_FLOAT_EQ(reopened.pathPictureAlpha[std::size_t(i)], model.pathPictureAlpha[std::size_t(i)])
                << i << " frame " << frame;
            EXPECT_FLOAT_EQ(read.highlightAlpha, 0.0f) << i << " frame " << frame;
        }
        RunFrames(reopened, 1, 1.0f / 60.0f);
    }
    // Untouched, it writes back the records it read.
    const auto kept = model.SaveRecords();
    const auto written = reopened.SaveRecords();
    ASSERT_EQ(written.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(written[i].current, kept[i].current);
        EXPECT_EQ(written[i].firstHeading, kept[i].firstHeading);
        EXPECT_FLOAT_EQ(written[i].segmentTime, kept[i].segmentTime);
        EXPECT_FLOAT_EQ(written[i].x, kept[i].x);
        EXPECT_FLOAT_EQ(written[i].y, kept[i].y);
    }
}

TEST(Galley, SkipFadesOutPlacesHomeFadesInThenPaths)
{
    GalleyModel model(Parse(DataText(47, {"0 1"})));
    FrameInput in;
    in.dt = 0.25f;
    in.completed = in.skipped = true;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(model.Frame(in).addElapsed);
    EXPECT_EQ(model.skipPhase, 0);
    EXPECT_FLOAT_EQ(model.chips[0].pictureAlpha, 0.0f);
    model.Frame(in);
    EXPECT_EQ(model.skipPhase, 1);
    for (int i = 0; i < kChipCount; ++i) {
        EXPECT_FLOAT_EQ(model.chips[std::size_t(i)].position.x, model.PointPos(kChips[std::size_t(i)].home).x);
        EXPECT_FLOAT_EQ(model.chips[std::size_t(i)].endAlpha, 1.0f);
    }
    for (int i = 0; i < 10; ++i)
        model.Frame(in);
    EXPECT_EQ(model.skipPhase, 3);
    EXPECT_FLOAT_EQ(model.chips[0].pictureAlpha, 1.0f);
    EXPECT_FLOAT_EQ(model.pathLayerAlpha[6], 1.0f);
}

TEST(Galley, RecordsRoundTripAndBadRecordsAreRefused)
{
    GalleyModel model(Parse(DataText(47, {"1 2"})));
    model.Frame(Click({}, 4));
    model.Frame(Click(CursorAt(model, 2)));
    RunFrames(model, 10);
    const auto records = model.SaveRecords();
    ASSERT_EQ(records.size(), 5u);
    GalleyModel copy(Parse(DataText(47, {"1 2"})));
    ASSERT_TRUE(copy.LoadRecords(records));
    EXPECT_EQ(copy.state, 0);
    EXPECT_EQ(copy.selected, -1);
    EXPECT_FLOAT_EQ(copy.chips[4].position.x, model.chips[4].position.x);
    EXPECT_FLOAT_EQ(copy.chips[4].segmentTime, model.chips[4].segmentTime);
    EXPECT_EQ(copy.chips[4].firstHeading, 2);
    auto bad = records;
    bad[2].current = 47;
    EXPECT_FALSE(copy.LoadRecords(bad));
    // Fewer records leave the other chips as they are.
    EXPECT_TRUE(copy.LoadRecords({records[0]}));
}

} // namespace
