// The staged loading of the location, and the set-up of each scene player
// it makes.
#include "game/location/GameLogic.h"
#include "game/location/GameLogicHelpers.h"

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
#include "game/shell/GameData.h"
#include "game/shell/GameProfile.h"
#include "game/shell/GUIGameUI.h"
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
#include "scene_tools/player/SceneSoundManager.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <iterator>
#include <filesystem>

namespace TheGame {

using namespace GameLogicHelpers;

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

// Whether a place's saved file is there to be read: on disk, or waiting
// for the rename of a committed save (as every other reader sees it).
bool SavedFileExists(const std::wstring& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(VelkorEngine::SaveTransaction::ReadPath(VelkorEngine::ToOsPath(path)),
                                            error);
}

} // namespace

// --------------------------------------------------------------------------
// Staged loading

void GameLogic::RestartLoadingClock()
{
    if (loadingTimer != nullptr)
        loadingTimer->SetTime(0.0);
}

void GameLogic::ShowLevelHolders(bool shown)
{
    for (GUIWindow* holder : {sceneWindow, upperWindow})
        if (holder != nullptr && holder->visible != shown) {
            holder->visible = shown;
            holder->UpdateVisible();
        }
    // The pointer is drawn in front of the level only while the level shows;
    // the holders are hidden, it stays in its own, which shows.
    if (cursor != nullptr) {
        if (shown)
            cursor->PlaceUnder(upperWindow);
        else
            cursor->PlaceAtHome();
    }
}

void GameLogic::ShutLevelInput(bool shut)
{
    for (GUIWindow* holder : {sceneWindow, upperWindow})
        if (holder != nullptr)
            holder->pointerShut = shut;
}

bool GameLogic::LoadLocation()
{
    if (loaded)
        return true;
    const bool done = loading->LoadLocation();
    if (done) {
        loaded = true;
        // The place shows whole, in the frame whose end reports it loaded
        // (the title menu goes in that frame too): while it loaded, its
        // scenes and interface stayed hidden, so that no part of it (the
        // doors without their hall behind them) was drawn over the screen
        // it replaces.
        ShowLevelHolders(true);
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

void GameLogic::LiftUpperWindow(int32_t reserve)
{
    // Every close-up takes a further layer step of its own, so a location with
    // many close-ups reaches deeper than the reserve the root GUI scene keeps
    // for the location's scenes. The upper window (the HUD, the screens, the
    // cursor) must stay in front of all of them, in drawing and in picking, and
    // the root scene's holders after it (the in-game options, the credits)
    // in front of it: they are all lifted by the same number of layers.
    // `reserve` more layers are kept free between the scenes and the upper
    // window: the mahjong board stands there while it is played.
    if (upperWindow == nullptr || sceneWindow == nullptr || upperWindow->parent == nullptr)
        return;
    const int32_t deepest = DeepestAbsoluteLayer(sceneWindow) + reserve;
    const int32_t upper = upperWindow->GetAbsoluteLayer();
    if (deepest < upper)
        return;
    upperWindowLift = deepest - upper + 1;
    for (GUIWindow* holder : upperWindow->parent->children)
        if (holder->layer >= upperWindowLayer)
            holder->SetLayer(holder->layer + upperWindowLift);
    PublishMenuHeights();
}

void GameLogic::PublishMenuHeights()
{
    // The pause menu's windows stand in front of the level's upper window by
    // the same margin however far the level lifted it: its pop-ups, dialogs
    // and screens are drawn under the menu, never over it.
    if (gameUI != nullptr)
        gameUI->SetMenuLift(upperWindowLift);
}

void GameLogic::PlaceAlternativeBoard(bool shown)
{
    // The mahjong board's tiles reach thousands of layers below its window,
    // far past the HUD, the screens and the hint arrows that the upper
    // window holds beside it. While it is played its window goes that many
    // layers down, so that its front-most tile stays behind all of them,
    // and the upper window rises to keep the board in front of every layer
    // of the location's scenes.
    GUIWindow* holder = groupWindows[AlternativeWindow];
    if (holder == nullptr)
        return;
    holder->SetLayer(GroupWindowLayers[AlternativeWindow]);
    const int32_t span = shown ? DeepestAbsoluteLayer(holder) - holder->GetAbsoluteLayer() : 0;
    holder->SetLayer(GroupWindowLayers[AlternativeWindow] - span);
    LowerUpperWindow();
    LiftUpperWindow(span);
}

void GameLogic::LowerUpperWindow()
{
    if (upperWindowLift == 0 || upperWindow == nullptr || upperWindow->parent == nullptr)
        return;
    for (GUIWindow* holder : upperWindow->parent->children)
        if (holder->layer >= upperWindowLayer + upperWindowLift)
            holder->SetLayer(holder->layer - upperWindowLift);
    upperWindowLift = 0;
    PublishMenuHeights();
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
        // What an earlier save could not store goes with it, so the disk
        // never holds this record beside an older profile.
        const bool withProfile = profile->HasUnsavedProgress();
        VelkorEngine::SaveTransaction save(profile->GetBaseFolder());
        gameplay->SaveProfileScene(*profileScene);
        if (withProfile)
            profile->Save();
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

    if (cameraAnimation) {
        const std::wstring path = CameraAnimationPath();
        // A state no save has stored yet is the newest one.
        if (auto* kept = profile->FindKeptFile<SceneTools::SceneCameraAnimationState>(path)) {
            cameraAnimation->LoadState(*kept);
        } else if (SavedFileExists(path)) {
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
        if (auto* kept = profile->FindKeptFile<VideoManagerState>(path)) {
            video->LoadState(*kept, *variables);
        } else if (SavedFileExists(path)) {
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

} // namespace TheGame
