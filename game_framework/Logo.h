#pragma once
// One start-up logo of the logos screen: a 1366 x 768 picture window, or a
// video "<name>.ogv" with its sound, hidden until Show(true). The logos
// screen owns the logos and decides their order, timing and fades; it keeps
// each logo's clock, which the logo itself never changes.
#include <memory>
#include <string>

namespace VelkorEngine {
class GUIWindow;
}

namespace GameTools {
class SoundLibrary;
class VideoPlayer;
} // namespace GameTools

namespace GameFramework {

class Logo {
public:
    // The size of the logo's window in GUI units.
    static constexpr float Width = 1366.0f;
    static constexpr float Height = 768.0f;
    // The part of a 2048 x 1024 picture texture that the window shows.
    static constexpr float TextureScaleU = 0.6669921875f;
    static constexpr float TextureScaleV = 0.75f;

    // `name` is the data path without extension: the picture's texture
    // name, or the video file name before ".ogv". `soundName` is the sound
    // of the sound catalogue that plays with a video. Needs the GUI manager
    // (and, for a video, the timer manager).
    Logo(const std::string& soundName, const std::string& name, bool isVideo, VelkorEngine::GUIWindow* parent,
         GameTools::SoundLibrary* soundLibrary);
    virtual ~Logo();
    Logo(const Logo&) = delete;
    Logo& operator=(const Logo&) = delete;

    // Shows or hides the logo. A video starts playing from the start when
    // shown and stops (rewound, its sound stopped) when hidden.
    void Show(bool show);

    bool IsShown() const { return shown; }
    VelkorEngine::GUIWindow* GetWindow() const { return window; }
    GameTools::VideoPlayer* GetVideoPlayer() const { return videoPlayer.get(); }

    // The picture window (none for a video logo).
    VelkorEngine::GUIWindow* window = nullptr;
    bool shown = false;
    // The video (none for a picture logo).
    std::unique_ptr<GameTools::VideoPlayer> videoPlayer;
    GameTools::SoundLibrary* soundLibrary = nullptr; // not owned
    // Seconds since the logo became current, kept by the logos screen.
    float clock = 0.0f;

private:
    // Whether the GUI manager still holds the picture window.
    bool WindowAlive() const;
};

} // namespace GameFramework
