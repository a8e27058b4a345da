/*
 * Turns one snapshot of the location into the frame's decisions on input, clicks, closing, the
 * inventory and the cursor. Nothing is stored between calls, so equal snapshots give equal
 * answers. The close conditions build on one another: the managers' test adds scene locks to the
 * basic one, and the waiting test adds item movement to a momentary refusal. The cursor choice
 * reuses the scene input test for its hover key.
 */
#include "game/play/logic/FrameConditions.h"

namespace TheGame {

bool SceneAcceptsInput(const FrameState& s)
{
    // A held item blocks hover input unless what is hovered accepts clicks regardless.
    const bool heldItemAllows = !s.inventoryHoldsItem || s.hoveredAlwaysAllowsClicks;
    return s.loaded && !s.paused && !s.pointerOverHud && !s.pointerOverInventory && heldItemAllows &&
           !s.giveItemPopupOpen && !s.inventoryFlightUnderWay && !s.inventoryApplyingItem && !s.dialogActive &&
           !s.diaryOpen && !s.artefactOpen && !s.mapOpen && !s.lockScene && !s.alternativeGameRuns &&
           !s.penaltyVideoPlaying;
}

bool ClickOnSceneAllowed(const FrameState& s)
{
    // Unlike SceneAcceptsInput, this does not test for a held or applying item, so a press with an
    // item in hand still counts as a click.
    return s.loaded && !s.paused && !s.giveItemPopupOpen && s.mouse1Pressed && !s.pointerOverInventory &&
           !s.inventoryFlightUnderWay && !s.lockScene && !s.penaltyVideoPlaying && !s.pointerOverHud &&
           !s.pointerOverOtherScene && !s.dialogActive && !s.mapOpen && !s.alternativeGameRuns && !s.artefactOpen &&
           !s.diaryOpen;
}

bool SubscreenCloseAllowed(const FrameState& s)
{
    if (s.miniGameCurrent)
        return s.miniGameAllowsClose && !s.disableCloseSubscreen;
    return !s.disableCloseSubscreen;
}

bool SubscreenManagersMayClose(const FrameState& s)
{
    return SubscreenCloseAllowed(s) && !s.lockScene && !s.diaryOpen && !s.mapOpen;
}

bool SubscreenCloseRefusedForMoment(const FrameState& s)
{
    // Never true together with SubscreenManagersMayClose: with a current mini-game, that one needs
    // miniGameAllowsClose and this one needs its opposite.
    return s.miniGameCurrent && !s.miniGameAllowsClose && s.miniGameRefusesCloseForMoment &&
           !s.disableCloseSubscreen && !s.lockScene && !s.diaryOpen && !s.mapOpen;
}

bool CloseClicksWait(const FrameState& s)
{
    return s.inventoryFlightUnderWay || s.inventoryApplyingItem || SubscreenCloseRefusedForMoment(s);
}

InventoryDecision DecideInventoryState(const FrameState& s)
{
    InventoryDecision d;
    const bool groupStillSearching = s.hasItemGroups && s.currentGroupHasItemsLeft;
    // While the current group has items left, the strip stays at Leave and stripHandled stays
    // false, which also rules out auto-hide below.
    if (!groupStillSearching) {
        d.stripHandled = true;
        // Hide is tested first, so a dialog wins over a set openInventory.
        if (s.dialogActive || s.showBlackStripes || s.diaryOpen || s.artefactOpen || s.hintArrowsShowing ||
            !s.inventoryActive)
            d.strip = StripAction::Hide;
        else if (s.openInventory)
            d.strip = StripAction::Show;
    }
    d.pickingAllowed = !s.lockScene && !s.diaryOpen && !s.artefactOpen && !s.mapOpen && !s.giveItemPopupOpen;
    d.autoHideAllowed = d.stripHandled && !s.dialogActive && !s.showBlackStripes && !s.diaryOpen &&
                        !s.artefactOpen && !s.inventoryHoldsItem && !s.giveItemPopupOpen && !s.openInventory;
    d.giveItemPopupEnabled = !s.paused && !s.diaryOpen && !s.artefactOpen;
    d.active = !s.hasItemGroups;
    d.panelShown = !s.miniGameActive && !s.hideUi && !s.dialogActive && !s.showBlackStripes;
    d.updatePaused = s.paused || s.diaryOpen || s.artefactOpen;
    // Reads the new d.active, so it must follow that assignment: with item groups present, a held
    // item goes back in the same frame.
    d.returnHeldItem =
        s.inventoryHoldsItem && (s.paused || !d.active || s.diaryOpen || s.artefactOpen || s.mapOpen);
    return d;
}

CursorChoice ChooseCursor(const FrameState& s, const CursorSources& c)
{
    // The first match wins, so the order of these tests is the priority.
    if (s.paused)
        return {"default", true};
    if (s.pointerOverInventory)
        return {c.inventoryKey, c.inventoryVisible};
    if (s.pointerOverHud)
        return {c.hudKey, true};
    if (s.diaryOpen || s.artefactOpen || s.mapOpen)
        return {c.screenKey, c.screenVisible};
    if (s.alternativeGameRuns)
        return {c.alternativeKey, c.alternativeVisible};
    // An interactive mini-game ends the choice here even without a key, so hover keys of the scene
    // do not show through it.
    if (c.miniGameInteractive) {
        if (!c.miniGameKey.empty())
            return {c.miniGameKey, c.miniGameVisible};
        return {"default", true};
    }
    if (s.inventoryHoldsItem)
        return {"default", false};
    if (SceneAcceptsInput(s) && !c.hoveredLayerKey.empty())
        return {c.hoveredLayerKey, !c.hideCursor};
    return {"default", !c.hideCursor};
}

} // namespace TheGame
