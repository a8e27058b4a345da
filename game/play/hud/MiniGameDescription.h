#pragma once
// The small scene with the description of the running mini-game: it slides
// down into view while a mini-game is active and up out of view otherwise.
#include <cmath>
#include <memory>

namespace VelkorEngine {
class GUIWindow;
class GUITextLabel;
} // namespace VelkorEngine

namespace GameTools {
class DataKeeper;
class SoundLibrary;
} // namespace GameTools

namespace GUITools {
class GUITextTool;
}

namespace SceneTools {
class ScenePlayer;
class SceneVariableManager;
} // namespace SceneTools

namespace TheGame {

class MiniGameDescription {
public:
    static constexpr const char* ScenePath = "data\\ingame_ui\\ui_minigame_description.xml";
    // The slide curve a·p² + b·p: 0 shown, +5 at its peak, -100 hidden.
    static constexpr float Overshoot = 5.0f;
    static constexpr float EndOffset = -100.0f;

    // `sounds` may be null: the scene plays no sounds of its own.
    MiniGameDescription(VelkorEngine::GUIWindow* parent, const GameTools::DataKeeper* gameData,
                        const GUITools::GUITextTool* texts, SceneTools::SceneVariableManager* variables,
                        GameTools::SoundLibrary* sounds = nullptr);
    virtual ~MiniGameDescription();
    MiniGameDescription(const MiniGameDescription&) = delete;
    MiniGameDescription& operator=(const MiniGameDescription&) = delete;

    void Update();
    // The slide of one frame of `dt` seconds, apart from the scene.
    void Slide(float dt);
    // At the end of its slide at once, shown or hidden as `shown` says.
    void SettleSlide();
    // The background's height offset at slide progress p.
    float OffsetAt(float p) const { return a * p * p + b * p; }

    const GameTools::DataKeeper* gameData = nullptr;
    std::unique_ptr<SceneTools::ScenePlayer> player;
    VelkorEngine::GUIWindow* parentWindow = nullptr;
    VelkorEngine::GUIWindow* backgroundWindow = nullptr;
    VelkorEngine::GUITextLabel* textLabel = nullptr;
    float progress = 1.0f; // 0 shown, 1 hidden
    float overshoot = Overshoot;
    float endOffset = EndOffset;
    float a = -110.0f - 2.0f * std::sqrt(525.0f);
    float b = -100.0f - (-110.0f - 2.0f * std::sqrt(525.0f));
    bool shown = false;
};

} // namespace TheGame
