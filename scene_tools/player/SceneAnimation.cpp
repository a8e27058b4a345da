/*
 * Reads a scene's named animations from XML into lists of sub-animation elements and plays them on
 * layers through an array of slots, one per kind. The kind number ties everything together: it
 * indexes the name table, the factory table and the slots, and is stored in saved records. A
 * layer's slots are filled once, at construction, from the factories in force at that moment.
 * Change then passes the elements of an animation to the matching slots, which read their
 * attributes through ResolveValue so that scene variables can stand in for literal text. Update
 * turns a dropped playing flag into a completion flag that lasts until the next Advance.
 */
#include "scene_tools/player/SceneAnimation.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/loader/SceneLoader.h"
#include "scene_tools/player/SceneGUISubAnimations.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneMotionSubAnimations.h"
#include "scene_tools/player/ScenePlayerSubAnimation.h"
#include "scene_tools/player/SceneVisualSubAnimations.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <cstdlib>

namespace SceneTools {

using VelkorEngine::RaiseFatal;
using VelkorEngine::ToWide;

// The position in this table is the kind number, so the order must match the list in Factories()
// and must stay fixed for saved records to keep their meaning. The SceneAnimation constructor also
// relies on "window" being 9 and the widget kinds following it.
const std::array<SubAnimationKind, kSubAnimationKindCount> SubAnimationKinds = {{
    {"fade", -1},
    {"model", -1},
    {"shader", -1},
    {"movement", -1},
    {"rotate", -1},
    {"video", -1},
    {"follow_mouse", -1},
    {"scene_player", -1},
    {"scale", -1},
    {"window", -1},
    {"button", GameTools::SpriteButton},
    {"check_box", GameTools::SpriteCheckBox},
    {"slider", GameTools::SpriteSlider},
    {"scroll_area", GameTools::SpriteScrollArea},
    {"text_label", GameTools::SpriteTextLabel},
    {"edit_box", GameTools::SpriteEditBox},
}};

// Compares names exactly, case included. The value for no match, 16, is one past the last valid
// index, so a caller must test for it before indexing a table or a slot.
int32_t FindSubAnimationKind(const std::string& elementName)
{
    for (int32_t kind = 0; kind < kSubAnimationKindCount; ++kind)
        if (elementName == SubAnimationKinds[kind].elementName)
            return kind;
    return kUnknownSubAnimationKind;
}

// --- States ------------------------------------------------------------------

void SceneSubAnimationState::Write(VelkorEngine::FileBinary& file) const
{
    // The kind goes first so that Read can reject a mismatched record before taking in its flags.
    // The flag order here is the file layout and differs from the order of the fields in the
    // class.
    VelkorEngine::WriteU32(file, static_cast<uint32_t>(kind));
    VelkorEngine::WriteBool(file, notSetUp);
    VelkorEngine::WriteBool(file, playing);
    VelkorEngine::WriteBool(file, wasPlaying);
    VelkorEngine::WriteBool(file, completed);
}

// The record must already hold its slot's kind, as CreateState sets it, because that is what the
// file's value is compared with. On a mismatch it throws with the flags unchanged.
void SceneSubAnimationState::Read(VelkorEngine::FileBinary& file)
{
    // The records carry no slot numbers: a kind other than the slot's means
    // the file was written for layers of another shape.
    const uint32_t readKind = VelkorEngine::ReadU32(file);
    if (readKind != static_cast<uint32_t>(kind))
        throw VelkorEngine::FileError(L"Error reading sub animation state from file " + file.GetPath() +
                                      L": Wrong sub animation type '" + VelkorEngine::UIntToWString(readKind) +
                                      L"'!");
    notSetUp = VelkorEngine::ReadBool(file);
    playing = VelkorEngine::ReadBool(file);
    wasPlaying = VelkorEngine::ReadBool(file);
    completed = VelkorEngine::ReadBool(file);
}

void SceneAnimationState::Write(VelkorEngine::FileBinary& file) const
{
    // Empty slots leave no mark in the file. If slots 0 and 9 are filled, two records are written;
    // a reader with slots 0, 1 and 9 filled would meet kind 9 at slot 1 and throw.
    for (const auto& slot : slots)
        if (slot)
            slot->Write(file);
}

// Fills records that exist already and makes none, so the state should come from
// SceneAnimation::CreateState on a layer with the same filled slots.
void SceneAnimationState::Read(VelkorEngine::FileBinary& file)
{
    for (auto& slot : slots)
        if (slot)
            slot->Read(file);
}

// --- Catalogue ---------------------------------------------------------------

SceneAnimationContainer::SceneAnimationContainer(const XMLNodeA* root)
{
    const XMLNodeA* section = root ? root->GetChild("animations") : nullptr;
    if (!section)
        return;
    for (const XMLNodeA* element : section->GetChildren()) {
        if (!IsElement(element))
            continue;
        auto description = std::make_unique<SceneAnimationDescription>();
        description->name = element->GetName();
        for (const XMLNodeA* sub : element->GetChildren()) {
            if (!IsElement(sub))
                continue;
            auto part = std::make_unique<SceneSubAnimationDescription>();
            part->kind = FindSubAnimationKind(sub->GetName());
            // An unknown element name is reported while the scene loads, not when the animation is
            // first applied.
            if (part->kind == kUnknownSubAnimationKind)
                RaiseFatal(L"SceneSubAnimationDescription: Unknown '" + ToWide(sub->GetName()) + L"' animation type");
            // The description borrows the XML node and SceneAnimation::Change reads it again each
            // time, so the XML tree must outlive this catalogue.
            part->element = sub;
            description->subAnimations.push_back(std::move(part));
        }
        // Without this test emplace would keep the first animation and silently drop the second.
        if (animations.count(description->name))
            RaiseFatal(L"Animation with name '" + ToWide(description->name) + L"' already exist in scene!");
        // std::move is only a cast here, so description->name can still be read in the same call;
        // the string lives in the object whose ownership passes to the map.
        animations.emplace(description->name, std::move(description));
    }
}

// The catalogue keeps ownership of the result; an unknown name gives null.
const SceneAnimationDescription* SceneAnimationContainer::FindAnimation(const std::string& name) const
{
    auto it = animations.find(name);
    return it != animations.end() ? it->second.get() : nullptr;
}

// --- Sub-animation base ------------------------------------------------------

SceneSubAnimation::SceneSubAnimation(const SceneAnimationContext& context, int32_t kind)
    : kind(kind), layer(context.layer), resources(context.resources), variables(context.variables)
{
}

// Detects the falling edge of playing. If playing drops between two calls, the second finds
// playing false and wasPlaying true and sets completed; it then clears wasPlaying, so the call
// after that reports nothing new.
void SceneSubAnimation::Update(float)
{
    if (!playing && wasPlaying)
        completed = true;
    wasPlaying = playing;
}

void SceneSubAnimation::SetPaused(bool) {}

// Clearing wasPlaying separates the new run from the previous one: a run that starts and stops
// before an Update has seen it playing reports no completion. The completed flag is left for the
// next Advance to clear.
void SceneSubAnimation::BeginChange()
{
    notSetUp = false;
    wasPlaying = false;
    playing = true;
}

// The caller owns the result. Only the kind is filled in, because Read checks it; the flags keep
// their defaults until SaveState or Read sets them.
SceneSubAnimationState* SceneSubAnimation::CreateState(int32_t stateKind)
{
    auto* state = new SceneSubAnimationState;
    state->kind = stateKind;
    return state;
}

void SceneSubAnimation::SaveState(SceneSubAnimationState& state) const
{
    state.notSetUp = notSetUp;
    state.playing = playing;
    state.completed = completed;
    state.wasPlaying = wasPlaying;
}

void SceneSubAnimation::LoadState(const SceneSubAnimationState& state)
{
    notSetUp = state.notSetUp;
    playing = state.playing;
    completed = state.completed;
    wasPlaying = state.wasPlaying;
}

// Substitution is a single pass: "%speed%" has 7 characters, so substr(1, 5) looks up "speed", and
// the value found is not resolved again. The size test keeps a lone "%" as plain text. With no
// variable store a reference gives an empty string.
std::string SceneSubAnimation::ResolveValue(const char* text) const
{
    const std::string value = text ? text : "";
    if (value.size() > 1 && value.front() == '%' && value.back() == '%')
        return variables ? variables->GetVariable(value.substr(1, value.size() - 2)) : std::string();
    return value;
}

void SceneSubAnimation::ReadColorValue(const char* text, float out[4]) const
{
    if (!text)
        return;
    // Cleared first so that a component ParseFloats does not fill ends as 0 instead of keeping its
    // earlier value.
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    GameTools::ParseFloats(ResolveValue(text).c_str(), out, 4);
}

// Text that does not start with a number gives 0 through atof; only a null text preserves the
// earlier value.
void SceneSubAnimation::ReadFloatValue(const char* text, float& out) const
{
    if (text)
        out = static_cast<float>(std::atof(ResolveValue(text).c_str()));
}

void SceneSubAnimation::ReadFloat2Value(const char* text, float out[2]) const
{
    if (!text)
        return;
    out[0] = out[1] = 0.0f;
    GameTools::ParseFloats(ResolveValue(text).c_str(), out, 2);
}

void SceneSubAnimation::ReadBoolValue(const char* text, bool& out) const
{
    // The text is read as a number: "1" and "2" give true, "0" gives false, and a word gives false
    // because atoi returns 0 for it.
    if (text)
        out = std::atoi(ResolveValue(text).c_str()) != 0;
}

void SceneSubAnimation::ReadInt2Value(const char* text, int32_t out[2]) const
{
    if (!text)
        return;
    out[0] = out[1] = 0;
    GameTools::ParseInts(ResolveValue(text).c_str(), out, 2);
}

void SceneSubAnimation::ReadUIntValue(const char* text, uint32_t& out) const
{
    if (text)
        out = static_cast<uint32_t>(std::strtoul(ResolveValue(text).c_str(), nullptr, 10));
}

void SceneSubAnimation::ReadStringValue(const char* text, std::string& out) const
{
    if (text)
        out = ResolveValue(text);
}

GameTools::Sprite2D* SpriteOf(const SceneSubAnimation& sub)
{
    return sub.GetLayer() ? sub.GetLayer()->GetSprite() : nullptr;
}

VelkorEngine::GUIWindow* WindowOf(const SceneSubAnimation& sub)
{
    GameTools::Sprite2D* sprite = SpriteOf(sub);
    return sprite ? sprite->GetControl() : nullptr;
}

// --- Kind makers -------------------------------------------------------------

namespace {

// Wraps a constructor in a plain function, since a constructor has no address to put in the
// factory table. The caller owns the new object.
template <class Kind>
SceneSubAnimation* Make(const SceneAnimationContext& context, int32_t kind)
{
    return new Kind(context, kind);
}

// The built-in kinds in slot order.
std::array<SubAnimationFactory, kSubAnimationKindCount>& Factories()
{
    // A function-local static is built on first use, so a factory can be replaced even during
    // another file's static initialisation.
    static std::array<SubAnimationFactory, kSubAnimationKindCount> factories{
        &Make<SceneFadeSubAnimation>,
        &Make<SceneModelSubAnimation>,
        &Make<SceneShaderSubAnimation>,
        &Make<SceneMovementSubAnimation>,
        &Make<SceneRotateSubAnimation>,
        &Make<SceneVideoSubAnimation>,
        &Make<SceneFollowMouseSubAnimation>,
        &Make<ScenePlayerSubAnimation>,
        &Make<SceneScaleSubAnimation>,
        &Make<SceneWindowSubAnimation>,
        &Make<SceneButtonSubAnimation>,
        &Make<SceneCheckBoxSubAnimation>,
        &Make<SceneSliderSubAnimation>,
        &Make<SceneScrollAreaSubAnimation>,
        &Make<SceneTextLabelSubAnimation>,
        &Make<SceneEditBoxSubAnimation>,
    };
    return factories;
}

} // namespace

// Affects layers made afterwards; existing slots keep their objects. A kind out of range is
// ignored.
void SetSubAnimationFactory(int32_t kind, SubAnimationFactory factory)
{
    if (kind >= 0 && kind < kSubAnimationKindCount)
        Factories()[kind] = factory;
}

SubAnimationFactory GetSubAnimationFactory(int32_t kind)
{
    return kind >= 0 && kind < kSubAnimationKindCount ? Factories()[kind] : nullptr;
}

// --- Layer player ------------------------------------------------------------

SceneAnimation::SceneAnimation(const SceneAnimationContext& context)
{
    const GameTools::Sprite2D* sprite = context.layer ? context.layer->GetSprite() : nullptr;
    // A layer without a sprite is treated as a plain window.
    const int32_t controlType = sprite ? sprite->controlType : GameTools::SpriteWindow;
    for (int32_t kind = 0; kind < kSubAnimationKindCount; ++kind) {
        const int32_t wanted = SubAnimationKinds[kind].controlType;
        // Kinds marked -1 pass for every layer, while a widget kind needs its own control type. A
        // SpriteButton layer thus gets kinds 0 to 9 and 10, and its slots 11 to 15 stay empty.
        if (wanted >= 0 && wanted != controlType)
            continue;
        SubAnimationFactory factory = Factories()[kind];
        if (!factory)
            continue;
        // The slot takes ownership. A factory may return null, which leaves the slot empty, hence
        // the test that follows.
        slots[kind].reset(factory(context, kind));
        // The window and widget attributes of the layer element itself apply
        // once, at load.
        if (slots[kind] && kind >= 9 && context.layer && context.layer->GetElement())
            slots[kind]->Change(context.layer->GetElement(), 0.0f, 0.0f, 0.0f, false);
    }
}

void SceneAnimation::Change(const SceneAnimationDescription& description, float clock, float offset, float delay,
                            bool instant)
{
    // Parts are applied in document order, so when two elements share a kind the later one
    // reconfigures the same slot. Slots the animation does not mention carry on as they were. A
    // part without a slot, such as "slider" on a button layer, is logged and the rest still apply.
    for (const auto& part : description.subAnimations) {
        if (part->kind >= 0 && part->kind < kSubAnimationKindCount && slots[part->kind])
            slots[part->kind]->Change(part->element, clock, offset, delay, instant);
        else
            VelkorEngine::LogErrorW(L"(SceneAnimation::Change): it's not suitable animation");
    }
}

bool SceneAnimation::IsPlayingSubAnimation(int32_t kind) const
{
    // Asking about an empty slot is fatal, whereas Change merely logs it.
    if (kind < 0 || kind >= kSubAnimationKindCount || !slots[kind])
        RaiseFatal(L"IsPlayingSubAnimation: Cannot find sub animation with type " + VelkorEngine::IntToWString(kind));
    return slots[kind]->IsPlaying();
}

// The answer holds until the slot's next Advance, so a caller that polls less than once a frame
// can miss it.
bool SceneAnimation::IsSubAnimationComplete(int32_t kind) const
{
    if (kind < 0 || kind >= kSubAnimationKindCount || !slots[kind])
        RaiseFatal(L"IsSubAnimationComplete: Cannot find sub animation with type " +
                   VelkorEngine::IntToWString(kind));
    return slots[kind]->IsCompleted();
}

// Makes blank records that hold no live values yet; SaveState or Read has to fill them. Each slot
// picks its own record type, which its SaveState and LoadState later expect. The caller owns the
// result.
SceneAnimationState* SceneAnimation::CreateState() const
{
    auto* state = new SceneAnimationState;
    for (int32_t kind = 0; kind < kSubAnimationKindCount; ++kind)
        if (slots[kind])
            state->slots[kind].reset(slots[kind]->CreateState(kind));
    return state;
}

} // namespace SceneTools
