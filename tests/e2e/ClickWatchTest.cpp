// The driver's watch over the receivers of each click, fed through the
// game's record of click receivers as the game feeds it.
#include "tests/e2e/ClickWatch.h"

#include <gtest/gtest.h>

namespace {

using VelkorEngine::ClickReceivers;

int button = 0;
int layer = 0;
int scene = 0;

TEST(ClickWatch, AClickWithTwoReceiversFailsAndOneControlNotedTwiceIsOne)
{
    struct Case {
        const char* name;
        // The notes of the press frame and of the release frame.
        std::vector<std::pair<const void*, const char*>> press;
        std::vector<std::pair<const void*, const char*>> release;
        std::string failure; // empty: the click passes
        int taken;           // how many receivers the taken step counts
        std::string takers;  // and names
    };
    const Case cases[] = {
        {"nothing took it", {}, {}, "", 0, ""},
        {"one layer", {{&layer, "layer a"}}, {}, "", 1, "layer a"},
        {"a button read as its layer and clicked as a button",
         {{&button, "layer b"}},
         {{&button, "button b"}, {&button, "button b"}},
         "",
         1,
         "layer b"},
        {"a button and the scene's wrong click",
         {{&scene, "wrong click on square"}},
         {{&button, "button menu"}},
         "click 241 674: taken by 2: wrong click on square, button menu",
         2,
         "wrong click on square, button menu"},
        {"three in one frame",
         {{&layer, "layer a"}, {&scene, "wrong click on square"}, {&button, "button menu"}},
         {},
         "click 241 674: taken by 3: layer a, wrong click on square, button menu",
         3,
         "layer a, wrong click on square, button menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::ClickWatch watch;
        std::vector<std::string> failed;
        // Before the press: no click is open, the note belongs to none.
        ClickReceivers::Note(&layer, "layer before");
        watch.AfterFrame(9, failed);
        watch.Begin("click 241 674", failed);
        for (const auto& [control, name] : c.press)
            ClickReceivers::Note(control, name);
        watch.AfterFrame(10, failed);
        watch.Release(11);
        for (const auto& [control, name] : c.release)
            ClickReceivers::Note(control, name);
        watch.AfterFrame(11, failed);
        // After the release frame the click is judged: later notes are no
        // part of it.
        ClickReceivers::Note(&scene, "scene after");
        watch.AfterFrame(12, failed);
        if (c.failure.empty())
            EXPECT_TRUE(failed.empty()) << failed.front();
        else
            EXPECT_EQ(failed, std::vector<std::string>{c.failure});
        // The taken step reads the click judged last.
        EXPECT_EQ(watch.LastTakers(), c.takers);
        EXPECT_EQ(watch.LastTaken(), c.taken);
    }
}

TEST(ClickWatch, AClickStillHeldIsJudgedWhenTheNextBegins)
{
    e2e::ClickWatch watch;
    std::vector<std::string> failed;
    watch.Begin("press 10 20", failed);
    ClickReceivers::Note(&layer, "layer a");
    ClickReceivers::Note(&button, "button b");
    watch.AfterFrame(1, failed);
    EXPECT_TRUE(failed.empty()) << "judged only once its button comes up";
    watch.Begin("tap 30 40", failed);
    EXPECT_EQ(failed, std::vector<std::string>{"press 10 20: taken by 2: layer a, button b"});
}

TEST(ClickWatch, NotesTheRecordNoLongerHoldsFailTheClick)
{
    e2e::ClickWatch watch;
    std::vector<std::string> failed;
    watch.Begin("click 1 2", failed);
    for (std::size_t i = 0; i < ClickReceivers::Kept + 1; ++i)
        ClickReceivers::Note(&layer, "layer a");
    watch.Release(1);
    watch.AfterFrame(1, failed);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], "click 1 2: taken by 1: layer a (and receivers the record no longer held)");
    EXPECT_EQ(watch.LastTaken(), -1);
}

} // namespace
