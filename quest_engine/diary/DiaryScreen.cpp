/*
 * Runs a scene in a window of its own and links it to the game through script functions and bound
 * variables. Open and Close change the flag, play a sound and call the scene's handler. Update
 * steps the scene, passes on a click, publishes the flag as text and collects a close request.
 * Such a request does not close the screen: the owner reads it after Update and calls Close.
 */
#include "quest_engine/diary/DiaryScreen.h"

#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "game_tools/sound/SoundLibrary.h"
#include "quest_engine/profile/ProfileHOG.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/player/SceneScriptManager.h"
#include "scene_tools/variables/SceneVariableManager.h"

namespace QuestEngine {

DiaryScreen::DiaryScreen(const DiarySettings& settings, VelkorEngine::GUIWindow* parentWindow,
                         const GUITools::GUITextTool* texts, const GameTools::DataKeeper* resources,
                         GameTools::SoundLibrary* sounds, SceneTools::SceneVariableManager* variables)
    : name(settings.name), sceneFile(settings.sceneFile), openSound(settings.openSound),
      closeSound(settings.closeSound), resources(resources), sounds(sounds), variables(variables)
{
    if (VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance)
        window = gui->CreateEmptyWindow(parentWindow);
    player = std::make_unique<SceneTools::ScenePlayer>(sounds, sceneFile, resources, window, texts, variables,
                                                       nullptr, nullptr, false);
    player->Start();
    if (SceneTools::SceneScriptManager* scripts = player->GetScriptManager()) {
        hasOnOpen = scripts->HasFunction("ON_OPEN");
        hasOnClose = scripts->HasFunction("ON_CLOSE");
    }
    SceneTools::SceneVariableManager* store = player->GetVariables();
    stateVariable = store->BindVariable("_diary_state-" + name);
    closeVariable = store->BindVariable("_diary_close-" + name);
    *stateVariable = "closed";
}

DiaryScreen::~DiaryScreen()
{
    // The player was given the window, so it goes first; left to the member destruction after this
    // body, it would outlive the window.
    player.reset();
    VelkorEngine::DestroyGUIWindow(window);
}

// The path "shelf/book" becomes "ON_CLICK_shelf___book".
std::string DiaryScreen::ClickHandlerName(const std::string& layerPath)
{
    std::string handler = "ON_CLICK_";
    for (char c : layerPath) {
        if (c == '/')
            handler += "___";
        else
            handler += c;
    }
    return handler;
}

void DiaryScreen::CallIfDefined(const std::string& function) const
{
    SceneTools::SceneScriptManager* scripts = player->GetScriptManager();
    if (scripts && scripts->HasFunction(function))
        scripts->CallFunction(function);
}

void DiaryScreen::Update(bool paused)
{
    player->Pause(paused);
    // The scene's windows follow the pause, the whole subtree when it changes.
    if (VelkorEngine::GUIWindow* root = player->GetRootWindow())
        root->SetEnabled(!paused);
    // The scene is stepped before the click and the close variable are looked at, so a close
    // request made by a script in this step, or by the click handler below, is reported in this
    // same update.
    player->Update();

    VelkorEngine::Controls* controls = VelkorEngine::Controls::instance;
    SceneTools::SceneLayerContainer* layers = player->GetLayerContainer();
    if (open && controls && controls->IsPressed("MOUSE1") && layers && layers->AcceptsInput()) {
        if (SceneTools::SceneLayer* layer = player->GetLayerUnderCursor()) {
            layer->NoteClickTaken();
            CallIfDefined(ClickHandlerName(layer->GetPath()));
        }
    }
    *stateVariable = open ? "opened" : "closed";
    // True for one update per request: the text is cleared at once, so the next update gives false
    // unless a script sets it again.
    closeRequested = !closeVariable->empty();
    closeVariable->clear();
}

// A second call does nothing, so the sound and handler run once per opening. The state variable
// follows at the next Update, not here.
void DiaryScreen::Open()
{
    if (open)
        return;
    open = true;
    if (sounds)
        sounds->Play(openSound, false, 0.0f);
    if (hasOnOpen)
        CallIfDefined("ON_OPEN");
}

void DiaryScreen::Close()
{
    if (!open)
        return;
    open = false;
    if (sounds)
        sounds->Play(closeSound, false, 0.0f);
    if (hasOnClose)
        CallIfDefined("ON_CLOSE");
}

void DiaryScreen::SaveState(ProfileHOG& profile)
{
    profile.SaveSceneState(player.get(), name);
    // Closed is stored as an empty text because LoadState takes any text as open; even "0" would
    // load as open.
    player->GetVariables()->SetVariable("_profile_diary_state_" + name, open ? "1" : "");
    if (variables)
        variables->SetVariable("_diary_saved_", "1");
}

// Sets the flag directly, so a screen restored as open plays no sound and does not run ON_OPEN.
void DiaryScreen::LoadState(ProfileHOG& profile)
{
    profile.LoadSceneState(player.get(), name);
    open = !player->GetVariables()->GetVariable("_profile_diary_state_" + name).empty();
}

} // namespace QuestEngine
