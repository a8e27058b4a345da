#include "game/location/GameLogic.h"
#include "engine/core/FrameTime.h"
#include "quest_engine/inventory/InventoryBase.h"

#include "engine/config/Config.h"
#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/Paths.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileManager.h"
#include "engine/files/SaveTransaction.h"
#include "engine/gui/GUIEditBox.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/input/Controls.h"
#include "engine/render/Camera.h"
#include "engine/xml/XMLParser.h"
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
#include "game/play/hud/PopupItemsManager.h"
#include "game/play/hud/RapidClickPenalty.h"
#include "game/play/hud/ScoreSystem.h"
#include "game/play/hud/UI.h"
#include "game/play/inventory/Inventory.h"
#include "game/play/inventory/InventorySubscreenManager.h"
#include "game/play/logic/DeveloperItemFile.h"
#include "game/play/logic/GameLogicVariableManager.h"
#include "game/play/logic/HintChoice.h"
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
#include "quest_engine/groups/ProfileScene.h"
#include "quest_engine/hints/HiddenObjectsHintManager.h"
#include "quest_engine/hints/HintSystem.h"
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
#include "scene_tools/player/SceneScriptManager.h"
#include "scene_tools/player/SceneSoundManager.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace TheGame {

using VelkorEngine::GUIWindow;
using VelkorEngine::Vector2;
using Slot = GameLogicVariableManager::Slot;

namespace {

// The play mode's hint system as the inventory's collection listener.
class InventoryHints : public QuestEngine::InventoryHintSink {
public:
    explicit InventoryHints(QuestEngine::HintSystem* hints) : hints(hints) {}
    void OnItemCollected(const std::string& itemName) override
    {
        if (hints != nullptr)
            hints->OnItemCollected(itemName);
    }
    QuestEngine::HintSystem* hints;
};

// The glints of a scene follow the quests of that scene that name them: a
// glint flashes while one of its quests is open.
class QuestGlints : public QuestEngine::GlintQuestSource {
public:
    explicit QuestGlints(QuestEngine::HintSystem* hints) : hints(hints) {}
    std::vector<QuestEngine::GlintQuest> GetSceneQuests(const std::string& sceneName) const override
    {
        std::vector<QuestEngine::GlintQuest> out;
        QuestEngine::QuestGraph* graph = hints != nullptr ? hints->GetQuestGraph() : nullptr;
        const std::vector<QuestEngine::QuestItem*>* quests = graph != nullptr ? graph->GetSceneQuests(sceneName) : nullptr;
        if (quests == nullptr)
            return out;
        for (QuestEngine::QuestItem* quest : *quests) {
            if (quest->glints.empty())
                continue;
            out.push_back({quest->name, quest->glints, [quest] { return quest->done; }});
        }
        return out;
    }
    QuestEngine::HintSystem* hints;
};

bool ParseFloat(const std::string& text, float& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const float parsed = std::strtof(text.c_str(), &end);
    if (end == text.c_str())
        return false;
    value = parsed;
    return true;
}

bool ParseInt(const std::string& text, int32_t& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && *begin == ' ')
        ++begin;
    const auto [ptr, error] = std::from_chars(begin, end, value);
    return error == std::errc() && ptr != begin;
}

// A layer attribute read as a decimal integer; absent or no number is 0.
int32_t IntAttribute(const QuestEngine::XMLNodeA* element, const char* name)
{
    if (element == nullptr)
        return 0;
    const char* value = element->GetAttribute(name);
    int32_t number = 0;
    if (value == nullptr || !ParseInt(value, number))
        return 0;
    return number;
}

std::string Attribute(const QuestEngine::XMLNodeA* element, const char* name)
{
    const char* value = element != nullptr ? element->GetAttribute(name) : nullptr;
    return value != nullptr ? std::string(value) : std::string();
}

bool Contains(const std::vector<SceneTools::SceneLayer*>& list, const SceneTools::SceneLayer* layer)
{
    return layer != nullptr && std::find(list.begin(), list.end(), layer) != list.end();
}

VelkorEngine::Controls* Input() { return VelkorEngine::Controls::instance; }

bool Pressed(const char* key) { return Input() != nullptr && Input()->IsPressed(key); }
bool Down(const char* key) { return Input() != nullptr && Input()->IsDown(key); }

void CallIfDefined(SceneTools::ScenePlayer* player, const std::string& handler)
{
    if (player == nullptr)
        return;
    SceneTools::SceneScriptManager* scripts = player->GetScriptManager();
    if (scripts != nullptr && scripts->HasFunction(handler))
        scripts->CallFunction(handler);
}

bool WindowEffectivelyVisible(const GUIWindow* window) { return window != nullptr && window->effectiveVisible; }

// A closed screen's scene is neither drawn nor takes the pointer from the
// scenes below it.
void ShowScreenWindow(GUIWindow* window, bool open)
{
    if (window == nullptr || window->visible == open)
        return;
    window->visible = open;
    window->UpdateVisible();
}

} // namespace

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
    if (profile == nullptr || profile->GetCurrentGameplay() == nullptr)
        VelkorEngine::RaiseFatal(L"The game logic needs a profile with play states");
    gameProfile = dynamic_cast<Profile*>(profile);
    if (level_ != nullptr)
        levelCopy = *level_;
    if (stage_ != nullptr)
        stageCopy = *stage_;
    const QuestEngine::XMLNodeA* levelElement = level_ != nullptr ? level_->element : nullptr;

    // 2: difficulty.
    DeriveDifficultyParameters(difficulty, profile->difficulty);

    // 3-4: grouping windows and the dimming sprite.
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    if (gui != nullptr) {
        for (int32_t i = 0; i < GroupWindowCount; ++i) {
            groupWindows[i] = gui->CreateEmptyWindow(upperWindow);
            groupWindows[i]->SetLayer(GroupWindowLayers[i]);
        }
        // The diary, artefact, map, full-screen video and mahjong board are laid out on the
        // whole 1366-wide GUI, not on the play area where the upper window
        // stands: their windows take the GUI's origin.
        const Vector2 upperOrigin = VelkorEngine::GetWindowAbsolutePosition(upperWindow);
        for (int32_t i : {int32_t(ScreensWindow), int32_t(VideoWindow), int32_t(MapWindow), int32_t(AlternativeWindow)})
            groupWindows[i]->SetPosition(Vector2{-upperOrigin.x, -upperOrigin.y});
        // The dimming covers the whole GUI, the margins beside the play
        // area too: it stands at the GUI's origin with the GUI camera's size.
        const VelkorEngine::Camera* guiCamera = gui->GetCamera();
        const Vector2 dimmedSize = guiCamera != nullptr && guiCamera->width2D > 0.0f && guiCamera->height2D > 0.0f
                                       ? Vector2{guiCamera->width2D, guiCamera->height2D}
                                       : Vector2{GuiWidth, GuiHeight};
        dimming = std::make_unique<GameTools::Sprite2D>(dimmedSize, Vector2{-upperOrigin.x, -upperOrigin.y});
        dimming->SetParentWindow(upperWindow);
        dimming->SetScale(1.0f, 1.0f);
        dimming->SetColor(0.0f, 0.0f, 0.0f, 0.0f);
        if (GUIWindow* window = dimming->GetControl()) {
            window->visible = true;
            window->UpdateVisible();
        }
    }

    // 5: the play mode's variables.
    QuestEngine::GameplayState* gameplay = profile->GetCurrentGameplay();
    variables = gameplay->variables.get();
    const bool bonus = profile->GetCurrentMode() == QuestEngine::ProfileHOG::BonusMode;
    location = std::make_unique<QuestEngine::LocationInfo>(levelElement);
    place = location->place;
    usedSkipVar.Reset("_used_skip_on_minigame-" + place);
    for (int i = 0; i < QuestEngine::DifficultySettings::VariableCount; ++i)
        difficultyVars[i].Reset(QuestEngine::DifficultySettings::kVariableNames[i]);
    bindings = std::make_unique<GameLogicVariableManager>();
    bindings->Bind(*variables);
    ApplyConstructionVariables(*variables, place, bonus);

    // 6: the score.
    score = std::make_unique<ScoreManager>();
    plates = std::make_unique<ScorePlateQueue>();

    // 7: achievements.
    achievements = profile->GetAchievements();
    const std::string summary = achievements != nullptr ? achievements->GetSummary() : std::string();
    SetVar("_current_achievements_state", summary);
    SetVar("_new_achievements_state", summary);
    SetVar("_old_achievements_state", summary);

    // 8: scene players and mini-games.
    effects = std::make_unique<EffectsFactory>(levelData, variables, &difficulty.sparklesOnHiddenObjects);
    events = std::make_unique<SceneTools::SceneEventManager>();
    creator = std::make_unique<SceneTools::ScenePlayerCreatorBase>(levelData, texts, sounds, variables, profile);
    players = std::make_unique<SceneTools::ScenePlayersGroup>(creator.get(), events.get());
    miniGamesFactory = std::make_unique<MiniGamesFactory>();
    miniGames = std::make_unique<QuestEngine::MiniGamesManager>(
        resources, levelData, texts, sounds, players.get(), variables, &gameplay->miniGames, gameplay->hintSystem.get(),
        miniGamesFactory.get(), levelElement);

    // 9: the cursor lives over the play screen, in front of all of it.
    if (cursor != nullptr)
        cursor->PlaceUnder(upperWindow);

    // 11: music.
    if (music != nullptr) {
        const std::string playlist = Attribute(levelElement, "playlist");
        music->playlistName = playlist.empty() && !(levelElement && levelElement->HasAttribute("playlist"))
                                  ? std::string("game_playlist_default")
                                  : playlist;
    }

    // 12: the level description.
    hasItemGroups = !location->itemFiles.empty();
    nothingLeftToFind = false;

    // 13: the play timer starts at the stored play time.
    if (VelkorEngine::TimerManager::instance != nullptr)
        playTimer = VelkorEngine::TimerManager::instance->CreateTimer(gameplay->playTime, true);

    // 14: the full-screen video.
    video = std::make_unique<VideoManager>(sounds, groupWindows[VideoWindow]);

    // 15: the camera and its animation.
    if (VelkorEngine::CameraManager::instance != nullptr) {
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
    cameraAnimation = std::make_unique<SceneTools::SceneCameraAnimation>(levelData, camera, 10.0f);

    // 16: the console variable g_go_to.
    if (VelkorEngine::Config::instance != nullptr) {
        VelkorEngine::Config::instance->RegisterVariable("", "g_go_to", VelkorEngine::ConfigString, false, &goTo,
                                                         false);
        goToRegistered = true;
    }

    // 17: the loading timer, and the pacing of the stages.
    if (VelkorEngine::TimerManager::instance != nullptr)
        loadingTimer = VelkorEngine::TimerManager::instance->CreateTimer(0.0, true);
    LoadingSequence::Steps steps;
    steps.runStage = [this](int32_t stage) { RunLoadingStage(stage); };
    steps.makeSubscreenManagers = [this] { MakeSubscreenManagers(); };
    steps.applySubscreenStates = [this] { ApplySubscreenStates(); };
    steps.subscreenCount = [this] { return subscreens ? int32_t(subscreens->subscreens.size()) : 0; };
    steps.inventorySubscreenCount = [this] {
        return inventorySubscreens && inventorySubscreens->subscreens
                   ? int32_t(inventorySubscreens->subscreens->subscreens.size())
                   : 0;
    };
    steps.restartClock = [this] { RestartLoadingClock(); };
    steps.budgetSpent = [this] {
        if (levelData == nullptr || !levelData->continueLoading)
            return true;
        return loadingTimer != nullptr && loadingTimer->GetTime() > double(levelData->timeBudget);
    };
    loading = std::make_unique<LoadingSequence>(std::move(steps));
}

std::unique_ptr<ShellGameLogic> GameLogic::Create(const GameLogicContext& context)
{
    auto* hog = dynamic_cast<QuestEngine::ProfileHOG*>(context.profile);
    if (hog == nullptr)
        VelkorEngine::RaiseFatal(L"The active profile keeps no play states");
    return std::make_unique<GameLogic>(context.level, context.stage, context.gameUI, context.levelManager, context.sounds,
                         context.music, hog, static_cast<GUIGameCursor*>(context.cursor), context.resources,
                         context.levelData, context.texts, context.bottomWindow, context.upperWindow);
}

Game::GameCursor GameLogic::MakeCursor(const GameTools::DataKeeper* resources, VelkorEngine::GUIWindow* parent)
{
    auto cursor = std::make_unique<GUIGameCursor>(resources, parent);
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
    return variables != nullptr ? variables->GetVariable(name) : std::string();
}

void GameLogic::SetVar(const std::string& name, const std::string& value)
{
    if (variables != nullptr)
        variables->SetVariable(name, value);
}

bool GameLogic::VarSet(int32_t slot) const { return bindings && bindings->IsSet(slot); }

const std::string& GameLogic::SlotText(int32_t slot) const
{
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
    if (sounds != nullptr && !name.empty())
        sounds->Play(name, false, SoundFade);
}

std::wstring GameLogic::Text(const std::string& key) const
{
    return texts != nullptr ? texts->GetText(key) : VelkorEngine::ToWide(key);
}

void GameLogic::ShowComment(const std::wstring& text, bool dismissible)
{
    if (hud && hud->commentBox)
        hud->commentBox->Show(text, CommentSeconds, dismissible);
}

Vector2 GameLogic::Pointer() const
{
    return VelkorEngine::GUIManager::instance != nullptr ? VelkorEngine::GUIManager::instance->GetCursorPosition()
                                                         : Vector2{};
}

float GameLogic::FrameTime() const
{
    return VelkorEngine::CurrentFrameTime();
}

bool GameLogic::DialogActive() const { return dialog && dialog->active; }
bool GameLogic::GiveItemPopUpOpen() const { return inventory && inventory->popUp && inventory->popUp->open; }
bool GameLogic::InventoryHoldsItem() const
{
    return inventory && inventory->heldSlot != nullptr && inventory->heldSlot->item != nullptr;
}
bool GameLogic::PointerOverHud() const { return hud && hud->IsMouseOver(); }
bool GameLogic::PointerOverInventory() const { return inventory && inventory->IsMouseOver(); }
bool GameLogic::PenaltyVideoPlaying() const { return hud && hud->penalty && hud->penalty->IsVideoPlaying(); }

QuestEngine::GroupManager* GameLogic::CurrentGroupManager() const
{
    if (currentGroup < 0 || std::size_t(currentGroup) >= groupManagers.size())
        return nullptr;
    return groupManagers[std::size_t(currentGroup)].get();
}

bool GameLogic::IsInventoryItem(const std::string& name) const
{
    // A part of an item (half of the gear) is taken and given like the item.
    return resources != nullptr && !name.empty() &&
           QuestEngine::InventoryBase::FindItemNode(resources->GetInventoryTree(), name) != nullptr;
}

std::vector<SceneTools::ScenePlayer*> GameLogic::AllPlayers() const
{
    std::vector<SceneTools::ScenePlayer*> out;
    if (players)
        for (const auto& player : players->players)
            out.push_back(player.get());
    return out;
}

bool GameLogic::FindLayerEverywhere(const std::string& path, SceneTools::SceneLayer*& layer,
                                    SceneTools::ScenePlayer*& player) const
{
    layer = nullptr;
    player = nullptr;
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
    return profile->GetGameplayFolder() + L"\\" + VelkorEngine::ToWide(place) + L"_animation.caf";
}

std::wstring GameLogic::VideoStatePath()
{
    return profile->GetGameplayFolder() + L"\\full_screen_video_state_" + VelkorEngine::ToWide(place) + L".fvs";
}

FrameState GameLogic::CurrentFrameState() const
{
    FrameState s;
    s.loaded = loaded;
    s.paused = paused;
    s.pointerOverHud = PointerOverHud();
    s.pointerOverInventory = PointerOverInventory();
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
    s.mouse1Pressed = framePressed >= 0 ? framePressed != 0 : Pressed("MOUSE1");
    s.miniGameCurrent = currentMiniGame != nullptr;
    s.miniGameAllowsClose = currentMiniGame != nullptr && currentMiniGame->IsAllowClose();
    s.disableCloseSubscreen = VarSet(Slot::DisableCloseSubscreen);
    s.hasItemGroups = hasItemGroups;
    s.currentGroupHasItemsLeft = hasItemGroups && !nothingLeftToFind;
    s.showBlackStripes = VarSet(Slot::ShowBlackStripes);
    s.hintArrowsShowing = hintArrows && hintArrows->shown;
    s.inventoryActive = inventory && inventory->active;
    s.openInventory = VarSet(Slot::OpenInventory);
    s.miniGameActive = !hasItemGroups && currentMiniGame != nullptr && currentMiniGame->active;
    s.hideUi = VarSet(Slot::HideUi);
    return s;
}

// --------------------------------------------------------------------------
// Staged loading

void GameLogic::RestartLoadingClock()
{
    if (loadingTimer != nullptr)
        loadingTimer->SetTime(0.0);
}

bool GameLogic::LoadLocation()
{
    if (loaded)
        return true;
    const bool done = loading->LoadLocation();
    if (done) {
        loaded = true;
        if (loadingTimer != nullptr && VelkorEngine::TimerManager::instance != nullptr)
            VelkorEngine::TimerManager::instance->DestroyTimer(loadingTimer);
        loadingTimer = nullptr;
    }
    return done;
}

void GameLogic::RunLoadingStage(int32_t stage)
{
    switch (stage) {
    case 0: LoadingStage0(); break;
    case 1: LoadingStage1(); break;
    case 2: break;
    case 4: LoadingStage4(); break;
    case 5: LoadingStage5(); break;
    case 6: LoadingStage6(); break;
    case 7: LoadingStage7(); break;
    default: break;
    }
}

void GameLogic::LoadingStage0()
{
    QuestEngine::GameplayState* gameplay = profile->GetCurrentGameplay();
    profileScene = gameplay->FindProfileScene(place);
    if (profileScene == nullptr) {
        profileScene = gameplay->GetProfileScene(place);
        profile->Save();
    }
    if (hasItemGroups) {
        const std::string tutorial = Attribute(levelCopy.element, "tutorial_item");
        for (uint32_t i = 0; i < location->itemFiles.size(); ++i) {
            auto manager = std::make_unique<QuestEngine::GroupManager>(location->itemFiles[i], texts, place);
            if (!profileScene->GetGroupOrder(i).empty()) {
                manager->LoadState(*profileScene, i);
            } else {
                if (!tutorial.empty())
                    manager->PlaceTutorialGroup(tutorial);
                manager->SaveState(*profileScene, i);
            }
            groupManagers.push_back(std::move(manager));
        }
        currentGroup = int32_t(profileScene->GetCurrent());
        if (currentGroup < 0 || std::size_t(currentGroup) >= groupManagers.size())
            currentGroup = 0;
    }
    inventoryHints = std::make_unique<InventoryHints>(gameplay->hintSystem.get());
    inventory = std::make_unique<Inventory>(resources, texts, resources ? resources->GetInventoryTree() : nullptr,
                                            variables, sounds, upperWindow, inventoryHints.get());
}

void GameLogic::LoadingStage1()
{
    locationPlayer = players->CreatePlayer(place, location->sceneFilePath, sceneWindow, effects.get());
    currentPlayer = locationPlayer;
    currentSceneName = place;
}

void GameLogic::MakeSubscreenManagers()
{
    const QuestEngine::XMLNodeA* element = levelCopy.element ? levelCopy.element->GetChild("subscreens") : nullptr;
    GUIWindow* container = locationPlayer != nullptr ? locationPlayer->GetRootWindow() : sceneWindow;
    subscreens = std::make_unique<QuestEngine::SubscreenManager>(element, "data\\scenes\\", players.get(), container);
    inventorySubscreens = std::make_unique<InventorySubscreenManager>(container, variables, "data\\inventory_scenes\\",
                                                                      resources, texts, sounds);
    LiftUpperWindow();
}

namespace {

int32_t DeepestAbsoluteLayer(const GUIWindow* window)
{
    int32_t deepest = window->GetAbsoluteLayer();
    for (const GUIWindow* child : window->children)
        deepest = std::max(deepest, DeepestAbsoluteLayer(child));
    return deepest;
}

} // namespace

void GameLogic::LiftUpperWindow()
{
    // Every close-up takes a further layer step of its own, so a location with
    // many close-ups reaches deeper than the reserve the root GUI scene keeps
    // for the location's scenes. The upper window (the HUD, the screens, the
    // cursor) must stay in front of all of them, in drawing and in picking, and
    // the root scene's holders after it (the in-game options, the credits)
    // in front of it: they are all lifted by the same number of layers.
    if (upperWindow == nullptr || sceneWindow == nullptr || upperWindow->parent == nullptr)
        return;
    const int32_t deepest = DeepestAbsoluteLayer(sceneWindow);
    const int32_t upper = upperWindow->GetAbsoluteLayer();
    if (deepest < upper)
        return;
    upperWindowLift = deepest - upper + 1;
    for (GUIWindow* holder : upperWindow->parent->children)
        if (holder->layer >= upperWindowLayer)
            holder->SetLayer(holder->layer + upperWindowLift);
}

void GameLogic::LowerUpperWindow()
{
    if (upperWindowLift == 0 || upperWindow == nullptr || upperWindow->parent == nullptr)
        return;
    for (GUIWindow* holder : upperWindow->parent->children)
        if (holder->layer >= upperWindowLayer + upperWindowLift)
            holder->SetLayer(holder->layer - upperWindowLift);
    upperWindowLift = 0;
}

void GameLogic::ApplySubscreenStates()
{
    // A saved subscreen that the content no longer has is dropped with a log
    // line: a changed location must not make the player's save unusable.
    auto known = [](const QuestEngine::SubscreenManagerState& saved, const QuestEngine::SubscreenManager* manager) {
        QuestEngine::SubscreenManagerState state;
        state.currentName = saved.currentName;
        state.parentName = saved.parentName;
        state.values[0] = saved.values[0];
        state.values[1] = saved.values[1];
        for (std::string* name : {&state.currentName, &state.parentName})
            if (!name->empty() && (manager == nullptr || manager->FindSubscreen(*name) == nullptr)) {
                VelkorEngine::LogErrorW(L"The saved subscreen '" + VelkorEngine::ToWide(*name) +
                                        L"' is not in this location any more; it is not opened");
                name->clear();
            }
        return state;
    };
    QuestEngine::GameplayState* gameplay = profile->GetCurrentGameplay();
    if (subscreens && gameplay->subscreenState)
        subscreens->LoadState(known(*gameplay->subscreenState, subscreens.get()));
    if (inventorySubscreens && gameplay->closeUpState)
        inventorySubscreens->LoadState(known(*gameplay->closeUpState, inventorySubscreens->subscreens.get()));
}

void GameLogic::LoadingStage4()
{
    PrepareScenePlayer(locationPlayer, place);
    if (subscreens)
        for (const auto& subscreen : subscreens->subscreens)
            PrepareScenePlayer(subscreen->player, subscreen->name);
    if (inventorySubscreens && inventorySubscreens->subscreens)
        for (const auto& subscreen : inventorySubscreens->subscreens->subscreens)
            PrepareScenePlayer(subscreen->player, subscreen->name);

    diary = std::make_unique<QuestEngine::DiaryScreen>(
        QuestEngine::DiarySettings{"diary", "data\\diary\\scene.xml", "sounds/ui/book_open", "sounds/ui/book_close"},
        groupWindows[ScreensWindow], texts, resources, sounds, variables);
    diary->LoadState(*profile);
    artefact = std::make_unique<QuestEngine::DiaryScreen>(
        QuestEngine::DiarySettings{"artefact", "data\\artefact\\scene.xml", "sounds/ui/artefact_open",
                                   "sounds/ui/artefact_close"},
        groupWindows[ScreensWindow], texts, resources, sounds, variables);
    artefact->LoadState(*profile);

    map = std::make_unique<QuestEngine::MapScreen>(resources, sounds, profile, texts,
                                                   profile->GetCurrentGameplay()->hintSystem.get(),
                                                   &difficulty.hintEnabled, variables, groupWindows[MapWindow]);
    profile->LoadSceneState(map->GetPlayer(), "_map");
    map->UpdateSceneAvailability();
    ShowScreenWindow(diary->GetWindow(), diary->IsOpen());
    ShowScreenWindow(artefact->GetWindow(), artefact->IsOpen());
    ShowScreenWindow(groupWindows[MapWindow], map->IsOpen());

    std::vector<QuestEngine::GroupManager*> managers;
    for (const auto& manager : groupManagers)
        managers.push_back(manager.get());
    hud = std::make_unique<UI>(resources, texts, levelData, sounds, managers, currentGroup, upperWindow, variables,
                               gameProfile);
    hud->skipChargeTime = difficulty.skipChargeTime;
    if (hud->player && gameProfile != nullptr)
        gameProfile->LoadUiSceneState(hud->player.get());
    wrongClicks = std::make_unique<QuestEngine::WrongClickMarkers>(upperWindow, resources);
}

void GameLogic::LoadingStage5()
{
    QuestEngine::GameplayState* gameplay = profile->GetCurrentGameplay();
    if (gameplay->inventory)
        inventory->RestoreItems(*gameplay->inventory);
    inventory->autoHideAllowed = false;
    if (profileScene != nullptr) {
        VelkorEngine::SaveTransaction save(profile->GetBaseFolder());
        QuestEngine::ProfileSceneFile::Save(gameplay->GetFolder(), *profileScene);
    }
    if (hasItemGroups)
        hoHints = std::make_unique<QuestEngine::HiddenObjectsHintManager>(variables, *location, players.get());
    glintQuests = std::make_unique<QuestGlints>(gameplay->hintSystem.get());
    QuestEngine::GlintSettings settings;
    settings.unused = 0.0f;
    settings.flashInterval = 6.0f;
    settings.wrapInterval = 9.0f;
    settings.firstDelay = 5.0f;
    glints = std::make_unique<QuestEngine::GlintManager>(players.get(), glintQuests.get(), resources, settings,
                                                         subscreens.get(), levelCopy.element);
}

void GameLogic::LoadingStage6()
{
    comments = std::make_unique<QuestEngine::CommentManager>(texts);
    dialog = std::make_unique<Dialog>(texts, variables, hud->player.get());
    QuestEngine::GameplayState* gameplay = profile->GetCurrentGameplay();
    const bool savedDialog = gameplay->dialog && gameplay->dialog->open && !gameplay->dialog->phraseList.empty();
    // A saved dialog whose phrases the content no longer has is dropped
    // with a log line, as saved subscreens are: the place still loads.
    if (savedDialog && !dialog->HasPhrases(gameplay->dialog->phraseList)) {
        VelkorEngine::LogErrorW(L"The saved dialog '" + VelkorEngine::ToWide(gameplay->dialog->phraseList) +
                                L"' has no phrases in this game any more; it is not resumed");
    } else if (savedDialog) {
        dialog->Start(gameplay->dialog->phraseList, gameplay->dialog->secondFlag);
        dialog->index = int32_t(gameplay->dialog->phraseIndex);
        dialog->ShowPhrase();
        runningDialog = gameplay->dialog->phraseList;
    }
    dialogRunning = DialogActive();
    if (hasItemGroups) {
        QuestEngine::RapidClickSettings settings;
        settings.enabled = difficulty.rapidClick.penaltyEnabled ? 1 : 0;
        settings.window = difficulty.rapidClick.timeWindow;
        settings.clicks = difficulty.rapidClick.count;
        rapidClicks = std::make_unique<QuestEngine::RapidClickManager>(settings);
    }
    if (groupManagers.empty()) {
        hud->ShowItemList(false);
        inventory->autoHideAllowed = true;
    } else if (CurrentGroupManager()->GetUnfinishedGroupCount() != 0) {
        hud->ShowItemList(true);
        inventory->autoHideAllowed = false;
    } else {
        nothingLeftToFind = true;
        hud->ShowItemList(false);
        inventory->autoHideAllowed = true;
    }
}

void GameLogic::LoadingStage7()
{
    hintArrows = std::make_unique<HintArrowsManager>(resources, groupWindows[HintWindow]);
    if (gameProfile != nullptr) {
        plates->LoadFrom(gameProfile->score);
        score->grantedBonusIds = gameProfile->score.grantedBonusIds;
    }
    if (rapidClicks)
        rapidClicks->Clear();
    runState = Running;
    if (gameProfile != nullptr) {
        const auto& pieces = gameProfile->collectedPieces.pieces;
        std::vector<uint8_t> flags(pieces.begin(), pieces.end());
        extrasPieces.Load(flags);
    }
    // Holding P while a location finishes loading completes the extras
    // puzzle; a testing shortcut that works in every mode.
    if (Down("P"))
        extrasPieces.AddAll();
    for (SceneTools::ScenePlayer* player : AllPlayers())
        if (player->GetLayerContainer() != nullptr && camera != nullptr)
            player->GetLayerContainer()->SetCamera(camera);
}

void GameLogic::PrepareScenePlayer(SceneTools::ScenePlayer* player, const std::string& sceneName)
{
    if (player == nullptr)
        return;
    SceneTools::SceneLayerContainer* container = player->GetLayerContainer();
    QuestEngine::GroupManager* current = CurrentGroupManager();
    if (container != nullptr) {
        for (const auto& owned : container->GetLayers()) {
            SceneTools::SceneLayer* layer = owned.get();
            const QuestEngine::XMLNodeA* element = layer->GetElement();
            if (element != nullptr && element->HasAttribute("accepts_items"))
                dropZones.push_back(std::make_unique<QuestEngine::DropZone>(layer));
            const bool inventoryItem = IsInventoryItem(layer->GetName());
            if (inventoryItem)
                for (const auto& manager : groupManagers)
                    if (QuestEngine::Item* item = manager->FindItem(layer->GetName()))
                        rewardItem = item->name;
            if (element != nullptr && element->HasAttribute("mini_game_name")) {
                SceneTools::SceneLayer* clickArea = layer;
                const std::string areaPath = Attribute(element, "mini_game_click_area_layer");
                if (!areaPath.empty())
                    if (SceneTools::SceneLayer* found = container->FindLayer("", areaPath))
                        clickArea = found;
                miniGames->AddConfig(layer, clickArea, player, Attribute(element, "mini_game_name"));
            }
            if (IntAttribute(element, "no_rapid_clicks") != 0)
                noRapidClicks.push_back(layer);
            if (IntAttribute(element, "always_allow_clicks") != 0)
                alwaysAllowClicks.push_back(layer);
            if (IntAttribute(element, "do_not_discard_item") != 0)
                doNotDiscard.push_back(layer);
            const bool groupItem = hasItemGroups && current != nullptr && current->FindItem(layer->GetName()) != nullptr;
            if (groupItem || inventoryItem || layer->GetName().find("active_zone") != std::string::npos ||
                (element != nullptr && element->HasAttribute("cheat_highlight"))) {
                GUIWindow* window = layer->GetWindow();
                const Vector2 size = window != nullptr ? window->size : Vector2{};
                auto highlight = std::make_unique<GameTools::Sprite2D>(size, Vector2{0.0f, 0.0f});
                highlight->SetColor(1.0f, 1.0f, 1.0f, 0.5f);
                if (layer->GetSprite())
                    highlight->SetParent(layer->GetSprite());
                if (GUIWindow* control = highlight->GetControl()) {
                    control->SetLayer(300);
                    control->visible = false;
                    control->UpdateVisible();
                }
                cheatHighlights.push_back(std::move(highlight));
                cheatHighlightsShown = false;
            }
        }
    }
    profile->LoadSceneState(player, sceneName);

    std::error_code error;
    if (cameraAnimation) {
        const std::wstring path = CameraAnimationPath();
        if (std::filesystem::is_regular_file(VelkorEngine::ToOsPath(path), error)) {
            std::unique_ptr<SceneTools::SceneCameraAnimationState> state(cameraAnimation->CreateState());
            // A damaged state is refused like every other saved state: the
            // animation starts fresh and the file stays until the place
            // saves a new one.
            if (SceneTools::LoadCameraAnimationFile(path, *state))
                cameraAnimation->LoadState(*state);
            else
                VelkorEngine::LogWarningW(L"The camera animation of '" + VelkorEngine::ToWide(place) +
                                          L"' starts fresh; its saved state '" + path +
                                          L"' can't be read and is kept until the place saves a new one");
        }
    }
    {
        const std::wstring path = VideoStatePath();
        if (std::filesystem::is_regular_file(VelkorEngine::ToOsPath(path), error)) {
            VideoManagerState state;
            bool read = false;
            try {
                auto file = VelkorEngine::FileManager::instance->OpenDiskFile(false, path, StatePreloadLimit, false);
                state.Read(*file);
                read = true;
            } catch (const VelkorEngine::FileError& failure) {
                VelkorEngine::LogWarningW(L"The full-screen video of '" + VelkorEngine::ToWide(place) +
                                          L"' starts fresh; its saved state '" + path + L"' can't be read (" +
                                          failure.message + L") and is kept until the place saves a new one");
            }
            if (read)
                video->LoadState(state, *variables);
        }
    }
    if (container != nullptr) {
        for (const auto& owned : container->GetLayers()) {
            SceneTools::SceneLayer* layer = owned.get();
            if (!IsInventoryItem(layer->GetName()))
                continue;
            if (player->GetVariable("_collected-" + sceneName + "-" + layer->GetPath()).empty())
                continue;
            if (GUIWindow* window = layer->GetWindow()) {
                window->SetAlpha(0.0f);
                window->enabled = false;
                window->UpdateEnabled();
                window->visible = false;
                window->UpdateVisible();
            }
        }
    }
    player->Start();
}

// --------------------------------------------------------------------------
// The frame

void GameLogic::Update()
{
    // 1: the base's level keys in cheat mode.
    if (IsCheatModeOn())
        ProcessDebugKeys();
    // 2.
    if (!loaded)
        return;
    // The input does not change during the update: MOUSE1 is read once.
    struct PressedForTheFrame {
        int8_t& value;
        ~PressedForTheFrame() { value = -1; }
    } pressedForTheFrame{framePressed};
    framePressed = Pressed("MOUSE1") ? 1 : 0;
    // 3.
    ProcessDeveloperFile();
    // 4-5.
    paused = runState != Running;
    if (hasItemGroups && hud)
        hud->SetCurrentList(currentGroup);
    // 6: play time stands still while paused.
    if (playTimer != nullptr && playTimer->paused != paused)
        playTimer->SetPaused(paused);
    // 7: dimming behind the diary and the artefact.
    if (dimming) {
        GUIWindow* window = dimming->GetControl();
        if (diaryOpen || artefactOpen) {
            dimming->SetAlpha(0.7f);
            if (window != nullptr)
                window->SetAlpha(0.7f);
        } else if (window != nullptr) {
            window->SetAlpha(0.0f);
        }
    }
    // 8: a click on the backdrop closes the diary.
    if (diaryOpen && diary) {
        bool overDiary = false;
        if (SceneTools::ScenePlayer* diaryPlayer = diary->GetPlayer())
            overDiary = diaryPlayer->GetLayerUnderCursor() != nullptr;
        GUIWindow* window = dimming ? dimming->GetControl() : nullptr;
        const bool overBackdrop = window != nullptr && window->IsPointInside(Pointer());
        if (!overDiary && overBackdrop && framePressed != 0 && !PointerOverHud()) {
            diary->Close();
            diaryOpen = false;
        }
    }
    // 9.
    UpdateEndOfGame();
    // 10.
    DeriveDifficultyParameters(difficulty, profile->difficulty);
    WriteDifficultyVariables();
    // 11-12: music.
    if (VarSet(Slot::ChangePlaylist)) {
        if (music != nullptr)
            music->playlistName = SlotText(Slot::ChangePlaylist);
        VarClear(Slot::ChangePlaylist);
    }
    if (music != nullptr)
        music->musicPaused = VarSet(Slot::MuteGameMusic) || paused;
    // 13.
    UpdateDialogs();
    UpdateFullScreenVideo();
    UpdateMenuButton();
    UpdateRapidClicks();
    // 14.
    currentMiniGame = miniGames ? miniGames->GetRunningGame() : nullptr;
    // 15: the current scene and the hovered layer.
    UpdateCurrentScene();
    SceneTools::SceneLayer* hovered = currentPlayer != nullptr ? currentPlayer->GetLayerUnderCursor() : nullptr;
    hoveredAlwaysAllowClicks = Contains(alwaysAllowClicks, hovered);
    hoveredDoNotDiscard = Contains(doNotDiscard, hovered);
    hoveredNoRapidClicks = Contains(noRapidClicks, hovered);
    // 16: does the current scene take input? The frame state gathered here
    // holds through the cursor and the click test: nothing in between
    // changes what it reads (the scenes' hover list, the inventory, the
    // screens, the requests it polls). Taking input only locks or frees the
    // current scene, which the state does not read.
    const FrameState beforeClick = CurrentFrameState();
    {
        const bool accepts = SceneAcceptsInput(beforeClick);
        if (currentPlayer != nullptr && currentPlayer->GetLayerContainer() != nullptr)
            currentPlayer->GetLayerContainer()->acceptsInput = accepts;
        locationAcceptsInput = accepts;
    }
    // 17.
    UpdateCursor(beforeClick);
    // 18: the click.
    clickResult = 0;
    animatedApplication = false;
    const bool clicked = ClickOnSceneAllowed(beforeClick);
    if (clicked)
        ClickOnScene(currentPlayer);
    // 19: subscreens; a click may have changed the state, else it stands.
    {
        const FrameState state = clicked ? CurrentFrameState() : beforeClick;
        const bool mayClose = SubscreenManagersMayClose(state);
        if (subscreens)
            subscreens->closeControlsEnabled = mayClose;
        if (inventorySubscreens)
            inventorySubscreens->inputEnabled = mayClose;
        if (subscreens)
            subscreens->Update(paused ? 1 : 0);
        if (inventorySubscreens)
            inventorySubscreens->Update(paused ? 1 : 0);
    }
    // 20: sound groups.
    auto forEachSoundManager = [this](const auto& action) {
        for (const auto& player : players->players)
            if (player->GetSoundManager() != nullptr)
                action(*player->GetSoundManager());
        if (inventorySubscreens && inventorySubscreens->group)
            for (const auto& player : inventorySubscreens->group->players)
                if (player->GetSoundManager() != nullptr)
                    action(*player->GetSoundManager());
    };
    if (VarSet(Slot::MuteSoundGroups)) {
        int32_t group = 0;
        if (ParseInt(VarValue(Slot::MuteSoundGroups), group))
            forEachSoundManager([group](SceneTools::SceneSoundManager& s) { s.MuteSoundsGroup(group, true); });
        VarClear(Slot::MuteSoundGroups);
    }
    if (VarSet(Slot::UnmuteSoundGroups)) {
        int32_t group = 0;
        if (ParseInt(VarValue(Slot::UnmuteSoundGroups), group))
            forEachSoundManager([group](SceneTools::SceneSoundManager& s) { s.MuteSoundsGroup(group, false); });
        VarClear(Slot::UnmuteSoundGroups);
    }
    // 21.
    const bool pausedNow = paused;
    forEachSoundManager([pausedNow](SceneTools::SceneSoundManager& s) { s.Pause(pausedNow); });
    // 22: music ducking under the screens.
    {
        const DuckingStep step = DecideMusicDucking(diaryOpen || artefactOpen || mapOpen, musicDucked);
        if (step.fade)
            FadeTracks("environment", "music", step.target, step.seconds);
        musicDucked = step.ducked;
    }
    // 23: the scenes and their scripts.
    players->Pause(paused);
    players->Update();
    if (inventorySubscreens && inventorySubscreens->group) {
        inventorySubscreens->group->Pause(paused);
        inventorySubscreens->group->Update();
    }
    // 24.
    UpdateCameraAnimation();
    UpdateInteractiveItemSubscreen();
    UpdateSubscreenRequests();
    // 25.
    if (!paused)
        UpdateHintAndSkip();
    // 26.
    UpdateHeldItemOutcome();
    UpdateInventoryState();
    // 27.
    UpdateHoAlternative();
    // 28.
    UpdateHud();
    // 29.
    const bool screensPaused = paused;
    if (diary)
        diary->Update(screensPaused);
    if (artefact)
        artefact->Update(screensPaused);
    if (map)
        map->Update(screensPaused);
    if (miniGames)
        miniGames->Update(paused, diaryOpen || artefactOpen, mapOpen);
    // 30.
    if (miniGameUnderMinuteVar.IsSet(variables)) {
        if (achievements != nullptr && !achievements->IsUnlocked("achievement_13")) {
            achievements->SetProgress("achievement_13", "");
            SetVar("_achievement_13", "1");
            SetVar("_achievement_13_id", "blabla");
            SetVar("_achievement_13_complete", "1");
        }
        miniGameUnderMinuteVar.Set(variables, "");
    }
    // 31.
    if (InventoryHoldsItem() && inventory->heldSlot->item->description)
        bindings->Set(Slot::InventoryItemOnMouse, inventory->heldSlot->item->description->name);
    else
        VarClear(Slot::InventoryItemOnMouse);
    // 32.
    UpdateScriptedItems();
    UpdateHiddenObjectCompletion();
    UpdateComments();
    UpdateGlints();
    for (auto& flight : flights)
        flight->Update();
    flights.erase(std::remove_if(flights.begin(), flights.end(), [](const auto& f) { return f->finished; }),
                  flights.end());
    if (wrongClicks)
        wrongClicks->Update();
    // 33.
    if (hasItemGroups && CurrentGroupManager() != nullptr)
        CurrentGroupManager()->UpdateGroupLayers(locationPlayer);
    // 34.
    if (VarSet(Slot::CollectHoItem)) {
        const std::string name = VarValue(Slot::CollectHoItem);
        CollectHiddenObjectByName(name);
        VarClear(Slot::CollectHoItem);
    }
    // 35.
    ReceiveAchievements();
    // 36.
    if (VarSet(Slot::SceneStartup))
        VarClear(Slot::SceneStartup);
    // 37.
    if (VarSet(Slot::GoToPlace)) {
        const std::string target = VarValue(Slot::GoToPlace);
        VarClear(Slot::GoToPlace);
        GoToPlace(target);
    }
    // 38.
    if (achievements != nullptr)
        newAchievementsVar.Set(variables, AchievementSummary());
    // 39.
    ProcessCheatKeys();
    // 40.
    UpdateImpNameWindow();
    // 41: hidden-object availability.
    if (hasItemGroups && CurrentGroupManager() != nullptr && locationPlayer != nullptr)
        UpdateHoAvailability();
}

void GameLogic::UpdateHoAvailability()
{
    const QuestEngine::GroupManager* manager = CurrentGroupManager();
    // The names are made once per group manager; a group replaced in its
    // place gets its name anew.
    if (manager != hoAvailabilityManager || hoAvailability.size() != manager->groups.size()) {
        hoAvailabilityManager = manager;
        hoAvailability.clear();
        hoAvailability.resize(manager->groups.size());
    }
    GroupsDisplayList* list = hud ? hud->GetCurrentList() : nullptr;
    for (std::size_t i = 0; i < manager->groups.size(); ++i) {
        const auto& group = manager->groups[i];
        HoAvailability& entry = hoAvailability[i];
        if (entry.group != group.get()) {
            entry.group = group.get();
            entry.variable.Reset(HoAvailableVariableName(locationPlayer->GetName(), group->groupName));
        }
        bool waiting = false;
        if (list != nullptr)
            for (const auto& title : list->waiting)
                if (title && title->group == group.get())
                    waiting = true;
        entry.variable.Set(variables, NextHoAvailableValue(entry.variable.Get(variables), waiting));
    }
}

const std::string& GameLogic::AchievementSummary()
{
    // The summary is made again only when an achievement changed in what it
    // shows (unlocked, progress, target) or the list changed; the marks are
    // compared in place and taken again only on a change.
    const auto& list = achievements->achievements;
    auto markOf = [](const auto& achievement) {
        return AchievementMark{achievement.get(), achievement->unlocked, achievement->target, achievement->progress};
    };
    bool current = summaryMade && summaryMarks.size() == list.size();
    for (std::size_t i = 0; current && i < list.size(); ++i)
        current = summaryMarks[i] == markOf(list[i]);
    if (!current) {
        summaryText = achievements->GetSummary();
        summaryMarks.clear();
        for (const auto& achievement : list)
            summaryMarks.push_back(markOf(achievement));
        summaryMade = true;
    }
    return summaryText;
}

void GameLogic::WriteDifficultyVariables()
{
    if (variables == nullptr)
        return;
    const QuestEngine::DifficultySettings& settings = profile->difficulty;
    bool current = difficultyWrittenOnce && settings == difficultyWrittenFor;
    for (int i = 0; i < QuestEngine::DifficultySettings::VariableCount && current; ++i)
        current = difficultyVars[i].Get(variables) == difficultyWritten[i];
    if (current)
        return;
    QuestEngine::DifficultySettings::WriteVariables(settings, *variables);
    difficultyWrittenFor = settings;
    difficultyWrittenOnce = true;
    for (int i = 0; i < QuestEngine::DifficultySettings::VariableCount; ++i)
        difficultyWritten[i] = difficultyVars[i].Get(variables);
}

void GameLogic::PublishTotalScore()
{
    if (gameProfile == nullptr)
        return;
    const uint32_t total = uint32_t(gameProfile->GetTotalScore());
    if (!totalScoreFormatted || total != totalScoreShown) {
        totalScoreText = VelkorEngine::UIntToString(total);
        totalScoreShown = total;
        totalScoreFormatted = true;
    }
    totalScoreVar.Set(variables, totalScoreText);
}

void GameLogic::UpdateCursor(const FrameState& state)
{
    CursorSources sources;
    if (hud)
        sources.hudKey = hud->cursorName;
    if (inventory) {
        sources.inventoryKey = inventory->GetCursorName();
        sources.inventoryVisible = inventory->cursorVisible;
    }
    if (diaryOpen && diary) {
        SceneTools::ScenePlayer* player = diary->GetPlayer();
        sources.screenKey = player != nullptr ? player->GetCursorName() : std::string("default");
    } else if (artefactOpen && artefact) {
        SceneTools::ScenePlayer* player = artefact->GetPlayer();
        sources.screenKey = player != nullptr ? player->GetCursorName() : std::string("default");
    } else if (mapOpen && map) {
        sources.screenKey = map->GetCursorName();
        sources.screenVisible = map->IsCursorVisible();
    }
    if (sources.screenKey.empty())
        sources.screenKey = "default";
    if (alternative) {
        sources.alternativeKey = alternative->cursorName;
        sources.alternativeVisible = alternative->cursorVisible;
    }
    if (currentMiniGame != nullptr) {
        sources.miniGameInteractive = currentMiniGame->IsInteractive();
        sources.miniGameKey = currentMiniGame->GetCursorName();
        sources.miniGameVisible = currentMiniGame->IsCursorVisible();
    }
    if (currentPlayer != nullptr)
        sources.hoveredLayerKey = currentPlayer->GetCursorName();
    sources.hideCursor = VarSet(Slot::HideCursor);
    CursorChoice choice = ChooseCursor(state, sources);
    if (choice.key.empty())
        choice.key = "default";
    cursorName = choice.key;
    cursorVisible = choice.visible;
    if (cursor != nullptr) {
        cursor->SetCursor(cursorName);
        cursor->SetVisible(cursorVisible);
    }
    // The coordinates are formatted again only when they changed (compared
    // bit for bit, so that -0 and NaN are written as they format).
    const Vector2 pointer = Pointer();
    const uint32_t xBits = std::bit_cast<uint32_t>(pointer.x);
    const uint32_t yBits = std::bit_cast<uint32_t>(pointer.y);
    if (!cursorFormatted || xBits != cursorXBits)
        cursorXText = VelkorEngine::FloatToString(pointer.x, 2);
    if (!cursorFormatted || yBits != cursorYBits)
        cursorYText = VelkorEngine::FloatToString(pointer.y, 2);
    cursorXBits = xBits;
    cursorYBits = yBits;
    cursorFormatted = true;
    cursorXVar.Set(variables, cursorXText);
    cursorYVar.Set(variables, cursorYText);
}

void GameLogic::UpdateInventoryState()
{
    if (!inventory)
        return;
    const FrameState state = CurrentFrameState();
    const InventoryDecision decision = DecideInventoryState(state);
    if (decision.strip == StripAction::Hide) {
        inventory->stripShown = false;
        inventory->hideTimer = 0.0f;
        inventory->hideDelay = Inventory::kHideDelay;
    } else if (decision.strip == StripAction::Show) {
        inventory->stripShown = true;
        inventory->hideTimer = 0.0f;
        inventory->hideDelay = Inventory::kHideDelay;
    }
    inventory->canPick = decision.pickingAllowed;
    inventory->autoHideAllowed = decision.autoHideAllowed;
    if (inventory->popUp)
        inventory->popUp->SetEnabled(decision.giveItemPopupEnabled);
    inventory->active = decision.active;
    inventory->panelShown = decision.panelShown;
    inventory->Update(decision.updatePaused);
    if (decision.returnHeldItem && InventoryHoldsItem())
        inventory->ReturnHeldItem();
}

// --------------------------------------------------------------------------
// Clicks and item use

void GameLogic::MarkCollected(const std::string& layerPath, const std::string& sceneName)
{
    const std::string name = "_collected-" + sceneName + "-" + layerPath;
    if (Var(name).empty())
        SetVar(name, "1");
}

void GameLogic::CallHandlerEverywhere(const std::string& handler)
{
    CallIfDefined(locationPlayer, handler);
    if (subscreens)
        for (const auto& subscreen : subscreens->subscreens)
            CallIfDefined(subscreen->player, handler);
    if (inventorySubscreens && inventorySubscreens->subscreens)
        for (const auto& subscreen : inventorySubscreens->subscreens->subscreens)
            CallIfDefined(subscreen->player, handler);
}

void GameLogic::ClickOnScene(SceneTools::ScenePlayer* player)
{
    if (player == nullptr)
        return;
    SceneTools::SceneLayer* layer = player->GetLayerUnderCursor();
    const Vector2 pointer = Pointer();
    if (hasItemGroups) {
        QuestEngine::GroupManager* manager = CurrentGroupManager();
        WrongClickState wrong;
        if (layer != nullptr) {
            VelkorEngine::LogMessageW(VelkorEngine::ToWide(layer->GetPath()), VelkorEngine::MessageNormal);
            wrong.closeClick = IsCloseClick(layer->GetPath());
            QuestEngine::Group* group = manager ? manager->FindGroupByItem(layer->GetName()) : nullptr;
            GroupsDisplayList* list = hud ? hud->GetCurrentList() : nullptr;
            GroupTitleBase* title = group != nullptr && list != nullptr ? list->FindTitle(group) : nullptr;
            QuestEngine::Item* item = manager ? manager->FindItem(layer->GetName()) : nullptr;
            if (item != nullptr && title != nullptr) {
                wrong.hitFoundableItem = true;
                if (!item->found) {
                    item->found = true;
                    OnHiddenObjectFound(layer, player);
                }
            }
        }
        wrong.cursorKey = cursor != nullptr ? cursor->GetCursorName() : cursorName;
        wrong.dialogActive = DialogActive();
        wrong.blackStripes = VarSet(Slot::ShowBlackStripes);
        wrong.pointerOverHud = PointerOverHud();
        if (IsWrongClick(wrong)) {
            if (!hoveredNoRapidClicks && !PenaltyVideoPlaying()) {
                if (rapidClicks)
                    rapidClicks->RegisterClick();
                PlaySound("sounds/ho_bad_click");
                if (wrongClicks) {
                    // The pointer is an absolute GUI position; the crosses
                    // stand in the upper window's space.
                    const Vector2 upper = VelkorEngine::GetWindowAbsolutePosition(upperWindow);
                    wrongClicks->Add(Vector2{pointer.x - upper.x, pointer.y - upper.y});
                }
            }
            // The miss-click area is the play area, whose origin is the
            // level's holder window in GUI space.
            const Vector2 playOrigin = VelkorEngine::GetWindowAbsolutePosition(sceneWindow);
            if (InsideMissClickArea(pointer.x - playOrigin.x, pointer.y - playOrigin.y))
                SetVar("_missclicked_on-" + place, "1");
        }
    } else if (InventoryHoldsItem()) {
        if (!Contains(alwaysAllowClicks, layer)) {
            QuestEngine::InventoryItemManager* held = inventory->heldSlot->item;
            QuestEngine::InventoryItemInfo* info = held->description.get();
            const std::string item = info != nullptr ? info->name : std::string();
            Vector2 boxMin{pointer.x, pointer.y};
            Vector2 boxMax{pointer.x, pointer.y};
            if (held->picture != nullptr)
                if (GUIWindow* window = held->picture->GetWindow()) {
                    const Vector2 parent = window->GetParentPosition();
                    boxMin = Vector2{parent.x + window->position.x, parent.y + window->position.y};
                    boxMax = Vector2{boxMin.x + window->size.x, boxMin.y + window->size.y};
                }
            std::vector<DropZoneTry> tries(dropZones.size());
            std::wstring comment;
            // The outcome depends on the zones from the last to the first;
            // hit, acceptance and comments are worked out as the rule asks
            // for them, so conditions are only evaluated for hit zones.
            for (std::size_t i = dropZones.size(); i-- > 0;) {
                QuestEngine::DropZone& zone = *dropZones[i];
                DropZoneTry& t = tries[i];
                t.hit = zone.HitTest(boxMin, boxMax, player);
                if (!t.hit)
                    continue;
                t.accepts = zone.AcceptsItem(item) && info != nullptr &&
                            info->CheckDropZoneCondition(zone.name, variables);
                if (!t.accepts) {
                    const std::string group = "gameplay/comments/item_misuse/" + item + "/" + zone.name;
                    t.hasComment = comments && comments->HasComments(group);
                }
                if (t.accepts || t.hasComment)
                    break;
            }
            const DropOutcome outcome =
                DropHeldItem(tries, PointerOverInventory(), Contains(doNotDiscard, layer), false);
            if (outcome.appliedZone >= 0) {
                QuestEngine::DropZone& zone = *dropZones[std::size_t(outcome.appliedZone)];
                SetVar("_use-" + item + "-" + zone.name, "check_0");
                std::string sound = info->GetDropZoneSound(zone.name);
                if (sound.empty())
                    sound = info->sound;
                if (sound.empty())
                    sound = "sounds/ho_puzzle_solved";
                PlaySound(sound);
                bool animated = false;
                info->MarkDropZoneUsed(zone.name, animated);
                animatedApplication = animated;
                CallHandlerEverywhere(UseHandlerName(item, zone.name));
                if (QuestEngine::HintSystem* hints = profile->GetCurrentGameplay()->hintSystem.get())
                    hints->OnItemApplied(item, zone);
            } else if (outcome.rejectedZone >= 0) {
                QuestEngine::DropZone& zone = *dropZones[std::size_t(outcome.rejectedZone)];
                if (outcome.commentFound && comments)
                    comment = comments->GetRandomComment("gameplay/comments/item_misuse/" + item + "/" + zone.name);
                else if (comments && comments->HasComments("gameplay/comments/item_misuse/default"))
                    comment = comments->GetRandomComment("gameplay/comments/item_misuse/default");
                if (!comment.empty())
                    ShowComment(comment, true);
            }
            clickResult = outcome.clickResult;
        }
    } else {
        clickResult = 3;
        if (layer == nullptr)
            return;
        std::string itemName;
        const std::string inventoryAttribute = Attribute(layer->GetElement(), "inventory_item");
        if (layer->GetElement() != nullptr && layer->GetElement()->HasAttribute("inventory_item")) {
            if (!IsInventoryItem(inventoryAttribute))
                VelkorEngine::RaiseFatal(L"Layer '" + VelkorEngine::ToWide(layer->GetPath()) + L"': Inventory item '" +
                                         VelkorEngine::ToWide(inventoryAttribute) + L"' does not exist!");
            itemName = inventoryAttribute;
        } else if (IsInventoryItem(layer->GetName())) {
            itemName = layer->GetName();
        }
        if (const std::string comment = Attribute(layer->GetElement(), "comment"); !comment.empty())
            ShowComment(Text("gameplay/comments/scenes/" + place + "/" + comment), true);
        if (const std::string subscreen = Attribute(layer->GetElement(), "subscreen"); !subscreen.empty())
            pendingSubscreen = subscreen;
        if (!itemName.empty()) {
            inventory->AddItemWithFlight(itemName);
            inventory->ShowGiveItemPopUp();
            if (layer->GetSprite())
                layer->GetSprite()->SetAlpha(0.0f);
            if (GUIWindow* window = layer->GetWindow()) {
                window->visible = false;
                window->UpdateVisible();
            }
            layer->SetEnabled(false);
            if (rapidClicks)
                rapidClicks->Clear();
            MarkCollected(layer->GetPath(), GetSceneName(player));
            if (QuestEngine::HintSystem* hints = profile->GetCurrentGameplay()->hintSystem.get())
                hints->OnItemCollected(itemName);
        }
    }

    // The common tail.
    if (layer == nullptr || player->GetLayerContainer() == nullptr || !player->GetLayerContainer()->acceptsInput)
        return;
    if (layer->GetElement() != nullptr && layer->GetElement()->HasAttribute("go_to")) {
        bindings->Set(Slot::PlayLeaveSceneSound, Attribute(layer->GetElement(), "go_to_sound"));
        GoToPlace(Attribute(layer->GetElement(), "go_to"));
        return;
    }
    CallIfDefined(player, ClickHandlerName(layer->GetPath()));
    QuestEngine::HintSystem* hints = profile->GetCurrentGameplay()->hintSystem.get();
    QuestEngine::QuestGraph* graph = hints != nullptr ? hints->GetQuestGraph() : nullptr;
    if (graph != nullptr)
        if (QuestEngine::ClickQuest* quest = graph->FindClickQuest(layer->GetPath(), GetSceneName(player))) {
            quest->done = true;
            graph->UpdateProgress();
        }
}

void GameLogic::OnHiddenObjectFound(SceneTools::SceneLayer* layer, SceneTools::ScenePlayer* player)
{
    QuestEngine::GroupManager* manager = CurrentGroupManager();
    QuestEngine::Group* group = manager ? manager->FindGroupByItem(layer->GetName()) : nullptr;
    GroupsDisplayList* list = hud ? hud->GetCurrentList() : nullptr;
    GroupTitleBase* title = group != nullptr && list != nullptr ? list->FindTitle(group) : nullptr;
    if (title == nullptr)
        return;
    flights.push_back(std::make_unique<ItemFlight>(title, sounds, resources, group, player, layer, sceneWindow));
    if (rapidClicks)
        rapidClicks->Clear();
    MarkCollected(layer->GetPath(), GetSceneName(player));
    PlaySound("sounds/ho_good_click");
    if (foundTimes.Push(itemClock) && achievements != nullptr && !achievements->IsUnlocked("achievement_06")) {
        achievements->SetProgress("achievement_06", "");
        SetVar("_achievement_06", "1");
        SetVar("_achievement_06_id", "blabla");
        SetVar("_achievement_06_complete", "1");
    }
    SetVar("_collected_item_on_ho_" + place, "1");
}

void GameLogic::CollectHiddenObjectByName(const std::string& name)
{
    QuestEngine::GroupManager* manager = CurrentGroupManager();
    QuestEngine::Item* item = manager ? manager->FindItem(name) : nullptr;
    if (item == nullptr || item->found)
        return;
    item->found = true;
    SceneTools::SceneLayer* layer = nullptr;
    SceneTools::ScenePlayer* player = nullptr;
    if (!FindLayerEverywhere(item->layer_full_name.empty() ? name : item->layer_full_name, layer, player))
        return;
    QuestEngine::Group* group = manager->FindGroupByItem(name);
    GroupsDisplayList* list = hud ? hud->GetCurrentList() : nullptr;
    if (GroupTitleBase* title = group != nullptr && list != nullptr ? list->FindTitle(group) : nullptr)
        flights.push_back(std::make_unique<ItemFlight>(title, sounds, resources, group, player, layer, sceneWindow));
    if (rapidClicks)
        rapidClicks->Clear();
    PlaySound("sounds/ho_good_click");
    MarkCollected(layer->GetPath(), GetSceneName(player));
}

void GameLogic::UpdateHeldItemOutcome()
{
    if (InventoryHoldsItem() && !paused) {
        switch (DecideHeldItemOutcome(Pressed("MOUSE2"), clickResult, VarSet(Slot::DropItem))) {
        case HeldItemAction::Return: inventory->ReturnHeldItem(); break;
        case HeldItemAction::Apply: inventory->ApplyHeldItem(VarSet(Slot::DropItemAfterUse), animatedApplication); break;
        case HeldItemAction::ReturnAndSettle: inventory->ReturnHeldItemAndSettle(); break;
        case HeldItemAction::DropRequested:
            inventory->ReturnHeldItem();
            VarClear(Slot::DropItem);
            break;
        case HeldItemAction::None: break;
        }
    }
    VarClear(Slot::DropItemAfterUse);
}

bool GameLogic::GiveItem(const std::string& item)
{
    // The bar, and the give-item pop-up in its scene, is hidden in a place
    // with a hidden-object search: a pop-up opened there could be neither
    // seen nor closed, yet would keep the diary, the HUD's buttons and the
    // bar locked. The item goes straight into its slot instead.
    if (hasItemGroups) {
        inventory->AddItem(item);
        return false;
    }
    inventory->AddItemWithFlight(item);
    inventory->ShowGiveItemPopUp();
    return true;
}

void GameLogic::UpdateHiddenObjectCompletion()
{
    if (hasItemGroups) {
        if (nothingLeftToFind)
            return;
        QuestEngine::GroupManager* manager = CurrentGroupManager();
        if (manager == nullptr || manager->GetUnfinishedGroupCount() != 0)
            return;
        if (std::size_t(currentGroup) + 1 < groupManagers.size()) {
            ++currentGroup;
            if (profileScene != nullptr)
                profileScene->SetCurrent(uint32_t(currentGroup));
            return;
        }
        nothingLeftToFind = true;
        SetVar("_hidden_completed-" + place, "1");
        if (Var("_all_items_collected_on-" + place).empty())
            SetVar("_all_items_collected_on-" + place, "1");
        // A search without a reward item (none of its items is also an
        // inventory item) has nothing to report: the hint system would log
        // an error for a quest of an unnamed item.
        if (QuestEngine::HintSystem* hints = profile->GetCurrentGameplay()->hintSystem.get();
            hints != nullptr && !rewardItem.empty())
            hints->OnItemCollected(rewardItem);
        // A reward still waiting from an earlier hidden-object place (two
        // such places played in a row) is given now rather than replaced.
        if (const std::string waiting = Var("_item_name_after_hidden_completed");
            !waiting.empty() && waiting != rewardItem) {
            if (IsInventoryItem(waiting))
                GiveItem(waiting);
            else
                VelkorEngine::LogErrorW(L"The reward item '" + VelkorEngine::ToWide(waiting) + L"' does not exist");
        }
        SetVar("_item_name_after_hidden_completed", rewardItem);
        if (Var("_hint_used_on-" + place).empty()) {
            SetVar("_achievement_no_hint_on_ho", "1");
            SetVar("_achievement_no_hint_on_ho_name", place);
        }
        if (!Var("_missclicked_on-" + place).empty()) {
            SetVar("_missclicked_on-" + place, "");
        } else {
            SetVar("_achievement_no_missclick_on_ho", "1");
            SetVar("_achievement_no_missclick_on_ho_name", place);
        }
        if (!Var("_collected_item_on_mahjong_" + place).empty() && achievements != nullptr &&
            !achievements->IsUnlocked("achievement_12"))
            achievements->SetProgress("achievement_12", "");
        return;
    }
    if (rewardAfterHiddenVar.IsSet(variables)) {
        const std::string reward = rewardAfterHiddenVar.Get(variables);
        rewardAfterHiddenVar.Set(variables, "");
        if (IsInventoryItem(reward))
            GiveItem(reward);
        else
            VelkorEngine::LogErrorW(L"The reward item '" + VelkorEngine::ToWide(reward) + L"' does not exist");
        const bool noHint = !Var("_achievement_no_hint_on_ho").empty();
        const std::string noHintName = Var("_achievement_no_hint_on_ho_name");
        if (noHint && achievements != nullptr) {
            achievements->SetProgress("achievement_05", "");
            SetVar("_achievement_05", "1");
            SetVar("_achievement_05_id", "");
        }
        SetVar("_no_hint_on_ho-" + noHintName, noHint ? "1" : "0");
        if (!Var("_achievement_no_missclick_on_ho").empty()) {
            const std::string name = Var("_achievement_no_missclick_on_ho_name");
            if (achievements != nullptr)
                achievements->SetProgress("achievement_10", name);
            SetVar("_achievement_10", "1");
            SetVar("_achievement_10_id", name);
            SetVar("_no_missclicked_on_ho", "1");
        }
        SetVar("_achievement_no_hint_on_ho", "");
        SetVar("_achievement_no_hint_on_ho_name", "");
        SetVar("_achievement_no_missclick_on_ho", "");
        SetVar("_achievement_no_missclick_on_ho_name", "");
    }
    if (!usedSkipVar.IsSet(variables) && achievements != nullptr)
        achievements->SetProgress("achievement_09", "");
}

// --------------------------------------------------------------------------
// Hints, skips and the alternative game

void GameLogic::UpdateHintAndSkip()
{
    if (!hud)
        return;
    const bool f2 = IsCheatModeOn() && Pressed("F2");
    if (currentMiniGame != nullptr && !currentMiniGame->IsCompleted() && currentMiniGame->active) {
        if (hud->IsButtonPushed(UI::SkipButton) || f2) {
            if (difficulty.skipEnabled) {
                if (QuestEngine::MiniGameBase* game = miniGames->GetRunningGame()) {
                    if (miniGames->skipped != nullptr)
                        *miniGames->skipped = "1";
                    game->Complete(true);
                    hud->SetSkipUsed();
                    if (QuestEngine::HintSystem* hints = profile->GetCurrentGameplay()->hintSystem.get())
                        hints->OnMiniGameCompleted(game->name);
                }
            } else {
                ShowComment(Text("gameplay/ui/skip_unavailable"), true);
            }
        }
        return;
    }
    if (!(hud->IsButtonPushed(UI::HintButton) || f2))
        return;
    if (!difficulty.hintEnabled) {
        ShowComment(Text("gameplay/ui/hint_unavailable"), true);
        return;
    }
    if (hasItemGroups) {
        if (nothingLeftToFind)
            return;
        if (alternative) {
            std::vector<QuestEngine::HoAlternativeHint> records;
            alternative->GetHint(records);
            for (const auto& r : records)
                hud->AddHintRune(Vector2{r.x + r.width / 2.0f, r.y + r.height / 2.0f},
                                 std::sqrt(r.width * r.width + r.height * r.height) / 2.0f,
                                 groupWindows[AlternativeHintWindow]);
            if (!records.empty()) {
                hud->SetHintUsed(difficulty.hintChargeTime);
                SetVar("_hint_used_on-" + place, "1");
            }
            return;
        }
        if (!hoHints)
            return;
        std::vector<const QuestEngine::HintEntry*> hints;
        hoHints->SelectAvaliableHints(currentSceneName, hints);
        QuestEngine::GroupManager* manager = CurrentGroupManager();
        GroupsDisplayList* list = hud->GetCurrentList();
        auto usable = [&](const QuestEngine::HintPoint& point) {
            // A spot names an item by the item's layer path (or its name).
            if (manager != nullptr)
                for (const auto& group : manager->groups)
                    for (const auto& item : group->items)
                        if (item->layer_full_name == point.layerPath || item->name == point.layerPath)
                            return list != nullptr && list->FindTitle(group.get()) != nullptr;
            SceneTools::SceneLayer* layer = locationPlayer ? locationPlayer->FindLayer(point.layerPath) : nullptr;
            return layer != nullptr && QuestEngine::IsWindowEffectivelyEnabled(layer->GetWindow());
        };
        const QuestEngine::HintEntry* winner = ChooseHiddenObjectHint(hints, usable);
        if (winner == nullptr)
            return;
        GUIWindow* window = currentPlayer != nullptr ? currentPlayer->GetRootWindow() : nullptr;
        for (const auto& point : winner->points)
            hud->AddHintRune(point.position, point.size, window);
        hud->SetHintUsed(difficulty.hintChargeTime);
        SetVar("_hint_used_on-" + place, "1");
        return;
    }
    QuestEngine::HintSystem* hints = profile->GetCurrentGameplay()->hintSystem.get();
    if (hints == nullptr)
        return;
    QuestEngine::HintResult result;
    hints->GetHint(currentSceneName, result);
    SetVar("_hint_used_on_quest_scene", "1");
    const bool subscreenOpen = subscreens && subscreens->current != nullptr;
    GUIWindow* runeWindow = subscreenOpen && currentPlayer ? currentPlayer->GetRootWindow() : groupWindows[HintWindow];
    auto scrollToItem = [&](const std::string& item) {
        inventory->ScrollToItem(item);
        inventory->stripShown = true;
        inventory->hideTimer = 0.0f;
        inventory->hideDelay = 3.0f;
        hud->AddHintRune(Vector2{inventory->GetItemSlotCentre(item).x, 45.0f}, 30.0f, groupWindows[HintWindow]);
    };
    std::stringstream paths(result.layer);
    std::string path;
    while (std::getline(paths, path, '|')) {
        if (path.empty())
            continue;
        SceneTools::SceneLayer* layer = currentPlayer != nullptr ? currentPlayer->FindLayer(path) : nullptr;
        if (layer != nullptr) {
            GUIWindow* window = layer->GetWindow();
            const Vector2 size = window != nullptr ? window->size : Vector2{};
            const Vector2 origin = layer->GetSprite() ? layer->GetSprite()->GetAbsolutePosition() : Vector2{};
            // The layer's place is an absolute GUI position, the arrows take
            // one, the ring stands in its window's space.
            Vector2 centre{origin.x + size.x / 2.0f, origin.y + size.y / 2.0f};
            const Vector2 ringOrigin = runeWindow != nullptr ? VelkorEngine::GetWindowAbsolutePosition(runeWindow)
                                                             : Vector2{};
            float radius = std::sqrt(size.x * size.x + size.y * size.y) / 2.0f + 8.0f;
            const std::string cursorKey = Attribute(layer->GetElement(), "cursor");
            if (!cursorKey.empty() && hintArrows) {
                if (cursorKey == "arrow_back") {
                    hintArrows->Show(cursorKey, Vector2{centre.x, centre.y + 50.0f});
                    centre = Vector2{centre.x, centre.y - 400.0f};
                    radius = 650.0f;
                } else if (GameTools::Sprite2D* arrow = hintArrows->Show(cursorKey, centre)) {
                    if (GUIWindow* arrowWindow = arrow->GetControl())
                        radius = std::sqrt(arrowWindow->size.x * arrowWindow->size.x +
                                           arrowWindow->size.y * arrowWindow->size.y) /
                                 2.0f;
                }
            }
            const Vector2 ringCentre{centre.x - ringOrigin.x, centre.y - ringOrigin.y};
            if (result.wasteHint) {
                hud->SetHintUsed(difficulty.questHintChargeTime);
                hud->AddHintRune(ringCentre, radius, runeWindow);
            } else if (hud->hintRunes.empty()) {
                hud->AddHintRune(ringCentre, radius, runeWindow);
            }
            if (!result.inventoryItem.empty())
                scrollToItem(result.inventoryItem);
        } else {
            if (path.size() > 4 && inventorySubscreens && inventorySubscreens->subscreens &&
                inventorySubscreens->subscreens->FindSubscreen(path) != nullptr)
                scrollToItem(path.substr(4));
            VelkorEngine::LogErrorW(L"Rureve: Cannot find layer '" + VelkorEngine::ToWide(path) + L"' to highlight!");
        }
    }
}

void GameLogic::CollectItemThroughAlternative(const std::string& item)
{
    SceneTools::SceneLayer* layer = nullptr;
    SceneTools::ScenePlayer* player = nullptr;
    if (!FindLayerEverywhere(item, layer, player))
        return;
    player->PlayAnimationOnLayer("collect_item_ho_1", layer->GetPath());
    MarkCollected(layer->GetPath(), GetSceneName(player));
    SetVar("_collected_item_on_mahjong_" + place, "1");
}

void GameLogic::UpdateHoAlternative()
{
    if (alternative)
        alternative->Refresh(paused || diaryOpen || artefactOpen || mapOpen);
    GroupsDisplayList* list = hud ? hud->GetCurrentList() : nullptr;
    if (list == nullptr)
        return;
    QuestEngine::GroupManager* manager = CurrentGroupManager();
    QuestEngine::GameplayState* gameplay = profile->GetCurrentGameplay();
    if (!alternative) {
        if (!VarSet(Slot::HoAlternativeMinigameActive) || paused)
            return;
        auto game = std::make_unique<Mahjong::Gameplay>(groupWindows[AlternativeWindow], resources, texts, variables,
                                                        sounds, levelCopy.element);
        gameplay->LoadHoAlternativeState(place, *game);
        int32_t left = 0;
        if (manager != nullptr) {
            if (manager->mode == QuestEngine::GroupManager::SingleGroupMode) {
                if (QuestEngine::Group* group = manager->FindUnfinishedGroup())
                    left = group->GetRemainingCount();
            } else {
                left = manager->GetUnfinishedGroupCount();
            }
        }
        game->SetItemsLeft(left);
        alternative = std::move(game);
        return;
    }
    if (alternative->IsItemRewardPending() && manager != nullptr) {
        QuestEngine::Group* target = nullptr;
        if (manager->mode == QuestEngine::GroupManager::SingleGroupMode) {
            target = manager->FindUnfinishedGroup();
            if (target != nullptr)
                for (const auto& item : target->items)
                    if (!item->found) {
                        CollectItemThroughAlternative(item->layer_full_name.empty() ? item->name : item->layer_full_name);
                        item->found = true;
                        break;
                    }
        } else {
            target = list->PickRandomUnfinishedGroup();
            if (target != nullptr)
                for (const auto& item : target->items)
                    if (!item->found) {
                        CollectItemThroughAlternative(item->layer_full_name.empty() ? item->name : item->layer_full_name);
                        item->found = true;
                    }
        }
        GroupTitleBase* title = target != nullptr ? list->FindTitle(target) : nullptr;
        const Vector2 centre = title != nullptr ? title->GetCentre() : Vector2{0.0f, 0.0f};
        alternative->FlyItemTo(centre.x, centre.y);
        if (title != nullptr)
            title->MarkFound();
        if (manager->GetUnfinishedGroupCount() == 0)
            alternative->OnAllItemsFound();
    }
    if (!paused && alternative->IsCompleted()) {
        gameplay->SaveHoAlternativeState(*alternative, place);
        alternative.reset();
        VarClear(Slot::HoAlternativeMinigameActive);
    }
}

// --------------------------------------------------------------------------
// Scripted requests and screens

void GameLogic::UpdateCurrentScene()
{
    QuestEngine::Subscreen* open = subscreens ? subscreens->current : nullptr;
    QuestEngine::Subscreen* openInventory = inventorySubscreens ? inventorySubscreens->current : nullptr;
    auto lock = [](SceneTools::ScenePlayer* player) {
        if (player != nullptr && player->GetLayerContainer() != nullptr)
            player->GetLayerContainer()->acceptsInput = false;
    };
    if (open != nullptr && open->player != nullptr) {
        currentPlayer = open->player;
        lock(locationPlayer);
        if (open->parent != nullptr)
            lock(open->parent->player);
        currentSceneName = open->name;
    } else if (openInventory != nullptr && openInventory->player != nullptr) {
        currentPlayer = openInventory->player;
        lock(locationPlayer);
        if (openInventory->parent != nullptr)
            lock(openInventory->parent->player);
        currentSceneName = openInventory->name;
    } else {
        currentPlayer = locationPlayer;
        if (locationPlayer != nullptr && locationPlayer->GetLayerContainer() != nullptr)
            locationPlayer->GetLayerContainer()->acceptsInput = true;
        currentSceneName = place;
    }
    bindings->Set(Slot::CurrentScene, currentSceneName);
}

void GameLogic::UpdateSubscreenRequests()
{
    if (!subscreens)
        return;
    if (!pendingSubscreen.empty()) {
        subscreens->OpenSubscreen(pendingSubscreen);
        pendingSubscreen.clear();
        VarClear(Slot::OpenSubscreen);
    } else if (VarSet(Slot::OpenSubscreen)) {
        const std::string name = VarValue(Slot::OpenSubscreen);
        VarClear(Slot::OpenSubscreen);
        subscreens->OpenSubscreen(name);
    }
    if (VarSet(Slot::CloseSubscreen)) {
        const std::string name = VarValue(Slot::CloseSubscreen);
        QuestEngine::Subscreen* subscreen = subscreens->FindSubscreen(name);
        if (subscreen == nullptr)
            VelkorEngine::RaiseFatal(L"CloseSubscreen: Cannot find subscreen '" + VelkorEngine::ToWide(name) + L"'!");
        subscreens->CloseSubscreen(subscreen);
        VarClear(Slot::CloseSubscreen);
    }
}

void GameLogic::UpdateInteractiveItemSubscreen()
{
    if (!inventory || !inventorySubscreens || inventory->clickedInteractiveItem.empty())
        return;
    const std::string item = inventory->clickedInteractiveItem;
    inventory->clickedInteractiveItem.clear();
    const std::string name = std::string(InventorySubscreenManager::kPrefix) + item;
    QuestEngine::Subscreen* open = inventorySubscreens->current;
    if (open != nullptr && open->name == name)
        return;
    if (inventorySubscreens->subscreens == nullptr || inventorySubscreens->subscreens->FindSubscreen(name) == nullptr)
        VelkorEngine::RaiseFatal(L"Cannot open subscreen '" + VelkorEngine::ToWide(name) +
                                 L"'. Subscreen does not exist in levels.xml!");
    if (subscreens)
        subscreens->CloseAll();
    inventorySubscreens->Open(item, inventory->GetItemSlotCentre(item));
}

void GameLogic::UpdateDiary()
{
    const bool itemHeld = InventoryHoldsItem();
    const bool blocked = DialogActive() || VarSet(Slot::ShowBlackStripes) || GiveItemPopUpOpen() || itemHeld ||
                         VarSet(Slot::DisableDiary) || paused;
    if (hud)
        hud->SetDiaryButtonEnabled(!(blocked || artefactOpen));
    if (!diary)
        return;
    if (diary->IsOpen()) {
        if ((diary->IsCloseRequested() && !PointerOverHud()) || (hud && hud->IsDiaryButtonClicked()) || mapOpen)
            diary->Close();
    } else if (hud && hud->IsDiaryButtonClicked()) {
        diary->Open();
    }
    diaryOpen = diary->IsOpen();
    ShowScreenWindow(diary->GetWindow(), diaryOpen);
}

void GameLogic::UpdateArtefact()
{
    const bool blocked = DialogActive() || VarSet(Slot::ShowBlackStripes) || GiveItemPopUpOpen() ||
                         InventoryHoldsItem() || diaryOpen || VarSet(Slot::DisableDiary) || paused || mapOpen;
    if (hud)
        hud->SetArtefactButtonEnabled(!blocked);
    if (!artefact)
        return;
    if (artefact->IsOpen()) {
        if (artefact->IsCloseRequested() || (hud && hud->IsArtefactButtonClicked()))
            artefact->Close();
    } else if ((hud && hud->IsArtefactButtonClicked()) || VarSet(Slot::UiOpenArtefact)) {
        VarClear(Slot::UiOpenArtefact);
        artefact->Open();
    }
    if (SceneTools::ScenePlayer* player = artefact->GetPlayer())
        if (player->GetLayerContainer() != nullptr)
            player->GetLayerContainer()->acceptsInput = !VarSet(Slot::LockArtefactScene);
    artefactOpen = artefact->IsOpen();
    ShowScreenWindow(artefact->GetWindow(), artefactOpen);
}

void GameLogic::UpdateMap()
{
    std::string* click = hud ? hud->clickOnMap : nullptr;
    const bool clicked = click != nullptr && !click->empty();
    if (!map) {
        mapOpen = false;
        return;
    }
    if (map->IsOpen()) {
        if (map->IsCloseRequested() || clicked || diaryOpen)
            map->Close();
    } else if (clicked && !VarSet(Slot::LockScene)) {
        map->Open();
    }
    if (mapGoToPlaceVar.IsSet(variables)) {
        const std::string choice = mapGoToPlaceVar.Get(variables);
        mapGoToPlaceVar.Set(variables, "");
        // The choice is an index into the map's icons; the place is the
        // navigation location shown on that icon.
        const std::string mapName = MapChoiceToPlace(choice, map->GetMapNames());
        std::string target;
        QuestEngine::HintSystem* hints = profile->GetCurrentGameplay()->hintSystem.get();
        QuestEngine::NavigationGraph* graph = hints != nullptr ? hints->GetNavigationGraph() : nullptr;
        if (graph != nullptr && !mapName.empty())
            for (const QuestEngine::LocationNode* node : graph->order)
                if (node->mapLocation == mapName) {
                    target = node->name;
                    break;
                }
        if (!target.empty()) {
            if (subscreens)
                subscreens->CloseAll();
            if (inventorySubscreens && inventorySubscreens->current != nullptr)
                inventorySubscreens->RequestClose(inventorySubscreens->current);
            GoToPlace(target);
        }
    }
    mapOpen = map->IsOpen();
    ShowScreenWindow(groupWindows[MapWindow], mapOpen);
}

void GameLogic::UpdateBonuses()
{
    static const int32_t layerSlots[5] = {Slot::AddBonusLayer0, Slot::AddBonusLayer1, Slot::AddBonusLayer2,
                                          Slot::AddBonusLayer3, Slot::AddBonusLayer4};
    static const int32_t posSlots[5] = {Slot::AddBonusPos0, Slot::AddBonusPos1, Slot::AddBonusPos2,
                                        Slot::AddBonusPos3, Slot::AddBonusPos4};
    static const int32_t bonusSlots[5] = {Slot::AddBonus0, Slot::AddBonus1, Slot::AddBonus2, Slot::AddBonus3,
                                          Slot::AddBonus4};
    static const int32_t idSlots[5] = {Slot::AddBonus0Id, Slot::AddBonus1Id, Slot::AddBonus2Id, Slot::AddBonus3Id,
                                       Slot::AddBonus4Id};
    for (int n = 0; n < 5; ++n) {
        Vector2 point = Pointer();
        point.x += score->popupDisplacement[0];
        point.y += score->popupDisplacement[1];
        if (VarSet(layerSlots[n])) {
            std::vector<SceneTools::SceneLayer*> found;
            if (currentPlayer != nullptr && currentPlayer->GetLayerContainer() != nullptr)
                currentPlayer->GetLayerContainer()->FindLayersByName(VarValue(layerSlots[n]), found);
            if (found.empty())
                VelkorEngine::RaiseFatal(L"Score popup layer not found:" + VelkorEngine::ToWide(VarValue(layerSlots[n])));
            if (found.front()->GetSprite()) {
                SceneTools::SceneLayer* layer = found.front();
                const Vector2 position = layer->GetSprite()->GetPosition();
                GUIWindow* window = layer->GetWindow();
                const Vector2 parent = window != nullptr ? window->GetParentPosition() : Vector2{};
                const Vector2 size = window != nullptr ? window->size : Vector2{};
                point = Vector2{position.x + parent.x + size.x / 2.0f, position.y + parent.y + size.y};
            }
            VarClear(layerSlots[n]);
        }
        if (VarSet(posSlots[n])) {
            std::istringstream in(VarValue(posSlots[n]));
            float x = 0.0f;
            float y = 0.0f;
            if (in >> x >> y)
                point = Vector2{x, y};
            VarClear(posSlots[n]);
        }
        if (VarSet(bonusSlots[n])) {
            const std::string id = VarValue(idSlots[n]);
            if (!score->IsBonusGranted(id)) {
                ScoreItem& item = score->GetItem(VarValue(bonusSlots[n]));
                // Granted before it pays: an id refused for its length pays
                // nothing, instead of paying at every award.
                if (score->GrantBonusId(id)) {
                    if (item.addsToScore && gameProfile != nullptr)
                        gameProfile->AddScore(int32_t(item.points));
                    if (hud && hud->popups)
                        hud->popups->ShowPopupLayer(hud->player.get(), point, item.points);
                }
            }
            VarClear(bonusSlots[n]);
        }
    }
    PublishTotalScore();
}

void GameLogic::UpdatePlates()
{
    if (VarSet(Slot::ChangeScoreName)) {
        score->ChangeItem(VarValue(Slot::ChangeScoreName), VarValue(Slot::ChangeScorePoints),
                          VarValue(Slot::ChangeScoreType), VarValue(Slot::ChangeScoreIcon),
                          VarValue(Slot::ChangeScoreFlag));
        for (int32_t slot : {Slot::ChangeScoreName, Slot::ChangeScorePoints, Slot::ChangeScoreType,
                             Slot::ChangeScoreIcon, Slot::ChangeScoreFlag})
            VarClear(slot);
    }
    static const int32_t plateSlots[5] = {Slot::AddPlateBonus0, Slot::AddPlateBonus1, Slot::AddPlateBonus2,
                                          Slot::AddPlateBonus3, Slot::AddPlateBonus4};
    static const int32_t idSlots[5] = {Slot::AddPlateBonus0Id, Slot::AddPlateBonus1Id, Slot::AddPlateBonus2Id,
                                       Slot::AddPlateBonus3Id, Slot::AddPlateBonus4Id};
    for (int n = 0; n < 5; ++n) {
        if (!VarSet(plateSlots[n]))
            continue;
        const std::string id = VarValue(idSlots[n]);
        if (!plates->IsGranted(id)) {
            const std::string name = VarValue(plateSlots[n]);
            ScoreItem& item = score->GetItem(name);
            plates->Push(name, item.iconName, int32_t(item.points), item.addsToScore, id);
        }
        VarClear(plateSlots[n]);
    }
    if (!VarSet(Slot::BonusPlateName)) {
        if (std::unique_ptr<ScorePlate> plate = plates->Pop()) {
            if (plate->addsToScore && gameProfile != nullptr)
                gameProfile->AddScore(plate->points);
            bindings->Set(Slot::BonusPlateName, plate->plateName);
            bindings->Set(Slot::BonusPlateIcon, plate->iconName);
            bindings->Set(Slot::BonusPlateScore, VelkorEngine::IntToString(plate->points));
        }
    }
    PublishTotalScore();
}

void GameLogic::UpdateHud()
{
    if (!hud)
        return;
    hud->buttonsEnabled = !(InventoryHoldsItem() || VarSet(Slot::ShowBlackStripes) || DialogActive() || diaryOpen ||
                            artefactOpen || mapOpen || VarSet(Slot::DisableHint) || GiveItemPopUpOpen());
    UpdateDiary();
    UpdateArtefact();
    UpdateCollectionPiece();
    UpdateBonuses();
    UpdatePlates();
    UpdateMap();
    UpdateExtrasPuzzlePiece();
    const bool miniGameActive = !hasItemGroups && currentMiniGame != nullptr && currentMiniGame->active;
    if (hud->miniGameDescription) {
        hud->miniGameDescription->shown = miniGameActive;
        if (miniGameActive && hud->miniGameDescription->textLabel != nullptr)
            hud->miniGameDescription->textLabel->SetText(currentMiniGame->description);
    }
    hud->SetButtonMode(miniGameActive ? UI::SkipMode : UI::HintMode);
    hud->ShowItemList(hasItemGroups || miniGameActive);
    hud->panelsShown = !(VarSet(Slot::HideUi) || DialogActive() || VarSet(Slot::ShowBlackStripes));
    hud->Update(frameFlags);
    if (hintArrows)
        hintArrows->Update();
}

void GameLogic::UpdateDialogs()
{
    if (!dialog)
        return;
    if (dialogRunning) {
        if (VarSet(Slot::StopDialog)) {
            dialog->Stop();
            VarClear(Slot::StopDialog);
            VarClear(Slot::StartDialog);
            VarClear(Slot::StartDialogModal);
        }
        if (!dialog->active) {
            QuestEngine::HintSystem* hints = profile->GetCurrentGameplay()->hintSystem.get();
            QuestEngine::QuestGraph* graph = hints != nullptr ? hints->GetQuestGraph() : nullptr;
            if (graph != nullptr)
                if (QuestEngine::DialogQuest* quest = graph->FindDialogQuest(runningDialog)) {
                    quest->done = true;
                    graph->UpdateProgress();
                }
            VarClear(Slot::StartDialog);
            VarClear(Slot::StartDialogModal);
            FadeTracks("music", "sounds", 1.0f, 0.5f);
            dialogRunning = false;
            VelkorEngine::LogMessageW(L"Stopping dialog " + VelkorEngine::ToWide(runningDialog));
        }
    } else if (!dialog->active) {
        if (VarSet(Slot::StartDialog)) {
            runningDialog = VarValue(Slot::StartDialog);
            dialog->Start(runningDialog, false);
            VelkorEngine::LogMessageW(L"Starting dialog " + VelkorEngine::ToWide(runningDialog));
            FadeTracks("music", "sounds", 0.75f, 0.5f);
            dialogRunning = true;
        } else if (VarSet(Slot::StartDialogModal)) {
            runningDialog = VarValue(Slot::StartDialogModal);
            dialog->Start(runningDialog, true);
            VelkorEngine::LogMessageW(L"Starting modal dialog " + VelkorEngine::ToWide(runningDialog));
            FadeTracks("music", "sounds", 0.75f, 0.5f);
            dialogRunning = true;
        }
    }
    if (!paused)
        dialog->Update();
}

void GameLogic::UpdateFullScreenVideo()
{
    if (!video)
        return;
    // At rest the state is empty or "stopped", which asks for nothing: the
    // size and position are read only for a state that may.
    static const std::string stopped = "stopped";
    const std::string& state = SlotText(Slot::FullscreenVideoState);
    const VideoRequest request = state.empty() || state == stopped
                                     ? VideoRequest{}
                                     : ParseVideoRequest(state, videoSizeVar.Get(variables),
                                                         videoPositionVar.Get(variables));
    if (request.kind == VideoRequest::Kind::Start) {
        VideoPlayOptions options;
        options.loop = request.loop;
        options.fadeIn = request.fade;
        options.height = request.size;
        options.position = request.position;
        video->Play(Var("_full_screen_video_file_name"), Var("_full_screen_video_sound_name"), options);
        bindings->Set(Slot::FullscreenVideoState, "playing");
    } else if (request.kind == VideoRequest::Kind::Stop) {
        video->fadeIn = false;
        if (!request.fade)
            if (GUIWindow* window = video->GetWindow())
                window->SetAlpha(0.0f);
        bindings->Set(Slot::FullscreenVideoState, "stopped");
    }
    GameTools::VideoPlayer* player = video->GetPlayer();
    if (player != nullptr)
        player->SetPaused(paused);
    if (!paused)
        video->Update();
    GUIWindow* window = video->GetWindow();
    const bool opaque = player != nullptr && window != nullptr && window->alpha >= 0.9999f;
    players->Show(!opaque);
    if (inventorySubscreens && inventorySubscreens->group)
        inventorySubscreens->group->Show(!opaque);
    if (player == nullptr || player->GetPlayState() != GameTools::VideoPlayer::Playing)
        bindings->Set(Slot::FullscreenVideoState, stopped);
}

void GameLogic::UpdateMenuButton()
{
    if (gameUI == nullptr)
        return;
    const bool hide = !WindowEffectivelyVisible(upperWindow) || DialogActive() ||
                      SlotText(Slot::FullscreenVideoState) == "playing" || VarSet(Slot::HideUi);
    if (hide && gameUI->IsMenuButtonShown())
        gameUI->HideMenuButton(true);
    else if (!hide && !gameUI->IsMenuButtonShown())
        gameUI->HideMenuButton(false);
}

void GameLogic::UpdateRapidClicks()
{
    if (!rapidClicks)
        return;
    rapidClicks->Update(paused);
    if (!rapidClicks->rapid)
        return;
    if (InventoryHoldsItem() || GiveItemPopUpOpen() || diaryOpen || artefactOpen || alternative ||
        !difficulty.rapidClick.penaltyEnabled)
        return;
    // Without any comment text the strip stays away: an empty one would fade
    // in for its whole time.
    if (const std::wstring comment = PickRapidClickComment(texts); !comment.empty())
        ShowComment(comment, false);
    if (hud && hud->penalty && !hud->penalty->IsVideoPlaying())
        hud->penalty->Start();
    rapidClicks->Clear();
}

void GameLogic::UpdateComments()
{
    if (VarSet(Slot::ShowComment)) {
        ShowComment(Text("gameplay/comments/scenes/" + VarValue(Slot::ShowComment)), true);
        VarClear(Slot::ShowComment);
    }
    if (VarSet(Slot::ShowRandomComment)) {
        if (comments)
            ShowComment(comments->GetRandomComment("gameplay/comments/scenes/" + VarValue(Slot::ShowRandomComment)),
                        true);
        VarClear(Slot::ShowRandomComment);
    }
    if (inventory && !inventory->pendingComment.empty()) {
        ShowComment(inventory->pendingComment, true);
        inventory->pendingComment.clear();
    }
}

void GameLogic::UpdateGlints()
{
    if (!glints)
        return;
    if (VarSet(Slot::ShowGlint)) {
        glints->SetGlintVisible(VarValue(Slot::ShowGlint), true);
        VarClear(Slot::ShowGlint);
    }
    if (VarSet(Slot::HideGlint)) {
        glints->SetGlintVisible(VarValue(Slot::HideGlint), false);
        VarClear(Slot::HideGlint);
    }
    glints->active = difficulty.sparklesInScenes && !VarSet(Slot::HideGlints) && !alternative;
    glints->Update();
}

void GameLogic::UpdateCameraAnimation()
{
    if (!cameraAnimation)
        return;
    if (VarSet(Slot::SceneAnimation)) {
        cameraAnimation->SetModel(VarValue(Slot::SceneAnimation));
        VarClear(Slot::SceneAnimation);
    }
    if (VarSet(Slot::SceneAnimationState)) {
        cameraAnimation->SetState(VarValue(Slot::SceneAnimationState));
        VarClear(Slot::SceneAnimationState);
    }
    if (VarSet(Slot::SceneAnimationSpeed)) {
        float speed = 0.0f;
        if (ParseFloat(VarValue(Slot::SceneAnimationSpeed), speed) && speed != cameraAnimation->speed)
            cameraAnimation->speed = speed;
        VarClear(Slot::SceneAnimationSpeed);
    }
    const bool playing = cameraAnimation->IsPlaying();
    bindings->Set(Slot::SceneAnimationPlaying, playing ? "playing" : "");
    if (!paused) {
        cameraAnimation->Advance();
        if (playing && camera != nullptr)
            for (SceneTools::ScenePlayer* player : AllPlayers())
                if (player->GetLayerContainer() != nullptr)
                    player->GetLayerContainer()->SetCamera(camera);
    }
}

void GameLogic::UpdateScriptedItems()
{
    if (VarSet(Slot::CollectItem)) {
        const std::string item = VarValue(Slot::CollectItem);
        if (!IsInventoryItem(item))
            VelkorEngine::RaiseFatal(L"Cannot find item '" + VelkorEngine::ToWide(item) + L"'");
        // The pop-up's sound goes with the pop-up: none where the item went
        // straight into its slot.
        if (GiveItem(item))
            PlaySound("sounds/show_give_item_pop_up");
        MarkCollected(item, place);
        if (QuestEngine::HintSystem* hints = profile->GetCurrentGameplay()->hintSystem.get())
            hints->OnItemCollected(item);
        VarClear(Slot::CollectPosition);
        VarClear(Slot::CollectItem);
    }
    if (VarSet(Slot::RemoveItem)) {
        const std::string item = VarValue(Slot::RemoveItem);
        if (IsInventoryItem(item))
            inventory->RemoveItem(item);
        VarClear(Slot::RemoveItem);
    }
}

void GameLogic::UpdateCollectionPiece()
{
    if (!pieceFlight && VarSet(Slot::CollectCollectionPieceLayerName)) {
        const std::string name = VarValue(Slot::CollectCollectionPieceLayerName);
        SceneTools::SceneLayer* layer = currentPlayer != nullptr ? currentPlayer->FindLayer(name) : nullptr;
        if (layer == nullptr)
            VelkorEngine::RaiseFatal(L"Collecting collection piece: Cannot find layer " + VelkorEngine::ToWide(name));
        pieceFlight = std::make_unique<InventoryItemFly>(resources, layer, currentPlayer->GetRootWindow());
        VarClear(Slot::CollectCollectionPieceLayerName);
    }
    if (pieceFlight) {
        pieceFlight->Update();
        if (pieceFlight->done) {
            pieceFlight.reset();
            bindings->Set(Slot::CollectionNewPieceFound, VarValue(Slot::CollectCollectionPieceIndex));
            VarClear(Slot::CollectCollectionPieceIndex);
        }
    }
}

void GameLogic::UpdateExtrasPuzzlePiece()
{
    if (!extrasPieceVar.IsSet(variables))
        return;
    const std::string value = extrasPieceVar.Get(variables);
    SetVar("_achievement_07", "1");
    SetVar("_achievement_07_id", value);
    // Only the numbers 1 to 45 name a piece; anything else is logged and
    // changes nothing.
    extrasPieces.AddByNumber(value);
    SetVar("_extras_puzzle_piece_collected", "");
}

void GameLogic::ReceiveAchievements()
{
    static const char* const ids[] = {"01", "02", "03", "04", "07", "08", "14", "15", "16", "17"};
    if (achievementRequests.empty())
        for (const char* id : ids)
            achievementRequests.emplace_back(std::string("_achievement_") + id);
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        SceneTools::NamedVariable& request = achievementRequests[i];
        if (!request.IsSet(variables))
            continue;
        const std::string& variable = request.Name();
        const std::string name = std::string("achievement_") + ids[i];
        QuestEngine::Achievement* achievement = achievements ? achievements->FindAchievement(name) : nullptr;
        if (achievement == nullptr)
            VelkorEngine::RaiseFatal(L"ReceiveAchievement: Cannot find achievement '" + VelkorEngine::ToWide(name) +
                                     L"'");
        const std::string token = Var(variable + "_id");
        if (achievement->target < 0) {
            if (token.empty() ||
                std::find(achievement->tokens.begin(), achievement->tokens.end(), token) == achievement->tokens.end()) {
                achievement->tokens.push_back(token);
                achievement->unlocked = true;
            }
        } else {
            achievements->SetProgress(name, token);
        }
        request.Set(variables, "");
    }
    if (VarSet(Slot::MorphingObjectCollected)) {
        if (achievements != nullptr)
            achievements->SetProgress("achievement_08", Var("_achievement_08_id"));
        VarClear(Slot::MorphingObjectCollected);
        if (achievements != nullptr)
            SetVar("_new_achievements_state", achievements->GetSummary());
    }
    itemClock += FrameTime();
}

void GameLogic::UpdateEndOfGame()
{
    if (SlotText(Slot::GameIsOver) == "1") {
        runState = Finished;
        creditsFollow = true;
        const bool bonus = profile->GetCurrentMode() == QuestEngine::ProfileHOG::BonusMode;
        congratulation = bonus ? "ce" : "se";
        storyCompleted = true;
        completedPlayMode = congratulation;
        bindings->Set(Slot::GameIsOver, "check");
        if (gameUI != nullptr && gameUI->GetVariables() != nullptr) {
            gameUI->GetVariables()->SetVariable("main_menu_init_on_startup", "1");
            gameUI->GetVariables()->SetVariable("_activate_main_menu", "1");
        }
        profile->GetCurrentGameplay()->completed = true;
        profile->playModeCompleted = true;
    }
    if (openWebSiteVar.Get(variables) == "1") {
        openWebSiteVar.Set(variables, "");
        if (VelkorEngine::Config::instance != nullptr)
            VelkorEngine::Config::instance->SetCommandState("exit", 0);
    }
}

void GameLogic::GoToPlace(const std::string& target)
{
    if (subscreens)
        subscreens->CloseAll();
    if (inventorySubscreens && inventorySubscreens->current != nullptr)
        inventorySubscreens->RequestClose(inventorySubscreens->current);
    if (levelManager != nullptr) {
        const LevelIndex index = levelManager->FindLevelByPlace(target);
        profile->SetCurrentLevel(uint32_t(index.first), uint32_t(index.second));
    }
    runState = Finished;
    creditsFollow = false;
    storyCompleted = false;
    PlaySound(VarValue(Slot::PlayLeaveSceneSound));
    VarClear(Slot::HoAlternativeMinigameActive);
}

void GameLogic::UpdateImpNameWindow()
{
    if (!VarSet(Slot::EngineTrackImpNameWindow))
        return;
    static const char* const path = "window_input_dadezar_name/controls/edit_box/text";
    SceneTools::SceneLayer* layer = currentPlayer != nullptr ? currentPlayer->FindLayer(path) : nullptr;
    auto* box = layer != nullptr ? dynamic_cast<VelkorEngine::GUIEditBox*>(layer->GetWindow()) : nullptr;
    if (box == nullptr) {
        // Reported once per visit: the request stays until a script clears it.
        if (!impLayerMissingLogged)
            VelkorEngine::LogErrorW(
                L"Can't find layer window_input_dadezar_name/controls/edit_box on current scene " +
                VelkorEngine::ToWide(currentSceneName));
        impLayerMissingLogged = true;
        return;
    }
    if (VarValue(Slot::EngineTrackImpNameWindow) == "ok") {
        std::wstring name = box->GetText();
        if (name.empty())
            name = Text("gameplay/extras_puzzle/default_imp_name");
        if (gameProfile != nullptr)
            gameProfile->creatureName = name;
        VarClear(Slot::EngineTrackImpNameWindow);
    }
}

// --------------------------------------------------------------------------
// Cheat and developer keys

void GameLogic::FindAllItems()
{
    QuestEngine::GroupManager* manager = CurrentGroupManager();
    if (!hasItemGroups || manager == nullptr)
        return;
    GroupsDisplayList* list = hud ? hud->GetCurrentList() : nullptr;
    for (const auto& group : manager->groups) {
        for (const auto& item : group->items) {
            if (item->found)
                continue;
            item->found = true;
            SceneTools::SceneLayer* layer = nullptr;
            SceneTools::ScenePlayer* player = nullptr;
            if (!FindLayerEverywhere(item->layer_full_name.empty() ? item->name : item->layer_full_name, layer, player))
                continue;
            if (GroupTitleBase* title = list != nullptr ? list->FindTitle(group.get()) : nullptr)
                flights.push_back(
                    std::make_unique<ItemFlight>(title, sounds, resources, group.get(), player, layer, sceneWindow));
            if (rapidClicks)
                rapidClicks->Clear();
            PlaySound("sounds/ho_good_click");
            MarkCollected(layer->GetPath(), GetSceneName(player));
        }
    }
}

void GameLogic::ProcessCheatKeys()
{
    if (!IsCheatModeOn())
        return;
    if (!goTo.empty()) {
        const std::string target = goTo;
        goTo.clear();
        if (levelManager != nullptr && levelManager->HasPlace(target))
            GoToPlace(target);
        else
            VelkorEngine::LogErrorW(L"Cannot find location '" + VelkorEngine::ToWide(target) + L"'!");
    }
    if (Pressed("F11") && upperWindow != nullptr) {
        upperWindow->visible = !upperWindow->effectiveVisible;
        upperWindow->UpdateVisible();
    }
    const bool hintHeld = Down("LCTRL") && hud && hud->IsButtonPushed(UI::HintButton);
    if (hintHeld || Pressed("SPACE"))
        FindAllItems();
    if (Pressed("TAB")) {
        cheatHighlightsShown = !cheatHighlightsShown;
        for (auto& highlight : cheatHighlights)
            if (GUIWindow* window = highlight->GetControl()) {
                window->visible = cheatHighlightsShown;
                window->UpdateVisible();
            }
    }
    if ((Down("LCTRL") || Down("RCTRL")) && levelManager != nullptr) {
        static const char* const keys[3] = {"F5", "F6", "F7"};
        for (int32_t stage = 0; stage < 3; ++stage)
            if (Pressed(keys[stage]))
                if (const char* jump = levelManager->GetJumpToScene(stage); jump != nullptr && *jump != '\0')
                    GoToPlace(jump);
    }
}

void GameLogic::ProcessDeveloperFile()
{
    // A testing shortcut that works in every mode, as the holder of the
    // installation may use it: only a loose file of the data folder that can
    // be deleted, so that each copy is applied once (a copy inside a pack or
    // in a read-only folder would be applied again every frame).
    if (developerFileUndeletable || !inventory || VelkorEngine::FileManager::instance == nullptr)
        return;
    const std::string base =
        VelkorEngine::ToOsPath(VelkorEngine::FileManager::instance->GetBaseFolder());
    const std::vector<std::string> names = TakeDeveloperItemFile(base, &developerFileUndeletable);
    if (names.empty())
        return;
    for (const std::string& name : names)
        inventory->AddItem(name);
    const int32_t count = int32_t(inventory->slots.size());
    inventory->firstVisible = std::max(0, count - int32_t(inventory->slotsCount));
    inventory->ScrollTo(inventory->firstVisible, true);
    inventory->scrollState = Inventory::ScrollIdle;
}

// --------------------------------------------------------------------------
// Leaving the location

void GameLogic::RunShutdownStep(SaveStep step)
{
    QuestEngine::GameplayState* gameplay = profile->GetCurrentGameplay();
    switch (step) {
    case SaveStep::PlayTime:
        if (playTimer != nullptr) {
            gameplay->playTime = float(playTimer->GetTime());
            if (VelkorEngine::TimerManager::instance != nullptr)
                VelkorEngine::TimerManager::instance->DestroyTimer(playTimer);
            playTimer = nullptr;
        }
        break;
    case SaveStep::GroupStates:
        for (std::size_t i = 0; i < groupManagers.size(); ++i)
            groupManagers[i]->SaveState(*profileScene, uint32_t(i));
        profileScene->SetCurrent(uint32_t(currentGroup));
        QuestEngine::ProfileSceneFile::Save(gameplay->GetFolder(), *profileScene);
        break;
    case SaveStep::HintSystemStates:
        for (uint32_t mode : {QuestEngine::ProfileHOG::MainMode, QuestEngine::ProfileHOG::BonusMode})
            if (QuestEngine::GameplayState* state = profile->GetGameplay(mode))
                state->SaveHintSystemState();
        break;
    case SaveStep::UiSceneState:
        if (hud && hud->player && gameProfile != nullptr)
            gameProfile->SaveUiSceneState(hud->player.get());
        break;
    case SaveStep::DiaryState: diary->SaveState(*profile); break;
    case SaveStep::ArtefactState: artefact->SaveState(*profile); break;
    case SaveStep::MapState: profile->SaveSceneState(map->GetPlayer(), "_map"); break;
    case SaveStep::CollectionPieceFlight:
        bindings->Set(Slot::CollectionNewPieceFound, VarValue(Slot::CollectCollectionPieceIndex));
        VarClear(Slot::CollectCollectionPieceIndex);
        pieceFlight.reset();
        break;
    case SaveStep::ScorePlates:
        if (gameProfile != nullptr)
            plates->SaveTo(gameProfile->score);
        break;
    case SaveStep::GrantedBonusIds:
        if (gameProfile != nullptr)
            gameProfile->score.grantedBonusIds = score->grantedBonusIds;
        break;
    case SaveStep::ExtrasPuzzle:
        if (gameProfile != nullptr) {
            const std::vector<uint8_t> flags = extrasPieces.Save();
            gameProfile->collectedPieces.pieces.assign(flags.begin(), flags.end());
        }
        break;
    case SaveStep::CameraAnimationFile: {
        std::unique_ptr<SceneTools::SceneCameraAnimationState> state(cameraAnimation->CreateState());
        cameraAnimation->SaveState(*state);
        if (!SceneTools::SaveCameraAnimationFile(CameraAnimationPath(), *state))
            VelkorEngine::LogErrorW(L"Can't write the camera animation state of " + VelkorEngine::ToWide(place));
        break;
    }
    case SaveStep::VideoStateFile: {
        if (VelkorEngine::FileManager::instance == nullptr)
            break;
        VideoManagerState state;
        video->SaveState(*variables, state);
        const std::wstring path = VideoStatePath();
        // The file is written aside and replaces the old one only when whole.
        auto file = VelkorEngine::FileManager::instance->OpenDiskFile(true, path, StatePreloadLimit, true);
        state.Write(*file);
        file->Commit();
        break;
    }
    case SaveStep::LocationSceneState:
        profile->FlushSceneStates();
        profile->SaveSceneState(locationPlayer, place);
        break;
    case SaveStep::SubscreenStates:
        for (const auto& subscreen : subscreens->subscreens)
            profile->SaveSceneState(subscreen->player, subscreen->name);
        if (!gameplay->subscreenState)
            gameplay->subscreenState = std::make_unique<QuestEngine::SubscreenManagerState>();
        subscreens->SaveState(*gameplay->subscreenState);
        break;
    case SaveStep::ClearSavedSubscreen:
        if (gameplay->subscreenState) {
            gameplay->subscreenState->currentName.clear();
            gameplay->subscreenState->parentName.clear();
        }
        break;
    case SaveStep::InventorySubscreenStates:
        if (inventorySubscreens->subscreens)
            for (const auto& subscreen : inventorySubscreens->subscreens->subscreens)
                profile->SaveSceneState(subscreen->player, subscreen->name);
        if (!gameplay->closeUpState)
            gameplay->closeUpState = std::make_unique<QuestEngine::SubscreenManagerState>();
        inventorySubscreens->SaveState(*gameplay->closeUpState);
        break;
    case SaveStep::HoAlternativeState:
        gameplay->SaveHoAlternativeState(*alternative, place);
        break;
    case SaveStep::Inventory:
        if (!gameplay->inventory)
            gameplay->inventory = std::make_unique<QuestEngine::InventoryRecord>();
        inventory->SaveItems(*gameplay->inventory);
        for (uint32_t mode : {QuestEngine::ProfileHOG::MainMode, QuestEngine::ProfileHOG::BonusMode})
            if (QuestEngine::GameplayState* state = profile->GetGameplay(mode))
                state->SaveInventory();
        break;
    case SaveStep::DialogRecord: {
        // Only a stopping dialog is dropped: one fading between two phrases
        // resumes at the phrase it was on.
        const bool stopping = dialog && dialog->stopRequested;
        const DialogRecord record = MakeDialogRecord(DialogActive(), stopping, dialog && dialog->modal,
                                                     dialog ? dialog->listName : std::string(),
                                                     dialog ? dialog->index : 0);
        if (!gameplay->dialog)
            gameplay->dialog = std::make_unique<QuestEngine::DialogRecord>();
        *gameplay->dialog = QuestEngine::DialogRecord{record.active, record.modal, record.name,
                                                      uint32_t(std::max(0, record.line))};
        break;
    }
    case SaveStep::RemoveGroupingWindows: DeleteGroupWindows(); break;
    case SaveStep::Profile: profile->Save(); break;
    case SaveStep::Variables:
        for (uint32_t mode : {QuestEngine::ProfileHOG::MainMode, QuestEngine::ProfileHOG::BonusMode})
            if (QuestEngine::GameplayState* state = profile->GetGameplay(mode))
                state->SaveVariables();
        break;
    }
}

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
    video.reset();
    alternative.reset();
    wrongClicks.reset();
    dialog.reset();
    cheatHighlights.clear();
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    for (GUIWindow*& window : groupWindows) {
        if (window == nullptr)
            continue;
        if (gui != nullptr) {
            gui->RemoveModalWindow(window);
            if (gui->windows.Remove(window))
                delete window;
        }
        window = nullptr;
    }
}

GameLogic::~GameLogic()
{
    LowerUpperWindow();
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

    flights.clear();
    rapidClicks.reset();
    {
        // Everything the location writes as it goes is one save.
        VelkorEngine::SaveTransaction save(profile->GetBaseFolder());
        RunShutdownSaves(PlanShutdownSaves(state), [this](SaveStep step) { RunShutdownStep(step); });
    }

    // What remains, in the order the location was built backwards.
    DeleteGroupWindows();
    if (playTimer != nullptr && VelkorEngine::TimerManager::instance != nullptr)
        VelkorEngine::TimerManager::instance->DestroyTimer(playTimer);
    playTimer = nullptr;
    if (loadingTimer != nullptr && VelkorEngine::TimerManager::instance != nullptr)
        VelkorEngine::TimerManager::instance->DestroyTimer(loadingTimer);
    loadingTimer = nullptr;
    cameraAnimation.reset();
    if (camera != nullptr && VelkorEngine::CameraManager::instance != nullptr)
        VelkorEngine::CameraManager::instance->DestroyCamera(camera);
    camera = nullptr;
    subscreens.reset();
    inventorySubscreens.reset();
    miniGames.reset();
    miniGamesFactory.reset();
    dropZones.clear();
    glints.reset();
    glintQuests.reset();
    players.reset();
    creator.reset();
    inventory.reset();
    inventoryHints.reset();
    groupManagers.clear();
    comments.reset();
    location.reset();
    effects.reset();
    events.reset();
    if (goToRegistered && VelkorEngine::Config::instance != nullptr)
        VelkorEngine::Config::instance->DetachVariable("g_go_to");
    dimming.reset();
    bindings.reset();
}

} // namespace TheGame
