/*
 * Ties fixed script variable names to numbered slots and gives the game logic direct access to
 * their strings. Bind walks the table once, stores a pointer per slot and applies the defaults;
 * after that the accessors go through Get, which checks the index. The strings belong to the
 * variable store, and this class holds plain pointers into it. Before Bind, reads give empty
 * results and writes do nothing.
 */
#include "game/play/logic/GameLogicVariableManager.h"

#include "scene_tools/variables/SceneVariableManager.h"

namespace TheGame {

using Vars = GameLogicVariableManager;

// Rows pair a name with a slot and a default, in slot order, with 33 left out: 93 slots, 92 rows.
// A new variable needs a Slot value, a higher SlotCount, a row here and the array size raised in
// both places. A size larger than the number of rows still compiles, but leaves rows with a null
// name that Bind would pass on.
const std::array<Vars::Binding, 92> Vars::Table = {{
    {"_show_comment", ShowComment, nullptr},
    {"_show_random_comment", ShowRandomComment, nullptr},
    {"_scene_startup", SceneStartup, "1"},
    {"_scene_animation", SceneAnimation, nullptr},
    {"_scene_animation_state", SceneAnimationState, nullptr},
    {"_scene_animation_speed", SceneAnimationSpeed, nullptr},
    {"_scene_animation_playing", SceneAnimationPlaying, nullptr},
    {"_drop_item_after_use", DropItemAfterUse, nullptr},
    {"_inventory_item_on_mouse", InventoryItemOnMouse, nullptr},
    {"_go_to_place", GoToPlace, nullptr},
    {"_collect_position", CollectPosition, nullptr},
    {"_collect_ho_item", CollectHoItem, nullptr},
    {"_collect_item", CollectItem, nullptr},
    {"_remove_item", RemoveItem, nullptr},
    {"_drop_item", DropItem, nullptr},
    {"_show_black_stripes", ShowBlackStripes, nullptr},
    {"_set_top_black_stripe_size", SetTopBlackStripeSize, nullptr},
    {"_set_bottom_black_stripe_size", SetBottomBlackStripeSize, nullptr},
    {"_black_stripes_text", BlackStripesText, nullptr},
    {"_open_subscreen", OpenSubscreen, ""},
    {"_close_subscreen", CloseSubscreen, ""},
    {"_game_is_over", GameIsOver, nullptr},
    {"_game_is_over_ce", GameIsOverCe, nullptr},
    {"_exit_to_main_menu", ExitToMainMenu, nullptr},
    {"_hide_glints", HideGlints, nullptr},
    {"_disable_close_subscreen", DisableCloseSubscreen, ""},
    {"_disable_hint", DisableHint, nullptr},
    {"_open_inventory", OpenInventory, nullptr},
    {"_lock_scene", LockScene, nullptr},
    {"_hide_ui", HideUi, nullptr},
    {"_show_glint", ShowGlint, nullptr},
    {"_hide_glint", HideGlint, ""},
    {"_mute_game_music", MuteGameMusic, nullptr},
    {"_hide_cursor", HideCursor, nullptr},
    {"_show_skip_for_video", ShowSkipForVideo, nullptr},
    {"_disable_diary", DisableDiary, ""},
    {"_play_leave_scene_sound", PlayLeaveSceneSound, ""},
    {"_mute_sound_groups", MuteSoundGroups, ""},
    {"_unmute_sound_groups", UnmuteSoundGroups, ""},
    {"_fullscreen_video_state", FullscreenVideoState, nullptr},
    {"_start_dialog", StartDialog, nullptr},
    {"_start_dialog_modal", StartDialogModal, nullptr},
    {"_stop_dialog", StopDialog, nullptr},
    {"_ui_open_artefact", UiOpenArtefact, nullptr},
    {"_lock_artefact_scene", LockArtefactScene, nullptr},
    {"_collect_collection_piece_index", CollectCollectionPieceIndex, nullptr},
    {"_collect_collection_piece_layer_name", CollectCollectionPieceLayerName, nullptr},
    {"_collection_new_piece_found", CollectionNewPieceFound, nullptr},
    {"_ho_alternative_minigame_active", HoAlternativeMinigameActive, nullptr},
    {"_current_scene", CurrentScene, nullptr},
    {"_map_close", MapClose, nullptr},
    {"_change_playlist", ChangePlaylist, nullptr},
    {"_morphing_object_collected", MorphingObjectCollected, nullptr},
    {"_add_bonus_0", AddBonus0, nullptr},
    {"_add_bonus_1", AddBonus1, nullptr},
    {"_add_bonus_2", AddBonus2, nullptr},
    {"_add_bonus_3", AddBonus3, nullptr},
    {"_add_bonus_4", AddBonus4, nullptr},
    {"_add_bonus_pos_0", AddBonusPos0, nullptr},
    {"_add_bonus_pos_1", AddBonusPos1, nullptr},
    {"_add_bonus_pos_2", AddBonusPos2, nullptr},
    {"_add_bonus_pos_3", AddBonusPos3, nullptr},
    {"_add_bonus_pos_4", AddBonusPos4, nullptr},
    {"_add_bonus_layer_0", AddBonusLayer0, nullptr},
    {"_add_bonus_layer_1", AddBonusLayer1, nullptr},
    {"_add_bonus_layer_2", AddBonusLayer2, nullptr},
    {"_add_bonus_layer_3", AddBonusLayer3, nullptr},
    {"_add_bonus_layer_4", AddBonusLayer4, nullptr},
    {"_add_plate_bonus_0", AddPlateBonus0, nullptr},
    {"_add_plate_bonus_1", AddPlateBonus1, nullptr},
    {"_add_plate_bonus_2", AddPlateBonus2, nullptr},
    {"_add_plate_bonus_3", AddPlateBonus3, nullptr},
    {"_add_plate_bonus_4", AddPlateBonus4, nullptr},
    {"_add_plate_bonus_0_id", AddPlateBonus0Id, nullptr},
    {"_add_plate_bonus_1_id", AddPlateBonus1Id, nullptr},
    {"_add_plate_bonus_2_id", AddPlateBonus2Id, nullptr},
    {"_add_plate_bonus_3_id", AddPlateBonus3Id, nullptr},
    {"_add_plate_bonus_4_id", AddPlateBonus4Id, nullptr},
    {"_add_bonus_0_id", AddBonus0Id, nullptr},
    {"_add_bonus_1_id", AddBonus1Id, nullptr},
    {"_add_bonus_2_id", AddBonus2Id, nullptr},
    {"_add_bonus_3_id", AddBonus3Id, nullptr},
    {"_add_bonus_4_id", AddBonus4Id, nullptr},
    {"_bonus_plate_name", BonusPlateName, nullptr},
    {"_bonus_plate_icon", BonusPlateIcon, nullptr},
    {"_bonus_plate_score", BonusPlateScore, nullptr},
    {"_change_score_name", ChangeScoreName, nullptr},
    {"_change_score_points", ChangeScorePoints, nullptr},
    {"_change_score_type", ChangeScoreType, nullptr},
    {"_change_score_icon", ChangeScoreIcon, nullptr},
    {"_change_score_flag", ChangeScoreFlag, nullptr},
    {"_engine_track_imp_name_window", EngineTrackImpNameWindow, nullptr},
}};

// Forgets the pointers without deleting the strings, since this class does not own them.
GameLogicVariableManager::~GameLogicVariableManager()
{
    slots.fill(nullptr);
}

// The store must keep its strings in place for as long as slots are used, because the accessors
// dereference the saved pointers without asking the store again. Another call replaces the
// pointers and applies the defaults once more, so "_scene_startup" goes back to "1" and a pending
// "_open_subscreen" is emptied.
void GameLogicVariableManager::Bind(SceneTools::SceneVariableManager& variables)
{
    for (const Binding& binding : Table) {
        std::string* value = variables.BindVariable(binding.name);
        // Indexed by the row's slot and not by its position: the two differ by one after slot 32,
        // as "_hide_cursor" is row 33 but slot 34.
        slots[static_cast<std::size_t>(binding.slot)] = value;
        // A null default and an empty one mean different things. Null keeps the stored text, so a
        // saved "_go_to_place" request survives, while "" overwrites it, so an old
        // "_close_subscreen" request is dropped.
        if (binding.defaultValue != nullptr)
            *value = binding.defaultValue;
    }
}

std::string* GameLogicVariableManager::Get(int32_t slot) const
{
    // Indexes such as -1 and 93 are refused here. Slot 33 passes the check and still gives null,
    // because no row fills it.
    if (slot < 0 || slot >= SlotCount)
        return nullptr;
    return slots[static_cast<std::size_t>(slot)];
}

// Tests for text, not for truth: a variable holding "0" counts as set. An unbound slot counts as
// not set.
bool GameLogicVariableManager::IsSet(int32_t slot) const
{
    const std::string* value = Get(slot);
    return value != nullptr && !value->empty();
}

// Returns a copy, so later changes to the variable do not reach the caller. An unbound slot and an
// empty variable look alike here; Get tells them apart.
std::string GameLogicVariableManager::Value(int32_t slot) const
{
    const std::string* value = Get(slot);
    return value != nullptr ? *value : std::string();
}

// An unbound or invalid slot drops the value silently, so a write made before Bind is lost.
void GameLogicVariableManager::Set(int32_t slot, const std::string& value)
{
    if (std::string* bound = Get(slot))
        *bound = value;
}

void GameLogicVariableManager::Clear(int32_t slot)
{
    // Empties the existing string instead of resetting the pointer, so IsSet turns false while
    // later writes still reach the variable.
    if (std::string* bound = Get(slot))
        bound->clear();
}

} // namespace TheGame
