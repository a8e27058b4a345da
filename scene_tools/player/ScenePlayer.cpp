/*
 * Builds a playable scene from an XML tree and runs it frame by frame, with any scenes nested in
 * its layers. The constructor loads the tree, layers, animations and effects; Start loads the
 * scripts and sets the scene playing; Update then moves it on. A player with groupManaged set
 * leaves timers and scripts to whoever drives it, either a parent player or a ScenePlayersGroup,
 * which runs them in separate passes before Update. Nested players follow the open and close
 * states of their layers, and a creator, where set, is told of both so that it can restore or
 * store their state.
 */
#include "scene_tools/player/ScenePlayer.h"
#include "engine/core/FrameTime.h"

#include "engine/config/Config.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIEditBox.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "scene_tools/loader/SceneLoader.h"

#include <exception>

namespace SceneTools {

using VelkorEngine::GUIManager;
using VelkorEngine::GUIWindow;
using VelkorEngine::RaiseFatal;
using VelkorEngine::ToWide;

ScenePlayer::ScenePlayer(GameTools::SoundLibrary* soundCatalogue, const std::string& path,
                         const GameTools::DataKeeper* catalogue, GUIWindow* parentWindow,
                         const GUITools::GUITextTool* textTool, SceneVariableManager* store,
                         SceneEventManager* eventManager, SceneEffectsFactoryBase* factory, bool managed)
    : soundLibrary(soundCatalogue), resources(catalogue), texts(textTool), groupManaged(managed)
{
    // Set-up.
    typeName = "SceneTools::ScenePlayer";
    if (GUIManager* gui = GUIManager::instance)
        rootWindow = gui->CreateEmptyWindow(parentWindow);
    // The variable store, event manager and effects factory may each be passed in or made here.
    // The matching owns flag decides whether Release deletes the object, so a shared one must
    // outlive this player.
    if (store) {
        variables = store;
    } else {
        variables = new SceneVariableManager;
        ownsVariables = true;
    }
    // The script manager gets this player while it is still under construction, with no layers or
    // events yet.
    scripts = std::make_unique<SceneScriptManager>(this);
    if (eventManager) {
        events = eventManager;
    } else {
        events = new SceneEventManager;
        ownsEvents = true;
    }
    // Several players may share one event manager, so the event is made only where it is not there
    // yet. Update fires it once on the first playing frame.
    if (!events->FindEvent("_init"))
        events->CreateEvent("_init");
    if (factory) {
        effectsFactory = factory;
    } else {
        // The default factory is handed the variable store, so the store has to be chosen before
        // this point.
        effectsFactory = new SceneEffectsFactoryBase(resources, variables);
        ownsEffectsFactory = true;
    }
    timers = std::make_unique<SceneTimerManager>();
    sounds = std::make_unique<SceneSoundManager>(soundLibrary);
    effects = std::make_unique<SceneEffectsManager>();

    try {
        LoadScene(path);
    } catch (...) {
        // A scene that fails to load leaves nothing behind in the GUI.
        Release();
        // C++ does not run the destructor of an object whose constructor throws, so Release has to
        // be called by hand before the error goes on.
        throw;
    }
    loadState = Loaded;
}

// Builds the parts in the order they depend on each other: the tree first, then layers and
// animations made from it, then the maps that bind layers to events and animations, and effects
// last, since they are made per layer. loadState rises along the way, and CheckLoaded accepts
// nothing below the final Loaded value.
void ScenePlayer::LoadScene(const std::string& path)
{
    scenePath = path;
    SceneLoader loader;
    root = loader.Load(path);
    // Only the paths are noted here. The nested players themselves are made in SyncChildScenes,
    // once their layer asks to be open.
    for (const auto& [layerPath, file] : loader.GetChildScenes()) {
        ChildScene record;
        record.layerPath = layerPath;
        record.filePath = file;
        childScenes.push_back(std::move(record));
    }
    try {
        sceneName = root->GetName();
        loadState = 1;
        layers = std::make_unique<SceneLayerContainer>(texts, root.get(), resources, variables, rootWindow);
        loadState = 2;
        if (layers->FinishLoading())
            loadState = 3;
        animations = std::make_unique<SceneAnimationContainer>(root.get());
        const XMLNodeA* maps = root->GetChild("maps");
        if (!maps)
            RaiseFatal(L"Scene '" + ToWide(scenePath) + L"': Does not contain 'maps' node!");
        // Map names must be unique within the scene, and are compared exactly, so "Door" and
        // "door" count as two maps. The check comes before BindMaps so that a duplicate stops the
        // load before anything is bound.
        std::vector<std::string> seen;
        for (const XMLNodeA* map : maps->GetChildren()) {
            if (!IsElement(map))
                continue;
            for (const std::string& name : seen)
                if (name == map->GetName())
                    RaiseFatal(L"Scene '" + ToWide(scenePath) + L"': Map '" + ToWide(name) + L"' is duplicated!");
            seen.emplace_back(map->GetName());
        }
        layers->BindMaps(root.get(), *events, *animations);
        loadState = 4;
        if (effectsFactory)
            for (const auto& layer : layers->GetLayers())
                if (SceneEffectBase* effect = effectsFactory->CreateEffect(layer.get())) {
                    // A layer without an element or without the attribute still gets its effect
                    // registered, under an empty text.
                    const char* text = layer->GetElement() ? layer->GetElement()->GetAttribute("effect") : nullptr;
                    effects->AddEffect(effect, text ? text : "");
                }
        loadState = Loaded;
    } catch (const VelkorEngine::FatalError&) {
        // A fatal error passes on with its own wording. Other engine errors are turned into a
        // fatal one that names the scene file.
        throw;
    } catch (const VelkorEngine::Error& error) {
        RaiseFatal(L"Scene '" + ToWide(scenePath) + L"': Error loading: " + error.message);
    }
    // A scene without a name of its own takes its file name: "scenes\menu.xml" gives "menu.xml".
    // Only a backslash counts as a separator, so "scenes/menu.xml" is kept whole. Messages raised
    // during loading use the path because the name may still be empty then.
    if (sceneName.empty()) {
        const std::size_t slash = scenePath.rfind('\\');
        sceneName = slash == std::string::npos ? scenePath : scenePath.substr(slash + 1);
    }
}

ScenePlayer::~ScenePlayer()
{
    Release();
}

// Shared by the destructor and the failed constructor, so it has to cope with a player whose
// layers, animations or tree were never made. Shared objects are only let go of, owned ones are
// deleted.
void ScenePlayer::Release()
{
    SceneHoverList::Instance().RemovePlayer(this);
    VelkorEngine::DestroyGUIWindow(rootWindow);
    if (ownsVariables)
        delete variables;
    variables = nullptr;
    if (ownsEvents)
        delete events;
    events = nullptr;
    if (ownsEffectsFactory)
        delete effectsFactory;
    effectsFactory = nullptr;
    effects.reset();
    scripts.reset();
    animations.reset();
    layers.reset();
    timers.reset();
    sounds.reset();
    root.reset();
    for (ChildScene& child : childScenes) {
        if (!child.player)
            continue;
        // The creator is told while the nested player still exists, because storing its state
        // reads from it.
        if (creator)
            creator->OnSceneDestroyed(child.player.get());
        child.player.reset();
    }
}

// Only a player in the New state has its clock reset. One whose state was set by LoadState to
// playing or paused keeps its time and play state, and just gets its scripts loaded.
void ScenePlayer::Start()
{
    if (playState == New) {
        firstUpdate = true;
        sceneTime = 0.0f;
        playState = Playing;
    }
    if (scriptsLoaded)
        return;
    try {
        LoadScripts();
    } catch (const VelkorEngine::Error&) {
        // Both handlers give the same message, which names the scene but does not carry the text
        // of the caught error.
        RaiseFatal(L"ScenePlayer::Start() - Can't load script for scene: " + ToWide(scenePath));
    } catch (const std::exception&) {
        RaiseFatal(L"ScenePlayer::Start() - Can't load script for scene: " + ToWide(scenePath));
    }
}

// Loads each script of the "scripts" section together with its include files. A scene without that
// section simply has no scripts, and Start still succeeds.
void ScenePlayer::LoadScripts()
{
    const XMLNodeA* section = root ? root->GetChild("scripts") : nullptr;
    if (!section)
        return;
    // Script and include names are written relative to the scene file, so they are joined to its
    // path. With an empty scene path the name is used as written.
    auto resolve = [this](const XMLNodeA* element) {
        const char* value = element->GetAttribute("file_name");
        std::string file = value ? value : "";
        if (!scenePath.empty()) {
            std::string joined;
            VelkorEngine::JoinRelativePath(scenePath, file, joined);
            file = joined;
        }
        return file;
    };
    for (const XMLNodeA* script : section->GetChildren()) {
        if (!IsElement(script))
            continue;
        const std::string file = resolve(script);
        if (file.empty())
            continue;
        std::vector<std::string> includes;
        for (const XMLNodeA* include : script->GetChildren())
            if (IsElement(include))
                includes.push_back(resolve(include));
        scripts->LoadScript(file, includes);
    }
    // Reached only when no script has thrown, so a failed load leaves the flag down and a later
    // Start tries again from the first script.
    scriptsLoaded = true;
}

void ScenePlayer::CheckLoaded() const
{
    if (loadState != Loaded)
        RaiseFatal(L"Scene '" + ToWide(sceneName) +
                   L"': Trying to call Update() but the scene is not completely loaded yet!");
}

// Runs one frame. Sounds are updated even while the scene is paused or not started; the clock,
// layers, effects and nested scenes move only while it plays.
void ScenePlayer::Update()
{
    CheckLoaded();
    sounds->Update();
    if (playState == Playing) {
        sceneTime += VelkorEngine::CurrentFrameTime();
        CheckLoaded();
        // Timers move before the scripts so that scripts see this frame's values. A managed player
        // skips both, because its driver has already run them, and running them here too would
        // advance the timers twice in a frame.
        if (!groupManaged) {
            AdvanceTimers();
            RunScripts();
        }
        // The flag is cleared after the script pass, because RunScripts reads it to decide whether
        // to call "init". The scripts' "init" therefore comes before the event on a player that
        // runs its own scripts.
        if (firstUpdate) {
            firstUpdate = false;
            FireEvent("_init");
        }
        layers->Advance();
        layers->UpdateHoverList(this);
        // The play state is asked again since Pause may have been called after this branch was
        // entered, for example by something the scripts set off.
        effects->Update(playState != Playing);
        // Expired timers are dropped only now, so one that ran out this frame could still be seen
        // by the scripts and layers above.
        if (!groupManaged)
            DropExpiredTimers();
        UpdateChildScenes();
    }
    if (VelkorEngine::Config* config = VelkorEngine::Config::instance)
        if (VelkorEngine::AtoI(config->GetValueText("d_print_frame_scripts_memory")) != 0) {
            // Dividing by 1 << 20, or 1048576, turns bytes into megabytes: 3145728 comes out as 3.
            const double megabytes = double(scripts->GetMemoryUsed()) / double(1 << 20);
            VelkorEngine::LogMessageW(L"Scene '" + ToWide(sceneName) + L"' Scripts Memory Used: " +
                                          VelkorEngine::FloatToWString(float(megabytes), 2) + L" Mb",
                                      VelkorEngine::MessageNormal);
        }
}

// A scene that is not playing holds its own timers still, but the call goes down to the nested
// players regardless, and each of them checks its own state.
void ScenePlayer::AdvanceTimers()
{
    if (playState == Playing)
        timers->Advance();
    for (ChildScene& child : childScenes)
        if (child.player)
            child.player->AdvanceTimers();
}

// Unlike AdvanceTimers this does not look at the play state, so timers that have already run out
// are removed from a paused scene too.
void ScenePlayer::DropExpiredTimers()
{
    timers->DropExpired();
    for (ChildScene& child : childScenes)
        if (child.player)
            child.player->DropExpiredTimers();
}

void ScenePlayer::RefreshHover()
{
    if (loadState == Loaded && playState == Playing && layers)
        layers->UpdateHoverList(this);
}

// Goes depth first: a parent's scripts run before those of its nested scenes, and a scene that is
// not playing holds back everything below it.
void ScenePlayer::RunScripts()
{
    CheckLoaded();
    // Only a playing scene runs its scripts: a group runs this pass for every
    // player, and a paused place must not set variables or fire events.
    if (playState != Playing)
        return;
    // Brings the hover list up to date before the scripts can ask about the cursor; otherwise they
    // would get the answer of the last frame.
    RefreshHover();
    // Buttons that take the pointer only where nothing lies over them learn
    // it now, before the scripts ask whether they were pushed.
    if (layers)
        layers->SettleFrontOnlyButtons(this);
    if (firstUpdate)
        scripts->CallFunction("init");
    // Kept apart from firstUpdate because LoadState clears that one: a restored scene skips "init"
    // but still gets "startup" once per player, ahead of its first "update".
    if (!startupCalled) {
        scripts->CallFunction("startup");
        startupCalled = true;
    }
    scripts->CallFunction("update");
    for (ChildScene& child : childScenes)
        if (child.player)
            child.player->RunScripts();
}

// Players are opened and closed first, so a nested scene opened in this frame gets its first
// Update in the same frame.
void ScenePlayer::UpdateChildScenes()
{
    SyncChildScenes();
    for (ChildScene& child : childScenes)
        if (child.player)
            child.player->Update();
}

// Brings the nested players in line with their layers. Only "open" without a player and "close"
// with one cause a change; any other text, or a repeated one, leaves things as they are, so this
// may be called as often as needed.
void ScenePlayer::SyncChildScenes()
{
    for (ChildScene& child : childScenes) {
        // The search is done once per record, whether or not it finds a layer. A path that matches
        // nothing gives an empty state from then on, and that nested scene never opens.
        if (!child.layerLooked) {
            child.layer = FindLayer(child.layerPath);
            child.layerLooked = true;
        }
        const std::string state = child.layer ? child.layer->GetChildSceneState() : std::string();
        if (state == "open" && !child.player) {
            GUIWindow* window = child.layer->GetWindow();
            if (creator) {
                // The name is the parent's name and the layer path, such as "room/door", which
                // tells nested scenes apart when their states are kept. No event manager is
                // passed, so the nested scene makes its own, and it is managed because this player
                // runs its timers and scripts.
                child.player.reset(creator->CreateScene(sceneName + "/" + child.layerPath, child.filePath, window,
                                                        nullptr, effectsFactory, true));
                // Any kept state is restored before Start, which then leaves a restored clock and
                // play state alone.
                creator->OnSceneCreated(child.player.get());
                child.player->creator = creator;
            } else {
                // Without a creator the nested scene shares this player's variables and effects
                // factory, and no state is kept for it.
                child.player = std::make_unique<ScenePlayer>(soundLibrary, child.filePath, resources, window, texts,
                                                             variables, nullptr, effectsFactory, true);
            }
            // Start has to come before Pause, since Pause does nothing on a player still in the
            // New state.
            child.player->Start();
            if (playState == Paused)
                child.player->Pause(true);
        } else if (state == "close" && child.player) {
            if (creator)
                creator->OnSceneDestroyed(child.player.get());
            child.player.reset();
        }
    }
}

// Acts only on a real change between playing and paused. A second Pause(true) returns early, and
// so does a call before Start, without reaching layers, sounds or nested scenes.
void ScenePlayer::Pause(bool pause)
{
    if (playState == New)
        return;
    if (playState == Playing && pause)
        playState = Paused;
    else if (playState == Paused && !pause)
        playState = Playing;
    else
        return;
    layers->SetPaused(pause);
    sounds->Pause(pause);
    // Child scenes pause and resume with their parent, sounds included.
    for (ChildScene& child : childScenes)
        if (child.player)
            child.player->Pause(pause);
}

SceneLayer* ScenePlayer::FindLayer(const std::string& path) const
{
    return layers ? layers->FindLayer("", path) : nullptr;
}

std::string ScenePlayer::GetVariable(const std::string& name) const
{
    return variables->GetVariable(name);
}

// The name is looked up in lower case, so "DoorOpen" finds an event registered as "dooropen". An
// unknown event is only warned about and gives null, which callers have to expect.
SceneEvent* ScenePlayer::FireEventOnLayers(const std::string& name, const std::string& layerFilter, float timeOffset)
{
    SceneEvent* event = events->FindEvent(VelkorEngine::ToLowerCopy(name));
    if (!event) {
        VelkorEngine::LogWarningW(L"Scene '" + ToWide(sceneName) + L"': Trying to fire event '" + ToWide(name) +
                                  L"', but there are no layers subscribed to this event!");
        return nullptr;
    }
    event->Fire(timeOffset, layerFilter);
    return event;
}

// For callers that cannot go on without the layer: the result is never null, because a failed
// search raises the caller's message instead.
SceneLayer* ScenePlayer::RequireLayer(const std::string& path, const std::wstring& message) const
{
    SceneLayer* layer = FindLayer(path);
    if (!layer)
        RaiseFatal(message);
    return layer;
}

// Layer and animation are both looked up before anything is changed, so a wrong name leaves the
// scene as it was. A layer without an animation object is still made visible.
void ScenePlayer::PlayAnimationOnLayer(const std::string& animationName, const std::string& layerPath)
{
    SceneLayer* layer = RequireLayer(layerPath, L"Scene '" + ToWide(sceneName) +
                                                    L"'. Function PlayAnimationOnLayer(): Can't find layer with name '" +
                                                    ToWide(layerPath) + L"'!");
    const SceneAnimationDescription* description = animations->FindAnimation(animationName);
    if (!description)
        RaiseFatal(L"Scene '" + ToWide(sceneName) +
                   L"' . Function PlayAnimationOnLayer(): Can't find animation with name '" + ToWide(animationName) +
                   L"'!");
    if (layer->GetAnimation())
        layer->GetAnimation()->Change(*description, layer->GetClock(), 0.0f, 0.0f, false);
    if (GUIWindow* window = layer->GetWindow()) {
        window->visible = true;
        window->UpdateVisible();
    }
}

// Turns a script's kind name into its number, accepting only the names listed here. Other kinds
// are refused with a fatal error that names the calling function; there is no value to return
// after it, so RaiseFatal must not come back.
int32_t ScenePlayer::KindForQuery(const std::string& kind, const wchar_t* function) const
{
    static const char* const kQueried[] = {"fade", "model", "shader", "video", "movement", "scale", "rotate",
                                           "text_label"};
    for (const char* name : kQueried)
        if (kind == name)
            return FindSubAnimationKind(name);
    RaiseFatal(L"Scene '" + ToWide(sceneName) + L"'. Function " + function + L"(): Unknown sub animation type '" +
               ToWide(kind) + L"'!");
}

bool ScenePlayer::IsAnimationComplete(const std::string& kind, const std::string& layerPath) const
{
    SceneLayer* layer = RequireLayer(layerPath, L"Scene '" + ToWide(sceneName) +
                                                    L"'. Function IsAnimationComplete(): Cannot find layer '" +
                                                    ToWide(layerPath) + L"'!");
    const int32_t number = KindForQuery(kind, L"IsAnimationComplete");
    if (!layer->GetAnimation())
        RaiseFatal(L"IsSubAnimationComplete: Cannot find sub animation with type " + VelkorEngine::IntToWString(number));
    return layer->GetAnimation()->IsSubAnimationComplete(number);
}

bool ScenePlayer::IsPlayingAnimation(const std::string& kind, const std::string& layerPath) const
{
    SceneLayer* layer = RequireLayer(layerPath, L"Scene '" + ToWide(sceneName) +
                                                    L"'. Function IsPlayingAnimation(): Cannot find layer '" +
                                                    ToWide(layerPath) + L"'!");
    const int32_t number = KindForQuery(kind, L"IsPlayingAnimation");
    if (!layer->GetAnimation())
        RaiseFatal(L"IsPlayingSubAnimation: Cannot find sub animation with type " + VelkorEngine::IntToWString(number));
    return layer->GetAnimation()->IsPlayingSubAnimation(number);
}

// The path must match the layer under the cursor exactly; a click on a layer beneath it in the
// tree does not count. A path that exists nowhere gives false rather than an error.
bool ScenePlayer::IsClickedOnLayer(const std::string& layerPath) const
{
    if (!layers->AcceptsInput())
        return false;
    VelkorEngine::Controls* controls = VelkorEngine::Controls::instance;
    if (!controls || !controls->IsPressed("MOUSE1"))
        return false;
    const SceneLayer* layer = GetLayerUnderCursor();
    if (layer == nullptr || layer->GetPath() != layerPath)
        return false;
    // Asked by whatever acts on the click: the layer has taken it.
    layer->NoteClickTaken();
    return true;
}

bool ScenePlayer::IsMouseOnLayer(const std::string& layerPath) const
{
    if (!layers->AcceptsInput())
        return false;
    const SceneLayer* layer = GetLayerUnderCursor();
    return layer && layer->GetPath() == layerPath;
}

// While the layers take no input the answer is false before the path is looked at, so a wrong path
// or a layer that is not a button raises its error only once input is accepted. The clicked flag
// is read and not cleared, so repeated questions get the same answer until something else changes
// it.
bool ScenePlayer::IsButtonPushed(const std::string& layerPath) const
{
    if (!layers->AcceptsInput())
        return false;
    const std::wstring scene = L"Scene '" + ToWide(sceneName);
    SceneLayer* layer =
        RequireLayer(layerPath, scene + L"'. Function IsButtonPushed(): Can't find button '" + ToWide(layerPath) +
                                    L"' in scene!");
    // A layer without a window ends up in the same error, since dynamic_cast of a null pointer
    // gives null.
    auto* button = dynamic_cast<VelkorEngine::GUIButton*>(layer->GetWindow());
    if (!button)
        RaiseFatal(scene + L"'. Function IsButtonPushed(): Layer '" + ToWide(layer->GetName()) + L"' is not a button!");
    return button->clicked;
}

bool ScenePlayer::GetCheckBoxState(const std::string& layerPath) const
{
    if (!layers->AcceptsInput())
        return false;
    const std::wstring scene = L"Scene '" + ToWide(sceneName);
    SceneLayer* layer = RequireLayer(layerPath, scene + L"'. Function GetCheckBoxState(): Can't find layer '" +
                                                    ToWide(layerPath) + L"' in scene!");
    auto* box = dynamic_cast<VelkorEngine::GUICheckBox*>(layer->GetWindow());
    if (!box)
        RaiseFatal(scene + L"'. Function GetCheckBoxState(): Layer '" + ToWide(layer->GetName()) + L"' is not a checkbox!");
    return box->checked;
}

// An empty result can mean an empty box or layers that take no input; the caller cannot tell which
// from the value.
std::string ScenePlayer::GetEditBoxValue(const std::string& layerPath) const
{
    if (!layers->AcceptsInput())
        return std::string();
    const std::wstring scene = L"Scene '" + ToWide(sceneName);
    SceneLayer* layer = RequireLayer(layerPath, scene + L"'. Function GetEditBoxValue(): Can't find layer '" +
                                                    ToWide(layerPath) + L"' in scene!");
    auto* box = dynamic_cast<VelkorEngine::GUIEditBox*>(layer->GetWindow());
    if (!box)
        RaiseFatal(scene + L"'. Function GetEditBoxValue(): Layer '" + ToWide(layer->GetName()) + L"' is not an editbox!");
    return VelkorEngine::ToNarrow(box->GetText());
}

std::string ScenePlayer::GetSliderTick(const std::string& layerPath) const
{
    return layers->GetSliderTick(layerPath);
}

std::string ScenePlayer::GetSliderTickCount(const std::string& layerPath) const
{
    return layers->GetSliderTickCount(layerPath);
}

// Searches by part of a path and uses the first match, so the text should be specific enough to
// fit one layer. No match, or a match without a window, gives 0, which is also a valid position.
float ScenePlayer::GetLayerPosX(const std::string& text) const
{
    std::vector<SceneLayer*> found;
    if (layers->FindLayersByPathSubstring(text, found) == 0 || !found[0]->GetWindow())
        return 0.0f;
    return VelkorEngine::GetWindowAbsolutePosition(found[0]->GetWindow()).x;
}

float ScenePlayer::GetLayerPosY(const std::string& text) const
{
    std::vector<SceneLayer*> found;
    if (layers->FindLayersByPathSubstring(text, found) == 0 || !found[0]->GetWindow())
        return 0.0f;
    return VelkorEngine::GetWindowAbsolutePosition(found[0]->GetWindow()).y;
}

void ScenePlayer::StopSound(const std::string& name, float fadeTime)
{
    sounds->Stop(name, fadeTime);
}

// Makes the containers that SaveState fills; nothing is saved yet. The caller owns the result.
// Variables get a part only when this player owns them, so a shared store is not saved again with
// each scene that uses it.
SceneState* ScenePlayer::CreateState() const
{
    auto* state = new SceneState;
    state->sceneName = sceneName;
    state->layers.reset(layers->CreateState());
    state->timers = std::make_unique<SceneTimerManagerState>();
    state->sounds.reset(sounds->CreateState());
    if (ownsVariables)
        state->variables = std::make_unique<SceneVariableManagerState>();
    return state;
}

// Expects a state from CreateState, as the layer, timer and sound parts are used without a check.
// Only the variables part may be absent.
void ScenePlayer::SaveState(SceneState& state) const
{
    layers->SaveState(*state.layers);
    timers->SaveState(*state.timers);
    sounds->SaveState(*state.sounds);
    if (ownsVariables && state.variables)
        variables->SaveState(*state.variables);
    state.sceneTime = sceneTime;
    state.playState = playState;
}

void ScenePlayer::LoadState(const SceneState& state)
{
    layers->LoadState(*state.layers);
    timers->LoadState(*state.timers);
    sounds->LoadState(*state.sounds);
    if (ownsVariables && state.variables)
        variables->LoadState(*state.variables);
    sceneTime = state.sceneTime;
    // A restored scene has had its first frame already; clearing this keeps the first-frame event
    // from firing again.
    firstUpdate = false;
    playState = state.playState;
    // Child scenes follow their layers' loaded open/close states at once, so
    // the frame drawn straight after a load already shows them.
    SyncChildScenes();
}

// --- Creator and group -------------------------------------------------------

ScenePlayer* ScenePlayerCreatorBase::CreateScene(const std::string& name, const std::string& path,
                                                 GUIWindow* parentWindow, SceneEventManager* events,
                                                 SceneEffectsFactoryBase* effectsFactory, bool groupManaged)
{
    // The creator's own store goes to each player it makes, so they share variables. Where that
    // store is null, each player makes and owns one.
    auto* player = new ScenePlayer(sounds, path, resources, parentWindow, texts, variables, events, effectsFactory,
                                   groupManaged);
    player->SetName(name);
    return player;
}

// Makes the name under which a state is kept by replacing each slash: "room/door" becomes
// "room.door". Storing and restoring both go through here, so they agree on the name.
std::string ScenePlayerCreatorBase::KeeperName(const ScenePlayer& player)
{
    std::string name = player.GetName();
    for (char& c : name)
        if (c == '/')
            c = '.';
    return name;
}

// Has to be called before the player is deleted. Without a keeper nothing is stored, and
// OnSceneCreated likewise restores nothing.
void ScenePlayerCreatorBase::OnSceneDestroyed(ScenePlayer* player)
{
    if (keeper && player)
        keeper->StoreSceneState(player, KeeperName(*player));
}

void ScenePlayerCreatorBase::OnSceneCreated(ScenePlayer* player)
{
    if (keeper && player)
        keeper->RestoreSceneState(player, KeeperName(*player));
}

ScenePlayersGroup::~ScenePlayersGroup()
{
    // Clears the players explicitly so that they are destroyed before any other member of the
    // group.
    players.clear();
}

ScenePlayer* ScenePlayersGroup::CreatePlayer(const std::string& name, const std::string& path,
                                             GUIWindow* parentWindow, SceneEffectsFactoryBase* effectsFactory)
{
    // Players made here are managed, so their timers and scripts move only through the group's
    // Update. Restoring a kept state and calling Start are left to the caller.
    ScenePlayer* player = creator->CreateScene(name, path, parentWindow, events, effectsFactory, true);
    player->SetCreator(creator);
    // The three lists run in step, one index per player, and FindPlayerByName relies on that. The
    // group owns the player; the returned pointer is only borrowed.
    players.emplace_back(player);
    paths.push_back(path);
    names.push_back(name);
    return player;
}

// Compares with the names given to CreatePlayer. If a name was used twice, the player added first
// is returned.
ScenePlayer* ScenePlayersGroup::FindPlayerByName(const std::string& name) const
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return players[i].get();
    return nullptr;
}

// Each pass finishes for all players before the next begins, so every script sees timers already
// advanced in every scene. Expired timers are dropped at the start of the next round rather than
// at the end, which leaves them visible to all players for the whole round in which they ran out.
void ScenePlayersGroup::Update()
{
    for (auto& player : players)
        player->DropExpiredTimers();
    for (auto& player : players)
        player->AdvanceTimers();
    for (auto& player : players)
        player->RunScripts();
    for (auto& player : players)
        player->Update();
}

// Changes visibility only: hidden players go on being updated, and Pause is what stops them.
void ScenePlayersGroup::Show(bool show)
{
    for (auto& player : players)
        if (GUIWindow* window = player->GetRootWindow()) {
            window->visible = show;
            window->UpdateVisible();
        }
}

void ScenePlayersGroup::Pause(bool pause)
{
    for (auto& player : players)
        player->Pause(pause);
}

} // namespace SceneTools
