#pragma once
// The base of every puzzle mini-game: the services it was made with, its own
// GUI window under the layer that hosts it, its flags, its unpaused time and
// its saved base state ("base_info.mgs").
#include "engine/xml/XMLNode.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class GUIWindow;
}
namespace GameTools {
class DataKeeper;
class SoundLibrary;
}
namespace GUITools {
class GUITextTool;
}
namespace SceneTools {
class ScenePlayer;
class ScenePlayersGroup;
class SceneVariableManager;
}

namespace QuestEngine {

using XMLNodeA = GameTools::XMLNode<char>;
class MiniGameBase;

// While it lives, no key or button reads as held or pressed
// (VelkorEngine::Controls); the input service's flags are given back as it
// ends. The pointer is left where it is, so hover looks go on. Nothing
// happens without an input service.
class ButtonsWithheld {
public:
    ButtonsWithheld();
    ~ButtonsWithheld();
    ButtonsWithheld(const ButtonsWithheld&) = delete;
    ButtonsWithheld& operator=(const ButtonsWithheld&) = delete;

private:
    std::map<std::string, bool> held, pressed;
};

// What the hint system takes from a mini-game: its completion by name.
class MiniGameCompletionSink {
public:
    virtual ~MiniGameCompletionSink() = default;
    virtual void OnMiniGameCompleted(const std::string& name) = 0;
};

// The game logic's listener: told when the manager has opened a game and
// before it closes one.
class MiniGamesListener {
public:
    virtual ~MiniGamesListener() = default;
    virtual void OnMiniGameOpened(MiniGameBase* game) = 0;
    virtual void OnMiniGameClosing(MiniGameBase* game) = 0;
};

// Filled anew by the manager for every creation; the game copies what it
// keeps.
struct MiniGameCreationContext {
    const GameTools::DataKeeper* globalResources = nullptr;
    const GameTools::DataKeeper* levelResources = nullptr;
    const GUITools::GUITextTool* texts = nullptr;
    GameTools::SoundLibrary* sounds = nullptr;
    SceneTools::ScenePlayersGroup* group = nullptr;
    SceneTools::ScenePlayer* scenePlayer = nullptr;
    SceneTools::SceneVariableManager* variables = nullptr;
    MiniGameCompletionSink* hintSystem = nullptr;
    const XMLNodeA* element = nullptr;
    VelkorEngine::GUIWindow* clickAreaWindow = nullptr;
    VelkorEngine::GUIWindow* ownerWindow = nullptr;
    MiniGamesListener* listener = nullptr;
};

class MiniGameStateBase {
public:
    static constexpr const wchar_t* kFileName = L"base_info.mgs";

    virtual ~MiniGameStateBase() = default;
    // "base_info.mgs" in the folder. A file error is logged as a normal
    // message (a game never saved has no file), never raised; on reading,
    // the fields read before it keep their new values.
    virtual void Save(const std::wstring& folder);
    virtual void Load(const std::wstring& folder);
    // Appends what the state keeps of its game, as bytes to compare one
    // frame's state with another's: the flags and whatever the game's own
    // state class adds. The elapsed time is left out, as it runs on while
    // nothing of the game moves.
    virtual void AppendKept(std::vector<uint8_t>& out) const;

    bool active = false;
    bool completed = false;
    bool completedBySkip = false;
    float elapsed = 0.0f;
};

// The folder joined with a file name.
std::wstring JoinFolder(const std::wstring& folder, const std::wstring& name);

class MiniGameBase {
public:
    explicit MiniGameBase(const MiniGameCreationContext& context);
    virtual ~MiniGameBase();
    MiniGameBase(const MiniGameBase&) = delete;
    MiniGameBase& operator=(const MiniGameBase&) = delete;

    virtual void Refresh(bool paused);
    virtual void Show(bool visible);
    virtual void Complete(bool bySkip);
    virtual bool IsCompleted() const { return completed; }
    virtual bool WasCompletedBySkip() const { return completedBySkip; }
    virtual void Kill();
    virtual void SoftReset() {}
    virtual bool IsFlagged() const { return flagged; }
    virtual void SetAllowClose(bool allow);
    virtual bool IsAllowClose() const;
    // Whether a refused close is refused only until something of the game's
    // own plays out (a pause after a move, an ending's movement): the game
    // allows it again by itself, with no move of the player's. A close
    // click made meanwhile waits for it instead of being dropped.
    virtual bool IsCloseRefusedForMoment() const { return false; }
    virtual bool IsInteractive() const { return interactive; }
    virtual void SetInteractive(bool on) { interactive = on; }
    virtual std::string GetCursorName() const { return cursorName; }
    virtual bool IsCursorVisible() const { return cursorVisible; }
    virtual void SetCursorVisible(bool visible) { cursorVisible = visible; }
    virtual void SetActive(bool on) { active = on; }
    virtual float GetElapsedTime() const { return elapsed; }
    // Whether the game's end is decided: completed, or its skip taken with
    // its ending still to play. A game whose end is decided takes no move:
    // the manager refreshes it with no button held or pressed.
    virtual bool IsEndDecided() const { return completed || completedBySkip; }
    // Plays whatever the game has in flight to its end at once (a move
    // under way, a drag let go, an ending decided by the skip or by play):
    // the game's own frames, with no button held or pressed, until nothing
    // of it moves any more (its kept bytes, completion and look stand still
    // for kStillTime). A move that solves the game completes it here, and
    // the game's time is what it was when left, or what it was when that
    // move completed it. The manager calls it before the game is kept and
    // closed, whichever way the game is left, so that what is kept is what
    // letting the game run on would keep.
    void SettleEnding();
    // Called by the manager once the game is made and its saved state read
    // (when there is one), before anything draws or reads the game: the game
    // becomes what its first update would make it and puts its pictures
    // where its state puts them, so that the first frame it is drawn in
    // shows that state whole, by any way it is opened. Only what changes
    // after that frame fades, slides or plays. The base does nothing.
    virtual void PrepareFirstFrame() {}
    virtual MiniGameStateBase* CreateState() const { return new MiniGameStateBase(); }
    virtual void SaveToState(MiniGameStateBase& state) const;
    virtual void LoadFromState(const MiniGameStateBase& state);

    const GameTools::DataKeeper* globalResources = nullptr;
    const GameTools::DataKeeper* levelResources = nullptr;
    const GUITools::GUITextTool* texts = nullptr;
    SceneTools::SceneVariableManager* variables = nullptr;
    SceneTools::ScenePlayer* scenePlayer = nullptr;
    SceneTools::ScenePlayersGroup* group = nullptr;
    MiniGameCompletionSink* hintSystem = nullptr;
    GameTools::SoundLibrary* sounds = nullptr;
    const XMLNodeA* element = nullptr;
    VelkorEngine::GUIWindow* window = nullptr;
    VelkorEngine::GUIWindow* clickAreaWindow = nullptr;
    std::string name;
    // "_mini_game_completed-" + name: the variable under which scripts and
    // the game logic find this game's completion.
    std::string completedVariable;
    std::wstring description = L"mini game description";
    std::string cursorName;
    bool cursorVisible = true;
    bool active = true;
    bool completed = false;
    bool completedBySkip = false;
    bool flagged = false;
    bool interactive = false;
    bool softReset = false;
    bool killPending = true;
    std::string* allowClose = nullptr;
    float elapsed = 0.0f;

protected:
    // Calls the handler in every scene player of the group that defines it.
    void CallInEveryScene(const std::string& handler) const;
    // Plays the game's own frames at once, one after another, until `over`
    // says the ending is over or kLongestPlayOut of play has passed: each
    // frame the game's Refresh, its scene's layer animations and the
    // animations and movements of what its close-up shows (the windows
    // under its scene's root, or under its own window without a scene),
    // each frame as long as the running frame (a sixtieth of a second when
    // none runs, a tenth at most), with no button held or pressed
    // and no sound played, so that the game's rules alone decide where it
    // ends. The frame time, the buttons and the sounds are given back
    // afterwards.
    void PlayOutEnding(const std::function<bool()>& over);
    // One update of the game (its Refresh) that takes no time: the frame
    // time 0, no button held or pressed, no sound played; all three are
    // given back afterwards. What the game's rules decide at once in an
    // update (a start its variables allow, a state its pictures show) is
    // done; nothing that runs by time advances.
    void RefreshStill();
    // The root of what the game's close-up shows: its scene's root window,
    // or the game's own window without a scene.
    VelkorEngine::GUIWindow* CloseUpRoot() const;

public:
    // How long SettleEnding plays at most: longer than any move or ending
    // of a game takes, and the whole cost of leaving a game whose close-up
    // never stands still.
    static constexpr float kLongestPlayOut = 20.0f;
    // How long the game's kept bytes, its completion and its look must stand
    // still for SettleEnding to stop: longer than any pause inside a move
    // (a cap put down waits 0.3 s before its chains are judged).
    static constexpr float kStillTime = 1.0f;
    // What the game would keep now (SaveToState into a fresh state), as
    // bytes to compare.
    std::vector<uint8_t> KeptBytes() const;
    // What the game's close-up shows now, as numbers to compare: every
    // window under the scene's root (or the game's own window) with its
    // visibility, place, size, alpha and custom matrix, and the frames of
    // the animations that play to an end (a looping one never ends, so it is
    // no move in flight).
    std::vector<float> LookNow() const;
};

class MiniGamesFactoryBase {
public:
    virtual ~MiniGamesFactoryBase() = default;
    virtual MiniGameBase* Create(const std::string& type, const MiniGameCreationContext& context) = 0;
};

} // namespace QuestEngine
