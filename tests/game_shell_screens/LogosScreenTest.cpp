// The start-up logos under a clock the test moves: each picture fades in
// from black, stays five seconds from the moment it became current, fades
// to black, and after the last one the black cover fades away over the
// started menu. A click skips a shown picture, and only a shown one.
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIManager.h"
#include "engine/input/Controls.h"
#include "engine_core/FakeClock.h"
#include "game/shell/ShellHandlers.h"
#include "game_shell/ShellTestSupport.h"
#include "tools/images/ImageWriters.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using TheGame::GameHandlerLogos;

// The clock exists before the timers that read it.
struct ClockFirst {
    testsupport::FakeClock clock;
};

struct LogosScreen : ClockFirst, shelltest::ShellServices {
    explicit LogosScreen(int pictures)
    {
        const uint8_t grey[16] = {};
        for (int i = 0; i < pictures; ++i)
            WriteData("logos\\" + std::to_string(i) + "_logo_big.jpg", tools::images::EncodeJpeg(grey, 4, 4, 1, 90));
        handler = std::make_unique<GameHandlerLogos>(&Menu(), nullptr);
    }
    ~LogosScreen() { handler.reset(); }

    using Transition = std::pair<int, int32_t>; // frame, state entered

    // Frames of 1/8 s until the logos are done; MOUSE1 is pressed in the
    // listed frames. Returns the state changes.
    std::vector<Transition> Run(const std::vector<int>& clickFrames)
    {
        std::vector<Transition> transitions;
        int32_t state = handler->state;
        for (int frame = 1; frame <= 400 && state != GameHandlerLogos::Done; ++frame) {
            clock.AdvanceMs(125);
            timers.Update();
            bool click = false;
            for (int f : clickFrames)
                click = click || f == frame;
            controls.pressed["MOUSE1"] = click;
            handler->Update();
            if (handler->state == GameHandlerLogos::RevealMenu || handler->state == GameHandlerLogos::Done)
                EXPECT_EQ(Var("_activate_main_menu"), "1") << frame;
            else
                EXPECT_EQ(Var("_activate_main_menu"), "") << frame;
            if (handler->state != state) {
                state = handler->state;
                transitions.emplace_back(frame, state);
            }
        }
        return transitions;
    }

    std::unique_ptr<GameHandlerLogos> handler;
};

TEST(LogosScreen, FadesFiveSecondsAndClicksFollowTheClock)
{
    using S = GameHandlerLogos::State;
    // clang-format off
    struct Case {
        const char* what;
        int pictures;
        std::vector<int> clicks;
        std::vector<LogosScreen::Transition> expected;
    } cases[] = {
        {"two pictures, untouched", 2, {},
         {{4, S::Show}, {40, S::Cover}, {44, S::Uncover}, {48, S::Show}, {84, S::Cover}, {88, S::RevealMenu},
          {96, S::Done}}},
        {"a click skips the first picture", 2, {10},
         {{4, S::Show}, {10, S::Cover}, {14, S::Uncover}, {18, S::Show}, {54, S::Cover}, {58, S::RevealMenu},
          {66, S::Done}}},
        {"clicks while fading are ignored", 1, {2, 41, 43},
         {{4, S::Show}, {40, S::Cover}, {44, S::RevealMenu}, {52, S::Done}}},
        {"no logo: straight to the menu", 0, {},
         {{4, S::Show}, {5, S::Cover}, {9, S::RevealMenu}, {17, S::Done}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogosScreen s(c.pictures);
        ASSERT_EQ(s.handler->logos.size(), std::size_t(c.pictures));
        EXPECT_EQ(s.Run(c.clicks), c.expected);
        EXPECT_TRUE(s.handler->logos.empty()) << "released when done";
        EXPECT_EQ(s.handler->currentLogo, nullptr);
    }
}

// The menu starts under the logos: while a logo or the black cover is up, a
// click on a menu button beneath them neither hovers nor pushes it (also
// while the cover fades away over the started menu); once the cover has
// gone, the same click pushes it.
TEST(LogosScreen, TheCoverKeepsTheClicksFromTheMenuUntilItHasGone)
{
    LogosScreen s(2);
    VelkorEngine::GUIButton* menuButton = s.gui->CreateButton({0, 0}, {800, 600}, nullptr, nullptr);
    const VelkorEngine::Vector2 point{400, 300};
    std::vector<int32_t> statesClickedIn;
    bool hoveredUnderTheCover = false;
    for (int frame = 1; frame <= 400 && s.handler->state != GameHandlerLogos::Done; ++frame) {
        s.clock.AdvanceMs(125);
        s.timers.Update();
        // A click is a press in one frame and its release in the next.
        const bool press = frame % 2 == 1;
        s.Pass(point, press, press);
        hoveredUnderTheCover = hoveredUnderTheCover || menuButton->hover;
        if (menuButton->clicked)
            statesClickedIn.push_back(s.handler->state);
        s.handler->Update();
    }
    ASSERT_EQ(s.handler->state, GameHandlerLogos::Done);
    EXPECT_EQ(statesClickedIn, std::vector<int32_t>{});
    EXPECT_FALSE(hoveredUnderTheCover);
    EXPECT_TRUE(s.gui->GetModalWindows().empty()) << "the cover went with the logos";

    s.Pass(point, true, true);
    s.Pass(point, false, false);
    EXPECT_TRUE(menuButton->clicked);
}

} // namespace
