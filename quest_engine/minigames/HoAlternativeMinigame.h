/*
 * Gives each hook a default without effect, so a derived game overrides only what it needs; left
 * unchanged, it offers no hints, reports no reward and never completes. Progress travels through a
 * separate state object: CreateState makes it, SaveToState and LoadFromState exchange it with the
 * game, and its own Save and Load exchange it with a file.
 */
#pragma once
// The base of a game played in place of a hidden-object scene. The game
// logic drives it and reads its cursor.
#include <cstdint>
#include <string>
#include <vector>

namespace VelkorEngine {
class GUIWindow;
class FileBinary;
}
namespace GameTools {
class DataKeeper;
class SoundLibrary;
}
namespace GUITools {
class GUITextTool;
}
namespace SceneTools {
class SceneVariableManager;
}

namespace QuestEngine {

// One hint of the game: a rectangle, x and y its top-left corner.
struct HoAlternativeHint {
    float width = 0.0f;
    float height = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
};

class HoAlternativeMinigameState {
public:
    // Virtual because CreateState hands out states by base pointer, through which a derived one
    // must be deleted correctly.
    virtual ~HoAlternativeMinigameState() = default;
    virtual void Save(VelkorEngine::FileBinary& file) { (void)file; }
    virtual void Load(VelkorEngine::FileBinary& file) { (void)file; }
};

class HoAlternativeMinigame {
public:
    HoAlternativeMinigame(const GUITools::GUITextTool* texts, SceneTools::SceneVariableManager* variables,
                          const GameTools::DataKeeper* resources, GameTools::SoundLibrary* sounds,
                          VelkorEngine::GUIWindow* parentWindow);
    virtual ~HoAlternativeMinigame();
    HoAlternativeMinigame(const HoAlternativeMinigame&) = delete;
    HoAlternativeMinigame& operator=(const HoAlternativeMinigame&) = delete;

    virtual void Refresh(bool paused) { (void)paused; }
    virtual void GetHint(std::vector<HoAlternativeHint>& hints) { (void)hints; }
    virtual bool IsCompleted() const { return false; }
    virtual bool IsItemRewardPending() const { return false; }
    virtual void FlyItemTo(float x, float y)
    {
        (void)x;
        (void)y;
    }
    virtual void SetItemsLeft(int32_t count) { (void)count; }
    virtual void OnAllItemsFound() {}
    // The caller receives a new object and has to delete it. A game with its own state type
    // overrides this together with SaveToState and LoadFromState, which see only a base reference
    // and so rely on being given the matching type.
    virtual HoAlternativeMinigameState* CreateState() const { return new HoAlternativeMinigameState(); }
    virtual void SaveToState(HoAlternativeMinigameState& state) const { (void)state; }
    virtual void LoadFromState(const HoAlternativeMinigameState& state) { (void)state; }

    const GUITools::GUITextTool* texts = nullptr;
    SceneTools::SceneVariableManager* variables = nullptr;
    const GameTools::DataKeeper* resources = nullptr;
    GameTools::SoundLibrary* sounds = nullptr;
    VelkorEngine::GUIWindow* parentWindow = nullptr;
    bool cursorVisible = true;
    std::string cursorName = "default";
};

} // namespace QuestEngine
