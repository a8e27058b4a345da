#pragma once
// The conditions the frame update evaluates once a frame, as pure functions
// over a snapshot of the location's state, so that every combination can be
// checked without building a location.
#include <string>

namespace TheGame {

// What the frame knows when it decides on input, clicks, the cursor and the
// inventory strip. Filled by the game logic from its members each frame.
struct FrameState {
    bool loaded = false;
    bool paused = false;
    bool pointerOverHud = false;
    bool pointerOverInventory = false;
    // The front-most layer under the pointer of all scenes is another
    // scene's, drawn over the current one (a button of the game's own
    // interface over the place): the click is that layer's alone.
    bool pointerOverOtherScene = false;
    bool inventoryHoldsItem = false;
    bool hoveredAlwaysAllowsClicks = false;
    bool giveItemPopupOpen = false;
    bool inventoryFlightUnderWay = false;
    bool inventoryApplyingItem = false;
    bool dialogActive = false;
    bool diaryOpen = false;
    bool artefactOpen = false;
    bool mapOpen = false;
    bool lockScene = false; // "_lock_scene" is set
    bool alternativeGameRuns = false;
    bool penaltyVideoPlaying = false;
    bool mouse1Pressed = false; // MOUSE1 went down in this frame
    // Subscreen closing.
    bool miniGameCurrent = false;
    bool miniGameAllowsClose = false;
    // The game refuses its close only until a move of its own has played
    // out (it allows it again by itself, with no move of the player's).
    bool miniGameRefusesCloseForMoment = false;
    bool disableCloseSubscreen = false; // "_disable_close_subscreen" is set
    // Inventory strip.
    bool hasItemGroups = false;
    bool currentGroupHasItemsLeft = false;
    bool showBlackStripes = false; // "_show_black_stripes" is set
    bool hintArrowsShowing = false;
    bool inventoryActive = false;
    bool openInventory = false; // "_open_inventory" is set
    bool miniGameActive = false;
    bool hideUi = false; // "_hide_ui" is set
};

// The current scene takes pointer input (hover, cursor shapes).
bool SceneAcceptsInput(const FrameState& state);

// A MOUSE1 press in this frame is a click on the current scene.
bool ClickOnSceneAllowed(const FrameState& state);

// Whether the open mini-game and the scripts let a subscreen be closed, and
// whether the subscreen managers may close one in this frame.
bool SubscreenCloseAllowed(const FrameState& state);
bool SubscreenManagersMayClose(const FrameState& state);
// Nothing refuses a subscreen's close but the open mini-game, and it only
// for a moment: the close controls stay enabled, and their click waits.
bool SubscreenCloseRefusedForMoment(const FrameState& state);
// What refuses a close-up's close (or the scene's input) refuses it only for
// a moment: an item flies to the bar or is being applied, or the mini-game
// refuses its close for a moment. A close click made meanwhile waits.
bool CloseClicksWait(const FrameState& state);

// The strip of the inventory bar as one frame decides it.
enum class StripAction {
    Leave,
    Hide,
    Show
};
struct InventoryDecision {
    StripAction strip = StripAction::Leave;
    bool stripHandled = false; // the strip was not left alone
    bool pickingAllowed = false;
    bool autoHideAllowed = false;
    bool giveItemPopupEnabled = false;
    bool active = false; // the inventory is active
    bool panelShown = false;
    bool updatePaused = false; // the pause the inventory's update receives
    bool returnHeldItem = false;
};
// `FrameState::inventoryActive` is the inventory's active flag as the last
// frame left it; the decision sets it anew (`active`) for the rest.
InventoryDecision DecideInventoryState(const FrameState& state);

// The cursor key and visibility by priority; each source is described by
// the caller only where it applies.
struct CursorSources {
    std::string hudKey;
    std::string inventoryKey;
    bool inventoryVisible = true;
    std::string screenKey; // the open diary's, artefact's or map's
    bool screenVisible = true;
    std::string alternativeKey;
    bool alternativeVisible = true;
    bool miniGameInteractive = false;
    std::string miniGameKey;
    bool miniGameVisible = true;
    std::string hoveredLayerKey; // empty when no layer gives a key
    bool hideCursor = false;     // "_hide_cursor" is set
};
struct CursorChoice {
    std::string key;
    bool visible = true;
};
CursorChoice ChooseCursor(const FrameState& state, const CursorSources& sources);

} // namespace TheGame
