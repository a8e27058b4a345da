#pragma once
// One playing scene: the scene file with its includes and templates, its
// layers, animations, events, timers, sounds, effects and scripts, advanced
// once per frame in a fixed order. Scenes that belong together are made by a
// creator and updated, shown and paused together by a players group; a layer
// whose state reads "open" plays a child scene inside that layer.
#include "scene_tools/player/SceneEffects.h"
#include "scene_tools/player/SceneEvents.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/SceneScriptManager.h"
#include "scene_tools/player/SceneSoundManager.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class FileBinary;
class GUIWindow;
} // namespace VelkorEngine
namespace GameTools {
class DataKeeper;
class SoundLibrary;
} // namespace GameTools
namespace GUITools {
class GUITextTool;
}

namespace SceneTools {

class ScenePlayerCreatorBase;

// The saved state of one scene player (its file form belongs to the scene
// state files).
class SceneState {
public:
    static constexpr uint32_t Version = 114;

    virtual ~SceneState() = default;
    // Writes the "SCSTF" file through a temporary file that replaces the old
    // one only when complete. A failure is logged and answered false; the
    // old file stays.
    virtual bool SaveToFile(const std::wstring& path) const;
    // Fills the state from a file. A failure (missing file, bad header or
    // version, a record cut short, a record that does not fit the layer it is
    // read for, bytes left over) is logged with the file and the scene and
    // answered false: the state is then partly read and must not be applied.
    // A wrong scene name is logged and the rest is read.
    virtual bool LoadFromFile(const std::wstring& path);
    // A scene state file opened for reading behind its verified header; file
    // errors reach the caller.
    static std::unique_ptr<VelkorEngine::FileBinary> OpenFile(const std::wstring& path);
    // The body behind the header.
    void Write(VelkorEngine::FileBinary& file) const;
    void Read(VelkorEngine::FileBinary& file);

    std::string sceneName;
    std::unique_ptr<SceneLayerContainerState> layers;
    std::unique_ptr<SceneTimerManagerState> timers;
    std::unique_ptr<SceneSoundManagerState> sounds;
    // Only for a player that owns its variable store.
    std::unique_ptr<SceneVariableManagerState> variables;
    float sceneTime = 0.0f;
    int32_t playState = 0;
};

// Keeps the states of child scenes while they are closed (the profile).
class SceneStateKeeper {
public:
    virtual ~SceneStateKeeper() = default;
    virtual void StoreSceneState(class ScenePlayer* player, const std::string& name) = 0;
    virtual void RestoreSceneState(class ScenePlayer* player, const std::string& name) = 0;
};

class ScenePlayer : public IScriptOwner {
public:
    enum PlayState : int32_t {
        New = 0,
        Paused = 1,
        Playing = 2
    };
    static constexpr int32_t Loaded = -1;

    struct ChildScene {
        std::string layerPath;
        std::string filePath;
        SceneLayer* layer = nullptr;
        bool layerLooked = false;
        std::unique_ptr<ScenePlayer> player;
    };

    // Null store, event manager or factory: the player makes and owns one.
    ScenePlayer(GameTools::SoundLibrary* sounds, const std::string& scenePath, const GameTools::DataKeeper* resources,
                VelkorEngine::GUIWindow* parentWindow, const GUITools::GUITextTool* texts,
                SceneVariableManager* variables, SceneEventManager* events, SceneEffectsFactoryBase* effectsFactory,
                bool groupManaged);
    ~ScenePlayer() override;
    ScenePlayer(const ScenePlayer&) = delete;
    ScenePlayer& operator=(const ScenePlayer&) = delete;

    std::string GetName() const override { return sceneName; }

    void Start();
    void Update();
    void Pause(bool pause);

    // Queries and commands of the scripts and the game.
    SceneLayer* FindLayer(const std::string& path) const;
    bool IsLayer(const std::string& path) const { return FindLayer(path) != nullptr; }
    std::string GetVariable(const std::string& name) const;
    void FireEvent(const std::string& name) { FireEventOnLayers(name, "", 0.0f); }
    void FireEvent(const std::string& name, float timeOffset) { FireEventOnLayers(name, "", timeOffset); }
    SceneEvent* FireEventOnLayers(const std::string& name, const std::string& layerFilter, float timeOffset);
    void PlayAnimationOnLayer(const std::string& animation, const std::string& layerPath);
    bool IsAnimationComplete(const std::string& kind, const std::string& layerPath) const;
    bool IsPlayingAnimation(const std::string& kind, const std::string& layerPath) const;
    bool IsClickedOnLayer(const std::string& layerPath) const;
    bool IsMouseOnLayer(const std::string& layerPath) const;
    bool IsButtonPushed(const std::string& layerPath) const;
    bool GetCheckBoxState(const std::string& layerPath) const;
    std::string GetEditBoxValue(const std::string& layerPath) const;
    std::string GetSliderTick(const std::string& layerPath) const;
    std::string GetSliderTickCount(const std::string& layerPath) const;
    float GetLayerPosX(const std::string& text) const;
    float GetLayerPosY(const std::string& text) const;
    void StopSound(const std::string& name, float fadeTime);
    SceneLayer* GetLayerUnderCursor() const { return SceneTools::GetLayerUnderCursor(this); }
    // Enters this scene's hovered layers for the pointer of this frame (the
    // GUI's hit test has run in the frame's input pass). The frame's own
    // hover pass runs after the scripts, so without this a click in the
    // frame the pointer arrived would be tested against the layer the
    // pointer was over a frame before.
    void RefreshHover();
    std::string GetCursorName() const { return layers ? layers->GetCursorName() : std::string(); }

    SceneState* CreateState() const;
    void SaveState(SceneState& state) const;
    void LoadState(const SceneState& state);

    // The passes a players group runs over its players, each recursing into
    // the child players.
    void DropExpiredTimers();
    void AdvanceTimers();
    void RunScripts();

    SceneLayerContainer* GetLayerContainer() const { return layers.get(); }
    VelkorEngine::GUIWindow* GetRootWindow() const { return rootWindow; }
    SceneVariableManager* GetVariables() const { return variables; }
    SceneEventManager* GetEventManager() const { return events; }
    SceneTimerManager* GetTimerManager() const { return timers.get(); }
    SceneScriptManager* GetScriptManager() const { return scripts.get(); }
    SceneSoundManager* GetSoundManager() const { return sounds.get(); }
    SceneEffectsManager* GetEffectsManager() const { return effects.get(); }
    SceneAnimationContainer* GetAnimations() const { return animations.get(); }
    const XMLNodeA* GetRoot() const { return root.get(); }
    // The scene file's path as the player was made with it.
    const std::string& GetScenePath() const { return scenePath; }
    // New, Paused or Playing.
    int32_t GetPlayState() const { return playState; }
    // The scene's clock: the seconds it has played.
    float GetSceneTime() const { return sceneTime; }
    // The child scenes of the layers that can hold one; a closed one has no
    // player.
    const std::vector<ChildScene>& GetChildScenes() const { return childScenes; }

    // The creator names the player it made, and the player opens its child
    // scenes through its creator (none: child scenes stay closed).
    void SetName(const std::string& name) { sceneName = name; }
    ScenePlayerCreatorBase* GetCreator() const { return creator; }
    void SetCreator(ScenePlayerCreatorBase* sceneCreator) { creator = sceneCreator; }

private:
    void LoadScene(const std::string& path);
    void Release();
    void LoadScripts();
    void CheckLoaded() const;
    void UpdateChildScenes();
    // Opens the child scenes whose layers are open and closes the others.
    void SyncChildScenes();
    int32_t KindForQuery(const std::string& kind, const wchar_t* function) const;
    SceneLayer* RequireLayer(const std::string& path, const std::wstring& message) const;

    std::vector<ChildScene> childScenes;
    ScenePlayerCreatorBase* creator = nullptr;
    GameTools::SoundLibrary* soundLibrary;
    std::string sceneName;
    const GameTools::DataKeeper* resources;
    const GUITools::GUITextTool* texts;
    std::string scenePath;
    std::unique_ptr<XMLNodeA> root;
    std::unique_ptr<SceneEffectsManager> effects;
    SceneEffectsFactoryBase* effectsFactory = nullptr;
    bool ownsEffectsFactory = false;
    std::unique_ptr<SceneAnimationContainer> animations;
    std::unique_ptr<SceneLayerContainer> layers;
    SceneEventManager* events = nullptr;
    bool ownsEvents = false;
    std::unique_ptr<SceneTimerManager> timers;
    std::unique_ptr<SceneSoundManager> sounds;
    std::unique_ptr<SceneScriptManager> scripts;
    bool scriptsLoaded = false;
    VelkorEngine::GUIWindow* rootWindow = nullptr;
    SceneVariableManager* variables = nullptr;
    bool ownsVariables = false;
    bool groupManaged = false;
    int32_t playState = New;
    int32_t loadState = 0;
    float sceneTime = 0.0f;
    bool firstUpdate = true;
    bool startupCalled = false;
};

class ScenePlayerCreatorBase {
public:
    ScenePlayerCreatorBase(const GameTools::DataKeeper* resources, const GUITools::GUITextTool* texts,
                           GameTools::SoundLibrary* sounds, SceneVariableManager* variables,
                           SceneStateKeeper* keeper = nullptr)
        : resources(resources), texts(texts), sounds(sounds), variables(variables), keeper(keeper)
    {
    }
    virtual ~ScenePlayerCreatorBase() = default;

    virtual ScenePlayer* CreateScene(const std::string& name, const std::string& path,
                                     VelkorEngine::GUIWindow* parentWindow, SceneEventManager* events,
                                     SceneEffectsFactoryBase* effectsFactory, bool groupManaged);
    virtual void OnSceneDestroyed(ScenePlayer* player);
    virtual void OnSceneCreated(ScenePlayer* player);

    // The keeper's name of a player: its name with every "/" written ".".
    static std::string KeeperName(const ScenePlayer& player);

private:
    const GameTools::DataKeeper* resources;
    const GUITools::GUITextTool* texts;
    GameTools::SoundLibrary* sounds;
    SceneVariableManager* variables;
    SceneStateKeeper* keeper;
};

class ScenePlayersGroup {
public:
    ScenePlayersGroup(ScenePlayerCreatorBase* creator, SceneEventManager* events)
        : creator(creator), events(events)
    {
    }
    virtual ~ScenePlayersGroup();
    ScenePlayersGroup(const ScenePlayersGroup&) = delete;
    ScenePlayersGroup& operator=(const ScenePlayersGroup&) = delete;

    ScenePlayer* CreatePlayer(const std::string& name, const std::string& path, VelkorEngine::GUIWindow* parentWindow,
                              SceneEffectsFactoryBase* effectsFactory);
    ScenePlayer* FindPlayerByName(const std::string& name) const;
    void Update();
    void Show(bool show);
    void Pause(bool pause);

    // The players made so far, in the order they were made.
    const std::vector<std::unique_ptr<ScenePlayer>>& GetPlayers() const { return players; }

private:
    ScenePlayerCreatorBase* creator;
    SceneEventManager* events;
    std::vector<std::unique_ptr<ScenePlayer>> players;
    std::vector<std::string> paths;
    std::vector<std::string> names;
};

} // namespace SceneTools
