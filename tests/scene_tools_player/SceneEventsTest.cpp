/*
 * Checks how named events, named timers and the maps that subscribe layers to events behave, from
 * the single managers up to a whole scene player. The first tests drive SceneEventManager and
 * SceneTimerManager on their own; timers take their step from the frameTime of a published clock.
 * The Events tests write a small scene as XML, load it through a player and read what firing did
 * from the list that Changes() returns. Random draws are detected by comparing the generator's
 * seed, so it has to be set to a known value before each such check.
 */
#include "SceneTestSupport.h"

#include "engine/core/Errors.h"
#include "engine/core/Math.h"
#include "support/PublishedValue.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace scenetest;

namespace {

// Names are kept in lower case: "Open" is stored as "open", a search for "OPEN" gives back the
// same object, and a second "open" counts as a duplicate.
TEST(SceneEvents, NamesAreCaseInsensitiveAndUnique)
{
    testsupport::LogCapture log;
    SceneEventManager events;
    SceneEvent* open = events.CreateEvent("Open");
    EXPECT_EQ(open->name, "open");
    EXPECT_EQ(events.FindEvent("OPEN"), open);
    try {
        events.CreateEvent("open");
        FAIL();
    } catch (const VelkorEngine::FatalError& error) {
        // The text is compared character for character, so a change to the wording or punctuation
        // of the message has to be made here as well.
        EXPECT_EQ(error.message, L"Duplicate event name error! Event with name 'openis already exist in scene!");
    }
}

TEST(SceneTimers, PeriodsFollowTheTwoValues)
{
    testsupport::PublishedValue<VelkorEngine::TimerManager> clock;
    SceneTimerManager timers;
    // Where low equals high, the two comparisons below pin the period exactly. The pair 2.00005
    // and 2 lies too close together to count as a range, so the first value is taken as it stands
    // and no random number is drawn.
    struct Case {
        float first, second;
        float low, high;
    } cases[] = {
        {1.5f, 0.0f, 1.5f, 1.5f},             // create_timer(name, 1.5)
        {3.0f, 0.0f, 3.0f, 3.0f},             // create_timer(name, 0, 3): b first, a second
        {2.00005f, 2.0f, 2.00005f, 2.00005f}, // create_timer(name, 2, 2.00005)
        {3.0f, 1.0f, 1.0f, 3.0f},             // create_timer(name, 1, 3): random between
    };
    for (const Case& c : cases) {
        // Seeding again for each case lets the check at the end of the loop tell whether this one
        // call drew a number.
        VelkorEngine::SetRandomSeed(7);
        timers.CreateTimer("t", c.first, c.second);
        const float period = timers.timers.at("t")->period;
        EXPECT_GE(period, c.low);
        EXPECT_LE(period, c.high);
        // Only a random period moves the shared generator.
        EXPECT_EQ(VelkorEngine::GetRandomSeed() != 7, c.low != c.high);
    }

    // Expiry: visible in the frame the time is used up, dropped after it;
    // creating it again restarts it.
    clock.frameTime = 0.5f;
    // With steps of 0.5 a period of 1.5 lasts three frames. Creating the timer again in frame 0
    // throws away its first 0.5, so it reaches 0.5, 1.0 and 1.5 in frames 1, 2 and 3 and expires
    // in frame 3 instead of frame 2.
    timers.CreateTimer("t", 1.5f, 0.0f);
    std::vector<bool> seen;
    for (int frame = 0; frame < 4; ++frame) {
        timers.Advance();
        seen.push_back(timers.IsTimerExpired("t"));
        if (frame == 0)
            timers.CreateTimer("t", 1.5f, 0.0f);
        timers.DropExpired();
    }
    EXPECT_EQ(seen, (std::vector<bool>{false, false, false, true}));
    EXPECT_TRUE(timers.timers.empty());
}

TEST(SceneTimers, StateRoundTripsThroughTheRecord)
{
    testsupport::TempFolder folder;
    SceneTimerManager timers;
    timers.CreateTimer("b", 2.0f, 0.0f);
    timers.CreateTimer("a", 1.0f, 0.0f);
    timers.timers["a"]->elapsed = 0.25f;
    SceneTimerManagerState state;
    timers.SaveState(state);
    const std::wstring path = VelkorEngine::Utf8ToWide(folder.Path() + "/timers.bin");
    {
        // The inner scope destroys the writer before the same path is opened for reading.
        VelkorEngine::FileBinary file(path, true, 0, true);
        state.Write(file);
    }
    SceneTimerManagerState read;
    {
        VelkorEngine::FileBinary file(path, false, 1 << 20, false);
        read.Read(file);
    }
    SceneTimerManager restored;
    // A timer that is not in the record must vanish on loading: the state replaces the manager's
    // timers and is not merged into them, which leaves two and not three.
    restored.CreateTimer("gone", 1.0f, 0.0f);
    restored.LoadState(read);
    ASSERT_EQ(restored.timers.size(), 2u);
    EXPECT_FLOAT_EQ(restored.timers["a"]->elapsed, 0.25f);
    EXPECT_FLOAT_EQ(restored.timers["b"]->period, 2.0f);
    // The record holds elapsed before period: "a" elapsed 0.25 sits at 7.
    const std::string bytes = folder.Read("timers.bin");
    // Elapsed takes bytes 7 to 10 and period bytes 11 to 14, hence at least 15. The two floats of
    // "b" alone would fill 8 bytes, so finding "a" at 7 also shows that it is written first
    // although it was created second.
    ASSERT_GE(bytes.size(), 15u);
    float elapsed = 0.0f;
    // Copied bytewise because offset 7 is not aligned for a float.
    std::memcpy(&elapsed, bytes.data() + 7, 4);
    EXPECT_FLOAT_EQ(elapsed, 0.25f);

    // A state without timers empties the manager too.
    SceneTimerManagerState none;
    restored.LoadState(none);
    EXPECT_TRUE(restored.timers.empty());
}

class Events : public ::testing::Test {
protected:
    SceneServices s;
};

TEST_F(Events, FireDrawsForEverySubscriptionBeforeFiltering)
{
    // The door subscribes through both maps and the window through m2 only. A start_time of '2 0'
    // has no usable maximum and needs no draw, while '1 3' draws once for each layer subscribed
    // through m2. The event is spelled in two ways to show that both entries join the same event.
    s.WriteData("scenes\\room.xml",
                "<room><layers><room><door maps='m1 | m2'/><window maps='m2'/></room></layers>"
                "<animations><open><fade/></open><wait><fade/></wait></animations>"
                "<maps><m1><e event='Knock' animation='wait' start_time='2 0'/></m1>"
                "<m2><e event='knock' animation='open' start_time='1 3'/></m2></maps></room>");
    auto player = s.Player("scenes\\room.xml");
    // Two draws are made (door's and window's "m2"), though the window is
    // skipped by the filter.
    VelkorEngine::SetRandomSeed(99);
    // Records the seed that exactly two draws leave behind, then the generator is put back to 99
    // for the real call.
    VelkorEngine::RandomUnit();
    VelkorEngine::RandomUnit();
    const uint32_t afterTwo = VelkorEngine::GetRandomSeed();
    VelkorEngine::SetRandomSeed(99);
    // Only the door passes the filter, and it yields two changes, m1's before m2's, in the order
    // its maps attribute lists them.
    player->FireEventOnLayers("KNOCK", "door", 0.25f);
    EXPECT_EQ(VelkorEngine::GetRandomSeed(), afterTwo);
    ASSERT_EQ(Changes().size(), 2u);
    EXPECT_EQ(Changes()[0].layer, "room/door");
    EXPECT_FLOAT_EQ(Changes()[0].delay, 2.0f); // maximum below 0.0001: exactly the minimum
    EXPECT_EQ(Changes()[1].layer, "room/door");
    EXPECT_FLOAT_EQ(Changes()[1].offset, 0.25f);
    EXPECT_GE(Changes()[1].delay, 1.0f);
    EXPECT_LE(Changes()[1].delay, 3.0f);

    // A known event that no layer passes starts nothing and logs nothing;
    // an unknown one warns and answers null.
    Changes().clear();
    s.log.Clear();
    EXPECT_NE(player->FireEventOnLayers("knock", "attic", 0.0f), nullptr);
    EXPECT_TRUE(Changes().empty());
    EXPECT_TRUE(s.log.Texts(VelkorEngine::MessageWarning).empty());
    EXPECT_EQ(player->FireEventOnLayers("ring", "", 0.0f), nullptr);
    ASSERT_EQ(s.log.Texts(VelkorEngine::MessageWarning).size(), 1u);
    EXPECT_NE(s.log.Texts(VelkorEngine::MessageWarning)[0].find(L"Trying to fire event 'ring', but there are no layers subscribed"),
              std::wstring::npos);
}

TEST_F(Events, MapErrorsAreFatal)
{
    // Every case is one broken scene with the exact message expected. A duplicate layer is
    // reported here with the scene's name in front, whereas the container used alone gives just
    // the last part, as SceneLayerContainerTest.cpp expects.
    struct Case {
        const char* layerAndMaps;
        const wchar_t* message;
    } cases[] = {
        {"<layers><a maps='nope'/></layers><maps/>", L"Layer 'a': Cannot find map 'nope'!"},
        {"<layers><a maps='m'/></layers><maps><m><e event='x'/></m></maps>", L"Wrong map!"},
        {"<layers><a maps='m'/></layers><maps><m><e event='x' animation='y'/></m></maps>",
         L"Subscribing layer 'a': Unknown animation: y"},
        {"<layers/>", L"Scene 'scenes\\bad.xml': Does not contain 'maps' node!"},
        {"<layers/><maps><m/><m/></maps>", L"Scene 'scenes\\bad.xml': Map 'm' is duplicated!"},
        {"<layers><a/><a/></layers><maps/>", L"Scene 'scenes\\bad.xml': Error loading: Duplicate layer found 'a'!"},
        {"<layers/><maps/><animations><a><bounce/></a></animations>",
         L"SceneSubAnimationDescription: Unknown 'bounce' animation type"},
        {"<layers/><maps/><animations><a/><a/></animations>", L"Animation with name 'a' already exist in scene!"},
    };
    for (const Case& c : cases) {
        s.WriteData("scenes\\bad.xml", std::string("<bad>") + c.layerAndMaps + "</bad>");
        // Counted anew for each case, before the load, so that a window left by one scene is not
        // blamed on the next.
        const std::size_t windows = s.gui->windows.Size();
        try {
            s.Player("scenes\\bad.xml");
            ADD_FAILURE() << c.layerAndMaps;
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_EQ(error.message, c.message);
        }
        // A failed load leaves no window behind.
        EXPECT_EQ(s.gui->windows.Size(), windows) << c.layerAndMaps;
    }
}

} // namespace
