// The HUD's panel slide and its desktop text file.
#include "engine/files/FileManager.h"
#include "engine/core/Helpers.h"
#include "game/play/hud/UI.h"
#include "support/LogCapture.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using TheGame::UI;

// The slide value runs from 1, fully shown, to 0, fully hidden. Rounding in 60 steps must not
// leave a remainder or go below 0, so the value has to stop exactly at its end.
TEST(HudPanelsTest, HiddenForASecondThenBackInTwoThirds)
{
    float p = 1.0f;
    for (int i = 0; i < 60; ++i)
        p = UI::AdvancePanelSlide(p, false, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(p, 0.0f);
    EXPECT_FLOAT_EQ(UI::LeftPartPosition(p).x, -200.0f);
    EXPECT_FLOAT_EQ(UI::LeftPartPosition(p).y, -200.0f);
    EXPECT_FLOAT_EQ(UI::RightPartPosition(p).x, 200.0f);
    // The cut moves 256 to the left of its resting place: -128 - 256 = -384.
    EXPECT_FLOAT_EQ(UI::LeftCutX(p, -128.0f), -384.0f);
    int frames = 0;
    // Coming back takes 1.5 per second, so 40 frames of 1/60 s reach 1. The limit of 1000 keeps a
    // slide that never arrives from hanging the test.
    while (p < 1.0f && frames < 1000) {
        p = UI::AdvancePanelSlide(p, true, 1.0f / 60.0f);
        ++frames;
    }
    EXPECT_NEAR(frames, 40, 1); // two thirds of a second
    EXPECT_FLOAT_EQ(UI::LeftPartPosition(p).x, 0.0f);
    EXPECT_FLOAT_EQ(UI::LeftCutX(p, -128.0f), -128.0f);
}

TEST(HudDesktopFileTest, PlainNamesOnly)
{
    struct Case {
        const wchar_t* name;
        bool plain;
    };
    // Both kinds of slash and the colon are refused on every platform, and two dots in a row are
    // refused even inside a name such as "a..b".
    for (const Case& c : {Case{L"notes.txt", true}, Case{L"a b.txt", true}, Case{L"", false}, Case{L"..", false},
                          Case{L"../x.txt", false}, Case{L"sub/x.txt", false}, Case{L"sub\\x.txt", false},
                          Case{L"C:x.txt", false}, Case{L"a..b", false}, Case{L".", false}})
        EXPECT_EQ(UI::IsPlainFileName(c.name), c.plain) << VelkorEngine::WideToUtf8(c.name);
}

TEST(HudDesktopFileTest, WritesUtf8WithMarkAndNeverOverwritesForeignFiles)
{
    testsupport::LogCapture log;
    testsupport::TempFolder folder;
    testsupport::PublishedValue<VelkorEngine::FileManager> files(VelkorEngine::Utf8ToWide(folder.Path()), false);
    const std::wstring desktop = VelkorEngine::Utf8ToWide(folder.Path());

    EXPECT_TRUE(UI::WriteDesktopFile(desktop, L"recipe.txt", L"Soup \u00e9"));
    EXPECT_EQ(folder.Read("recipe.txt"), "\xEF\xBB\xBFSoup \xC3\xA9");
    // Writing the same again is harmless.
    EXPECT_TRUE(UI::WriteDesktopFile(desktop, L"recipe.txt", L"Soup \u00e9"));

    folder.Write("mine.txt", "the player's own notes");
    // The existing content decides: the same bytes count as success, different ones leave the file
    // alone and return false.
    EXPECT_FALSE(UI::WriteDesktopFile(desktop, L"mine.txt", L"Soup"));
    EXPECT_EQ(folder.Read("mine.txt"), "the player's own notes");

    EXPECT_FALSE(UI::WriteDesktopFile(desktop, L"../escape.txt", L"Soup"));
    // Looks in the parent folder, where the name would have led.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.Path()).parent_path() / "escape.txt"));
    EXPECT_FALSE(UI::WriteDesktopFile(L"", L"x.txt", L"Soup"));
    // One error for each refusal: the foreign file, the path outside and the empty desktop folder.
    // The repeated write logs none.
    EXPECT_EQ(log.Errors().size(), 3u);
}

} // namespace
