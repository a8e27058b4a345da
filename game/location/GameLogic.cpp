// The level logic's construction and teardown, and the small services and
// frame-state queries every part of it uses.
#include "game/location/GameLogic.h"
#include "game/location/GameLogicHelpers.h"

#include "quest_engine/inventory/InventoryBase.h"
#include "engine/config/Config.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileManager.h"
#include "engine/files/SaveTransaction.h"
#include "engine/gui/GUIEditBox.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/render/Camera.h"
#include "game/shell/GameData.h"
#include "game/shell/GameProfile.h"
#include "game/shell/GUIGameUI.h"
#include "game/shell/LevelManager.h"
#include "game/shell/MusicManager.h"
#include "game/shell/VideoManager.h"
#include "game/minigames/factory/MiniGamesFactory.h"
#include "game/minigames/mahjong/MahjongGameplay.h"
#include "game/play/cursor/GUIGameCursor.h"
#include "game/play/dialog/Dialog.h"
#include "game/play/effects/EffectsFactory.h"
#include "game/play/hud/CommentBox.h"
#include "game/play/hud/GroupsDisplayList.h"
#include "game/play/hud/HintPointers.h"
#include "game/play/hud/ItemFlight.h"
#include "game/play/hud/MiniGameDescription.h"
#include "game/play/logic/DeveloperItemFile.h"
#include "game/play/hud/PopupItemsManager.h"
#include "game/play/hud/RapidClickPenalty.h"
#include "game/play/hud/ScoreSystem.h"
#include "game/play/hud/UI.h"
#include "game/play/inventory/Inventory.h"
#include "game/play/inventory/InventorySubscreenManager.h"
#include "game/play/logic/GameLogicVariableManager.h"
#include "game/play/logic/ScriptRequests.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "game_tools/video_player/VideoPlayer.h"
#include "quest_engine/achievements/AchievementManager.h"
#include "quest_engine/comments/CommentManager.h"
#include "quest_engine/diary/DiaryScreen.h"
#include "quest_engine/gameplay/GameplayState.h"
#include "quest_engine/glints/GlintManager.h"
#include "quest_engine/groups/GroupManager.h"
#include "quest_engine/hints/HiddenObjectsHintManager.h"
#include "quest_engine/hints/LocationInfo.h"
#include "quest_engine/inventory/DropZone.h"
#include "quest_engine/inventory/InventoryItem.h"
#include "quest_engine/inventory/InventoryItemInfo.h"
#include "quest_engine/inventory/InventoryItemManager.h"
#include "quest_engine/map/MapScreen.h"
#include "quest_engine/navigation/NavigationGraph.h"
#include "quest_engine/minigames/HoAlternativeMinigame.h"
#include "quest_engine/minigames/MiniGamesManager.h"
#include "quest_engine/profile/ProfileHOG.h"
#include "quest_engine/quests/QuestGraph.h"
#include "quest_engine/quests/QuestItem.h"
#include "quest_engine/subscreens/Subscreen.h"
#include "scene_tools/camera/SceneCameraAnimation.h"
#include "scene_tools/player/SceneEvents.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/player/SceneSoundManager.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <iterator>

namespace TheGame {

using namespace GameLogicHelpers;

// --------------------------------------------------------------------------
// Construction

GameLogic::GameLogic(GameFramework::LevelInfo* level_, GameFramework::StageInfo* stage_, GUIGameUI* gameUI_,
                     LevelManager* levelManager_, GameTools::SoundLibrary* sounds_, MusicManager* music_,
                     QuestEngine::ProfileHOG* profile_, GUIGameCursor* cursor_, GameData* resources_,
                     GameTools::DataKeeper* levelData_, const GUITools::GUITextTool* texts_,
                     GUIWindow* sceneWindow_, GUIWindow* upperWindow_)
    : ShellGameLogic(level_, stage_), gameUI(gameUI_), levelManager(levelManager_), sounds(sounds_), music(music_),
      profile(profile_), cursor(cursor_), resources(resources_), levelData(levelData_), texts(texts_),
      sceneWindow(sceneWindow_), upperWindow(upperWindow_)
{
    if (upperWindow != nullptr)
        upperWindowLayer = upperWindow->layer;
    // Checked before anything else, because the constructor and the destructor use the profile,
    // and the constructor its play state, without further tests.
    if (profile == nullptr || profile->GetCurrentGameplay() == nullptr)
        VelkorEngine::RaiseFatal(L"The game logic needs a profile with play states");
    // Null when the profile is some other kind of ProfileHOG, so users of gameProfile have to
    // allow for that.
    gameProfile = dynamic_cast<Profile*>(profile);
    // The copies keep the values as they were on entry. They are shallow where the structure holds
    // pointers: the element inside still points to the caller's XML node.
    if (level_ != nullptr)
        levelCopy = *level_;
    if (stage_ != nullptr)
        stageCopy = *stage_;
    // Stays null without a level and is passed on like that to the location, the mini-games and
    // the playlist lookup.
    const QuestEngine::XMLNodeA* levelElement = level_ != nullptr ? level_->element : nullptr;

    // 2: difficulty.
    DeriveDifficultyParameters(difficulty, profile->difficulty);

    // 3-4: grouping windows and the dimming sprite.
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    // Without a GUI manager there are no grouping windows and no dimming sprite, yet the
    // construction goes on.
    if (gui != nullptr) {
        for (int32_t i = 0; i < GroupWindowCount; ++i) {
            // Each window is a child of the upper window, and its entry in GroupWindowLayers sets
            // its layer there. DeleteGroupWindows destroys them.
            groupWindows[i] = gui->CreateEmptyWindow(upperWindow);
            groupWindows[i]->SetLayer(GroupWindowLayers[i]);
        }
        // The diary, artefact, map, full-screen video and mahjong board are laid out on the
        // whole 1366-wide GUI, not on the play area where the upper window
        // stands: their windows take the GUI's origin.
        const Vector2 upperOrigin = VelkorEngine::GetWindowAbsolutePosition(upperWindow);
        // Positions count from the parent, so the parent's own offset is taken back: with the
        // upper window at x = 171, a child at x = -171 stands at 0 of the GUI.
        for (int32_t i : {int32_t(ScreensWindow), int32_t(VideoWindow), int32_t(MapWindow), int32_t(AlternativeWindow)})
            groupWindows[i]->SetPosition(Vector2{-upperOrigin.x, -upperOrigin.y});
        // The dimming covers the whole GUI, the margins beside the play
        // area too: it stands at the GUI's origin with the GUI camera's size.
        const VelkorEngine::Camera* guiCamera = gui->GetCamera();
        // A camera that is missing, or has no positive width and height, is replaced by the fixed
        // GUI size, so the sprite never gets an empty area.
        const Vector2 dimmedSize = guiCamera != nullptr && guiCamera->width2D > 0.0f && guiCamera->height2D > 0.0f
                                       ? Vector2{guiCamera->width2D, guiCamera->height2D}
                                       : Vector2{GuiWidth, GuiHeight};
        dimming = std::make_unique<GameTools::Sprite2D>(dimmedSize, Vector2{-upperOrigin.x, -upperOrigin.y});
        dimming->SetParentWindow(upperWindow);
        dimming->SetScale(1.0f, 1.0f);
        // The sprite starts fully transparent although its window is made visible just below.
        // Dimming the screen later is then only a matter of colour.
        dimming->SetColor(0.0f, 0.0f, 0.0f, 0.0f);
        if (GUIWindow* window = dimming->GetControl()) {
            window->visible = true;
            window->UpdateVisible();
        }
    }

    // 5: the play mode's variables.
    QuestEngine::GameplayState* gameplay = profile->GetCurrentGameplay();
    // A borrowed pointer: the play state owns the store, so the profile has to outlive this
    // object. The destructor relies on that too when it saves.
    variables = gameplay->variables.get();
    const bool bonus = profile->GetCurrentMode() == QuestEngine::ProfileHOG::BonusMode;
    // The location must exist before the variables are set up, since its place name goes into
    // variable names here and into file names further down.
    location = std::make_unique<QuestEngine::LocationInfo>(levelElement);
    place = location->place;
    // The name carries the place, so each location remembers its own skip: place "attic" gives
    // "_used_skip_on_minigame-attic".
    usedSkipVar.Reset("_used_skip_on_minigame-" + place);
    // Entry i follows the setting of the same index in kVariableNames, so the order of that table
    // decides what each entry means.
    for (int i = 0; i < QuestEngine::DifficultySettings::VariableCount; ++i)
        difficultyVars[i].Reset(QuestEngine::DifficultySettings::kVariableNames[i]);
    // The slot helpers such as VarSet and SlotText read through these bindings; until they exist
    // the helpers answer false or an empty text.
    bindings = std::make_unique<GameLogicVariableManager>();
    bindings->Bind(*variables);
    ApplyConstructionVariables(*variables, place, bonus);

    // 6: the score.
    score = std::make_unique<ScoreManager>();
    plates = std::make_unique<ScorePlateQueue>();

    // 7: achievements.
    achievements = profile->GetAchievements();
    // All three variables start from one summary, so comparing the old state with the new one
    // finds no change at first. Without an achievement manager the summary is empty.
    const std::string summary = achievements != nullptr ? achievements->GetSummary() : std::string();
    SetVar("_current_achievements_state", summary);
    SetVar("_new_achievements_state", summary);
    SetVar("_old_achievements_state", summary);

    // 8: scene players and mini-games.
    effects = std::make_unique<EffectsFactory>(levelData, variables, &difficulty.sparklesOnHiddenObjects);
    // The players group is given raw pointers to the event manager and the creator, so both are
    // made before it. The destructor releases the group first for the same reason.
    events = std::make_unique<SceneTools::SceneEventManager>();
    creator = std::make_unique<SceneTools::ScenePlayerCreatorBase>(levelData, texts, sounds, variables, profile);
    players = std::make_unique<SceneTools::ScenePlayersGroup>(creator.get(), events.get());
    miniGamesFactory = std::make_unique<MiniGamesFactory>();
    // This comes last of the group because it borrows the players and the factory just made. It
    // must also be released before either of them.
    miniGames = std::make_unique<QuestEngine::MiniGamesManager>(
        resources, levelData, texts, sounds, players.get(), variables, &gameplay->miniGames, gameplay->hintSystem.get(),
        miniGamesFactory.get(), levelElement);

    // 9: the cursor lives over the play screen, in front of all of it, once
    // the place is loaded; until then the level's holders are hidden and the
    // cursor stays in its own.
    ShowLevelHolders(false);

    // 11: music.
    if (music != nullptr) {
        // A missing attribute and an empty one differ: without "playlist" the default list is
        // used, while playlist="" is kept as an empty name. A missing level element counts as a
        // missing attribute.
        const std::string playlist = Attribute(levelElement, "playlist");
        music->playlistName = playlist.empty() && !(levelElement && levelElement->HasAttribute("playlist"))
                                  ? std::string("game_playlist_default")
                                  : playlist;
    }

    // 12: the level description.
    hasItemGroups = !location->itemFiles.empty();
    // With item groups present, CurrentFrameState therefore reports items left to find from the
    // start.
    nothingLeftToFind = false;

    // 13: the play timer starts at the stored play time.
    if (VelkorEngine::TimerManager::instance != nullptr)
        playTimer = VelkorEngine::TimerManager::instance->CreateTimer(gameplay->playTime, true);

    // 14: the full-screen video.
    video = std::make_unique<VideoManager>(sounds, groupWindows[VideoWindow]);

    // 15: the camera and its animation.
    if (VelkorEngine::CameraManager::instance != nullptr) {
        // The camera belongs to the manager, so the destructor gives it back through
        // DestroyCamera. It stays null when there is no manager.
        camera = VelkorEngine::CameraManager::instance->CreateCamera(1);
        if (camera != nullptr) {
            // The level's scenes hang under the root scene's holder window
            // in GUI space, where the pointer is tested: their camera maps
            // that space onto the screen exactly as the GUI's own camera does.
            const VelkorEngine::Camera* guiCamera = gui != nullptr ? gui->GetCamera() : nullptr;
            camera->width2D = guiCamera != nullptr ? guiCamera->width2D : GuiWidth;
            camera->height2D = guiCamera != nullptr ? guiCamera->height2D : GuiHeight;
            camera->nearPlane = 500.0f;
            camera->farPlane = -500.0f;
        }
    }
    // Made after the camera because it keeps working on that pointer, which may be null; the
    // destructor releases it before the camera.
    cameraAnimation = std::make_unique<SceneTools::SceneCameraAnimation>(levelData, camera, 10.0f);

    // 16: the console variable g_go_to.
    if (VelkorEngine::Config::instance != nullptr) {
        // The configuration is given the address of the member goTo.
        VelkorEngine::Config::instance->RegisterVariable("", "g_go_to", VelkorEngine::ConfigString, false, &goTo,
                                                         false);
        // Tells the destructor to detach the variable; otherwise the configuration would keep an
        // address inside a destroyed object.
        goToRegistered = true;
    }

    // 17: the loading timer, and the pacing of the stages.
    if (VelkorEngine::TimerManager::instance != nullptr)
        loadingTimer = VelkorEngine::TimerManager::instance->CreateTimer(0.0, true);
    // LoadingSequence decides when each step runs, while the work itself stays in this class. The
    // callbacks hold this object's address, so the sequence must not be used after the object is
    // gone.
    LoadingSequence::Steps steps;
    steps.runStage = [this](int32_t stage) { RunLoadingStage(stage); };
    steps.makeSubscreenManagers = [this] { MakeSubscreenManagers(); };
    steps.applySubscreenStates = [this] { ApplySubscreenStates(); };
    // Both counts are taken when asked for, not now: the subscreen managers are made only during
    // loading, and until then the answer is 0.
    steps.subscreenCount = [this] { return subscreens ? int32_t(subscreens->subscreens.size()) : 0; };
    steps.inventorySubscreenCount = [this] {
        return inventorySubscreens && inventorySubscreens->subscreens
                   ? int32_t(inventorySubscreens->subscreens->subscreens.size())
                   : 0;
    };
    steps.restartClock = [this] { RestartLoadingClock(); };
    // True means that loading should give way for now. That is also the answer without level data
    // or with continueLoading off. Otherwise the clock decides: with a budget of 0.5, a time of
    // 0.6 is over it and 0.5 is not. Without a timer the budget is never spent.
    steps.budgetSpent = [this] {
        if (levelData == nullptr || !levelData->continueLoading)
            return true;
        return loadingTimer != nullptr && loadingTimer->GetTime() > double(levelData->timeBudget);
    };
    loading = std::make_unique<LoadingSequence>(std::move(steps));
}

// The context holds a more general profile type, so the cast is tested here and a profile without
// play states stops the game before any construction begins.
std::unique_ptr<ShellGameLogic> GameLogic::Create(const GameLogicContext& context)
{
    auto* hog = dynamic_cast<QuestEngine::ProfileHOG*>(context.profile);
    if (hog == nullptr)
        VelkorEngine::RaiseFatal(L"The active profile keeps no play states");
    // The cursor's static_cast is not checked at run time: context.cursor must really be a
    // GUIGameCursor, such as the handle from MakeCursor. The context's bottomWindow becomes the
    // sceneWindow of the logic.
    return std::make_unique<GameLogic>(
        context.level, context.stage, context.gameUI, context.levelManager, context.sounds, context.music, hog,
        static_cast<GUIGameCursor*>(context.cursor), context.resources, context.levelData, context.texts,
        context.bottomWindow, context.upperWindow);
}

// The result owns the cursor through made.cursor. The handle and the loadTextures callback only
// borrow it, so neither may be used after that owner is gone.
Game::GameCursor GameLogic::MakeCursor(const GameTools::DataKeeper* resources, VelkorEngine::GUIWindow* parent)
{
    auto cursor = std::make_unique<GUIGameCursor>(resources, parent);
    // Taken before the move below, which leaves the local pointer empty.
    GUIGameCursor* raw = cursor.get();
    Game::GameCursor made;
    made.handle = raw;
    made.loadTextures = [raw] { raw->LoadTextures(); };
    made.cursor = std::move(cursor);
    return made;
}

// --------------------------------------------------------------------------
// Helpers

std::string GameLogic::Var(const std::string& name) const
{
    // An absent store reads as empty text, the same as a variable with an empty value; callers
    // cannot tell the two apart.
    return variables != nullptr ? variables->GetVariable(name) : std::string();
}

void GameLogic::SetVar(const std::string& name, const std::string& value)
{
    // Without a store the value is dropped silently and not kept for later.
    if (variables != nullptr)
        variables->SetVariable(name, value);
}

bool GameLogic::VarSet(int32_t slot) const { return bindings && bindings->IsSet(slot); }

const std::string& GameLogic::SlotText(int32_t slot) const
{
    // The function returns a reference, so the missing case needs a string that outlives the call.
    // In the other case the reference is to the bound string itself and shows later changes; use
    // VarValue for a copy.
    static const std::string none;
    const std::string* value = bindings ? bindings->Get(slot) : nullptr;
    return value != nullptr ? *value : none;
}
std::string GameLogic::VarValue(int32_t slot) const { return bindings ? bindings->Value(slot) : std::string(); }
void GameLogic::VarClear(int32_t slot)
{
    if (bindings)
        bindings->Clear(slot);
}

void GameLogic::PlaySound(const std::string& name) const
{
    // An empty name means no sound, so callers can pass a name from the level data without testing
    // it.
    if (sounds != nullptr && !name.empty())
        sounds->Play(name, false, SoundFade);
}

std::wstring GameLogic::Text(const std::string& key) const
{
    // Without the text tool the key itself is returned, so something readable still appears.
    return texts != nullptr ? texts->GetText(key) : VelkorEngine::ToWide(key);
}

void GameLogic::ShowComment(const std::wstring& text, bool dismissible)
{
    // Comments are not queued: one that arrives while there is no comment box is lost.
    if (hud && hud->commentBox)
        hud->commentBox->Show(text, CommentSeconds, dismissible);
}

Vector2 GameLogic::Pointer() const
{
    // Without a GUI manager the answer is a default Vector2, which cannot be told from a real
    // position.
    return VelkorEngine::GUIManager::instance != nullptr ? VelkorEngine::GUIManager::instance->GetCursorPosition()
                                                         : Vector2{};
}

// The constructor makes neither dialog, inventory nor HUD. These queries therefore test every
// pointer on the way and answer false for a missing part, which keeps them usable during loading.
bool GameLogic::DialogActive() const { return dialog && dialog->active; }
bool GameLogic::GiveItemPopUpOpen() const { return inventory && inventory->popUp && inventory->popUp->open; }
bool GameLogic::InventoryHoldsItem() const
{
    // A held slot alone is not enough; it must also contain an item.
    return inventory && inventory->heldSlot != nullptr && inventory->heldSlot->item != nullptr;
}
bool GameLogic::PointerOverHud() const { return hud && hud->IsMouseOver(); }
bool GameLogic::PointerOverInventory() const { return inventory && inventory->IsMouseOver(); }
bool GameLogic::PenaltyVideoPlaying() const { return hud && hud->penalty && hud->penalty->IsVideoPlaying(); }

QuestEngine::GroupManager* GameLogic::CurrentGroupManager() const
{
    // Any index outside the list means that no group is current. With three managers 0 to 2 are
    // valid, while -1 and 3 give null.
    if (currentGroup < 0 || std::size_t(currentGroup) >= groupManagers.size())
        return nullptr;
    return groupManagers[std::size_t(currentGroup)].get();
}

// The name is looked up in the inventory tree of the resources; without resources, or with an
// empty name, nothing counts as an item.
bool GameLogic::IsInventoryItem(const std::string& name) const
{
    // A part of an item (half of the gear) is taken and given like the item.
    return resources != nullptr && !name.empty() &&
           QuestEngine::InventoryBase::FindItemNode(resources->GetInventoryTree(), name) != nullptr;
}

// The list is a snapshot of borrowed pointers, as the players group keeps ownership. Ask for it
// again instead of storing it, because a player removed later would leave a dead entry.
std::vector<SceneTools::ScenePlayer*> GameLogic::AllPlayers() const
{
    std::vector<SceneTools::ScenePlayer*> out;
    if (players)
        for (const auto& player : players->GetPlayers())
            out.push_back(player.get());
    return out;
}

bool GameLogic::FindLayerEverywhere(const std::string& path, SceneTools::SceneLayer*& layer,
                                    SceneTools::ScenePlayer*& player) const
{
    // Both outputs are cleared first, so after a false result neither holds a value from an
    // earlier search.
    layer = nullptr;
    player = nullptr;
    // The loop does not stop at the first hit, so the last player with the path wins: if the first
    // and the third both have it, the third is returned. Layer and player are always set as a
    // pair.
    for (SceneTools::ScenePlayer* candidate : AllPlayers()) {
        if (SceneTools::SceneLayer* found = candidate->FindLayer(path)) {
            layer = found;
            player = candidate;
        }
    }
    return layer != nullptr;
}

void GameLogic::FadeTracks(const char* first, const char* second, float target, float seconds)
{
    if (sounds == nullptr)
        return;
    sounds->FadeGroupVolume(first, target, seconds);
    sounds->FadeGroupVolume(second, target, seconds);
}

std::string GameLogic::GetSceneName(const SceneTools::ScenePlayer* player) const
{
    // An empty name means that the manager does not know the player. Ordinary subscreens are asked
    // first, then inventory subscreens; a player unknown to both is taken to belong to the
    // location itself.
    if (subscreens) {
        const std::string name = subscreens->GetSubscreenName(player);
        if (!name.empty())
            return name;
    }
    if (inventorySubscreens && inventorySubscreens->subscreens) {
        const std::string name = inventorySubscreens->subscreens->GetSubscreenName(player);
        if (!name.empty())
            return name;
    }
    return place;
}

std::wstring GameLogic::CameraAnimationPath()
{
    // The place is part of the file name so that locations do not overwrite each other: "attic"
    // gives "attic_animation.caf" in the gameplay folder.
    return profile->GetGameplayFolder() + L"\\" + VelkorEngine::ToWide(place) + L"_animation.caf";
}

std::wstring GameLogic::VideoStatePath()
{
    // Built on the same pattern, with the place at the end: "full_screen_video_state_attic.fvs".
    return profile->GetGameplayFolder() + L"\\full_screen_video_state_" + VelkorEngine::ToWide(place) + L".fvs";
}

// Collects the scattered flags into plain values, so that the rules for a frame can be worked out
// from one consistent picture without reaching into the live objects.
FrameState GameLogic::CurrentFrameState() const
{
    FrameState s;
    s.loaded = loaded;
    s.paused = paused;
    s.pointerOverHud = PointerOverHud();
    s.pointerOverInventory = PointerOverInventory();
    s.pointerOverOtherScene = PointerOverOtherScene();
    s.inventoryHoldsItem = InventoryHoldsItem();
    s.hoveredAlwaysAllowsClicks = hoveredAlwaysAllowClicks;
    s.giveItemPopupOpen = GiveItemPopUpOpen();
    s.inventoryFlightUnderWay = inventory && inventory->flightsUnderWay;
    s.inventoryApplyingItem = inventory && inventory->applying;
    s.dialogActive = DialogActive();
    s.diaryOpen = diaryOpen;
    s.artefactOpen = artefactOpen;
    s.mapOpen = mapOpen;
    s.lockScene = VarSet(Slot::LockScene);
    s.alternativeGameRuns = alternative != nullptr;
    s.penaltyVideoPlaying = PenaltyVideoPlaying();
    // A framePressed of 0 or more overrides the device: 0 means not pressed even while the button
    // is down. Only a negative value asks for the button's real state.
    s.mouse1Pressed = framePressed >= 0 ? framePressed != 0 : Pressed("MOUSE1");
    s.miniGameCurrent = currentMiniGame != nullptr;
    // Both answers are false without a current mini-game, so read them together with
    // miniGameCurrent: false alone does not mean that a game refuses to close.
    s.miniGameAllowsClose = currentMiniGame != nullptr && currentMiniGame->IsAllowClose();
    s.miniGameRefusesCloseForMoment = currentMiniGame != nullptr && currentMiniGame->IsCloseRefusedForMoment();
    s.disableCloseSubscreen = VarSet(Slot::DisableCloseSubscreen);
    s.hasItemGroups = hasItemGroups;
    // Without item groups this is false even though nothingLeftToFind starts as false.
    s.currentGroupHasItemsLeft = hasItemGroups && !nothingLeftToFind;
    s.showBlackStripes = VarSet(Slot::ShowBlackStripes);
    s.hintArrowsShowing = hintArrows && hintArrows->shown;
    s.inventoryActive = inventory && inventory->active;
    s.openInventory = VarSet(Slot::OpenInventory);
    // Stricter than miniGameCurrent: the game must be active and the location must have no item
    // groups.
    s.miniGameActive = !hasItemGroups && currentMiniGame != nullptr && currentMiniGame->active;
    s.hideUi = VarSet(Slot::HideUi);
    return s;
}

// --------------------------------------------------------------------------
// Leaving the location (the saves it makes: GameLogicSaves.cpp)

void GameLogic::DeleteGroupWindows()
{
    // Everything that may hang under the grouping windows goes first.
    if (hud && hud->popups)
        hud->popups->HideAll();
    flights.clear();
    hud.reset();
    diary.reset();
    artefact.reset();
    map.reset();
    hoHints.reset();
    hintArrows.reset();
    pieceFlight.reset();
    // The video was built on one of the grouping windows, so it has to go before the loop below
    // destroys them.
    video.reset();
    alternative.reset();
    wrongClicks.reset();
    dialog.reset();
    cheatHighlights.clear();
    // The loop variable is a reference, so DestroyGUIWindow receives the array's own pointers and
    // not copies of them.
    for (GUIWindow*& window : groupWindows)
        VelkorEngine::DestroyGUIWindow(window);
}

GameLogic::~GameLogic()
{
    LowerUpperWindow();
    // The holders outlive the place: the next one takes the pointer in them.
    ShutLevelInput(false);
    // The pointer outlives the place, and only a place chooses its kind:
    // whatever this one chose last (a finger over a door, hidden under a
    // held item), the screens after it show the plain, visible pointer.
    if (cursor != nullptr) {
        cursor->SetCursor("default");
        cursor->SetVisible(true);
    }
    // A mini-game left during its ending is brought to its end before
    // anything of the location is kept: the hint system, the scenes and the
    // variables are saved as the finished ending leaves them.
    if (miniGames)
        miniGames->SettleRunningGame();
    // The facts are gathered after the mini-game has been settled and before anything is released.
    // PlanShutdownSaves then picks the steps from these plain values alone.
    ShutdownState state;
    state.loaded = loaded;
    state.profileSceneExists = profileScene != nullptr;
    state.groupManagers = int32_t(groupManagers.size());
    state.hudExists = hud != nullptr;
    state.diaryExists = diary != nullptr;
    state.artefactExists = artefact != nullptr;
    state.mapExists = map != nullptr;
    state.collectionPieceFlight = pieceFlight != nullptr;
    state.locationPlayerExists = locationPlayer != nullptr;
    state.subscreenManagerExists = subscreens != nullptr;
    state.inventorySubscreenManagerExists = inventorySubscreens != nullptr;
    state.alternativeGameExists = alternative != nullptr;
    state.miniGameRunning = miniGames && miniGames->GetRunningGame() != nullptr;
    state.levelChanged = levelChanged;
    state.unsavedProgress = profile->HasUnsavedProgress();

    flights.clear();
    rapidClicks.reset();
    {
        // Everything the location writes as it goes is one save.
        VelkorEngine::SaveTransaction save(profile->GetBaseFolder());
        // The saves read the live objects, so they must finish before the teardown below. The
        // enclosing block ends the transaction at the same point, ahead of the first window being
        // destroyed.
        RunShutdownSaves(PlanShutdownSaves(state), [this](SaveStep step) { RunShutdownStep(step); });
    }

    // What remains, in the order the location was built backwards.
    DeleteGroupWindows();
    // The manager owns the timers, so they are returned to it. The pointer is cleared even when
    // the manager is already gone.
    if (playTimer != nullptr && VelkorEngine::TimerManager::instance != nullptr)
        VelkorEngine::TimerManager::instance->DestroyTimer(playTimer);
    playTimer = nullptr;
    if (loadingTimer != nullptr && VelkorEngine::TimerManager::instance != nullptr)
        VelkorEngine::TimerManager::instance->DestroyTimer(loadingTimer);
    loadingTimer = nullptr;
    // Released first, because it was given the camera that is destroyed next.
    cameraAnimation.reset();
    if (camera != nullptr && VelkorEngine::CameraManager::instance != nullptr)
        VelkorEngine::CameraManager::instance->DestroyCamera(camera);
    camera = nullptr;
    // Both subscreen managers look scenes up by their players, so they go while the players still
    // exist.
    subscreens.reset();
    inventorySubscreens.reset();
    // The mini-games borrow the factory and the players, so they are released ahead of both.
    miniGames.reset();
    miniGamesFactory.reset();
    dropZones.clear();
    glints.reset();
    glintQuests.reset();
    // The group was built with raw pointers to the creator and the event manager; those two follow
    // only after it.
    players.reset();
    creator.reset();
    inventory.reset();
    inventoryHints.reset();
    groupManagers.clear();
    comments.reset();
    location.reset();
    effects.reset();
    events.reset();
    // Done only if the constructor registered the variable, and before the member goTo disappears
    // with this object.
    if (goToRegistered && VelkorEngine::Config::instance != nullptr)
        VelkorEngine::Config::instance->DetachVariable("g_go_to");
    // The sprite hangs under the upper window, which came from the caller and is not destroyed
    // here, so it has to be removed by itself.
    dimming.reset();
    // Released last, so the slot helpers keep working throughout the teardown. The variable store
    // itself stays with the play state.
    bindings.reset();
}

} // namespace TheGame
