#pragma once
// A video shown in a GUI window of its own: an Ogg Theora colour video,
// optionally with transparency from a second video, from the right half of
// the same video or from a mask picture (or a still picture whose
// transparency comes from a video), and optionally with a named sound of the
// sound catalogue that starts and stops with it.
//
// Every frame the owner calls Update: the player decodes the frames its clock
// has reached, converts the picture into a 32-bit texture, and handles
// looping and the end of the video. The texture exists only while the window
// is visible (its effective alpha above zero); files are opened on the first
// Play or on the first update in which the window is visible.
//
// Owners save and restore a playing video through VideoPlayerState.
#include "engine/core/Math.h"
#include "game_tools/video/VideoPlayerState.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VelkorEngine {
class GUIWindow;
class Image;
class Shader;
class Texture2D;
class Timer;
} // namespace VelkorEngine

namespace GameTools {

class SoundLibrary;
class VideoFile;

// The files of a player; an empty name means absent. A diffuse file whose
// extension is not "ogv" is a still picture (its alpha then needs a video).
// An alpha video file equal to the diffuse file means the alpha lies in the
// right half of the diffuse video's picture.
struct VideoPlayerFiles {
    std::string diffuseFile;
    std::string alphaVideoFile;
    std::string alphaMaskFile;
    std::string soundName;
};

class VideoPlayer {
public:
    enum PlayStates : int32_t {
        New = 0,
        Playing = 3,
        Paused = 4,
        Stopped = 5
    };

    // Needs the GUI manager and the timer manager. The sound library may be
    // null (the video then runs silent). No file is opened here; the window
    // is created hidden under `parent` (null: a root window).
    VideoPlayer(const VideoPlayerFiles& files, SoundLibrary* soundLibrary, VelkorEngine::Vector2 position,
                VelkorEngine::Vector2 size, VelkorEngine::GUIWindow* parent);
    virtual ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Once per frame, from the owner.
    void Update();
    // 0 or 4 or 5 -> 3 (from 5 rewinding first); nothing while playing.
    void Play();
    // Only while playing: 3 -> 4.
    void Pause();
    // Not when stopped already: rewinds and ends the videos, state 5.
    void Stop();
    // The game's pause: holds or resumes the clock without touching the
    // play state.
    void SetPaused(bool paused);
    // Seeks the video to `seconds` (nothing without its seek table) and sets
    // the clock there.
    void SetDiffuseTime(double seconds);
    void SetAlphaTime(double seconds);

    void SaveState(VideoPlayerState& state) const;
    void LoadState(const VideoPlayerState& state);

    // Opens what the mode needs, makes the texture and converts the current
    // picture. Nothing when already ready.
    void Load();
    // Ready: a texture exists and each video the mode needs is open with a
    // stream state of 2 or more.
    bool IsReady() const;
    // The video the clock follows: the diffuse video, or the alpha video when
    // the diffuse file is a picture.
    VideoFile* MainVideo() const;

    VelkorEngine::GUIWindow* GetWindow() const { return window; }
    VelkorEngine::Texture2D* GetTexture() const { return texture; }
    VelkorEngine::Timer* GetClock() const { return clock; }
    int32_t GetPlayState() const { return playState; }

    SoundLibrary* soundLibrary = nullptr;
    std::string soundName;
    uint32_t videoWidth = 0;
    uint32_t videoHeight = 0;
    std::string diffuseFile;
    std::string alphaVideoFile;
    std::string alphaMaskFile;
    bool diffuseIsPicture = false;
    bool alphaInDiffuse = false;
    // The alpha video was refused (its size differs from the colour
    // video's): the colour video plays without it.
    bool alphaRefused = false;
    std::unique_ptr<VideoFile> diffuseVideo;
    std::unique_ptr<VideoFile> alphaVideo;
    std::unique_ptr<VelkorEngine::Image> diffusePicture;
    std::unique_ptr<VelkorEngine::Image> maskPicture;
    int32_t playState = New;
    // Written by the owner: the window is shown while a texture exists.
    bool visible = false;
    // Written by the owner.
    bool loop = false;
    bool pausedByGame = false;
    float speed = 1.0f;
    double lastSeekTime = 0.0;
    VelkorEngine::Vector2 size;
    VelkorEngine::GUIWindow* parentWindow = nullptr;

protected:
    void CreateTexture(VelkorEngine::Vector2 windowSize);
    void ReleaseTexture();
    void LoadMask();
    void LoadPicture();
    void UpdateTexture();
    // Alpha-in-diffuse and diffuse-is-picture from the file names.
    void ResolveMode();
    // The clock time at which the videos, running at `speed`, reach
    // `videoTime`.
    double ClockTime(double videoTime) const;
    // Whether the window still belongs to a living GUI manager.
    bool WindowAlive() const;
    // Opens the alpha video when named and missing; a video whose size does
    // not match the colour video's is dropped (logged).
    void OpenAlphaVideo(const VideoFile* colour);
    // Loads a picture at the video size as `bits` (8: grey levels, 32: RGBA),
    // warning and resizing when its size differs.
    std::unique_ptr<VelkorEngine::Image> LoadSizedImage(const std::string& name, uint32_t bits) const;

    VelkorEngine::GUIWindow* window = nullptr;
    VelkorEngine::Shader* shader = nullptr;
    VelkorEngine::Texture2D* texture = nullptr;
    VelkorEngine::Timer* clock = nullptr;
};

} // namespace GameTools
