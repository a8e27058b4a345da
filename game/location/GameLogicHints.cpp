// Hints and skips, and the alternative game that stands in for a
// hidden-object search.
#include "game/location/GameLogic.h"
#include "game/location/GameLogicHelpers.h"

#include "quest_engine/inventory/InventoryBase.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/files/SaveTransaction.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "game/shell/GameData.h"
#include "game/shell/GameProfile.h"
#include "game/shell/GUIGameUI.h"
#include "game/shell/VideoManager.h"
#include "game/minigames/common/MiniGameBase.h"
#include "game/minigames/mahjong/MahjongGameplay.h"
#include "game/play/dialog/Dialog.h"
#include "game/play/hud/CommentBox.h"
#include "game/play/hud/GroupsDisplayList.h"
#include "game/play/hud/HintPointers.h"
#include "game/play/hud/ItemFlight.h"
#include "game/play/hud/MiniGameDescription.h"
#include "game/play/hud/PopupItemsManager.h"
#include "game/play/hud/RapidClickPenalty.h"
#include "game/play/hud/UI.h"
#include "game/play/inventory/Inventory.h"
#include "game/play/inventory/InventorySubscreenManager.h"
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
#include "quest_engine/quests/QuestItem.h"
#include "quest_engine/subscreens/Subscreen.h"
#include "scene_tools/camera/SceneCameraAnimation.h"
#include "scene_tools/player/SceneEvents.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/player/SceneSoundManager.h"

#include <cmath>
#include <sstream>

namespace TheGame {

using namespace GameLogicHelpers;

namespace {

// An absolute GUI point taken into the space of `window` (where a ring of
// runes parented to it has its centre): the play area's windows begin 171
// units in on the 1366-wide GUI.
Vector2 InWindow(Vector2 absolute, const GUIWindow* window)
{
    // A null window leaves the origin at zero, so the point comes back unchanged. With a window at
    // x 171, an absolute x of 400 becomes 229.
    const Vector2 origin = window != nullptr ? VelkorEngine::GetWindowAbsolutePosition(window) : Vector2{};
    return Vector2{absolute.x - origin.x, absolute.y - origin.y};
}

} // namespace

// --------------------------------------------------------------------------
// Hints, skips and the alternative game

void GameLogic::UpdateHintAndSkip()
{
    if (!hud)
        return;
    // One flag serves both halves of the method: F2 skips while an unfinished mini-game is active
    // and asks for a hint otherwise. It counts only in cheat mode.
    const bool f2 = IsCheatModeOn() && Pressed("F2");
    if (currentMiniGame != nullptr && !currentMiniGame->IsCompleted() && currentMiniGame->active) {
        // A skip already taken plays its ending, and a game solved by play
        // plays its own: the game is not skipped (nor the hint system told).
        if (!MiniGameCommon::SkipWithheld(*currentMiniGame) && (hud->IsButtonPushed(UI::SkipButton) || f2)) {
            if (difficulty.skipEnabled) {
                // The skip acts on the game the manager reports as running, not on
                // currentMiniGame. With none running the push changes nothing and no skip is used
                // up.
                if (QuestEngine::MiniGameBase* game = miniGames->GetRunningGame()) {
                    // Written before Complete, so whatever runs inside that call already reads
                    // "1".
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
        // An active, unfinished mini-game takes over the whole method. This return is reached even
        // when nothing was pushed, so the hint button is not looked at during such a game.
        return;
    }
    if (!(hud->IsButtonPushed(UI::HintButton) || f2))
        return;
    // The difficulty is tested after the push, so the comment appears only when a hint is asked
    // for. F2 passes through this test too.
    if (!difficulty.hintEnabled) {
        ShowComment(Text("gameplay/ui/hint_unavailable"), true);
        return;
    }
    // A searched place stays a place of the story: once nothing is left to
    // find there, its hint leads on like any other place's (the way to the
    // next place, or what is still to do here).
    if (hasItemGroups && !nothingLeftToFind) {
        if (alternative) {
            std::vector<QuestEngine::HoAlternativeHint> records;
            // Each record is a rectangle given by its corner and size. The ring is centred on its
            // middle, with half the diagonal as radius: a 60 by 80 tile at 100, 200 gets its
            // centre at 130, 240 and a radius of 50.
            alternative->GetHint(records);
            // The tiles' places are absolute GUI points.
            for (const auto& r : records)
                hud->AddHintRune(InWindow(Vector2{r.x + r.width / 2.0f, r.y + r.height / 2.0f},
                                          groupWindows[AlternativeHintWindow]),
                                 std::sqrt(r.width * r.width + r.height * r.height) / 2.0f,
                                 groupWindows[AlternativeHintWindow]);
            // The hint is charged once for the whole set of records. When the board has nothing to
            // show, the button is not charged and the variable for this place stays untouched.
            if (!records.empty()) {
                hud->SetHintUsed(difficulty.hintChargeTime);
                SetVar("_hint_used_on-" + place, "1");
            }
            // Leaves even without records: while the alternative game stands, the hidden-object
            // spots below are not consulted.
            return;
        }
        if (!hoHints)
            return;
        std::vector<const QuestEngine::HintEntry*> hints;
        hoHints->SelectAvaliableHints(currentSceneName, hints);
        QuestEngine::GroupManager* manager = CurrentGroupManager();
        GroupsDisplayList* list = hud->GetCurrentList();
        // Decides whether a spot may be hinted at. If it names an item of a group, the answer
        // depends only on whether that group has a title in the displayed list, and the layer is
        // not examined. Any other spot needs a layer that exists and whose window is effectively
        // enabled.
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
        // No winner means no ring and no charge, so the push costs the player nothing.
        const QuestEngine::HintEntry* winner = ChooseHiddenObjectHint(hints, usable);
        if (winner == nullptr)
            return;
        // A spot's position is an absolute GUI point.
        GUIWindow* window = currentPlayer != nullptr ? currentPlayer->GetRootWindow() : nullptr;
        // One entry may hold several points. Each gets its own ring, while the charge below is
        // taken once for the entry.
        for (const auto& point : winner->points)
            hud->AddHintRune(InWindow(point.position, window), point.size, window);
        hud->SetHintUsed(difficulty.hintChargeTime);
        SetVar("_hint_used_on-" + place, "1");
        return;
    }
    QuestEngine::HintSystem* hints = profile->GetCurrentGameplay()->hintSystem.get();
    if (hints == nullptr)
        return;
    QuestEngine::HintResult result;
    hints->GetHint(currentSceneName, result);
    // Set as soon as the quest hint has been asked for, whether or not a layer is found for it
    // below.
    SetVar("_hint_used_on_quest_scene", "1");
    const bool subscreenOpen = subscreens && subscreens->current != nullptr;
    // The window chosen here is both the parent of the layer rings and the origin they are
    // measured from, so the two must stay the same. An open subscreen puts the rings into the
    // current player's root window.
    GUIWindow* runeWindow = subscreenOpen && currentPlayer ? currentPlayer->GetRootWindow() : groupWindows[HintWindow];
    // Brings the item into view and restarts the hide timer with a delay of 3, so that the strip
    // does not go away under the ring. Only x follows the slot; the ring's y is fixed at 45. It
    // goes to the hint window even while a subscreen is open.
    auto scrollToItem = [&](const std::string& item) {
        inventory->ScrollToItem(item);
        inventory->stripShown = true;
        inventory->hideTimer = 0.0f;
        inventory->hideDelay = 3.0f;
        // The slot's centre is an absolute GUI point.
        GUIWindow* window = groupWindows[HintWindow];
        hud->AddHintRune(Vector2{InWindow(inventory->GetItemSlotCentre(item), window).x, 45.0f}, 30.0f, window);
    };
    // The result may name several layers separated by '|'. "a||b" gives "a", an empty piece that
    // is skipped, and "b"; an empty string gives no pass at all, so nothing is drawn or charged.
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
            // Half the diagonal plus a margin of 8: a 60 by 80 window gives 58. A layer without a
            // window has zero size and gets just the margin.
            float radius = std::sqrt(size.x * size.x + size.y * size.y) / 2.0f + 8.0f;
            const std::string cursorKey = Attribute(layer->GetElement(), "cursor");
            if (!cursorKey.empty() && hintArrows) {
                // Here the arrow and the ring part ways. For a layer centred at y 700 the arrow
                // stands at 750, while the ring is centred at 300 with radius 650 and so spans y
                // from -350 to 950.
                if (cursorKey == "arrow_back") {
                    hintArrows->Show(cursorKey, Vector2{centre.x, centre.y + 50.0f});
                    centre = Vector2{centre.x, centre.y - 400.0f};
                    radius = 650.0f;
                } else if (GameTools::Sprite2D* arrow = hintArrows->Show(cursorKey, centre)) {
                    // The ring fits the arrow's size instead of the layer's, without the margin.
                    // If no arrow or no control comes back, the layer's radius stays.
                    if (GUIWindow* arrowWindow = arrow->GetControl())
                        radius = std::sqrt(arrowWindow->size.x * arrowWindow->size.x +
                                           arrowWindow->size.y * arrowWindow->size.y) /
                                 2.0f;
                }
            }
            // Computed only now because the "arrow_back" case may have moved the centre.
            const Vector2 ringCentre{centre.x - ringOrigin.x, centre.y - ringOrigin.y};
            // A hint that is to be wasted starts the quest charge time, which is separate from the
            // one used for searches. A free one leaves the button alone and draws its ring only
            // while no other rings are up.
            if (result.wasteHint) {
                hud->SetHintUsed(difficulty.questHintChargeTime);
                hud->AddHintRune(ringCentre, radius, runeWindow);
            } else if (hud->hintRunes.empty()) {
                hud->AddHintRune(ringCentre, radius, runeWindow);
            }
            // The item's slot is ringed along with the layer, even when the free hint above drew
            // no ring of its own.
            if (!result.inventoryItem.empty())
                scrollToItem(result.inventoryItem);
        } else {
            // A path missing from the current scene may name an inventory subscreen. Its item is
            // the path without the first four characters, as "abc_lamp" gives "lamp"; the length
            // test keeps that remainder from being empty.
            if (path.size() > 4 && inventorySubscreens && inventorySubscreens->subscreens &&
                inventorySubscreens->subscreens->FindSubscreen(path) != nullptr)
                scrollToItem(path.substr(4));
            VelkorEngine::LogErrorW(L"Rureve: Cannot find layer '" + VelkorEngine::ToWide(path) + L"' to highlight!");
        }
    }
}

// Makes the scene show an item as collected when the alternative game, not a click, earned it. The
// layer is searched for in all players, and the one that owns it plays the animation and supplies
// the scene name. If no layer is found nothing happens here, but the caller still marks the item
// found.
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

// Carries the alternative game through its life: it is created when its variable is set, pays out
// items as rewards fall due, and is saved and removed once completed.
void GameLogic::UpdateHoAlternative()
{
    // Done before the list is checked, so the board learns that a pause or an open screen covers
    // it even when there is no list.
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
        // Built in a local and moved into the member only after its saved state is loaded and its
        // count is set; until then the member stays empty.
        auto game = std::make_unique<Mahjong::Gameplay>(groupWindows[AlternativeWindow], resources, texts, variables,
                                                        sounds, levelCopy.element);
        gameplay->LoadHoAlternativeState(place, *game);
        int32_t left = 0;
        if (manager != nullptr) {
            // The count must use the same unit as the rewards below: single items in single-group
            // mode, whole groups otherwise. Two unfinished groups missing 3 and 2 items count as
            // 2, not 5.
            if (manager->mode == QuestEngine::GroupManager::SingleGroupMode) {
                if (QuestEngine::Group* group = manager->FindUnfinishedGroup())
                    left = group->GetRemainingCount();
            } else {
                left = manager->GetUnfinishedGroupCount();
            }
        }
        game->SetItemsLeft(left);
        alternative = std::move(game);
        PlaceAlternativeBoard(true);
        return;
    }
    if (alternative->IsItemRewardPending() && manager != nullptr) {
        QuestEngine::Group* target = nullptr;
        if (manager->mode == QuestEngine::GroupManager::SingleGroupMode) {
            target = manager->FindUnfinishedGroup();
            if (target != nullptr)
                for (const auto& item : target->items)
                    if (!item->found) {
                        // The layer path is preferred, with the plain name as fallback. The break
                        // keeps the reward to one item.
                        CollectItemThroughAlternative(item->layer_full_name.empty() ? item->name : item->layer_full_name);
                        item->found = true;
                        break;
                    }
        } else {
            target = list->PickRandomUnfinishedGroup();
            if (target != nullptr)
                for (const auto& item : target->items)
                    if (!item->found) {
                        // No break here: one reward collects everything still missing from the
                        // group, since the group is the unit counted in this mode.
                        CollectItemThroughAlternative(item->layer_full_name.empty() ? item->name : item->layer_full_name);
                        item->found = true;
                    }
        }
        GroupTitleBase* title = target != nullptr ? list->FindTitle(target) : nullptr;
        // Without a title the flight goes to 0, 0, so the pending reward is still answered.
        const Vector2 centre = title != nullptr ? title->GetCentre() : Vector2{0.0f, 0.0f};
        alternative->FlyItemTo(centre.x, centre.y);
        if (title != nullptr)
            title->MarkFound();
        // Asked after the found flags are set, so the reward that finishes the last group ends the
        // game in the same call.
        if (manager->GetUnfinishedGroupCount() == 0)
            alternative->OnAllItemsFound();
    }
    // The order matters: the state is saved while the game still exists, and the variable is
    // cleared because the next call would otherwise build a new game from it. A pause holds all of
    // this back.
    if (!paused && alternative->IsCompleted()) {
        gameplay->SaveHoAlternativeState(*alternative, place);
        alternative.reset();
        PlaceAlternativeBoard(false);
        VarClear(Slot::HoAlternativeMinigameActive);
    }
}

} // namespace TheGame
