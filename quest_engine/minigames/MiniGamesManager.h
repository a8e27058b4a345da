#pragma once
// The mini-games of one location: registered from the layers of its scene,
// started while their layer's window is enabled, stored and destroyed when
// it is disabled, reset on request, and their completion recorded in scene
// variables.
#include "quest_engine/minigames/MiniGameBase.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SceneTools {
class SceneLayer;
}

namespace QuestEngine {

struct MiniGameConfig {
    std::string name;
    std::string type;
    SceneTools::SceneLayer* ownerLayer = nullptr;
    SceneTools::SceneLayer* clickAreaLayer = nullptr;
    SceneTools::ScenePlayer* scenePlayer = nullptr;
    const XMLNodeA* element = nullptr;
};

// The saved mini-game states of one play mode: one state per game name,
// held in memory and written into a folder named after the game inside the
// play mode's folder. The folder is known from the holder's construction, so
// a game opened before the first save of a run reads what an earlier run
// stored, and its fresh values never replace that state.
class MiniGameStateHolder {
public:
    explicit MiniGameStateHolder(std::wstring folder = {}) : folder(std::move(folder)) {}
    virtual ~MiniGameStateHolder() = default;

    // The state held under the game's name (made with CreateState when
    // missing) takes the game's values.
    virtual void SaveMiniGameState(const MiniGameBase& game);
    // A held state is applied; else a state found in the game's folder is
    // loaded, held and applied; else the game keeps its values.
    virtual void LoadMiniGameState(MiniGameBase& game);
    // Writes every held state into its game's folder.
    virtual void SaveMiniGameStates();
    MiniGameStateBase* FindState(const std::string& name) const;

    // The play mode's folder: a data path ("\" separated) or an OS path.
    std::wstring folder;
    std::map<std::string, std::unique_ptr<MiniGameStateBase>> states;
};

class MiniGamesManager {
public:
    MiniGamesManager(const GameTools::DataKeeper* globalResources, const GameTools::DataKeeper* levelResources,
                     const GUITools::GUITextTool* texts, GameTools::SoundLibrary* sounds,
                     SceneTools::ScenePlayersGroup* group, SceneTools::SceneVariableManager* variables,
                     MiniGameStateHolder* states, MiniGameCompletionSink* hintSystem, MiniGamesFactoryBase* factory,
                     const XMLNodeA* levelElement, MiniGamesListener* listener = nullptr);
    virtual ~MiniGamesManager();
    MiniGamesManager(const MiniGamesManager&) = delete;
    MiniGamesManager& operator=(const MiniGamesManager&) = delete;

    void AddConfig(SceneTools::SceneLayer* ownerLayer, SceneTools::SceneLayer* clickAreaLayer,
                   SceneTools::ScenePlayer* scenePlayer, const std::string& name);
    void Update(bool pause1, bool pause2, bool pause3);
    // Starts, ahead of the next update, the game of the first registered
    // layer whose window is enabled, as an update does: the location's first
    // frame starts the game of a close-up it opened with before the rest of
    // the frame reads the running game. The game has its first frame in the
    // update after the next one, as one started by an update does. Nothing
    // happens while a game runs or when no such layer is enabled.
    void StartEnabledGame();
    void StartMiniGame(const std::string& name);
    MiniGameConfig* FindConfig(const std::string& name);
    MiniGameBase* CreateMiniGame(const MiniGameConfig& config);

    MiniGameBase* GetRunningGame() const { return game.get(); }
    // Closes the running game as its layer's disabling does: its state is
    // kept by the play mode's saved state, then the game is deleted. The
    // location calls it before its closing save, so that a game left open
    // is saved with the rest. Nothing happens when no game runs.
    void CloseRunningGame();
    // Brings the running game's decided ending to its end at once
    // (MiniGameBase::SettleEnding) and records its completion as an update
    // does. Every way out of a game goes through it first: the closing of
    // its close-up, and the location's closing save before anything of the
    // location is kept. Nothing happens when no game runs, or when the game
    // has had no frame since it was last settled.
    void SettleRunningGame();

    const GameTools::DataKeeper* globalResources = nullptr;
    const GameTools::DataKeeper* levelResources = nullptr;
    const GUITools::GUITextTool* texts = nullptr;
    GameTools::SoundLibrary* sounds = nullptr;
    SceneTools::ScenePlayersGroup* group = nullptr;
    SceneTools::SceneVariableManager* variables = nullptr;
    MiniGameStateHolder* states = nullptr;
    MiniGameCompletionSink* hintSystem = nullptr;
    MiniGamesFactoryBase* factory = nullptr;
    MiniGamesListener* listener = nullptr;
    const XMLNodeA* miniGames = nullptr;
    std::vector<std::unique_ptr<MiniGameConfig>> configs;
    std::unique_ptr<MiniGameBase> game;
    MiniGameConfig* gameConfig = nullptr;

private:
    // The running game's completion by play, recorded once.
    void RecordCompletion();
    // The running game's frame: with no button held or pressed once its end
    // is decided (MiniGameBase::IsEndDecided).
    void RefreshRunningGame(bool paused);
    // Starts the game of the first registered layer whose window is enabled,
    // when no game runs.
    void StartFirstEnabledGame();

public:
    // Set once the running game's completion is recorded, and from the start
    // for a game that opens completed.
    bool completionRecorded = false;
    // Whether the running game has been settled since its last frame.
    bool settled = false;
    // Set when StartEnabledGame started the running game, until the next
    // update, which gives it no frame yet.
    bool startedAhead = false;
    std::string* skipped = nullptr;
    std::string* reset = nullptr;
};

// True when the window and every ancestor are enabled.
bool IsWindowEffectivelyEnabled(const VelkorEngine::GUIWindow* window);

} // namespace QuestEngine
