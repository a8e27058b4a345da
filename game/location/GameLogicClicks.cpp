// Clicks on the scenes and the use of items on them: hidden objects found,
// items taken, given and applied, and the end of the search.
#include "game/location/GameLogic.h"
#include "game/location/GameLogicHelpers.h"

#include "quest_engine/inventory/InventoryBase.h"
#include "engine/core/ClickReceivers.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/render/Camera.h"
#include "game/shell/GameData.h"
#include "game/shell/GameProfile.h"
#include "game/shell/GUIGameUI.h"
#include "game/shell/VideoManager.h"
#include "game/minigames/mahjong/MahjongGameplay.h"
#include "game/play/cursor/GUIGameCursor.h"
#include "game/play/dialog/Dialog.h"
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
#include "scene_tools/player/SceneScriptManager.h"
#include "scene_tools/player/SceneSoundManager.h"

#include <iterator>

namespace TheGame {

using namespace GameLogicHelpers;

namespace {

void CallIfDefined(SceneTools::ScenePlayer* player, const std::string& handler)
{
    if (player == nullptr)
        return;
    SceneTools::SceneScriptManager* scripts = player->GetScriptManager();
    if (scripts != nullptr && scripts->HasFunction(handler))
        scripts->CallFunction(handler);
}

// The box the held picture is drawn in, in absolute GUI units: the window's
// absolute position plus its model's extent scaled by the window's size. A
// model window's size is a scale of its model (1 x 1 for the held items), so
// the window's position and size alone would make a box of one unit at the
// picture's corner, half a picture away from the pointer that the picture
// is centred on.
void HeldPictureBox(const GUIWindow& window, Vector2& minimum, Vector2& maximum)
{
    const Vector2 at = VelkorEngine::GetWindowAbsolutePosition(&window);
    if (window.rectangleFromSize || window.model == nullptr) {
        minimum = at;
        maximum = Vector2{at.x + window.size.x, at.y + window.size.y};
        return;
    }
    minimum = Vector2{at.x + window.modelExtent[0] * window.size.x, at.y + window.modelExtent[1] * window.size.y};
    maximum = Vector2{at.x + window.modelExtent[2] * window.size.x, at.y + window.modelExtent[3] * window.size.y};
}

} // namespace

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

bool GameLogic::PointerOverOtherScene() const
{
    // Only a layer drawn over the current scene counts: the holder the
    // scene is drawn in lies under the pointer wherever the scene has no
    // layer of its own there.
    const auto [layer, owner] = SceneTools::SceneHoverList::Instance().CurrentFront();
    if (layer == nullptr || owner == nullptr || owner == currentPlayer || currentPlayer == nullptr)
        return false;
    const GUIWindow* window = layer->GetWindow();
    const GUIWindow* root = currentPlayer->GetRootWindow();
    return window != nullptr && root != nullptr && window->GetAbsoluteLayer() > root->GetAbsoluteLayer();
}

void GameLogic::ClickOnScene(SceneTools::ScenePlayer* player)
{
    if (player == nullptr)
        return;
    SceneTools::SceneLayer* layer = player->GetLayerUnderCursor();
    const Vector2 pointer = Pointer();
    // What the scene took the click as when no layer of its own did: a wrong
    // click, or the held item's drop.
    std::string taken;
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
            taken = "wrong click on " + place;
            // The miss-click area is the play area, whose origin is the
            // level's holder window in GUI space. Beside it (the bands of a
            // wide screen) a wrong click is heard but neither marked nor
            // shown by a cross: the cross shows where a mark was made.
            const Vector2 playOrigin = VelkorEngine::GetWindowAbsolutePosition(sceneWindow);
            const bool inPlayArea = InsideMissClickArea(pointer.x - playOrigin.x, pointer.y - playOrigin.y);
            if (!hoveredNoRapidClicks && !PenaltyVideoPlaying()) {
                if (rapidClicks)
                    rapidClicks->RegisterClick();
                PlaySound("sounds/ho_bad_click");
                if (wrongClicks && inPlayArea) {
                    // The pointer is an absolute GUI position; the crosses
                    // stand in the upper window's space.
                    const Vector2 upper = VelkorEngine::GetWindowAbsolutePosition(upperWindow);
                    wrongClicks->Add(Vector2{pointer.x - upper.x, pointer.y - upper.y});
                }
            }
            if (inPlayArea)
                SetVar("_missclicked_on-" + place, "1");
        }
    } else if (InventoryHoldsItem()) {
        if (!Contains(alwaysAllowClicks, layer)) {
            QuestEngine::InventoryItemManager* held = inventory->heldSlot->item;
            QuestEngine::InventoryItemInfo* info = held->description.get();
            const std::string item = info != nullptr ? info->name : std::string();
            taken = "held item " + item;
            Vector2 boxMin{pointer.x, pointer.y};
            Vector2 boxMax{pointer.x, pointer.y};
            // The held picture stands where the pointer is in this frame,
            // also when the pointer arrived in the frame of the click.
            if (held->picture != nullptr) {
                held->picture->FollowPointer();
                if (const GUIWindow* window = held->picture->GetWindow())
                    HeldPictureBox(*window, boxMin, boxMax);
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

    // The scene took the click: on its layer (one receiver with the layer's
    // own button or script), else as noted above.
    if (layer != nullptr)
        layer->NoteClickTaken();
    else if (!taken.empty())
        VelkorEngine::ClickReceivers::Note(player, taken);

    // The common tail.
    if (layer == nullptr || player->GetLayerContainer() == nullptr || !player->GetLayerContainer()->AcceptsInput())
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

} // namespace TheGame
