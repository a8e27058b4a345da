/*
 * Builds one node of a scene's layer tree from its XML element, gives it a sprite with a GUI
 * window, ties it to other layers and to events, places it, and copies its state to and from a
 * record that can go to a file. Construction just reads attributes and joins the parent;
 * CreateSprite has to follow before there is a window, parents first, because a child takes its
 * parent window from the parent's sprite. Hover and enabled state go through the window of
 * GetTestWindow, which another layer may supply, while position and visibility stay with the
 * layer's own window. Snapping and child layout compute from the window sizes at the moment of the
 * call, so a later size change needs another call.
 */
#include "scene_tools/player/SceneLayer.h"

#include "engine/core/ClickReceivers.h"
#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/render/Camera.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/loader/SceneLoader.h"
#include "scene_tools/player/SceneEvents.h"
#include "scene_tools/player/SceneLayerContainer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace SceneTools {

using VelkorEngine::GUIWindow;
using VelkorEngine::RaiseFatal;
using VelkorEngine::ToWide;
using VelkorEngine::Vector2;

namespace {

// The position of the word in its table is the returned code, so both tables must stay in the
// order of the Snap constants. The two axes share those codes: "right" and "bottom" both give 2. A
// null element or absent attribute gives SnapNone, and any other spelling, including a different
// case, is fatal.
int32_t ReadSnap(const XMLNodeA* element, const char* attribute, bool horizontal)
{
    const char* value = element ? element->GetAttribute(attribute) : nullptr;
    if (!value)
        return SnapNone;
    static const char* const kHorizontal[] = {"none", "left", "right", "left_absolute", "right_absolute", "center"};
    static const char* const kVertical[] = {"none", "top", "bottom", "top_absolute", "bottom_absolute", "center"};
    const char* const* words = horizontal ? kHorizontal : kVertical;
    for (int32_t code = 0; code < 6; ++code)
        if (std::string(value) == words[code])
            return code;
    // No return follows, so the function relies on RaiseFatal not coming back.
    RaiseFatal(std::wstring(horizontal ? L"Wrong value for attribute hsnap=\"" : L"Wrong value for attribute vsnap=\"") +
               ToWide(value) + L"\"");
}

// Gives 0 while there is no GUI manager or camera; top_absolute then puts the layer at minus its
// own height.
float VirtualHeight()
{
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    return gui && gui->GetCamera() ? gui->GetCamera()->height2D : 0.0f;
}

} // namespace

// --- State record ------------------------------------------------------------

SceneLayerState::SceneLayerState() = default;
SceneLayerState::~SceneLayerState() = default;

// The fields carry no tags, so their order here is the format and Read must follow it step for
// step. The animation part comes last with no marker telling whether it is present.
void SceneLayerState::Write(VelkorEngine::FileBinary& file) const
{
    using namespace VelkorEngine;
    WriteCountedString(file, name);
    WriteF32(file, clock);
    WriteF32(file, alpha);
    WriteBool(file, visible);
    WriteBool(file, enabled);
    WriteF32(file, position[0]);
    WriteF32(file, position[1]);
    WriteF32(file, scale[0]);
    WriteF32(file, scale[1]);
    WriteCountedString(file, cursor);
    for (float c : color)
        WriteF32(file, c);
    WriteI32(file, height);
    WriteBool(file, flipped);
    WriteF32(file, angle);
    WriteF32(file, pivot[0]);
    WriteF32(file, pivot[1]);
    WriteCountedString(file, childSceneState);
    if (animation)
        animation->Write(file);
}

// The record must be prepared before reading: name has to hold the expected layer name, and
// animation has to exist exactly when it did on writing, or whatever follows in the file is read
// from the wrong place.
void SceneLayerState::Read(VelkorEngine::FileBinary& file)
{
    using namespace VelkorEngine;
    const std::string readName = ReadCountedString(file);
    // Checked before any other field is touched, so a record for another layer leaves this one
    // unchanged.
    if (readName != name)
        throw FileError(L"Can't load layer '" + ToWide(name) + L"' state - wrong name '" + ToWide(readName) + L"'");
    clock = ReadFiniteF32(file);
    alpha = ReadFiniteF32(file);
    visible = ReadBool(file);
    enabled = ReadBool(file);
    position[0] = ReadFiniteF32(file);
    position[1] = ReadFiniteF32(file);
    scale[0] = ReadFiniteF32(file);
    scale[1] = ReadFiniteF32(file);
    cursor = ReadCountedString(file);
    for (float& c : color)
        c = ReadFiniteF32(file);
    height = ReadI32(file);
    flipped = ReadBool(file);
    angle = ReadFiniteF32(file);
    pivot[0] = ReadFiniteF32(file);
    pivot[1] = ReadFiniteF32(file);
    childSceneState = ReadCountedString(file);
    if (animation)
        animation->Read(file);
}

// --- Layer -------------------------------------------------------------------

SceneLayer::SceneLayer(SceneLayer* parent, const std::string& layerPath, const XMLNodeA* layerElement,
                       const GameTools::DataKeeper* catalogue, GUIWindow* window, int32_t base)
    : path(layerPath), element(layerElement), resources(catalogue), parentWindow(window), parentLayer(parent),
      baseLayer(base)
{
    if (element) {
        if (const char* value = element->GetAttribute("cursor"))
            cursor = value;
        // Text that is not a number counts as 0, so "true" leaves the flag false.
        if (const char* value = element->GetAttribute("camera_ignored"))
            cameraIgnored = std::atoi(value) != 0;
    }
    hsnap = ReadSnap(element, "hsnap", true);
    vsnap = ReadSnap(element, "vsnap", false);
    childrenHsnap = ReadSnap(element, "children_hsnap", true);
    childrenVsnap = ReadSnap(element, "children_vsnap", false);
    // Joined to the parent only once nothing can fail any more.
    if (parentLayer)
        parentLayer->children.push_back(this);
}

SceneLayer::~SceneLayer()
{
    // Released by hand so that the animation goes before the sprite whatever the order in which
    // the members are declared.
    animation.reset();
    sprite.reset();
}

void SceneLayer::CreateSprite()
{
    name = element ? element->GetName() : "";
    sprite = std::make_unique<GameTools::Sprite2D>(element, resources);
    sprite->name = path;
    // The parent's own window wins over the one given to the constructor, which remains in use for
    // a root layer or a parent without a sprite.
    if (parentLayer && parentLayer->sprite)
        parentWindow = parentLayer->GetWindow();
    sprite->SetParentWindow(parentWindow);
    if (GUIWindow* window = GetWindow()) {
        // Uses the base layer alone; height enters through Depth() when a state is loaded.
        window->SetLayer(baseLayer);
        window->visible = true;
        window->UpdateVisible();
    }
}

// Lets another layer's window stand in for this one in hover and enabled handling. The pointer is
// fetched once, so the named layer needs its sprite by now; without one the pointer is null and
// GetTestWindow falls back to this layer's own window.
void SceneLayer::BindExternalSelection(SceneLayerContainer& container)
{
    const char* value = element ? element->GetAttribute("external_selection") : nullptr;
    if (!value)
        return;
    SceneLayer* found = container.FindLayer(path, value);
    if (!found)
        RaiseFatal(L"Layer '" + ToWide(path) + L"': Cannot set selection layer with name '" + ToWide(value) + L"'!");
    replacementWindow = found->GetWindow();
    // There is a single back link, so if two layers name the same selection layer, the later call
    // takes it over.
    found->selectionOwner = this;
}

// Reads names separated by '|', as in "a|b", looks each up as a child of the maps element, and
// subscribes this layer to the event of every entry with the animation to be used. An unknown map
// or animation is fatal, while an unknown event is created.
void SceneLayer::SubscribeToMaps(SceneEventManager& events, const SceneAnimationContainer& animations,
                                 const XMLNodeA* maps)
{
    const char* value = element ? element->GetAttribute("maps") : nullptr;
    if (!value)
        return;
    std::string text = value;
    // Done before the split so that stray characters from the XML layout do not end up in a map
    // name and make its lookup fail.
    VelkorEngine::RemoveNonGraphicChars(text);
    std::vector<std::string> names;
    VelkorEngine::Split('|', text, names);
    for (const std::string& mapName : names) {
        const XMLNodeA* map = maps ? maps->GetChild(mapName.c_str()) : nullptr;
        if (!map)
            RaiseFatal(L"Layer '" + ToWide(name) + L"': Cannot find map '" + ToWide(mapName) + L"'!");
        for (const XMLNodeA* entry : map->GetChildren()) {
            // Nodes that are not elements have no attributes to offer and would otherwise end in
            // the fatal error below.
            if (!IsElement(entry))
                continue;
            const char* animationName = entry->GetAttribute("animation");
            const char* eventName = entry->GetAttribute("event");
            if (!animationName || !eventName)
                RaiseFatal(L"Wrong map!");
            SceneEvent* event = events.FindEvent(eventName);
            // Created on demand, so a map may mention an event before anything else has registered
            // it.
            if (!event)
                event = events.CreateEvent(eventName);
            const SceneAnimationDescription* description = animations.FindAnimation(animationName);
            if (!description)
                RaiseFatal(L"Subscribing layer '" + ToWide(name) + L"': Unknown animation: " + ToWide(animationName));
            // Both values stay zero when the entry has no start_time.
            float delays[2] = {0.0f, 0.0f};
            if (const char* start = entry->GetAttribute("start_time"))
                GameTools::ParseFloats(start, delays, 2);
            event->Subscribe(this, description, delays[0], delays[1]);
        }
    }
}

GUIWindow* SceneLayer::GetWindow() const
{
    return sprite ? sprite->GetControl() : nullptr;
}

// The window that hover and enabled handling should use: the bound selection window if there is
// one, otherwise the layer's own.
GUIWindow* SceneLayer::GetTestWindow() const
{
    return replacementWindow ? replacementWindow : GetWindow();
}

bool SceneLayer::IsMouseOver() const
{
    const GUIWindow* window = GetTestWindow();
    return window && window->hover;
}

void SceneLayer::NoteClickTaken() const
{
    const GUIWindow* window = GetWindow();
    // The window's address identifies the receiver; a layer without a window passes its own
    // address, so the identity is never null.
    VelkorEngine::ClickReceivers::Note(window != nullptr ? static_cast<const void*>(window) : this, "layer " + path);
}

// With an external selection bound, this switches the other layer's window and leaves the flag of
// this layer's own window alone.
void SceneLayer::SetEnabled(bool enabled)
{
    if (GUIWindow* window = GetTestWindow()) {
        window->enabled = enabled;
        window->UpdateEnabled();
    }
}

// Spreads the children in one row with equal gaps between them and at both ends. In a window 300
// wide, children of 60 and 90 leave 150 for three gaps of 50, so they start at x 50 and 160.
void SceneLayer::LayoutChildren()
{
    if (childrenHsnap != SnapCenter)
        return;
    GUIWindow* own = GetWindow();
    if (!own)
        return;
    std::vector<GUIWindow*> taking;
    float widths = 0.0f;
    for (SceneLayer* child : children) {
        GUIWindow* window = child->GetWindow();
        GUIWindow* test = child->GetTestWindow();
        // Tests the effective flags, enabled on the test window and visible on the own one. A
        // child that fails takes no room and keeps its old position.
        if (!window || !test || !test->effectiveEnabled || !window->effectiveVisible)
            continue;
        taking.push_back(window);
        widths += window->size.x;
    }
    // The extra one counts the gap at the far end and also keeps the divisor above zero when no
    // child takes part. Children wider than the window give a negative gap: 360 in 300 with two
    // children gives -20, so they overlap and stick out at both ends.
    const float gap = (own->size.x - widths) / static_cast<float>(taking.size() + 1);
    float x = gap;
    for (GUIWindow* window : taking) {
        window->SetPosition(Vector2{x, (own->size.y - window->size.y) * 0.5f});
        x += window->size.x + gap;
    }
}

// Handles the two axes independently, changing one coordinate and passing the other back as it
// was. The plain words are relative to the parent window, the absolute ones to the screen area.
void SceneLayer::ApplySnapping()
{
    if (!sprite || (hsnap == SnapNone && vsnap == SnapNone))
        return;
    GUIWindow* own = GetWindow();
    const float w = own ? own->size.x : 0.0f;
    const float h = own ? own->size.y : 0.0f;
    GUIWindow* parent = parentLayer ? parentLayer->GetWindow() : nullptr;
    // A parent without a window counts as size zero, so the snaps that need its size end in the
    // fatal messages below instead of misplacing the layer.
    const float pw = parent ? parent->size.x : 0.0f;
    const float ph = parent ? parent->size.y : 0.0f;
    auto failWidth = [&](const wchar_t* word) {
        RaiseFatal(std::wstring(L"hsnap=\"") + word + L"\" failed! Layer: '" + ToWide(path) +
                   L"', parent layer zero width");
    };
    auto failHeight = [&](const wchar_t* word) {
        RaiseFatal(std::wstring(L"vsnap=\"") + word + L"\" failed! Layer: '" + ToWide(path) +
                   L"', parent layer zero height");
    };

    if (hsnap != SnapNone) {
        // A root layer has no parent to align with, so it may use just the absolute words.
        if ((hsnap == SnapLeft || hsnap == SnapRight || hsnap == SnapCenter) && !parentLayer)
            RaiseFatal(L"Cannot hsnap root layer '" + ToWide(path) + L"'!!!");
        Vector2 p = sprite->GetPosition();
        Vector2 a = sprite->GetAbsolutePosition();
        VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
        switch (hsnap) {
        case SnapLeft:
            sprite->SetPosition(Vector2{0.0f, p.y});
            break;
        case SnapRight:
            if (pw == 0.0f)
                failWidth(L"right");
            // With a parent 200 wide and a layer 50 wide, x becomes 150.
            sprite->SetPosition(Vector2{pw - w, p.y});
            break;
        case SnapLeftAbsolute:
            sprite->SetAbsolutePosition(Vector2{gui ? gui->GetLeft() : 0.0f, a.y});
            break;
        case SnapRightAbsolute:
            sprite->SetAbsolutePosition(Vector2{(gui ? gui->GetRight() : 0.0f) - w, a.y});
            break;
        case SnapCenter:
            if (pw == 0.0f)
                failWidth(L"center");
            sprite->SetPosition(Vector2{(pw - w) * 0.5f, p.y});
            break;
        default:
            break;
        }
    }
    if (vsnap != SnapNone) {
        if ((vsnap == SnapLeft || vsnap == SnapRight || vsnap == SnapCenter) && !parentLayer)
            RaiseFatal(L"Cannot vsnap root layer '" + ToWide(path) + L"'!!!");
        // Read again after the horizontal step, so that p.x and a.x already hold the snapped value
        // and are not undone here.
        Vector2 p = sprite->GetPosition();
        Vector2 a = sprite->GetAbsolutePosition();
        switch (vsnap) {
        case SnapLeft: // top
            if (ph == 0.0f)
                failHeight(L"top");
            // The y axis grows upwards, so top is the far edge: a parent 100 high and a layer 30
            // high give y 70, while bottom is 0.
            sprite->SetPosition(Vector2{p.x, ph - h});
            break;
        case SnapRight: // bottom
            sprite->SetPosition(Vector2{p.x, 0.0f});
            break;
        case SnapLeftAbsolute: // top_absolute
            sprite->SetAbsolutePosition(Vector2{a.x, VirtualHeight() - h});
            break;
        case SnapRightAbsolute: // bottom_absolute
            sprite->SetAbsolutePosition(Vector2{a.x, 0.0f});
            break;
        case SnapCenter:
            if (ph == 0.0f)
                failHeight(L"center");
            sprite->SetPosition(Vector2{p.x, (ph - h) * 0.5f});
            break;
        default:
            break;
        }
    }
}

// Values that come from a missing sprite or window are not written, so the record keeps what it
// held for them.
void SceneLayer::SaveState(SceneLayerState& state) const
{
    const GUIWindow* window = GetWindow();
    state.name = name;
    state.clock = clock;
    if (sprite) {
        state.alpha = sprite->GetAlpha();
        const Vector2 p = sprite->GetPosition();
        state.position[0] = p.x;
        state.position[1] = p.y;
        state.scale[0] = sprite->scale.x;
        state.scale[1] = sprite->scale.y;
        for (int i = 0; i < 4; ++i)
            state.color[i] = sprite->color[i];
        state.flipped = sprite->mirroredLeftRight;
        state.angle = sprite->angle;
        state.pivot[0] = sprite->pivot.x;
        state.pivot[1] = sprite->pivot.y;
    }
    if (window) {
        state.visible = window->visible;
        state.enabled = window->enabled;
    }
    state.cursor = cursor;
    state.height = height;
    state.childSceneState = childSceneState;
    if (animation && state.animation)
        for (int32_t kind = 0; kind < kSubAnimationKindCount; ++kind)
            if (animation->GetSlots()[kind] && state.animation->slots[kind])
                animation->GetSlots()[kind]->SaveState(*state.animation->slots[kind]);
}

int32_t SceneLayer::Depth() const
{
    // Added in 64 bits and then clamped, so extreme values stop at the limit instead of wrapping
    // round: 2147483000 plus 1000 gives 2147483647.
    const int64_t depth = int64_t(baseLayer) + int64_t(height);
    return int32_t(std::clamp<int64_t>(depth, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void SceneLayer::LoadState(const SceneLayerState& state)
{
    name = state.name;
    clock = state.clock;
    GUIWindow* window = GetWindow();
    if (window) {
        window->visible = state.visible;
        // The flag is set first because the update call works from it; the enabled pair below
        // follows the same order.
        window->UpdateVisible();
        window->enabled = state.enabled;
        window->UpdateEnabled();
    }
    if (sprite) {
        sprite->SetAlpha(state.alpha);
        sprite->SetPosition(Vector2{state.position[0], state.position[1]});
        sprite->SetScale(state.scale[0], state.scale[1]);
    }
    cursor = state.cursor;
    if (sprite)
        sprite->SetColor(state.color[0], state.color[1], state.color[2], state.color[3]);
    // Must be set before Depth() is called, which adds it to the base layer.
    height = state.height;
    if (window)
        window->SetLayer(Depth());
    // Mirrored whenever the saved flag differs, so an unflipped state also
    // undoes a flip made since.
    if (sprite && window && state.flipped != sprite->mirroredLeftRight) {
        // The flip is relative to the present state, so it runs on a difference alone, and the
        // sprite's flag is then brought into line for the next comparison.
        window->FlipHorizontal();
        sprite->mirroredLeftRight = state.flipped;
    }
    if (sprite)
        sprite->SetRotation(Vector2{state.pivot[0], state.pivot[1]}, state.angle);
    childSceneState = state.childSceneState;
    if (animation && state.animation)
        for (int32_t kind = 0; kind < kSubAnimationKindCount; ++kind)
            if (animation->GetSlots()[kind] && state.animation->slots[kind])
                animation->GetSlots()[kind]->LoadState(*state.animation->slots[kind]);
}

} // namespace SceneTools
