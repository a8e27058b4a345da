/*
 * Drives the cheat mode frame by frame with a fake console and hand-set keys, and checks when the
 * console opens, stays on or is switched off. Each call of Update stands for one frame and
 * receives the active profile, the phrase and the unlocking profile name anew. The mode object
 * keeps the typed buffer and the phrase flag between frames, so the order of the calls within a
 * test matters. Two further tests cover the keys that change the clock speed and the listing of
 * loaded textures.
 */
#include "FrameworkTestSupport.h"

#include "engine/core/TimerManager.h"
#include "engine/input/Controls.h"
#include "game_framework/CheatMode.h"

#include <gtest/gtest.h>

namespace {

using GameFramework::CheatMode;

// Switching the console off does not close it here. A check that it is closed therefore proves
// that the cheat mode called Close itself.
class FakeConsole : public GameFramework::CheatConsole {
public:
    bool IsEnabled() const override { return enabled; }
    void SetEnabled(bool on) override { enabled = on; }
    void Open() override { open = true; }
    void Close() override { open = false; }
    bool enabled = false;
    bool open = false;
};

// Keys go down one per frame, as typed.
struct Typist {
    // Only the newest key counts as pressed, while held keeps the earlier ones too, like a player
    // who never lets go. Idle clears the presses and leaves the held keys down.
    void Press(const std::string& key)
    {
        controls.pressed.clear();
        controls.pressed[key] = true;
        controls.held[key] = true;
    }
    void Idle() { controls.pressed.clear(); }
    VelkorEngine::Controls controls;
};

std::string KeyOf(char c)
{
    // Works for a space and the letters a to z only: 'u' becomes "U".
    return c == ' ' ? std::string("SPACE") : std::string(1, static_cast<char>(c - 'a' + 'A'));
}

TEST(CheatMode, WatchedKeysFollowThePhrase)
{
    // Each key is listed once, in order of first use, except that SPACE goes last although it is
    // the second character of the phrase.
    EXPECT_EQ(CheatMode::WatchedKeys("u so plimbed"),
              (std::vector<std::string>{"U", "S", "O", "P", "L", "I", "M", "B", "E", "D", "SPACE"}));
    EXPECT_TRUE(CheatMode::WatchedKeys("").empty());
}

TEST(CheatMode, ThePhraseBufferFollowsThePrefixRules)
{
    const struct {
        const char* typed;
        const char* buffer; // after the last key
    } cases[] = {
        {"u so", "u so"},
        {"u sx", "u s"}, // X is not watched: ignored
        {"u sp", ""},    // a wrong letter empties the buffer
        {"u su", "u"},   // ... unless it is the first letter: a new attempt
        {"s", ""},       // a start with a letter other than the first
        {"u so plimbe", "u so plimbe"},
    };
    for (const auto& c : cases) {
        FakeConsole console;
        CheatMode mode;
        Typist typist;
        for (const char* p = c.typed; *p; ++p) {
            if (*p == 'x')
                typist.Press("X");
            else
                typist.Press(KeyOf(*p));
            // Update returns true only in the frame that completes the phrase. The longest case
            // stops at 11 of the 12 characters, so no case here may return true or enable the
            // console.
            EXPECT_FALSE(mode.Update(console, nullptr, typist.controls, CheatMode::DefaultPhrase,
                                     CheatMode::DefaultProfileName));
        }
        EXPECT_EQ(mode.buffer, c.buffer) << c.typed;
        EXPECT_FALSE(console.enabled);
    }
}

TEST(CheatMode, ThePhraseUnlocksTheConsoleOnlyWhileAProfileIsActive)
{
    frameworktest::Sandbox sandbox;
    frameworktest::TestProfile player(sandbox.Base(), 1, L"Anna");
    FakeConsole console;
    CheatMode mode;
    Typist typist;
    bool completed = false;
    for (char c : std::string("u so plimbed")) {
        typist.Press(KeyOf(c));
        // The result is overwritten by each key, so after the loop it tells about the last letter
        // alone. The phrase is given in mixed case here to show that case does not matter.
        completed = mode.Update(console, nullptr, typist.controls, "U So Plimbed", "qorvimaslet");
    }
    EXPECT_TRUE(completed);
    // Even without a profile the completing frame itself enables and opens the console; the
    // profile is checked in the next frame.
    EXPECT_TRUE(console.enabled && console.open && mode.phraseCheat);
    EXPECT_TRUE(mode.buffer.empty());

    typist.Idle();
    mode.Update(console, nullptr, typist.controls, "u so plimbed", "qorvimaslet");
    EXPECT_FALSE(console.enabled) << "no profile: the gate switches it off in the next frame";
    EXPECT_FALSE(console.open);
    mode.Update(console, &player, typist.controls, "u so plimbed", "qorvimaslet");
    EXPECT_FALSE(console.enabled) << "the phrase flag alone does not switch it on again";

    // With a profile active the typed phrase keeps the cheat mode on.
    for (char c : std::string("u so plimbed")) {
        typist.Press(KeyOf(c));
        mode.Update(console, &player, typist.controls, "u so plimbed", "qorvimaslet");
    }
    // One more frame without a key is needed, because the profile check that switched the console
    // off earlier takes effect in the frame after the phrase.
    typist.Idle();
    mode.Update(console, &player, typist.controls, "u so plimbed", "qorvimaslet");
    EXPECT_TRUE(console.enabled);
}

TEST(CheatMode, TheCheatProfileNameIsASetting)
{
    frameworktest::Sandbox sandbox;
    frameworktest::TestProfile cheat(sandbox.Base(), 1, L"qorvimaslet");
    frameworktest::TestProfile renamed(sandbox.Base(), 1, L"tester");
    frameworktest::TestProfile other(sandbox.Base(), 1, L"Anna");
    FakeConsole console;
    CheatMode mode;
    Typist typist;
    // No phrase was completed, so the result is false although the profile name alone enables the
    // console.
    EXPECT_FALSE(mode.Update(console, &cheat, typist.controls, "u so plimbed", "qorvimaslet"));
    EXPECT_TRUE(console.enabled) << "switched on without the help text";
    EXPECT_FALSE(console.open);
    // The same mode object is used on, so this shows that the console follows the current profile
    // and is not unlocked for good.
    mode.Update(console, &other, typist.controls, "u so plimbed", "qorvimaslet");
    EXPECT_FALSE(console.enabled);
    mode.Update(console, &cheat, typist.controls, "u so plimbed", "tester");
    EXPECT_FALSE(console.enabled) << "the built-in name no longer unlocks once the setting changes";
    mode.Update(console, &renamed, typist.controls, "u so plimbed", "tester");
    EXPECT_TRUE(console.enabled);
    mode.Update(console, &renamed, typist.controls, "u so plimbed", "");
    EXPECT_FALSE(console.enabled) << "an empty setting unlocks nothing";
}

TEST(CheatMode, TimeKeysScaleTheClock)
{
    VelkorEngine::TimerManager timers;
    Typist typist;
    // Builds the keys of one frame from nothing and returns the speed after it. The timers are
    // shared by all calls, so the expectations below form one sequence: 1, 0.1, 5, 1, 0, 1, 0, 0.
    auto frame = [&](const char* key, bool modifiers) {
        typist.controls.held.clear();
        typist.controls.pressed.clear();
        if (modifiers)
            typist.controls.held["LSHIFT"] = typist.controls.held["LALT"] = true;
        if (key)
            typist.controls.pressed[key] = typist.controls.held[key] = true;
        GameFramework::ProcessTimeKeys(typist.controls, timers);
        return timers.speed;
    };
    EXPECT_FLOAT_EQ(frame("LEFTARROW", false), 1.0f) << "arrows alone do nothing";
    EXPECT_FLOAT_EQ(frame("LEFTARROW", true), 0.1f);
    EXPECT_FLOAT_EQ(frame("RIGHTARROW", true), 5.0f);
    EXPECT_FLOAT_EQ(frame("DOWNARROW", true), 1.0f);
    EXPECT_FLOAT_EQ(frame("UPARROW", true), 0.0f) << "pause";
    // The same key pauses a running clock and, when already paused, lets a single frame through at
    // speed 1. The pause then returns without another key.
    EXPECT_FLOAT_EQ(frame("UPARROW", true), 1.0f) << "one frame advances";
    EXPECT_FLOAT_EQ(frame(nullptr, false), 0.0f) << "and the next frame is paused again";
    EXPECT_FLOAT_EQ(frame(nullptr, false), 0.0f);
    frame("DOWNARROW", true);
}

TEST(CheatMode, LoadedTexturesAreListedSmallestFirst)
{
    // The number is the position after sorting by memory, padded to five digits, not the position
    // in the input.
    EXPECT_EQ(GameFramework::LoadedTextureLines({{"big", 4096}, {"small", 1024}, {"mid", 2048}}),
              (std::vector<std::wstring>{L"Texture 00000: small (used memory: 1024)",
                                         L"Texture 00001: mid (used memory: 2048)",
                                         L"Texture 00002: big (used memory: 4096)"}));
}

} // namespace
