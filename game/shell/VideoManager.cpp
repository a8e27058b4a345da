/*
 * Plays one video in its own window and keeps enough state to rebuild it later. Play and LoadState
 * both set the file, sound and geometry fields before CreatePlayer, which builds the player from
 * them. Update must then run each frame to fade the window, advance the player and count the
 * updates since it stopped. SaveState copies the fields into a VideoManagerState, whose Write and
 * Read carry them to and from a file.
 */
#include "game/shell/VideoManager.h"
#include "engine/core/FrameTime.h"

#include "engine/core/TimerManager.h"
#include "engine/files/FileBinary.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/render/Camera.h"
#include "game_tools/video_player/VideoPlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>

namespace TheGame {

// The values carry no tags in the file, so their order and types here must match Read exactly.
// playerState must not be null.
void VideoManagerState::Write(VelkorEngine::FileBinary& file)
{
    VelkorEngine::WriteBool(file, fadeIn);
    VelkorEngine::WriteBool(file, secondFlag);
    VelkorEngine::WriteU32(file, stoppedUpdates);
    VelkorEngine::WriteCountedString(file, stateText);
    VelkorEngine::WriteCountedString(file, fileName);
    VelkorEngine::WriteCountedString(file, soundName);
    VelkorEngine::WriteF32(file, height);
    VelkorEngine::WriteF32(file, position);
    playerState->Write(file);
}

void VideoManagerState::Read(VelkorEngine::FileBinary& file)
{
    // Into a copy first, so that a file cut off half-way changes nothing.
    VideoManagerState read;
    read.fadeIn = VelkorEngine::ReadBool(file);
    read.secondFlag = VelkorEngine::ReadBool(file);
    read.stoppedUpdates = VelkorEngine::ReadU32(file);
    read.stateText = VelkorEngine::ReadCountedString(file);
    read.fileName = VelkorEngine::ReadCountedString(file);
    read.soundName = VelkorEngine::ReadCountedString(file);
    // The size and place of the player's window: a value that is not a
    // finite number refuses the file.
    read.height = VelkorEngine::ReadFiniteF32(file);
    read.position = VelkorEngine::ReadFiniteF32(file);
    read.playerState->Read(file);
    fadeIn = read.fadeIn;
    secondFlag = read.secondFlag;
    stoppedUpdates = read.stoppedUpdates;
    stateText = std::move(read.stateText);
    fileName = std::move(read.fileName);
    soundName = std::move(read.soundName);
    height = read.height;
    position = read.position;
    // The record takes over the object just read and deletes its former one, so pointers to the
    // old playerState do not survive a Read.
    playerState = std::move(read.playerState);
}

VideoManager::VideoManager(GameTools::SoundLibrary* soundLibrary, VelkorEngine::GUIWindow* parentWindow)
    : soundLibrary(soundLibrary), parentWindow(parentWindow)
{
}

// Needs the complete VideoPlayer type, which the header only forward-declares.
VideoManager::~VideoManager() = default;

VelkorEngine::GUIWindow* VideoManager::GetWindow() const
{
    return player ? player->GetWindow() : nullptr;
}

void VideoManager::CreatePlayer()
{
    player.reset();
    float width = 1366.0f;
    if (VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance; gui && gui->GetCamera())
        width = gui->GetCamera()->width2D;
    GameTools::VideoPlayerFiles files;
    files.diffuseFile = fileName;
    files.soundName = soundName;
    player = std::make_unique<GameTools::VideoPlayer>(files, soundLibrary, VelkorEngine::Vector2{0.0f, position},
                                                      VelkorEngine::Vector2{width, height}, parentWindow);
}

void VideoManager::Play(const std::string& file, const std::string& sound, const VideoPlayOptions& options)
{
    player.reset();
    fileName = file;
    soundName = sound;
    height = options.height;
    position = options.position;
    CreatePlayer();
    if (VelkorEngine::GUIWindow* window = player->GetWindow()) {
        window->SetLayer(WindowLayer);
        // The option only picks the starting alpha. The fadeIn member becomes true either way:
        // from 0 Update raises the alpha, from 1 its clamp holds it there.
        window->SetAlpha(options.fadeIn ? 0.0f : 1.0f);
        window->visible = true;
        window->UpdateVisible();
    }
    player->visible = true;
    player->loop = options.loop;
    player->Play();
    stoppedUpdates = 0;
    fadeIn = true;
    secondFlag = false;
}

void VideoManager::Update()
{
    if (!player)
        return;
    VelkorEngine::GUIWindow* window = player->GetWindow();
    const float frameTime = VelkorEngine::CurrentFrameTime();
    if (window != nullptr) {
        // Alpha changes by 2 per second, so a full fade takes half a second: a frame of 0.05 s
        // adds 0.1.
        float alpha = window->alpha + (fadeIn ? 1.0f : -1.0f) * frameTime * 2.0f;
        window->SetAlpha(std::clamp(alpha, 0.0f, 1.0f));
    }
    player->Update();
    if (player->GetPlayState() != GameTools::VideoPlayer::Playing) {
        ++stoppedUpdates;
        // The first stopped update leaves the picture up. The second sets alpha to 0 at once, and
        // clearing fadeIn keeps later frames from raising it again.
        if (stoppedUpdates >= 2) {
            fadeIn = false;
            if (window != nullptr)
                window->SetAlpha(0.0f);
        }
    }
}

void VideoManager::SaveState(SceneTools::SceneVariableManager& variables, VideoManagerState& state)
{
    // The text is recorded in any case, but unless it is "playing" the caller's record keeps its
    // former contents.
    savedStateText = variables.GetVariable("_fullscreen_video_state");
    if (savedStateText != "playing")
        return;
    state.fadeIn = fadeIn;
    state.secondFlag = secondFlag;
    state.stoppedUpdates = stoppedUpdates;
    state.stateText = savedStateText;
    state.fileName = fileName;
    state.soundName = soundName;
    state.height = height;
    state.position = position;
    if (player)
        player->SaveState(*state.playerState);
}

void VideoManager::LoadState(const VideoManagerState& state, SceneTools::SceneVariableManager& variables)
{
    if (state.stateText != "playing")
        return;
    fadeIn = state.fadeIn;
    secondFlag = state.secondFlag;
    stoppedUpdates = state.stoppedUpdates;
    savedStateText = state.stateText;
    fileName = state.fileName;
    soundName = state.soundName;
    height = state.height;
    position = state.position;
    // SaveState reads this variable, so without it a save after this load would not fill the
    // record.
    variables.SetVariable("_fullscreen_video_state", "playing");
    CreatePlayer();
    if (VelkorEngine::GUIWindow* window = player->GetWindow()) {
        window->SetLayer(WindowLayer);
        // VideoManagerState has no alpha field, so a video saved in mid-fade comes back fully
        // shown.
        window->SetAlpha(1.0f);
        window->visible = true;
        window->UpdateVisible();
    }
    player->visible = true;
    player->loop = false;
    player->Play();
    // Comes after Play, so that the saved state is applied on top of the player just started.
    player->LoadState(*state.playerState);
}

} // namespace TheGame
