#pragma once
// One video across the width of the screen with its sound, faded in and out,
// played on request of a scene's scripts. Its state can be written to a
// ".fvs" file when a level is left and restored when it is entered again.
#include "game_tools/video/VideoPlayerState.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VelkorEngine {
class FileBinary;
class GUIWindow;
}
namespace GameTools {
class SoundLibrary;
class VideoPlayer;
}
namespace SceneTools {
class SceneVariableManager;
}

namespace TheGame {

// The saved state; the ".fvs" file is this record with no header.
class VideoManagerState {
public:
    virtual ~VideoManagerState() = default;
    // Fade-in flag, second flag (bytes), stopped-update count (u32), state
    // text, video file and sound name (counted strings), height, vertical
    // position (f32), then the player's own record.
    virtual void Write(VelkorEngine::FileBinary& file);
    // Reads the same order; a short or damaged file raises the file's
    // FileError and leaves this record as it was.
    virtual void Read(VelkorEngine::FileBinary& file);

    bool fadeIn = false;
    bool secondFlag = false;
    uint32_t stoppedUpdates = 0;
    std::string stateText;
    std::string fileName;
    std::string soundName;
    float height = 528.0f;
    float position = 160.0f;
    std::unique_ptr<GameTools::VideoPlayerState> playerState = std::make_unique<GameTools::VideoPlayerState>();
};

struct VideoPlayOptions {
    bool loop = false;
    bool fadeIn = false;
    float position = 160.0f;
    float height = 528.0f;
};

class VideoManager {
public:
    static constexpr float DefaultHeight = 528.0f;
    static constexpr float DefaultPosition = 160.0f;
    static constexpr int32_t WindowLayer = 10;

    VideoManager(GameTools::SoundLibrary* soundLibrary, VelkorEngine::GUIWindow* parentWindow);
    virtual ~VideoManager();
    VideoManager(const VideoManager&) = delete;
    VideoManager& operator=(const VideoManager&) = delete;

    // Replaces any current video with a new one and starts it.
    void Play(const std::string& fileName, const std::string& soundName, const VideoPlayOptions& options);
    // Once per frame: fade, decode, and darken two updates after the end.
    void Update();
    // Records "_fullscreen_video_state"; only "playing" fills the record.
    void SaveState(SceneTools::SceneVariableManager& variables, VideoManagerState& state);
    // Restores a record whose state text is exactly "playing".
    void LoadState(const VideoManagerState& state, SceneTools::SceneVariableManager& variables);

    GameTools::VideoPlayer* GetPlayer() const { return player.get(); }
    // The player's window, or null.
    VelkorEngine::GUIWindow* GetWindow() const;

    GameTools::SoundLibrary* soundLibrary = nullptr; // not owned
    VelkorEngine::GUIWindow* parentWindow = nullptr; // not owned
    std::unique_ptr<GameTools::VideoPlayer> player;
    bool fadeIn = false;
    bool secondFlag = false;
    std::string savedStateText;
    std::string fileName;
    std::string soundName;
    float height = DefaultHeight;
    float position = DefaultPosition;
    uint32_t stoppedUpdates = 0;

private:
    void CreatePlayer();
};

} // namespace TheGame
