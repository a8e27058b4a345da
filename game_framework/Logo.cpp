/*
 * Shows either a picture or a video at one fixed size, hidden until Show(true). The constructor
 * builds a video player or a GUI window, never both, and Show chooses its branch by whether the
 * player exists. Windows are looked up in the GUI manager's list before Show touches them, since
 * they can disappear from it while this object still holds a pointer.
 */
#include "game_framework/Logo.h"

#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/models/Model.h"
#include "game_tools/video_player/VideoPlayer.h"

#include <algorithm>

namespace GameFramework {

using VelkorEngine::GUIManager;
using VelkorEngine::GUIWindow;
using VelkorEngine::Vector2;

Logo::Logo(const std::string& soundName, const std::string& name, bool isVideo, GUIWindow* parent,
           GameTools::SoundLibrary* library)
    : soundLibrary(library)
{
    if (isVideo) {
        GameTools::VideoPlayerFiles files;
        files.diffuseFile = name + ".ogv";
        files.soundName = soundName;
        // Created stopped and hidden; Show(true) starts it.
        videoPlayer = std::make_unique<GameTools::VideoPlayer>(files, soundLibrary, Vector2{0.0f, 0.0f},
                                                               Vector2{Width, Height}, parent);
        return;
    }

    GUIManager* gui = GUIManager::instance;
    // Without a GUI manager no picture window is made, and Show then does no more than record the
    // flag.
    if (gui == nullptr)
        return;
    VelkorEngine::ShaderDescriptor material;
    material.filtering = true;
    material.AddTexture(name, false, true);
    window = gui->CreateWindow(Vector2{0.0f, 0.0f}, Vector2{Width, Height}, nullptr, &material, parent);
    // The picture lies in the corner of a power-of-two texture.
    if (window->model != nullptr)
        window->model->ScaleTextureCoords(TextureScaleU, TextureScaleV);
    window->visible = false;
    window->UpdateVisible();
}

Logo::~Logo()
{
    VelkorEngine::DestroyGUIWindow(window);
    videoPlayer.reset();
}

bool Logo::WindowAlive() const
{
    if (window == nullptr || GUIManager::instance == nullptr)
        return false;
    // The pointer is compared with the list entries and not dereferenced, so the test can be made
    // even after the window is gone.
    const auto& list = GUIManager::instance->windows.Objects();
    return std::find(list.begin(), list.end(), window) != list.end();
}

void Logo::Show(bool show)
{
    if (videoPlayer) {
        videoPlayer->visible = show;
        GUIWindow* videoWindow = videoPlayer->GetWindow();
        if (videoWindow != nullptr && GUIManager::instance != nullptr) {
            // The same list test as in WindowAlive, applied to the player's own window; if it is
            // not listed, the visibility step is skipped but playback is still switched below.
            const auto& list = GUIManager::instance->windows.Objects();
            if (std::find(list.begin(), list.end(), videoWindow) != list.end()) {
                videoWindow->visible = show;
                videoWindow->UpdateVisible();
            }
        }
        if (show)
            videoPlayer->Play();
        else
            videoPlayer->Stop();
    } else if (WindowAlive()) {
        window->visible = show;
        window->UpdateVisible();
    }
    // Records the last request, even when there was no window to change.
    shown = show;
}

} // namespace GameFramework
