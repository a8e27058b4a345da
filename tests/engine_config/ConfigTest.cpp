/*
 * Runs the configuration store against a real Game.ini in a temporary folder. Text reaches a
 * variable through ExecuteLine, Load or SetValueText, lands in the bound C++ field, and comes back
 * out through GetValueText or Save. A loaded line whose name is not registered yet waits in
 * pendingLines until RegisterVariable claims it. The store keeps pointers to the bound fields, so
 * tests that bind a local variable detach it before the local goes out of scope, while the store
 * still lives.
 */
#include "engine/config/Config.h"
#include "engine/core/Helpers.h"
#include "engine/core/Paths.h"
#include "engine/core/Published.h"
#include "engine/files/FileManager.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VelkorEngine;

namespace {

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.Make(FromOsPath(folder.Path()), false);
        MakeConfig();
    }
    void TearDown() override
    {
        config.Reset();
        files.Reset();
    }
    // Called again in the middle of a test, this replaces the store with a fresh one, as a restart
    // would: fields are back at their defaults and the test's own registrations are gone.
    void MakeConfig() { config.Make(FromOsPath(folder.Path()), L"Game", false, "1024x768x32", false, true); }

    testsupport::TempFolder folder;
    Published<FileManager> files;
    Published<Config> config;
};

} // namespace

TEST_F(ConfigTest, EngineVariablesAndPath)
{
    EXPECT_EQ(config->iniPath, FromOsPath(folder.Path()) + L"\\Game.ini");
    EXPECT_TRUE(config->fullScreen);
    EXPECT_EQ(config->GetValueText("v_fullscreen"), "1");
    EXPECT_EQ(config->GetValueText("V_GAMMA"), "1.000000");
    EXPECT_EQ(config->GetValueText("r_texture_anisotropy"), "1");
    // State 1 is an armed command and 0 a fired one. An unknown name also reads 0, so a 0 proves
    // that a command ran only if it read 1 before.
    EXPECT_EQ(config->GetCommandState("exit"), 1);
    EXPECT_EQ(config->GetCommandState("no_such_name"), 0);
    EXPECT_EQ(config->GetValueText("no_such_name"), "");
    std::vector<std::string> names;
    config->GetVariableNames(names);
    EXPECT_EQ(names.size(), 22u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    Config unnamed(L"", L"", true, "", false, false);
    EXPECT_EQ(unnamed.iniPath, L"Velkor Engine.ini");
    EXPECT_FALSE(unnamed.forceVideoMode); // an empty mode text cannot be forced
    EXPECT_FALSE(unnamed.fullScreen);
}

TEST_F(ConfigTest, ExecuteLineResults)
{
    struct Case {
        const char* line;
        int32_t result;
        const char* name;
        float gamma;
    };
    // Result 0 means the line was applied, 3 that a variable came without a value, 4 that the name
    // is unknown and 5 that nothing was left to run. Leading backslashes are stripped before a
    // comment is looked for, so two of them start a comment only after the name. A pair of spaces
    // vanishes instead of shrinking to one: 'v_gamma  1.5' turns into the single word 'v_gamma1.5'
    // and is not found.
    const Case cases[] = {
        {"V_Gamma 1.5", 0, "v_gamma", 1.5f},
        {"v_gamma", 3, "v_gamma", 1.0f},
        {"v_gamma  1.5", 4, "v_gamma1.5", 1.0f}, // the pair of spaces is removed
        {"v_gamma 1.5 \\\\ a comment", 0, "v_gamma", 1.5f},
        {"v_gamma \\\\ only a comment", 3, "v_gamma", 1.0f},
        {"\\\\v_gamma 2.5", 0, "v_gamma", 2.5f}, // leading backslashes go
        {"  \t v_gamma\t3   ", 0, "v_gamma", 3.0f},
        {"v_gamma abc", 0, "v_gamma", 0.1f}, // not a number reads 0, raised to the minimum
        {"   ", 5, "", 1.0f},
        {"\\", 5, "", 1.0f},
        {"nothing 1", 4, "nothing", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        config->gamma = 1.0f;
        std::string name = "stale";
        EXPECT_EQ(config->ExecuteLine(c.line, &name), c.result);
        EXPECT_EQ(name, c.name);
        EXPECT_FLOAT_EQ(config->gamma, c.gamma);
    }

    std::string name;
    // A command needs no value: naming it alone fires it and returns 0, where a variable would
    // give 3.
    EXPECT_EQ(config->ExecuteLine("\\exit", &name), 0);
    EXPECT_EQ(name, "exit");
    EXPECT_EQ(config->GetCommandState("exit"), 0);
    EXPECT_EQ(config->ExecuteLine("v_fullscreen 0"), 0);
    EXPECT_FALSE(config->fullScreen);
    EXPECT_EQ(config->ExecuteLine("v_vsync 7"), 0);
    EXPECT_TRUE(config->vsync);
}

TEST_F(ConfigTest, ValuesOutsideTheirRangeAreBoundWhenReadAndNeverSavedBack)
{
    folder.Write("Game.ini", "v_brightness inf\r\nv_contrast -nan\r\nv_gamma 0\r\n" + std::string(5000, 'k') +
                                 " 1\r\nmy_speed 0\r\nmy_count 99\r\n");
    config->Load();
    EXPECT_FLOAT_EQ(config->brightness, 1.0f) << "infinity falls back to the default";
    EXPECT_FLOAT_EQ(config->contrast, 1.0f);
    EXPECT_FLOAT_EQ(config->gamma, 0.1f);
    EXPECT_TRUE(config->pendingLines.count("my_speed"));
    EXPECT_EQ(config->pendingLines.size(), 2u) << "the overlong line is dropped";

    float speed = 0.0f;
    int32_t count = 0;
    config->RegisterVariable("1000", "my_speed", ConfigFloat, true, &speed, false);
    config->RegisterVariable("1", "my_count", ConfigInt, true, &count, false);
    // Registration has just applied the waiting lines, leaving speed at 0 and count at 99; setting
    // the range then binds the values already held, to 1 and 10.
    config->SetRange("my_speed", 1.0, 1.0e6);
    config->SetRange("my_count", 0, 10);
    EXPECT_FLOAT_EQ(speed, 1.0f) << "a range set after the file was read still applies";
    EXPECT_EQ(count, 10);
    config->SetValueText("my_count", "-5");
    EXPECT_EQ(count, 0);
    config->Save();
    const std::string text = folder.Read("Game.ini");
    for (const char* saved : {"v_brightness 1.000000", "v_contrast 1.000000", "v_gamma 0.100000", "my_count 0"})
        EXPECT_NE(text.find(saved), std::string::npos) << saved;
    EXPECT_EQ(text.find("kkkk"), std::string::npos);
    config->DetachVariable("my_speed");
    config->DetachVariable("my_count");
}

TEST_F(ConfigTest, WholeNumbersAndEngineSettingsAreHeldToTheirRangesWithALogLine)
{
    testsupport::LogCapture log;
    // 4294967296 is 2 to the power 32 and would wrap to 0 in an int32_t; it must stop at
    // 2147483647 instead, with a warning. The same limit given outright is in range and passes
    // silently.
    const struct {
        const char* line;
        const char* value;
        bool logged;
    } cases[] = {
        {"r_texture_anisotropy 4294967296", "2147483647", true},
        {"r_texture_anisotropy 2147483647", "2147483647", false},
        {"r_texture_anisotropy 0", "1", true},
        {"r_texture_anisotropy 8", "8", false},
        {"sc_take_screenshot_format 7", "1", true},
        {"sc_take_screenshot_format -1", "0", true},
        {"sc_take_screenshot_format 1", "1", false},
        {"my_count -99999999999", "-2147483648", true},
        {"my_count 12", "12", false},
    };
    int32_t count = 0;
    config->RegisterVariable("0", "my_count", ConfigInt, true, &count, false);
    for (const auto& c : cases) {
        const std::string line = c.line;
        const std::string name = line.substr(0, line.find(' '));
        // Without this, warnings from earlier rows would be counted against the exact number
        // expected below.
        log.Clear();
        EXPECT_EQ(config->ExecuteLine(line), ConfigLineApplied) << c.line;
        EXPECT_EQ(config->GetValueText(name), c.value) << c.line;
        const std::vector<std::wstring> warnings = log.Texts(MessageWarning);
        ASSERT_EQ(warnings.size(), c.logged ? 1u : 0u) << c.line;
        for (const std::wstring& text : warnings)
            EXPECT_NE(text.find(L"'" + ToWide(name) + L"'"), std::wstring::npos) << c.line;
    }
    config->DetachVariable("my_count");
}

TEST_F(ConfigTest, PendingLineIsAppliedAtRegistration)
{
    // One name in two spellings: names are compared in lower case and the first waiting line wins,
    // so the key ends as the backtick.
    folder.Write("Game.ini", "ui_console_key `\r\nUI_CONSOLE_KEY first-wins-not\r\nv_gamma 1.25\r\n");
    config->Load();
    EXPECT_FLOAT_EQ(config->gamma, 1.25f);
    ASSERT_EQ(config->pendingLines.count("ui_console_key"), 1u);

    std::string key;
    // The waiting line beats the default passed here and is used up, yet '~' stays on record as
    // the default text.
    config->RegisterVariable("~", "ui_console_key", ConfigString, true, &key, false);
    EXPECT_EQ(key, "`");
    EXPECT_EQ(config->pendingLines.count("ui_console_key"), 0u);
    EXPECT_EQ(config->GetDefaultText("ui_console_key"), "~");
    // A second registration of an attached name changes nothing.
    std::string other = "untouched";
    config->RegisterVariable("x", "ui_console_key", ConfigString, true, &other, false);
    EXPECT_EQ(other, "untouched");
    config->DetachVariable("ui_console_key");
}

TEST_F(ConfigTest, SaveAndLoadRoundTripWithDetachedEntry)
{
    float volume = 0.0f;
    config->RegisterVariable("0.700000", "g_music_volume", ConfigFloat, true, &volume, false);
    volume = 0.25f;
    config->gamma = 1.5f;
    config->textureAnisotropy = 8;
    // Detaching copies the current 0.25 into the entry as text, which is why the later 0.9 is not
    // seen and the name still gets saved.
    config->DetachVariable("g_music_volume");
    volume = 0.9f; // no longer read once detached
    EXPECT_EQ(config->GetValueText("g_music_volume"), "0.250000");
    config->Save();

    const std::string text = folder.Read("Game.ini");
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
    EXPECT_NE(text.find("g_music_volume 0.250000\r\n"), std::string::npos);
    EXPECT_NE(text.find("v_gamma 1.500000\r\n"), std::string::npos);
    EXPECT_NE(text.find("r_texture_anisotropy 8\r\n"), std::string::npos);
    EXPECT_EQ(text.find("exit"), std::string::npos);
    EXPECT_LT(text.find("c_invert_mouse"), text.find("g_music_volume"));
    EXPECT_LT(text.find("g_music_volume"), text.find("r_show_mip_maps"));

    MakeConfig();
    config->Load();
    EXPECT_FLOAT_EQ(config->gamma, 1.5f);
    EXPECT_EQ(config->textureAnisotropy, 8);
    float reloaded = 0.0f;
    config->RegisterVariable("0.700000", "g_music_volume", ConfigFloat, true, &reloaded, false);
    EXPECT_FLOAT_EQ(reloaded, 0.25f);

    // Re-attaching a detached entry takes the kept value into the new field.
    config->DetachVariable("g_music_volume");
    float again = 0.0f;
    config->RegisterVariable("0.1", "g_music_volume", ConfigFloat, true, &again, false);
    EXPECT_FLOAT_EQ(again, 0.25f);
    // The default of the first registration stands; the 0.1 offered on re-attaching is ignored.
    EXPECT_EQ(config->GetDefaultText("g_music_volume"), "0.700000");
    config->DetachVariable("g_music_volume");
}

TEST_F(ConfigTest, LoadOfMissingOrOddFilesKeepsDefaults)
{
    // Set off its default on purpose: Load has to bring it back to 1 even if there is no file to
    // read.
    config->gamma = 3.0f;
    config->Load(); // no file
    EXPECT_FLOAT_EQ(config->gamma, 1.0f);

    // Two stray bytes, 3000 zero characters, blank lines, a line of three backslashes and a name
    // with neither value nor line end: none of it may change a setting.
    folder.Write("Game.ini", std::string("\xFF\xFE", 2) + std::string(3000, '\0') + "\r\n\r\n\\\\\\\r\nv_gamma");
    config->Load();
    EXPECT_FLOAT_EQ(config->gamma, 1.0f);

    // A folder in place of the file is no file.
    std::filesystem::remove(folder.File("Game.ini"));
    std::filesystem::create_directory(folder.File("Game.ini"));
    config->Load();
    EXPECT_TRUE(config->fullScreen);
}

TEST_F(ConfigTest, ForcedSettingsReturnToDefaultsAfterLoad)
{
    folder.Write("Game.ini", "v_fullscreen 0\r\nv_mode 640x480x16\r\n");
    Config forced(FromOsPath(folder.Path()), L"Game", true, "1024x768x32", true, true);
    std::string mode;
    forced.Load();
    EXPECT_TRUE(forced.fullScreen);
    forced.RegisterVariable("1366x768x32", "v_mode", ConfigString, true, &mode, false);
    EXPECT_EQ(mode, "640x480x16"); // the pending line applies at registration
    // By now v_mode is registered, so the forced setting wins over the file's line. It returns to
    // the default given at registration, 1366x768x32, not to the mode text passed to the
    // constructor.
    forced.Load();
    EXPECT_EQ(mode, "1366x768x32");
    forced.DetachVariable("v_mode");
}

TEST_F(ConfigTest, ResetConfigRestoresDefaultsAndRearmsCommands)
{
    config->gamma = 2.0f;
    config->fullScreen = false;
    // State 0 marks a command as fired. Update acts on reset_config and re-arms all three, so the
    // exit asked for in the same frame is dropped.
    config->SetCommandState("exit", 0);
    config->SetCommandState("sc_take_screenshot", 0);
    config->SetCommandState("reset_config", 0);
    config->Update();
    EXPECT_FLOAT_EQ(config->gamma, 1.0f);
    EXPECT_TRUE(config->fullScreen);
    EXPECT_EQ(config->GetCommandState("exit"), 1);
    EXPECT_EQ(config->GetCommandState("sc_take_screenshot"), 1);
    EXPECT_EQ(config->GetCommandState("reset_config"), 1);
}

TEST_F(ConfigTest, WatchedFloatIgnoresTinyChanges)
{
    float value = 0.0f;
    config->RegisterVariable("1.0", "test_watched", ConfigFloat, false, &value, true);
    EXPECT_TRUE(config->IsChanged("test_watched")); // a new watched entry starts changed
    // Update compares the field with the last value taken and raises the flag; EndFrame lowers it.
    // Without EndFrame the old change would still show.
    config->Update();
    config->EndFrame();
    EXPECT_FALSE(config->IsChanged("test_watched"));

    struct Step {
        float value;
        bool changed;
    };
    // From 1.0, a drift of 0.00005 is ignored while 1.0002 counts; giving 1.0002 again shows that
    // the new value has become the one compared with.
    const Step steps[] = {{1.00005f, false}, {1.0002f, true}, {1.0002f, false}, {0.5f, true}};
    for (const Step& step : steps) {
        value = step.value;
        config->Update();
        EXPECT_EQ(config->IsChanged("test_watched"), step.changed) << step.value;
        config->EndFrame();
    }

    std::string text;
    config->RegisterVariable("a", "test_text", ConfigString, false, &text, true);
    config->Update();
    config->EndFrame();
    text = "b";
    config->Update();
    EXPECT_TRUE(config->IsChanged("TEST_TEXT"));
    config->DetachVariable("test_watched");
    config->DetachVariable("test_text");
    // Detached entries are no longer compared (their storage is gone).
    config->Update();
}

TEST_F(ConfigTest, SaveFailureIsLoggedAndOldFileKept)
{
    // The store below uses the path of this plain file as its folder, so inner.ini cannot be
    // created under it and Save has to fail.
    folder.Write("Game.ini", "v_gamma 2\r\n");
    // A folder where the temporary file would be written makes saving fail
    // without touching the player's file.
    Config blocked(FromOsPath(folder.Path()) + L"\\Game.ini", L"inner", false, "", false, false);
    testsupport::LogCapture log;
    blocked.Save();
    EXPECT_EQ(folder.Read("Game.ini"), "v_gamma 2\r\n");
    const std::vector<std::wstring> errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(L"inner.ini"), std::wstring::npos) << VelkorEngine::WideToUtf8(errors[0]);
}
