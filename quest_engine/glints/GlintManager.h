#pragma once
// Glints: small sparkles that flash, one at a time, on layers of a scene to
// draw the player's eye to things still worth clicking. A location and each of
// its close-ups may have a glints file; every child of its root is one glint
// (the element name is the glint's name) with the attributes "layer" (the
// path of the layer it sits on, required) and "offset" ("x y", added to its
// place). The manager keeps one glint set per scene, flashes each set's glints
// in turn on a timer and shows only the set of the scene in front.
#include "engine/core/Math.h"
#include "engine/xml/XMLNode.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class AnimationControl;
}
namespace GameTools {
class DataKeeper;
class Sprite2D;
} // namespace GameTools
namespace SceneTools {
class ScenePlayer;
class ScenePlayersGroup;
class SceneLayer;
} // namespace SceneTools

namespace QuestEngine {

using XMLNodeA = GameTools::XMLNode<char>;
class SubscreenManager;

// The four timing values the level logic hands over. The first has no use
// here; 0 is as good as any.
struct GlintSettings {
    float unused = 0.0f;
    float flashInterval = 6.0f; // seconds between two flashes
    float wrapInterval = 9.0f;  // seconds after the flash at which the index wraps
    float firstDelay = 5.0f;    // seconds before the first flash
};

// One quest as the glints see it: its name, the glints it names and whether
// it is done. The hint system's quests are handed over in this form, so that
// a glint stops once every quest attached to it is done.
struct GlintQuest {
    std::string name;
    std::vector<std::string> glints;
    std::function<bool()> isDone;
};

// Lists the quests of a scene in file order (the hint system of the play
// mode, through an adapter of the level logic).
class GlintQuestSource {
public:
    virtual ~GlintQuestSource() = default;
    virtual std::vector<GlintQuest> GetSceneQuests(const std::string& sceneName) const = 0;
};

class Glint;

// The glints of one scene and their flash rhythm.
struct GlintSet {
    explicit GlintSet(const GlintSettings& settings_, std::string name_ = std::string())
        : name(std::move(name_)), interval(settings_.firstDelay), settings(settings_)
    {
    }

    // Advances the timer; when the interval has passed, picks the next glint
    // that may flash and starts its flash.
    void Update(float frameTime);

    std::string name;           // the close-up's name; empty for the location
    std::vector<Glint*> glints; // file order; owned by the manager
    bool active = false;
    float timer = 0.0f;
    float interval = 0.0f;
    int32_t index = 0; // the glint chosen last
    GlintSettings settings;
};

class Glint {
public:
    static constexpr float Size = 64.0f;
    static constexpr int32_t Layer = 50;
    static constexpr float FramesPerSecond = 10.0f;

    // Reads the glint element and puts its sprite on the layer root window of
    // the player's scene. A missing layer is the fatal error
    // "Glints of scene '<scene>': Cannot find parent layer '<path>'".
    Glint(const std::string& materialName, SceneTools::ScenePlayer* player, const XMLNodeA* element,
          const GameTools::DataKeeper* resources, GlintSet* set);
    virtual ~Glint();
    Glint(const Glint&) = delete;
    Glint& operator=(const Glint&) = delete;

    // Camera, visibility and place of the sprite, once per frame.
    void Update(float frameTime);
    // Centres the sprite on its layer, plus the offset.
    void UpdatePosition();
    // No quests, or at least one not done.
    bool HasOpenQuest() const;
    // Whether the layer can show a flash now: its window effectively enabled
    // and its sprite's window effectively visible.
    bool CanFlash() const;
    // Starts the material animation from its first frame, once.
    void Flash();
    bool IsFlashing() const;

    std::string name;
    GlintSet* set = nullptr;
    std::unique_ptr<GameTools::Sprite2D> sprite;
    std::vector<GlintQuest> quests;
    SceneTools::ScenePlayer* player = nullptr;
    SceneTools::SceneLayer* layer = nullptr;
    VelkorEngine::Vector2 offset;
    bool visible = true;
    // The animation of the material's first layer; a material without layers
    // gets one of the glint's own.
    VelkorEngine::AnimationControl* animation = nullptr;
    std::unique_ptr<VelkorEngine::AnimationControl> ownAnimation;
    // Seconds since the flash began: a one-frame animation never ends by
    // itself, so its flash lasts one frame's time.
    float flashClock = 0.0f;
};

class GlintManager {
public:
    static constexpr const char* MaterialName = "gameplay/glint";
    static constexpr const char* SceneBase = "data\\scenes\\";

    // Builds the location's glints (when its element has "glints_file") and
    // those of every close-up under its "subscreens" element. `quests` may be
    // null (no quests), as may the subscreen manager (no close-up is ever in
    // front).
    GlintManager(SceneTools::ScenePlayersGroup* group, const GlintQuestSource* quests,
                 const GameTools::DataKeeper* resources, const GlintSettings& settings,
                 const SubscreenManager* subscreens, const XMLNodeA* location);
    virtual ~GlintManager();
    GlintManager(const GlintManager&) = delete;
    GlintManager& operator=(const GlintManager&) = delete;

    // Reads one glints file ("data\scenes\<folder>\<file>") into the set and
    // the manager's list. A file that cannot be read is fatal with its error.
    void LoadGlints(GlintSet* set, SceneTools::ScenePlayer* player, const std::string& sceneFolder,
                    const std::string& glintsFile, const std::string& baseFolder);
    // A close-up's glints, then those of its nested close-ups.
    void AddSubscreenGlints(const XMLNodeA* element, const std::string& baseFolder, const GlintQuestSource* quests,
                            SceneTools::ScenePlayersGroup* group);
    // Attaches every quest of the scene to the glints it names among the
    // glints of that scene's set.
    void AttachGlintsToQuests(const std::string& sceneName, GlintSet* set, const GlintQuestSource* quests);
    Glint* FindGlint(const std::string& name) const;
    GlintSet* FindGlintSet(const std::string& name) const;
    // An unknown name logs "Cannot find glint '<name>' to toggle visibility!".
    void SetGlintVisible(const std::string& name, bool visible);
    // Once per frame.
    void Update();

    const GameTools::DataKeeper* resources = nullptr;
    const SubscreenManager* subscreens = nullptr;
    GlintSettings settings;
    std::string materialName = MaterialName;
    bool active = true;
    std::vector<std::unique_ptr<Glint>> glints;
    std::vector<std::unique_ptr<GlintSet>> subscreenSets;
    std::unique_ptr<GlintSet> locationSet;
};

} // namespace QuestEngine
