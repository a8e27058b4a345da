/*
 * Plays the root GUI scene and keeps five empty windows inside its layers for other screens to use
 * as parents. The constructor builds in a fixed order: menu heights into the shared variables,
 * root window, scene player, then the layer windows; teardown frees the player first and the root
 * window last. After that the class is a thin link to the scene. It fires scene events and reads
 * or writes variables, and the scene and its owner meet only through that store.
 */
#include "game/shell/GUIGameUI.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "game/shell/GUIWindows.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace TheGame {

// A destructor does not run for an object whose constructor throws, so the catch block repeats the
// destructor's teardown and also gives back the timer.
GUIGameUI::GUIGameUI(const GUITools::GUITextTool* texts, SceneTools::SceneVariableManager* variables,
                     GameTools::SoundLibrary* sounds, GameFramework::ProfileManagerBase* profiles,
                     const GameTools::DataKeeper* resources)
    : sounds(sounds), texts(texts), variables(variables), profiles(profiles), resources(resources)
{
    // The three heights are in the store before the scene starts, so no height is missing while it
    // loads.
    SetMenuLift(0);
    rootWindow = CreateGroupWindow(nullptr);
    VelkorEngine::TimerManager* timers = VelkorEngine::TimerManager::instance;
    VelkorEngine::Timer* timer = timers ? timers->CreateTimer(0.0, true) : nullptr;
    try {
        scenePlayer = std::make_unique<SceneTools::ScenePlayer>(sounds, ScenePath, resources, rootWindow, texts,
                                                                variables, nullptr, nullptr, false);
        scenePlayer->Start();
        for (int i = 0; i < 5; ++i)
            windows[i] = CreateGroupWindow(FindLayerOrFatal(WindowLayers[i])->GetWindow());
    } catch (...) {
        if (timers)
            timers->DestroyTimer(timer);
        scenePlayer.reset();
        for (VelkorEngine::GUIWindow*& window : windows)
            VelkorEngine::DestroyGUIWindow(window);
        VelkorEngine::DestroyGUIWindow(rootWindow);
        throw;
    }
    if (timer != nullptr) {
        char seconds[64];
        std::snprintf(seconds, sizeof seconds, "%.6f", timer->GetTime());
        VelkorEngine::LogMessageW(L"loading 'data\\ui\\gui_loaded.xml' time: " + VelkorEngine::ToWide(seconds));
        timers->DestroyTimer(timer);
    }
}

GUIGameUI::~GUIGameUI()
{
    scenePlayer.reset();
    for (VelkorEngine::GUIWindow*& window : windows)
        VelkorEngine::DestroyGUIWindow(window);
    VelkorEngine::DestroyGUIWindow(rootWindow);
}

SceneTools::SceneLayer* GUIGameUI::FindLayerOrFatal(const std::string& path) const
{
    // A call made without a scene player ends in the same fatal message as an unknown path.
    SceneTools::SceneLayer* layer = scenePlayer ? scenePlayer->FindLayer(path) : nullptr;
    if (layer == nullptr)
        VelkorEngine::RaiseFatal(L"GUI: Cannot find layer '" + VelkorEngine::ToWide(path) + L"'!");
    return layer;
}

void GUIGameUI::HideMenuButton(bool hide)
{
    // The event moves the button and the variable turns the menu off, so both change together.
    // Needs a live scene player and variable store.
    if (hide) {
        scenePlayer->FireEvent("game_ui_WindowBase/move_out_menu_button");
        variables->SetVariable("_disable_menu", "1");
    } else {
        scenePlayer->FireEvent("game_ui_WindowBase/return_menu_button");
        variables->SetVariable("_disable_menu", "");
    }
    menuButtonShown = !hide;
}

void GUIGameUI::SetMenuLift(int32_t lift)
{
    if (variables == nullptr)
        return;
    // A negative lift counts as 0, and the sum is 64-bit so that a huge lift cannot overflow. A
    // lift of 300 gives backdrop 20300, pages 20301 and pointer 20302, one layer apart so that
    // they keep their order.
    const int64_t base = 20000 + int64_t(std::max(lift, 0));
    variables->SetVariable("_engine_ingame_menu_backdrop_height", std::to_string(base));
    variables->SetVariable("_engine_ingame_menu_height", std::to_string(base + 1));
    variables->SetVariable("_engine_ingame_menu_cursor_height", std::to_string(base + 2));
}

bool GUIGameUI::IsInCreditsWindow() const
{
    // Every non-empty value counts, so this is also true while IsCreditsFinal is.
    return !variables->GetVariable("_is_in_credits_wnd").empty();
}

bool GUIGameUI::IsCreditsFinal() const
{
    return variables->GetVariable("_is_in_credits_wnd") == "final";
}

void GUIGameUI::RequestCloseCredits()
{
    // Only leaves a request in the store; nothing is closed by this call itself.
    variables->SetVariable("_need_to_close_credits", "1");
}

} // namespace TheGame
