/*
 * Carries a level from loading through play to its end, with handlers that signal each other and
 * the screens through text variables. The loading handler fills a fresh catalogue in the game's
 * data slot; the logic handler builds the level logic around it on request, loads it and then
 * updates it. Both can empty the shared logic slot, so a kept raw pointer is compared with its
 * slot before use. The options handler edits volumes, screen mode and cursors while its variable
 * is not empty, with a backup for cancel.
 */
#include "game/shell/GameLogicHandlers.h"

#include "engine/config/Config.h"
#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"
#include "engine/files/FileTextual.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUISlider.h"
#include "engine/input/Controls.h"
#include "game/shell/GUIGameUI.h"
#include "game/shell/GameData.h"
#include "game/shell/GameMainMenu.h"
#include "game/shell/ShellProfile.h"
#include "game_tools/sound/SoundLibrary.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <cmath>

namespace TheGame {

// ---------------------------------------------------------------- loading

GameHandlerGameLogicLoading::GameHandlerGameLogicLoading(LevelManager* levelManager,
                                                         GameFramework::ProfileManagerBase* profiles,
                                                         std::unique_ptr<GameLogicData>* dataSlot,
                                                         GameMainMenu* mainMenu,
                                                         std::unique_ptr<GameFramework::GameLogicBase>* logicSlot)
    : levelManager(levelManager), profiles(profiles), dataSlot(dataSlot), mainMenu(mainMenu), logicSlot(logicSlot)
{
    loadingState = mainMenu->variables->BindVariable("_engine_loading_game_logic_data_state");
}

// Reads a place name from the start file, only for a profile in the main play mode, and makes that
// level current. Without a file, or with an empty one, the profile keeps its level.
void GameHandlerGameLogicLoading::ApplyStartLocation(ShellProfile& profile)
{
    VelkorEngine::FileManager* files = VelkorEngine::FileManager::instance;
    if (profile.GetCurrentPlayMode() == ShellProfile::MainPlayMode && files != nullptr &&
        files->FileExists(StartLocationFile)) {
        std::wstring text;
        try {
            auto file = files->OpenDiskTextFile(files->ResolvePath(VelkorEngine::ToWide(StartLocationFile)), 0, 0,
                                                false);
            std::wstring whole;
            file->ReadAllW(whole);
            // Its lines joined by CR LF; the line break that ends the last
            // line starts no further line.
            std::size_t at = 0;
            // For "ab\r\ncd\r\n" the first pass takes "ab" and moves to 4, the second adds CR LF
            // and "cd" and moves to 8, the end of the text, so the result is "ab\r\ncd" with no
            // trailing break.
            while (at < whole.size()) {
                std::size_t end = whole.find(L'\n', at);
                if (end == std::wstring::npos)
                    end = whole.size();
                std::wstring line = whole.substr(at, end - at);
                if (!line.empty() && line.back() == L'\r')
                    line.pop_back();
                if (at != 0)
                    text += L"\r\n";
                text += line;
                at = end + 1;
            }
        } catch (const VelkorEngine::FileError& error) {
            VelkorEngine::RaiseFatal(error.message);
        }
        if (!text.empty()) {
            // The mode is switched before the level is set, because the level is stored under the
            // mode current at that moment; a "ce_" place leaves the main mode's level alone.
            if (text.compare(0, 3, L"ce_") == 0) {
                profile.SetCurrentPlayMode(ShellProfile::BonusPlayMode);
                profile.SetPlayModeCompleted(true);
            }
            const LevelIndex level = levelManager->FindLevelByPlace(VelkorEngine::ToNarrow(text));
            profile.SetCurrentLevel(profile.GetCurrentPlayMode(), level);
        }
    }
    profile.SetFirstStart(false);
}

// Moves the state from "can_load" through "loading" to "loaded". The two tests are separate, so
// the first LoadStep already runs in the call that makes the catalogue.
void GameHandlerGameLogicLoading::Update()
{
    if (*loadingState == "can_load") {
        // A level logic still in the game's slot (a finished one waiting for
        // its successor) holds the catalogue about to go: it goes first, and
        // the slot is empty before either object is freed (a reset empties
        // the slot, then frees what it held).
        if (logicSlot != nullptr)
            logicSlot->reset();
        catalogue = nullptr;
        dataSlot->reset();
        *dataSlot = std::make_unique<GameLogicData>();
        if (ShellProfile* profile = ShellProfile::Active(profiles)) {
            if (profile->IsFirstStart())
                ApplyStartLocation(*profile);
            std::vector<std::string> resourceFiles;
            levelManager->ListLevelResources(profile->GetCurrentLevel(profile->GetCurrentPlayMode()), resourceFiles);
            for (const std::string& file : resourceFiles)
                (*dataSlot)->Load(file, false);
        } else {
            VelkorEngine::LogErrorW(L"Loading a level without an active player profile");
        }
        catalogue = dataSlot->get();
        *loadingState = "loading";
    }
    if (*loadingState == "loading") {
        // The catalogue is the one in the game's slot; another owner may
        // have let it go.
        if (catalogue != dataSlot->get())
            catalogue = nullptr;
        if (catalogue != nullptr)
            catalogue->LoadStep();
        // Loading ends when the step reaches 101 plus the extra steps, so at 102 with one extra
        // step. A catalogue that is gone also counts as loaded, or the state would stay at
        // "loading" for good.
        if (catalogue == nullptr || catalogue->step >= catalogue->extraSteps + 101)
            *loadingState = "loaded";
    }
}

// ---------------------------------------------------------------- level logic

GameHandlerGameLogic::GameHandlerGameLogic(GameFramework::ProfileManagerBase* profiles,
                                           GameTools::SoundLibrary* sounds, LevelManager* levelManager,
                                           MusicManager* music, const GUITools::GUITextTool* texts,
                                           GameData* resources, GUIGameUI* gameUI, GameMainMenu* mainMenu,
                                           void* cursor,
                                           std::unique_ptr<GameFramework::GameLogicBase>* logicSlot,
                                           std::unique_ptr<GameLogicData>* dataSlot)
    : logicSlot(logicSlot), dataSlot(dataSlot), levelManager(levelManager), profiles(profiles), gameUI(gameUI),
      mainMenu(mainMenu), sounds(sounds), music(music), texts(texts), resources(resources), cursor(cursor)
{
    SceneTools::SceneVariableManager* variables = mainMenu->variables;
    createRequest = variables->BindVariable("_engine_create_game_logic");
    destroyRequest = variables->BindVariable("_engine_destroy_game_logic");
    logicState = variables->BindVariable("_engine_game_logic_state");
    pauseWindowState = variables->BindVariable("_engine_pause_window_state");
}

void GameHandlerGameLogic::DeleteLogic()
{
    // The pointers go before the object, so nothing can reach it once freed.
    current = nullptr;
    logicSlot->reset();
}

// Builds the level logic for the profile's current level and puts it in the slot. The old one goes
// first, so without a profile or a factory the slot is left empty and Update has nothing to load.
void GameHandlerGameLogic::Create()
{
    DeleteLogic();
    loaded = false;
    ShellProfile* profile = ShellProfile::Active(profiles);
    if (profile == nullptr) {
        VelkorEngine::LogErrorW(L"GameHandlerGameLogic: no active player profile to play");
        return;
    }
    if (!factory) {
        VelkorEngine::LogErrorW(L"GameHandlerGameLogic: this program has no level logic");
        return;
    }
    const LevelIndex index = profile->GetCurrentLevel(profile->GetCurrentPlayMode());
    GameLogicContext context;
    // The sign is tested before the cast, as -1 would become a huge std::size_t. A negative index
    // gives null instead and ends in the fatal message below, "There is no level -1--1" for the
    // pair -1, -1.
    context.level = index.first >= 0 && index.second >= 0
                        ? levelManager->GetLevel(std::size_t(index.first), std::size_t(index.second))
                        : nullptr;
    context.stage = index.first >= 0 ? levelManager->GetStage(std::size_t(index.first)) : nullptr;
    if (context.level == nullptr || context.stage == nullptr)
        VelkorEngine::RaiseFatal(L"There is no level " + std::to_wstring(index.first) + L"-" +
                                 std::to_wstring(index.second) + L" in 'data\\levels\\levels.xml'");
    context.levelManager = levelManager;
    context.profile = profile;
    context.levelData = dataSlot->get();
    context.gameUI = gameUI;
    context.bottomWindow = gameUI ? gameUI->GetGameLogicBottomWindow() : nullptr;
    context.upperWindow = gameUI ? gameUI->GetGameLogicUpperWindow() : nullptr;
    context.sounds = sounds;
    context.music = music;
    context.texts = texts;
    context.resources = resources;
    context.cursor = cursor;
    *logicSlot = factory(context);
}

// Serves the requests in a fixed order: create, load, destroy, then play. A destroy request
// therefore wins over a create request of the same frame, and the new logic goes before it is
// played.
void GameHandlerGameLogic::Update()
{
    // Another screen may have emptied or replaced the game's slot.
    if (current != nullptr && logicSlot->get() != current)
        current = nullptr;
    SceneTools::SceneVariableManager* variables = mainMenu->variables;

    if (*createRequest == "1") {
        createRequest->clear();
        Create();
    }
    if (*logicSlot != nullptr && !loaded) {
        auto* logic = dynamic_cast<ShellGameLogic*>(logicSlot->get());
        // Called again on each update until it returns true. Until then current stays null, so a
        // half-loaded level is not played.
        if (logic != nullptr && logic->LoadLocation()) {
            current = logic;
            *logicState = "game";
            pausedByHandler = false;
            // Stays true after the level finishes, so the finished logic waiting in the slot is
            // not loaded a second time; Create or a destroy request sets it back.
            loaded = true;
            variables->SetVariable("_engine_is_game_logic_loaded", "1");
            variables->SetVariable("_engine_destroy_main_menu", "1");
        }
    }
    if (*destroyRequest == "1") {
        destroyRequest->clear();
        DeleteLogic();
        *logicState = "loading";
        loaded = false;
        // UpdateCurrent sets this variable to "1" when the story is completed; an ordinary finish
        // leaves it as it is.
        if (variables->GetVariable("_engine_is_main_menu") == "1")
            variables->SetVariable("_engine_create_main_menu", "1");
    }
    UpdateCurrent();
}

// Plays one frame, then brings the logic's runState and the logicState variable into line.
// pausedByHandler marks a pause already dealt with here, which tells a new outside pause from one
// waiting for the player to resume.
void GameHandlerGameLogic::UpdateCurrent()
{
    if (current == nullptr)
        return;
    SceneTools::SceneVariableManager* variables = mainMenu->variables;
    // Escape pauses the level before it plays this frame, as the window's
    // focus lost does: what a hand quicker than the frames did after it (a
    // move over the menu that opens, a release there) reaches nothing of
    // the level, and a dragged cap is put down where it was last drawn.
    if (current->runState == GameFramework::GameLogicBase::Running && *logicState == "game")
        if (VelkorEngine::Controls* controls = VelkorEngine::Controls::instance)
            if (controls->IsPressed("ESCAPE") && !controls->IsDown("LALT") && !controls->IsDown("RALT") &&
                gameUI != nullptr && gameUI->IsMenuButtonShown()) {
                // With the flag set and logicState at "pause", the Paused case below leaves
                // everything as it is.
                current->Pause(1);
                pausedByHandler = true;
                *logicState = "pause";
                variables->SetVariable("_gl_is_escape_pressed", "1");
            }
    current->Update();
    switch (current->runState) {
    case GameFramework::GameLogicBase::Finished:
        variables->SetVariable("_engine_game_logic_destroying_state", "start");
        if (current->storyCompleted) {
            variables->SetVariable("main_menu_window_state", "hide");
            variables->SetVariable("main_menu_credits_window_state", "show");
            variables->SetVariable("_show_congrats_window", current->completedPlayMode);
            variables->SetVariable("_engine_is_main_menu", "1");
        } else {
            variables->SetVariable("_engine_recreate_game_logic", "1");
            // No level plays until the next place has loaded: the menu
            // button goes, and neither it nor Escape opens the pause menu
            // over the black screen of the load or over the next place.
            *logicState = "loading";
        }
        // Ends the updates without freeing the logic, which stays in the slot until a destroy
        // request, the next Create or the next loading removes it.
        current = nullptr;
        break;
    case GameFramework::GameLogicBase::Paused:
        if (!pausedByHandler) {
            // Paused by someone else (the window lost its focus): keep it
            // paused until the player resumes from the pause window.
            *logicState = "pause";
            *pauseWindowState = "instant_show";
            pausedByHandler = true;
        } else if (*logicState == "game") {
            // The variable is back at "game" while the logic is still paused, so the logic is
            // resumed to match. Clearing the flag lets the next focus loss count as a new pause.
            current->Pause(0);
            pausedByHandler = false;
        }
        break;
    case GameFramework::GameLogicBase::Running:
        // The pause was asked for through the variable while the logic ran. Setting the flag keeps
        // the Paused case from also calling up the instant pause window.
        if (*logicState == "pause") {
            current->Pause(1);
            pausedByHandler = true;
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- in-game options

GameHandlerGameLogicMenu::GameHandlerGameLogicMenu(GameTools::SoundLibrary* sounds, bool* fullScreenSwitch,
                                                   GUIGameUI* gameUI)
    : OptionsWindowBase(fullScreenSwitch, sounds), gameUI(gameUI)
{
}

void GameHandlerGameLogicMenu::Initialise()
{
    track = gameUI->GetVariables()->BindVariable("_engine_track_game_logic_menu");
    BindWidgets([this](const std::string& path) { return gameUI->FindLayerOrFatal(path); });
    initialised = true;
}

// The video command is set only when the switch really changes, while the cursor choice is saved
// on every call that has a Config. With the switch and the flag both true, the screen mode is left
// alone.
void GameHandlerGameLogicMenu::SaveFullScreenAndCursors(bool fullScreenFlag, bool customCursorFlag)
{
    VelkorEngine::Config* config = VelkorEngine::Config::instance;
    if (fullScreenSwitch != nullptr && *fullScreenSwitch != fullScreenFlag) {
        *fullScreenSwitch = fullScreenFlag;
        if (config != nullptr)
            config->SetCommandState("g_update_video_mode", 0);
    }
    if (config != nullptr) {
        config->SetValueText("ui_custom_cursors", customCursorFlag ? "1" : "0");
        SaveConfiguration();
    }
}

// The track variable drives the window: empty means nothing to do, "1" opens it, "track" follows
// the widgets, and "default", "ok" and "cancel" are requests served once.
void GameHandlerGameLogicMenu::Update()
{
    if (!initialised) {
        if (gameUI == nullptr || gameUI->GetScenePlayer() == nullptr)
            return;
        Initialise();
    }
    if (track->empty())
        return;
    if (*track == "1") {
        *track = "track";
        ReadCurrentSettings();
        // The backup is taken after the current settings are read and before the widgets are
        // followed, so cancel returns to the values at opening.
        for (int i = 0; i < 4; ++i)
            backupVolumes[i] = *Volumes(i);
        backupFullScreen = fullScreen;
        backupCustomCursors = customCursors;
        SetWidgets();
        return;
    }
    VelkorEngine::Config* config = VelkorEngine::Config::instance;
    if (config != nullptr && fullScreenBox != nullptr && fullScreenSwitch != nullptr &&
        config->GetCommandState("v_window_change_mode") == 0)
        fullScreenBox->checked = *fullScreenSwitch;
    TrackSliders();
    if (fullScreenBox != nullptr && fullScreenBox->clicked) {
        fullScreen = fullScreenBox->checked;
        if (fullScreenSwitch != nullptr)
            *fullScreenSwitch = fullScreen;
        if (config != nullptr) {
            config->SetCommandState("g_update_video_mode", 0);
            SaveConfiguration();
        }
    }
    if (customCursorBox != nullptr && customCursorBox->clicked) {
        customCursors = customCursorBox->checked;
        if (config != nullptr) {
            config->SetValueText("ui_custom_cursors", customCursors ? "1" : "0");
            SaveConfiguration();
        }
    }
    if (*track == "default") {
        // The widgets are set from the defaults before tracking goes on, so the next TrackSliders
        // does not start from the old slider positions.
        SetDefaultSettings();
        ApplyVolumes();
        SetWidgets();
        SaveFullScreenAndCursors(fullScreen, customCursors);
        *track = "track";
    } else if (*track == "ok") {
        track->clear();
    } else if (*track == "cancel") {
        // The stored volumes are put back before they are applied, so one changed from 0.7 to 0.2
        // since opening returns to 0.7.
        for (int i = 0; i < 4; ++i)
            *Volumes(i) = backupVolumes[i];
        fullScreen = backupFullScreen;
        ApplyVolumes();
        SaveFullScreenAndCursors(fullScreen, backupCustomCursors);
        track->clear();
    }
}

} // namespace TheGame
