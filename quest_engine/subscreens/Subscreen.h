#pragma once
// Close-ups: scenes of their own that open over the location's scene, fade
// in and out, nest under a parent and close through their close button or a
// click on their backdrop.
#include "engine/xml/XMLNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class GUIWindow;
class GUIButton;
}
namespace SceneTools {
class ScenePlayer;
class ScenePlayersGroup;
class SceneLayer;
}

namespace QuestEngine {

using XMLNodeA = GameTools::XMLNode<char>;

class Subscreen {
public:
    Subscreen(SceneTools::ScenePlayersGroup* group, VelkorEngine::GUIWindow* parentWindow, const std::string& name,
              const std::string& scenePath, Subscreen* parent, int32_t layer);
    virtual ~Subscreen() = default;
    Subscreen(const Subscreen&) = delete;
    Subscreen& operator=(const Subscreen&) = delete;

    void SetOpened(bool open);
    // Open and drawn whole at once, with no fade: a close-up the place was
    // left with shows whole in the place's first frame, as the place does.
    void OpenWhole();
    // Fades in while open, out while closed; it takes the pointer only while
    // open and drawn (closed, from its first fading step on).
    void UpdateFade();
    // A closed close-up still taking the pointer leaves it to what lies
    // beneath: run at the end of a frame, once the press that closed it has
    // been released, so that from the next frame's input pass on a click on
    // a door the close-up uncovered is the door's and the closing control
    // counts as gone (the fading step would come too late for both).
    void LeavePointerIfClosed();
    // Closed and still taking the pointer: LeavePointerIfClosed has work.
    bool HoldsPointerClosed() const;
    // A click on the backdrop or the close button in this frame, taken only
    // while the close-up may close: its scene takes input and `closeAllowed`
    // (the open mini-game and the scripts let it close). `clicksWait`: what
    // refuses the close refuses it only for a moment (an item flies to the
    // bar or is being applied, a mini-game refuses its close until a move
    // of its own has played out); a click the close button took, or a press
    // on the backdrop, is then kept, and closes the close-up in the first
    // frame it may close again, unless the close-up has closed, its button
    // has been disabled or the refusal has become a lasting one meanwhile.
    bool IsCloseRequested(bool clicksWait = false, bool closeAllowed = true);
    // Whether the primary button's press is the close-up's own, as the last
    // IsCloseRequested found it: its close button holds it (pressed on the
    // button, not yet released) or took its click, or its backdrop took it
    // to close the close-up now or once it may. Nothing under the close
    // controls (the game on the close-up's board) is to act on that press.
    bool TookPress() const { return pressTaken; }
    // Whether the primary button was pressed this frame on the close button
    // of this open close-up while the button is disabled (its close refused
    // for now: a piece in hand, the scripts' refusal). The press is the
    // refused button's: it closes nothing, and nothing the button covers (a
    // piece in hand laid on the board beneath) acts on it either.
    bool PressOnRefusedCloseButton() const;
    void SetControlsEnabled(bool enabled);

    std::string name;
    SceneTools::ScenePlayer* player = nullptr;
    bool open = false;
    SceneTools::SceneLayer* backdrop = nullptr;
    VelkorEngine::GUIButton* closeButton = nullptr;
    Subscreen* parent = nullptr;

private:
    // A press of the primary button in this frame whose front-most layer
    // under the pointer is the backdrop, whether the scene takes input or
    // not.
    bool BackdropPressed() const;

    bool closeClickKept = false;
    bool pressTaken = false;
};

// The saved form of a manager: which subscreen was open, its parent, and two
// values that only the inventory close-up manager uses.
class SubscreenManagerState {
public:
    virtual ~SubscreenManagerState() = default;

    std::string currentName;
    std::string parentName;
    uint32_t values[2] = {0, 0};
};

class SubscreenManager {
public:
    // Run states of the game logic in which no close request is taken.
    static bool IsBlockingState(int32_t gameLogicState) { return gameLogicState == 1 || gameLogicState == 2; }

    SubscreenManager(const XMLNodeA* subscreens, const std::string& baseFolder, SceneTools::ScenePlayersGroup* group,
                     VelkorEngine::GUIWindow* parentWindow);
    virtual ~SubscreenManager() = default;
    SubscreenManager(const SubscreenManager&) = delete;
    SubscreenManager& operator=(const SubscreenManager&) = delete;

    void AddSubscreen(const std::string& baseFolder, const XMLNodeA* element, SceneTools::ScenePlayersGroup* group,
                      Subscreen* parent, VelkorEngine::GUIWindow* parentWindow, int32_t& layer);
    Subscreen* FindSubscreen(const std::string& name) const;
    std::string GetSubscreenName(const SceneTools::ScenePlayer* player) const;
    void OpenSubscreen(const std::string& name);
    void CloseSubscreen(Subscreen* subscreen);
    void CloseAll();
    void Update(int32_t gameLogicState);
    // Whether a close-up's close controls took the primary button's press
    // in the last Update (Subscreen::TookPress); false while the game is
    // paused.
    bool CloseControlsTookPress() const;
    // Whether the primary button was pressed this frame on the disabled
    // close button of the current close-up
    // (Subscreen::PressOnRefusedCloseButton).
    bool PressOnRefusedCloseButton() const;
    // Every closed close-up leaves the pointer (Subscreen::LeavePointerIfClosed).
    void LeavePointerOfClosed();
    // Whether a closed close-up still takes the pointer, so that
    // LeavePointerOfClosed has work: a walk over the close-ups' flags, cheap
    // enough to ask every frame before anything dearer is asked.
    bool AnyHoldsPointerClosed() const;
    void SaveState(SubscreenManagerState& state) const;
    void LoadState(const SubscreenManagerState& state);

    std::vector<std::unique_ptr<Subscreen>> subscreens;
    Subscreen* current = nullptr;
    int32_t loadingCounter = 0;
    bool closeControlsEnabled = true;
    // Set by the game logic every frame: whether a close-up may close in
    // this frame, and whether what refuses it refuses it only for a moment
    // (see Subscreen::IsCloseRequested).
    bool closeAllowed = true;
    bool closeClicksWait = false;

private:
    bool pressTaken = false;
};

} // namespace QuestEngine
