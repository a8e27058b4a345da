#pragma once
// A game of the sample's puzzle hall run by the mini-game manager as the
// hall runs it: the close-up that hosts it is played, the manager opens the
// game when the host layer's window is enabled and keeps its state when it
// is disabled; a run's play mode is written as a profile save writes it and
// read by the next run. The pointer is scripted: off the window unless a
// test points or clicks.
#include "minigames_golden/HallGameStack.h"
#include "support/GoldenImage.h"
#include "support/HallGames.h"
#include "support/ScriptedPointer.h"
#include "support/TempFolder.h"

#include "engine/core/Helpers.h"
#include "engine/files/FileManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "quest_engine/gameplay/GameplayState.h"
#include "quest_engine/minigames/MiniGamesManager.h"
#include "scene_tools/player/SceneScriptManager.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace hallgames {

inline constexpr const char* kSeparator = ":===================================";

using testsupport::ScriptedPointer;

// How many pixels of two pictures of the same size differ by more than the
// comparison's tolerance in a colour, counted up to one past the lone
// pixels it lets pass; -1 for pictures that cannot be compared so.
inline int DifferingPixels(const goldenimage::Picture& a, const goldenimage::Picture& b)
{
    const goldenimage::Tolerance tolerance;
    const std::size_t pixels = std::size_t(a.width) * a.height;
    if (a.width != b.width || a.height != b.height || a.rgba.size() != pixels * 4 || b.rgba.size() != pixels * 4)
        return -1;
    if (a.rgba == b.rgba)
        return 0;
    const int limit = int(tolerance.isolatedPixels) + 1;
    int count = 0;
    const uint8_t* p = a.rgba.data();
    const uint8_t* q = b.rgba.data();
    for (std::size_t i = 0; i < pixels && count < limit; ++i, p += 4, q += 4)
        if (std::abs(int(p[0]) - int(q[0])) > tolerance.channelLevels ||
            std::abs(int(p[1]) - int(q[1])) > tolerance.channelLevels ||
            std::abs(int(p[2]) - int(q[2])) > tolerance.channelLevels)
            ++count;
    return count;
}

// What goldenimage::Compare tells of two pictures, empty when they match.
// Frames that match pixel for pixel are the common case of a check: they
// are told apart without the comparison's search for groups of pixels.
inline std::string PictureDifference(const goldenimage::Picture& expected, const goldenimage::Picture& frame)
{
    if (DifferingPixels(expected, frame) == 0)
        return {};
    return goldenimage::Compare(expected, frame);
}

// Whether goldenimage::Compare finds two pictures different: more differing
// pixels than it lets pass alone always are; fewer take its verdict.
inline bool PicturesDiffer(const goldenimage::Picture& a, const goldenimage::Picture& b)
{
    const int count = DifferingPixels(a, b);
    if (count == 0)
        return false;
    if (count > int(goldenimage::Tolerance{}.isolatedPixels))
        return true;
    return !goldenimage::Compare(a, b).empty();
}

struct CountingSink : QuestEngine::MiniGameCompletionSink {
    void OnMiniGameCompleted(const std::string&) override { ++count; }
    int count = 0;
};

// The factory of the game, which makes every hall game.
struct HallFactory : QuestEngine::MiniGamesFactoryBase {
    QuestEngine::MiniGameBase* Create(const std::string& type,
                                      const QuestEngine::MiniGameCreationContext& context) override
    {
        return TheGame::MiniGamesFactory().Create(type, context);
    }
};

class HallGamesThroughTheManager : public hallgames::HallGameStack {
protected:
    void SetUp() override
    {
        HallGameStack::SetUp();
        auto scripted = std::make_unique<ScriptedPointer>();
        pointer = scripted.get();
        gui->SetPointerDevice(std::move(scripted));
        PointerOff();
        timers->frameTime = 0.1f;
        profileFolder = VelkorEngine::Utf8ToWide(home.Path()) + L"\\profiles\\tester";
    }
    void TearDown() override
    {
        manager.reset();
        gameplay.reset();
        HallGameStack::TearDown();
    }

    // A run of the game at the hall: its play mode's state (read from the
    // profile's folder, as a new run reads it), the close-up that hosts the
    // game, played anew with its host layer disabled, and a manager over it.
    void NewRun(const std::string& name)
    {
        manager.reset();
        player.reset();
        gameplay = std::make_unique<QuestEngine::GameplayState>(L"se", profileFolder);
        gameplay->Clear();
        if (!levels)
            GameTools::XMLParser().LoadFile(hallgames::kLevelsFile, levels);
        ASSERT_NE(levels, nullptr);
        const hallgames::HallGame hall = hallgames::Find(*levels, name);
        ASSERT_NE(hall.entry, nullptr) << name;
        keeper = std::make_unique<GameTools::DataKeeper>();
        player = hallgames::PlayCloseUp(hall, *keeper, gui->GetRootWindow(), &variables);
        host = hallgames::HostLayer(*player, name);
        ASSERT_NE(host, nullptr) << name;
        host->SetEnabled(false);
        // What the hall's script sets as the hall is entered.
        for (const char* variable : {"activate_horse_puzzle", "weapon_cabinet_minigame_can_start",
                                     "tree_trunk_minigame_can_start", "used_lock_part_inv_in_cargo_hold_sub_weapon_cabinet",
                                     "used_lock_part_2_inv_in_cargo_hold_sub_weapon_cabinet"})
            variables.SetVariable(variable, "1");
        manager = std::make_unique<QuestEngine::MiniGamesManager>(
            nullptr, keeper.get(), nullptr, nullptr, nullptr, &variables, &gameplay->miniGames, &told, &factory,
            hall.entry->GetParent()->GetParent());
        manager->AddConfig(host, hallgames::ClickAreaLayer(*player, host), player.get(), name);
    }
    // Frames as the game runs them: the GUI's input pass (the pointer where
    // the test put it), the hover of the sprites, the close-up, then the
    // manager with the running game, the sprites' own animations and the
    // models' update of the draw pass (which plays their animations). A
    // press lasts the one frame it is made in. Paused, the manager's games
    // stand still as under the game menu, while the draw pass goes on.
    void Step(int count, bool paused = false)
    {
        for (int i = 0; i < count; ++i) {
            gui->Update();
            GameTools::SpriteManager::instance->UpdateHover();
            player->Update();
            manager->Update(paused, false, false);
            GameTools::SpriteManager::instance->Update();
            models->Update();
            VelkorEngine::Controls::instance->pressed["MOUSE1"] = false;
        }
    }
    // The pointer at a point of the 1024 x 768 play area (y from the top),
    // or off the window.
    void PointAt(float x, float y)
    {
        float width = 1.0f, height = 1.0f;
        gui->GetClientSize(width, height);
        pointer->clientX = x * width / 1024.0f;
        pointer->clientY = y * height / 768.0f;
    }
    void PointerOff()
    {
        pointer->clientX = -100000.0f;
        pointer->clientY = -100000.0f;
    }
    // The middle of a layer of the close-up, as a point of the play area
    // (y from the top); false when the close-up has no such layer.
    bool LayerCentre(const std::string& path, float& x, float& y) const
    {
        SceneTools::SceneLayer* layer = player->FindLayer(path);
        const VelkorEngine::GUIWindow* window = layer ? layer->GetTestWindow() : nullptr;
        if (window == nullptr)
            return false;
        const VelkorEngine::Vector2 at = VelkorEngine::GetWindowAbsolutePosition(window);
        // GUI points grow upward from the bottom of the play area.
        x = at.x + window->size.x / 2.0f;
        y = 768.0f - (at.y + window->size.y / 2.0f);
        return true;
    }
    // A left click at a point of the play area: the pointer moves there for
    // a frame, the button goes down for a frame and up again.
    void Click(float x, float y)
    {
        PointAt(x, y);
        Step(1);
        VelkorEngine::Controls::instance->pressed["MOUSE1"] = true;
        VelkorEngine::Controls::instance->held["MOUSE1"] = true;
        Step(1);
        VelkorEngine::Controls::instance->held["MOUSE1"] = false;
        Step(1);
    }
    QuestEngine::MiniGameBase* Open()
    {
        host->SetEnabled(true);
        Step(1);
        return manager->GetRunningGame();
    }
    void Close()
    {
        host->SetEnabled(false);
        Step(1);
        EXPECT_EQ(manager->GetRunningGame(), nullptr);
    }
    // The run's play mode written as a profile save writes it.
    void SaveProfile()
    {
        gameplay->SaveMiniGameStates();
    }
    int Separators() const
    {
        int count = 0;
        for (const VelkorEngine::LogMessage* message : log->newMessages)
            if (message->text == VelkorEngine::Utf8ToWide(kSeparator))
                ++count;
        return count;
    }
    // The completion records are emptied, so that a second record shows.
    void ForgetRecords(const std::string& name)
    {
        variables.SetVariable("_complete_mini_game-" + name, "");
        variables.SetVariable("_complete_mini_game_under_minute", "");
        told.count = 0;
        log->ClearNewMessages();
    }
    // The game open again: completed as it was solved, offering neither its
    // description nor the skip (the game logic shows both, and lets the skip
    // act, only while the game is active), and nothing recorded or told
    // through a few seconds of play.
    void ExpectReopenedQuietly(const std::string& name, bool bySkip)
    {
        QuestEngine::MiniGameBase* game = Open();
        ASSERT_NE(game, nullptr);
        EXPECT_TRUE(game->IsCompleted());
        EXPECT_EQ(game->WasCompletedBySkip(), bySkip);
        EXPECT_FALSE(game->active);
        Step(60);
        ASSERT_EQ(manager->GetRunningGame(), game);
        EXPECT_TRUE(game->IsCompleted());
        EXPECT_FALSE(game->active);
        EXPECT_EQ(variables.GetVariable("_complete_mini_game-" + name), "");
        EXPECT_EQ(variables.GetVariable("_complete_mini_game_under_minute"), "");
        EXPECT_EQ(Separators(), 0);
        EXPECT_EQ(told.count, 0);
    }

    ScriptedPointer* pointer = nullptr;
    testsupport::TempFolder home;
    std::wstring profileFolder;
    std::unique_ptr<QuestEngine::GameplayState> gameplay;
    std::unique_ptr<QuestEngine::MiniGamesManager> manager;
    SceneTools::SceneLayer* host = nullptr;
    CountingSink told;
    HallFactory factory;
};

// Long enough for every skip's ending (the ant's walk to its nest, the
// longest, takes 42 steps of four frames) and every reopening's fades:
// twenty seconds at ten frames a second.
inline constexpr int kSettleFrames = 200;

class DrawnHallGamesStack : public HallGamesThroughTheManager {
protected:
    uint32_t FrameWidth() const override { return 512; }
    uint32_t FrameHeight() const override { return 384; }

    // The steps of `steps` played one after the other, in GUI units of the
    // play area (y from the top), each taking frames of the stack's clock:
    // "w<frames>" waits, "m<x>,<y>" moves the pointer there for a frame,
    // "c<x>,<y>" clicks there (the pointer arrives a frame before the button
    // goes down, which comes up a frame later), "p<x>,<y>" and "r<x>,<y>"
    // press and release the button there, "h<layer>" clicks the middle of
    // the close-up's layer and calls its click handler as the close-up's
    // script would. AfterStep follows every step but a wait. False (with a
    // failure) on a step it cannot read.
    bool Perform(const std::string& steps)
    {
        std::istringstream words(steps);
        std::string word;
        while (words >> word) {
            const char kind = word[0];
            if (kind == 'w') {
                Step(std::atoi(word.c_str() + 1));
                continue;
            }
            float x = 0.0f, y = 0.0f;
            if (kind == 'h') {
                const std::string layer = word.substr(1);
                if (!LayerCentre(layer, x, y)) {
                    ADD_FAILURE() << "the close-up has no layer " << layer;
                    return false;
                }
                Click(x, y);
                SceneTools::SceneScriptManager* scripts = player->GetScriptManager();
                const std::string handler = "ON_CLICK_" + layer;
                if (scripts != nullptr && scripts->HasFunction(handler))
                    scripts->CallFunction(handler);
                AfterStep(word);
                continue;
            }
            char comma = 0;
            std::istringstream point(word.substr(1));
            if (!(point >> x >> comma >> y) || comma != ',') {
                ADD_FAILURE() << "unreadable step " << word;
                return false;
            }
            auto& controls = *VelkorEngine::Controls::instance;
            switch (kind) {
            case 'c': Click(x, y); break;
            case 'm':
                PointAt(x, y);
                Step(1);
                break;
            case 'p':
                PointAt(x, y);
                Step(1);
                controls.pressed["MOUSE1"] = true;
                controls.held["MOUSE1"] = true;
                Step(1);
                break;
            case 'r':
                PointAt(x, y);
                Step(1);
                controls.held["MOUSE1"] = false;
                Step(1);
                break;
            default: ADD_FAILURE() << "unknown step " << word; return false;
            }
            AfterStep(word);
        }
        return true;
    }
    // What a game's test checks after each step of Perform; nothing here.
    virtual void AfterStep(const std::string&) {}

    // The running game skipped as the game logic skips it.
    void Skip(QuestEngine::MiniGameBase& game)
    {
        *manager->skipped = "1";
        game.Complete(true);
    }
    // The game skipped as the game logic skips it, played until its ending
    // is over.
    void SkipToTheEnd(const std::string& name)
    {
        ASSERT_NO_FATAL_FAILURE(NewRun(name));
        QuestEngine::MiniGameBase* game = Open();
        ASSERT_NE(game, nullptr);
        Step(8);
        Skip(*game);
        for (int i = 0; i < 400 && !game->IsCompleted(); ++i)
            Step(1);
        ASSERT_TRUE(game->IsCompleted());
        Step(kSettleFrames);
    }
    // The game opened again shows the picture it was left with a second
    // after it opens (time for a fade-in of what the close-up shows afresh,
    // not for an ending played again) and still shows it once its fades are
    // over; it is completed, by its skip or by play as `bySkip` says.
    void ExpectReopenedAsLeft(const goldenimage::Picture& left, const std::string& when, bool bySkip)
    {
        QuestEngine::MiniGameBase* game = Open();
        ASSERT_NE(game, nullptr) << when;
        EXPECT_TRUE(game->IsCompleted()) << when;
        EXPECT_EQ(game->WasCompletedBySkip(), bySkip) << when;
        Step(10);
        ExpectSamePicture(left, Draw(), when + ", a second after opening");
        Step(kSettleFrames - 10);
        ExpectSamePicture(left, Draw(), when + ", twenty seconds after opening");
    }
    // Both frames are kept beside the scratch files when they differ.
    void ExpectSamePicture(const goldenimage::Picture& expected, const goldenimage::Picture& frame,
                           const std::string& when)
    {
        const std::string difference = PictureDifference(expected, frame);
        EXPECT_EQ(difference, "") << when;
        if (difference.empty())
            return;
        const char* temporary = std::getenv("TMPDIR");
        const std::string folder = std::string(temporary ? temporary : "/tmp") + "/golden-frames/";
        std::filesystem::create_directories(folder);
        std::string file = std::string(GameName()) + " " + when;
        for (char& c : file)
            if (c == ' ' || c == ',')
                c = '_';
        goldenimage::WritePng(folder + file + "_expected.png", expected);
        goldenimage::WritePng(folder + file + ".png", frame);
    }
    // The game under test, which names the frames kept.
    virtual const char* GameName() const = 0;

    // No run has played or saved anything yet: the profile's folder and the
    // records are gone.
    void Forget(const std::string& name)
    {
        manager.reset();
        gameplay.reset();
        std::error_code error;
        std::filesystem::remove_all(home.Path() + "/profiles", error);
        if (VelkorEngine::FileManager::instance != nullptr)
            VelkorEngine::FileManager::instance->ForgetFolderCache();
        ForgetRecords(name);
        // What a game run by its close-up's script was completed by.
        if (levels)
            if (const XMLNodeA* entry = hallgames::Find(*levels, name).entry)
                if (const char* done = entry->GetAttribute("complete_mini_game_variable"))
                    variables.SetVariable(done, "");
    }

    // The close-up played anew over the same play mode, as when the player
    // comes back to the hall.
    void NewVisit(const std::string& name)
    {
        std::unique_ptr<QuestEngine::GameplayState> kept = std::move(gameplay);
        ASSERT_NO_FATAL_FAILURE(NewRun(name));
        manager.reset();
        gameplay = std::move(kept);
        manager = std::make_unique<QuestEngine::MiniGamesManager>(
            nullptr, keeper.get(), nullptr, nullptr, nullptr, &variables, &gameplay->miniGames, &told, &factory,
            hallgames::Find(*levels, name).entry->GetParent()->GetParent());
        manager->AddConfig(host, hallgames::ClickAreaLayer(*player, host), player.get(), name);
    }
};

} // namespace hallgames
