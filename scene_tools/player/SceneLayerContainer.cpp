/*
 * Builds a scene's layers from its element tree, gives them paths and drawing depths, and then
 * serves look-ups, hit tests, hovering, per-frame playing and saved states over them. Loading has
 * a fixed order: the constructor makes the layers, FinishLoading gives them sprites and then
 * animation players, and BindMaps subscribes them to events. The layers vector keeps load order,
 * parents before children, and owns the layers; the maps and side lists hold plain pointers to
 * them. Hovering goes through one process-wide list, which scenes fill in UpdateHoverList and
 * which CurrentFront brings up to date before it answers.
 */
#include "scene_tools/player/SceneLayerContainer.h"
#include "engine/core/FrameTime.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUISlider.h"
#include "engine/gui/GUIWindow.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/loader/SceneLoader.h"
#include "scene_tools/player/ScenePlayer.h"

#include <algorithm>
#include <cstdlib>

namespace SceneTools {

using VelkorEngine::GUIManager;
using VelkorEngine::GUIWindow;
using VelkorEngine::RaiseFatal;
using VelkorEngine::ToWide;
using VelkorEngine::Vector2;

namespace {

} // namespace

// --- Hover list --------------------------------------------------------------

SceneHoverList& SceneHoverList::Instance()
{
    static SceneHoverList list;
    return list;
}

void SceneHoverList::RemovePlayer(const ScenePlayer* player)
{
    // erase returns the iterator after the removed entry, so the walk goes on safely while entries
    // leave the map.
    for (auto it = entries.begin(); it != entries.end();)
        it = it->second.second == player ? entries.erase(it) : std::next(it);
    std::erase_if(passes, [player](const Pass& pass) { return pass.player == player; });
}

void SceneHoverList::BeginPass(ScenePlayer* player, Vector2 pointer)
{
    // Taking the old record out before adding the new one keeps a single record per player and
    // puts this player last, which is what keeps the passes in least-recent-first order.
    RemovePlayer(player);
    passes.push_back({player, pointer});
}

void SceneHoverList::Set(int32_t absoluteLayer, SceneLayer* layer, ScenePlayer* player)
{
    // A depth with no entry yet gets one with null pointers here; the null player marks it as
    // free, so the tests below let it be taken.
    std::pair<SceneLayer*, ScenePlayer*>& entry = entries[-absoluteLayer];
    // Outside a catch-up the latest caller wins the depth. During one, the entry stays only if its
    // player is another scene that is not in catchingUp, meaning its pass already used the current
    // pointer. A scene still listed in catchingUp can be overwritten, since its entry may be out
    // of date.
    const bool keep = entry.second != nullptr && entry.second != player && !catchingUp.empty() &&
                      std::find(catchingUp.begin(), catchingUp.end(), entry.second) == catchingUp.end();
    if (!keep)
        entry = {layer, player};
}

std::pair<SceneLayer*, ScenePlayer*> SceneHoverList::CurrentFront()
{
    const GUIManager* gui = GUIManager::instance;
    // A pass made while catching up may ask again: it is answered from the
    // entries as they stand.
    if (gui == nullptr || !catchingUp.empty())
        return Front();
    const Vector2 pointer = gui->GetCursorPosition();
    // The stale players are gathered first because a refresh can start a new pass, and BeginPass
    // erases and appends in the very vector being walked here.
    std::vector<ScenePlayer*> stale;
    for (const Pass& pass : passes)
        if (pass.pointer.x != pointer.x || pass.pointer.y != pointer.y)
            stale.push_back(pass.player);
    if (stale.empty())
        return Front();
    // A non-empty catchingUp does two jobs: it makes a nested CurrentFront answer at once instead
    // of recursing, and it tells Set which scenes' entries may be replaced.
    catchingUp.assign(stale.begin(), stale.end());
    // The guard empties the list on leaving, also when a refresh throws. Left filled, it would
    // stop later questions from refreshing stale scenes.
    struct Done {
        std::vector<const ScenePlayer*>& list;
        ~Done() { list.clear(); }
    } done{catchingUp};
    for (ScenePlayer* player : stale)
        player->RefreshHover();
    return Front();
}

SceneLayer* GetLayerUnderCursor(const ScenePlayer* player)
{
    const auto [layer, owner] = SceneHoverList::Instance().CurrentFront();
    return owner == player ? layer : nullptr;
}

// --- State -------------------------------------------------------------------

void SceneLayerContainerState::Write(VelkorEngine::FileBinary& file) const
{
    // The layers are written back to back in container order, so the reader must hold the same
    // layers in the same order.
    for (const auto& layer : layers)
        layer->Write(file);
}

void SceneLayerContainerState::Read(VelkorEngine::FileBinary& file)
{
    // Reads into records that must exist already, with their names set, as CreateState makes them;
    // the number of records decides how much is read.
    for (auto& layer : layers)
        layer->Read(file);
}

// --- Container ---------------------------------------------------------------

SceneLayerContainer::SceneLayerContainer(const GUITools::GUITextTool* textTool, const XMLNodeA* root,
                                         const GameTools::DataKeeper* catalogue, SceneVariableManager* store,
                                         GUIWindow* parentWindow)
    : resources(catalogue), texts(textTool), variables(store)
{
    // Without a GUI both windows stay null, and the code below tests for that. The overlay is a
    // child of the root window, so it moves along with the layers.
    if (GUIManager* gui = GUIManager::instance) {
        layerRootWindow = gui->CreateEmptyWindow(parentWindow);
        overlayWindow = gui->CreateEmptyWindow(layerRootWindow);
    }
    // The destructor does not run for an object whose constructor throws, so the windows have to
    // be destroyed here. The layers go first because they were given the root window as their
    // parent.
    try {
        LoadLayers(root);
    } catch (...) {
        // A scene that fails to load leaves nothing behind in the GUI.
        layers.clear();
        VelkorEngine::DestroyGUIWindow(overlayWindow);
        VelkorEngine::DestroyGUIWindow(layerRootWindow);
        throw;
    }
}

SceneLayerContainer::~SceneLayerContainer()
{
    // The plain pointers to layers are dropped around the destruction of the layers themselves,
    // and the windows go only after the layers placed under them, the overlay before the root that
    // holds it.
    frontOnlyButtons.clear();
    layers.clear();
    topLayers.clear();
    VelkorEngine::DestroyGUIWindow(overlayWindow);
    VelkorEngine::DestroyGUIWindow(layerRootWindow);
    layersByPath.clear();
    slidersByPath.clear();
}

void SceneLayerContainer::LoadLayers(const XMLNodeA* root)
{
    const XMLNodeA* section = root ? root->GetChild("layers") : nullptr;
    if (!section)
        RaiseFatal(L"(SceneLayerContainer::LoadLayers): node '" + ToWide(root ? root->GetName() : "") +
                   L"doesn't have child 'layers'");
    float offset[2] = {0.0f, 0.0f};
    if (const char* value = section->GetAttribute("offset"))
        GameTools::ParseFloats(value, offset, 2);
    // The offset moves all layers at once through their common root window.
    if (layerRootWindow)
        layerRootWindow->SetPosition(Vector2{offset[0], offset[1]});
    int32_t counter = 0;
    // The call for the section itself has depth 0 and makes no layer; it only walks the children.
    // The counter comes back as the last depth number given out.
    LoadLayerTree(section, nullptr, "", layerRootWindow, 0, counter, 0);
    if (overlayWindow) {
        // The counter is the highest number used, so counter + 2 puts the overlay above the layers
        // as loaded. Taking the offset off again leaves the overlay where it would be without one.
        overlayWindow->SetLayer(counter + 2);
        overlayWindow->SetPosition(Vector2{overlayWindow->position.x - offset[0], overlayWindow->position.y - offset[1]});
    }
}

// Makes the layer for an element and then its children, depth first. The counter runs through the
// whole tree, while base is its value at the first sibling, so a layer's number is relative to its
// siblings. With A holding a and b, followed by B, the counter goes 1, 2, 3, 4 and the layers get
// A 1, a 1, b 2, B 4: B leaves room for everything inside A.
void SceneLayerContainer::LoadLayerTree(const XMLNodeA* element, SceneLayer* parent, const std::string& parentPath,
                                        GUIWindow* window, int32_t base, int32_t& counter, int depth)
{
    // Bounds the recursion, so that an extremely nested scene ends in an error and not in an
    // exhausted stack.
    if (depth > MaxDepth)
        RaiseFatal(L"(SceneLayerContainer::LoadLayers): layer '" + ToWide(parentPath) + L"' is nested too deeply");
    std::string path = parentPath;
    if (depth > 0) {
        path += element->GetName();
        // The path is reserved before the layer is built, so a duplicate is found without creating
        // anything. If the layer's constructor throws, the reservation is taken back and no null
        // entry stays in the map.
        auto [entry, added] = layersByPath.try_emplace(path, nullptr);
        if (!added)
            throw VelkorEngine::Error(L"Duplicate layer found '" + ToWide(path) + L"'!");
        std::unique_ptr<SceneLayer> layer;
        try {
            layer = std::make_unique<SceneLayer>(parent, path, element, resources, window, counter - base + 1);
        } catch (...) {
            layersByPath.erase(entry);
            throw;
        }
        SceneLayer* made = layer.get();
        entry->second = made;
        if (!parent)
            topLayers.push_back(made);
        layers.push_back(std::move(layer));
        parent = made;
        path += "/";
    }
    // Taken before the loop raises the counter, so the first child gets number 1 unless it has
    // extra height.
    const int32_t childBase = counter + 1;
    for (const XMLNodeA* child : element->GetChildren()) {
        if (!IsElement(child))
            continue;
        counter += 1;
        // Extra height is added before the layer is made, so it raises this layer and whatever is
        // loaded after it.
        if (const char* extra = child->GetAttribute("extra_height"))
            counter += static_cast<int32_t>(std::atoi(extra));
        LoadLayerTree(child, parent, path, window, childBase, counter, depth + 1);
    }
}

// Runs in two passes because the second needs results of the first for all layers: sliders and
// buttons are recognised by their windows, and binding a selection may involve another layer. The
// position is kept in a member, so a repeated call goes on from where it stood, and one made after
// the end changes nothing and returns true.
bool SceneLayerContainer::FinishLoading()
{
    if (!firstPassDone) {
        for (; loadingPosition < layers.size(); ++loadingPosition)
            layers[loadingPosition]->CreateSprite();
        firstPassDone = true;
        loadingPosition = 0;
    }
    for (; loadingPosition < layers.size(); ++loadingPosition) {
        SceneLayer& layer = *layers[loadingPosition];
        SceneAnimationContext context{this, texts, resources, variables, &layer};
        layer.SetAnimation(std::make_unique<SceneAnimation>(context));
        layer.BindExternalSelection(*this);
        if (auto* slider = dynamic_cast<VelkorEngine::GUISlider*>(layer.GetWindow()))
            slidersByPath[layer.GetPath()] = slider;
        if (auto* button = dynamic_cast<VelkorEngine::GUIButton*>(layer.GetWindow()))
            button->clickName = "button " + layer.GetPath();
        const char* frontOnly = layer.GetElement() ? layer.GetElement()->GetAttribute("front_only") : nullptr;
        if (frontOnly != nullptr && std::atoi(frontOnly) != 0) {
            if (auto* button = dynamic_cast<VelkorEngine::GUIButton*>(layer.GetWindow())) {
                // Hands the decision about the pointer to SettleFrontOnlyButtons, which goes
                // through this list. Only layers whose window is a button enter it.
                button->settledByOwner = true;
                frontOnlyButtons.push_back(&layer);
            }
        }
    }
    return loadingPosition >= layers.size();
}

void SceneLayerContainer::BindMaps(const XMLNodeA* root, SceneEventManager& events,
                                   const SceneAnimationContainer& animations)
{
    const XMLNodeA* maps = root ? root->GetChild("maps") : nullptr;
    for (const auto& layer : layers)
        layer->SubscribeToMaps(events, animations, maps);
}

// Resolves a path against the layer at basePath. An empty base means an exact look-up. Otherwise a
// leading "/" starts at the top, "./" goes into the base layer, and anything else is relative to
// the base's parent: from "a/b", "c" gives "a/c" and "./c" gives "a/b/c". The result is null when
// no layer has that path.
SceneLayer* SceneLayerContainer::FindLayer(const std::string& basePath, const std::string& path) const
{
    if (basePath.empty()) {
        auto it = layersByPath.find(path);
        return it != layersByPath.end() ? it->second : nullptr;
    }
    std::string full;
    if (!path.empty() && path[0] == '/') {
        full = path.substr(1);
    } else if (path.size() >= 2 && path[0] == '.' && path[1] == '/') {
        // Only the dot is cut off; the slash that stays joins the two parts.
        full = basePath + path.substr(1);
    } else {
        const std::size_t slash = basePath.rfind('/');
        full = slash != std::string::npos ? basePath.substr(0, slash) + "/" + path : path;
    }
    for (;;) {
        // Each round removes one ".." with the name before it: in "a/b/../c" the dots are at 4,
        // the slash before "b" at 1, and five characters go, leaving "a/c". With no earlier slash
        // the start is cut, so "b/../c" becomes "c". Dots at the very start have nothing to remove
        // and end the loop.
        const std::size_t dots = full.find("..");
        if (dots == std::string::npos || dots < 2)
            break;
        const std::size_t slash = full.rfind('/', dots - 2);
        if (slash != std::string::npos)
            full.erase(slash, dots + 2 - slash);
        else
            full.erase(0, std::min(full.size(), dots + 3));
    }
    auto it = layersByPath.find(full);
    return it != layersByPath.end() ? it->second : nullptr;
}

std::size_t SceneLayerContainer::FindLayersByName(const std::string& layerName, std::vector<SceneLayer*>& out) const
{
    // The caller's old contents are dropped, so the returned count equals the size of the list,
    // which is in load order.
    out.clear();
    for (const auto& layer : layers)
        if (layer->GetName() == layerName)
            out.push_back(layer.get());
    return out.size();
}

std::size_t SceneLayerContainer::FindLayersByPathSubstring(const std::string& text,
                                                           std::vector<SceneLayer*>& out) const
{
    out.clear();
    for (const auto& layer : layers)
        if (layer->GetPath().find(text) != std::string::npos)
            out.push_back(layer.get());
    return out.size();
}

SceneLayer* SceneLayerContainer::GetLayerAtPoint(Vector2 point) const
{
    // Walks from the last loaded layer to the first, so children are tried before their parent.
    // Heights set later do not change this order.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        SceneLayer& layer = **it;
        const GUIWindow* window = layer.GetTestWindow();
        if (!window || !window->effectiveEnabled)
            continue;
        if (!window->IsPointInside(point))
            continue;
        // The sprite's mask is asked only when the layer is tested by its own window; a
        // replacement window has another shape, to which this mask does not apply.
        if (!layer.GetReplacementWindow() && layer.GetSprite() && layer.GetSprite()->GetTexturePack() &&
            !layer.GetSprite()->HitTestMask(point))
            continue;
        return &layer;
    }
    return nullptr;
}

void SceneLayerContainer::UpdateHoverList(ScenePlayer* player)
{
    SceneHoverList& list = SceneHoverList::Instance();
    // The pass is made for the pointer of the GUI's input pass of this frame,
    // whose hit test set the flags read below.
    if (player != nullptr && GUIManager::instance != nullptr)
        list.BeginPass(player, GUIManager::instance->GetCursorPosition());
    else
        list.RemovePlayer(player);
    anyHovered = false;
    // At an equal depth a later Set by the same player replaces the earlier one, so in this
    // backward walk the layer loaded first keeps the place.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        SceneLayer& layer = **it;
        const GUIWindow* test = layer.GetTestWindow();
        const GUIWindow* own = layer.GetWindow();
        if (!test || !own || !test->hover || !test->effectiveEnabled)
            continue;
        // Hovering is tested on the replacement window if there is one, but the entry is filed at
        // the depth of the layer's own window and names the selection owner when another layer
        // shows the selection.
        SceneLayer* shown = layer.GetSelectionOwner() ? layer.GetSelectionOwner() : &layer;
        list.Set(own->GetAbsoluteLayer(), shown, player);
        anyHovered = true;
    }
}

void SceneLayerContainer::SettleFrontOnlyButtons(const ScenePlayer* player) const
{
    if (frontOnlyButtons.empty())
        return;
    // With input turned off front is null, so the loop below settles every listed button as not
    // under the pointer instead of leaving an old answer standing.
    const SceneLayer* front = acceptsInput ? GetLayerUnderCursor(player) : nullptr;
    for (SceneLayer* layer : frontOnlyButtons) {
        bool counts = false;
        // Climbs from the front-most layer through its parents: with "panel/ok/icon" in front, a
        // button at "panel/ok" counts, while its sibling "panel/no" does not.
        for (const SceneLayer* at = front; at != nullptr && !counts; at = at->GetParentLayer())
            counts = at == layer;
        if (auto* button = dynamic_cast<VelkorEngine::GUIButton*>(layer->GetWindow()))
            button->Settle(counts);
    }
}

std::string SceneLayerContainer::GetCursorName() const
{
    // Asks for the front-most layer of all scenes, so the cursor can come from a layer of another
    // scene; the default serves only when nothing is hovered.
    if (SceneLayer* front = SceneHoverList::Instance().CurrentFront().first)
        return front->GetCursor();
    return defaultCursor;
}

void SceneLayerContainer::Advance()
{
    const float step = VelkorEngine::CurrentFrameTime();
    for (const auto& owned : layers) {
        SceneLayer& layer = *owned;
        // The clock moves first, as the slots are played to its new value. Layout and snapping
        // follow the slots, so they work on what the animations did this frame. Parents come
        // before their children in this order.
        layer.AdvanceClock(step);
        if (layer.GetAnimation())
            for (auto& slot : layer.GetAnimation()->GetSlots())
                if (slot && !slot->IsNotSetUp())
                    slot->Advance(layer.GetClock());
        layer.LayoutChildren();
        layer.ApplySnapping();
    }
}

// Reaches only slots that are set up at this moment; the layers' own clocks are not touched.
void SceneLayerContainer::SetPaused(bool paused)
{
    for (const auto& layer : layers)
        if (layer->GetAnimation())
            for (auto& slot : layer->GetAnimation()->GetSlots())
                if (slot && !slot->IsNotSetUp())
                    slot->SetPaused(paused);
}

void SceneLayerContainer::SetCamera(VelkorEngine::Camera* newCamera)
{
    camera = newCamera;
    GUIManager* gui = GUIManager::instance;
    // A layer that ignores the camera gets the GUI's camera, or the given one when there is no
    // GUI. The pointer is kept but not owned.
    for (const auto& layer : layers)
        if (GUIWindow* window = layer->GetWindow())
            window->SetCamera(layer->IsCameraIgnored() && gui ? gui->GetCamera() : camera);
}

// The map is filled in FinishLoading, so a query before that fails like one for an unknown path.
// The code after the check relies on RaiseFatal not returning.
VelkorEngine::GUISlider* SceneLayerContainer::FindSlider(const std::string& path) const
{
    auto it = slidersByPath.find(path);
    if (it == slidersByPath.end())
        RaiseFatal(L"SceneLayerContainer::GetSliderTick: Cannot find slider '" + ToWide(path) + L"'!");
    return it->second;
}

std::string SceneLayerContainer::GetSliderTick(const std::string& path) const
{
    return VelkorEngine::UIntToString(FindSlider(path)->index);
}

std::string SceneLayerContainer::GetSliderTickCount(const std::string& path) const
{
    return VelkorEngine::UIntToString(FindSlider(path)->positionCount);
}

// Makes an unfilled state of the right shape, which the caller owns: one record per layer in
// container order, with the name that reading will compare. Call SaveState to put the values in.
SceneLayerContainerState* SceneLayerContainer::CreateState() const
{
    auto* state = new SceneLayerContainerState;
    for (const auto& layer : layers) {
        auto record = std::make_unique<SceneLayerState>();
        record->name = layer->GetName();
        // A layer without a player gets an empty animation state, so the record does not depend on
        // FinishLoading having run.
        record->animation.reset(layer->GetAnimation() ? layer->GetAnimation()->CreateState() : new SceneAnimationState);
        state->layers.push_back(std::move(record));
    }
    return state;
}

void SceneLayerContainer::SaveState(SceneLayerContainerState& state) const
{
    // Records and layers are paired by position alone, so a different count means the state was
    // made for another container.
    if (state.layers.size() != layers.size())
        RaiseFatal(L"Error saving layer container state: Number of layers in container(" +
                   VelkorEngine::IntToWString(int32_t(layers.size())) + L") and in state(" +
                   VelkorEngine::IntToWString(int32_t(state.layers.size())) +
                   L") is different! Probably wrong state object is used to save.");
    for (std::size_t i = 0; i < layers.size(); ++i)
        layers[i]->SaveState(*state.layers[i]);
}

void SceneLayerContainer::LoadState(const SceneLayerContainerState& state)
{
    // Checked before any layer is touched, so a state of the wrong size leaves the scene as it
    // was.
    if (state.layers.size() != layers.size())
        RaiseFatal(L"Error loading layer container state: Number of layers in container(" +
                   VelkorEngine::IntToWString(int32_t(layers.size())) + L") and in state(" +
                   VelkorEngine::IntToWString(int32_t(state.layers.size())) +
                   L") is different! Probably wrong state object is used to load.");
    for (std::size_t i = 0; i < layers.size(); ++i)
        layers[i]->LoadState(*state.layers[i]);
}

} // namespace SceneTools
