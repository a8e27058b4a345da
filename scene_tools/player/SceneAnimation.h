#pragma once
// The scene's animation catalogue and each layer's animation player. An
// animation is a list of sub-animation elements of sixteen kinds; applying it
// to a layer hands every element to the layer's slot of that kind. Each slot
// is made by the kind's factory: the built-in kinds unless
// SetSubAnimationFactory replaced one (a null factory leaves the slot empty).
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/xml/XMLNode.h"

namespace VelkorEngine {
class FileBinary;
class GUIWindow;
}
namespace GUITools {
class GUITextTool;
}
namespace GameTools {
class DataKeeper;
class Sprite2D;
}

namespace SceneTools {

using XMLNodeA = GameTools::XMLNode<char>;

class SceneLayer;
class SceneLayerContainer;
class SceneVariableManager;

constexpr int32_t kSubAnimationKindCount = 16;
// Kind 16: not a kind.
constexpr int32_t kUnknownSubAnimationKind = 16;

struct SubAnimationKind {
    const char* elementName;
    // The sprite control type the kind is made for; -1 for every layer.
    int32_t controlType;
};
extern const std::array<SubAnimationKind, kSubAnimationKindCount> SubAnimationKinds;
// The kind of an element name, or 16.
int32_t FindSubAnimationKind(const std::string& elementName);

// The saved base record of every sub-animation: u32 kind, then the not-set-up,
// playing, was-playing and completed flags as one byte each.
class SceneSubAnimationState {
public:
    virtual ~SceneSubAnimationState() = default;
    virtual void Write(VelkorEngine::FileBinary& file) const;
    virtual void Read(VelkorEngine::FileBinary& file);

    int32_t kind = kUnknownSubAnimationKind;
    bool notSetUp = true;
    bool playing = false;
    bool completed = false;
    bool wasPlaying = false;
};

// The records of a layer's filled slots, in slot order.
class SceneAnimationState {
public:
    virtual ~SceneAnimationState() = default;
    virtual void Write(VelkorEngine::FileBinary& file) const;
    virtual void Read(VelkorEngine::FileBinary& file);

    std::array<std::unique_ptr<SceneSubAnimationState>, kSubAnimationKindCount> slots;
};

class SceneSubAnimationDescription {
public:
    virtual ~SceneSubAnimationDescription() = default;
    int32_t kind = kUnknownSubAnimationKind;
    const XMLNodeA* element = nullptr;
};

class SceneAnimationDescription {
public:
    virtual ~SceneAnimationDescription() = default;
    std::string name;
    std::vector<std::unique_ptr<SceneSubAnimationDescription>> subAnimations;
};

class SceneAnimationContainer {
public:
    // Reads the root's "animations"; none gives an empty catalogue.
    explicit SceneAnimationContainer(const XMLNodeA* root);
    virtual ~SceneAnimationContainer() = default;

    const SceneAnimationDescription* FindAnimation(const std::string& name) const;

    std::map<std::string, std::unique_ptr<SceneAnimationDescription>> animations;
};

// What every layer's animation player is made with.
struct SceneAnimationContext {
    SceneLayerContainer* container = nullptr;
    const GUITools::GUITextTool* texts = nullptr;
    const GameTools::DataKeeper* resources = nullptr;
    SceneVariableManager* variables = nullptr;
    SceneLayer* layer = nullptr;
};

class SceneSubAnimation {
public:
    SceneSubAnimation(const SceneAnimationContext& context, int32_t kind);
    virtual ~SceneSubAnimation() = default;
    SceneSubAnimation(const SceneSubAnimation&) = delete;
    SceneSubAnimation& operator=(const SceneSubAnimation&) = delete;

    // The base keeps the completion flags: completed for the one frame after
    // the playing flag dropped.
    virtual void Update(float clock);
    // One frame of the layer's clock: the last frame's completion is
    // forgotten, then Update runs.
    void Advance(float clock)
    {
        completed = false;
        Update(clock);
    }
    virtual void SetPaused(bool paused);
    virtual bool IsPlaying() const { return playing; }
    virtual void SetVariableManager(SceneVariableManager* store) { variables = store; }
    // Reconfigures from an element and starts. The base does the common
    // start; kinds call it first.
    virtual void Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant) = 0;
    virtual SceneSubAnimationState* CreateState(int32_t stateKind);
    virtual void SaveState(SceneSubAnimationState& state) const;
    virtual void LoadState(const SceneSubAnimationState& state);

    // Attribute readers: a text "%name%" reads the scene variable `name`;
    // an absent attribute (null) leaves the output alone.
    void ReadColorValue(const char* text, float out[4]) const;
    void ReadFloatValue(const char* text, float& out) const;
    void ReadFloat2Value(const char* text, float out[2]) const;
    void ReadBoolValue(const char* text, bool& out) const;
    void ReadInt2Value(const char* text, int32_t out[2]) const;
    void ReadUIntValue(const char* text, uint32_t& out) const;
    void ReadStringValue(const char* text, std::string& out) const;
    // The text itself, or the named variable's value.
    std::string ResolveValue(const char* text) const;

    // The layer the sub-animation drives.
    SceneLayer* GetLayer() const { return layer; }
    // True for the one frame after it stopped playing.
    bool IsCompleted() const { return completed; }
    // True until its first Change.
    bool IsNotSetUp() const { return notSetUp; }

protected:
    // The common start of every Change.
    void BeginChange();

    int32_t kind;
    SceneLayer* layer;
    const GameTools::DataKeeper* resources;
    SceneVariableManager* variables;
    bool wasPlaying = false;
    bool playing = false;
    bool completed = false;
    bool notSetUp = true;
};

// The sprite of the layer a sub-animation drives, and that sprite's window;
// null when it has no layer or the layer has no sprite.
GameTools::Sprite2D* SpriteOf(const SceneSubAnimation& sub);
VelkorEngine::GUIWindow* WindowOf(const SceneSubAnimation& sub);

using SubAnimationFactory = SceneSubAnimation* (*)(const SceneAnimationContext& context, int32_t kind);
// Replaces the maker of one kind (null leaves its slot empty).
void SetSubAnimationFactory(int32_t kind, SubAnimationFactory factory);
SubAnimationFactory GetSubAnimationFactory(int32_t kind);

class SceneAnimation {
public:
    explicit SceneAnimation(const SceneAnimationContext& context);
    virtual ~SceneAnimation() = default;
    SceneAnimation(const SceneAnimation&) = delete;
    SceneAnimation& operator=(const SceneAnimation&) = delete;

    void Change(const SceneAnimationDescription& description, float clock, float offset, float delay,
                bool instant);
    bool IsPlayingSubAnimation(int32_t kind) const;
    bool IsSubAnimationComplete(int32_t kind) const;
    SceneAnimationState* CreateState() const;

    // One slot a kind; an empty slot has no sub-animation of that kind.
    const std::array<std::unique_ptr<SceneSubAnimation>, kSubAnimationKindCount>& GetSlots() const { return slots; }

private:
    // The sub-animations keep the services they need from the context.
    std::array<std::unique_ptr<SceneSubAnimation>, kSubAnimationKindCount> slots;
};

} // namespace SceneTools
