#pragma once
// The full-screen overlay video shown, with a sound, when the player clicks
// wildly around a hidden-object scene. The game logic starts it and reads
// whether its video is playing to ignore clicks meanwhile.
#include <memory>
#include <string>

namespace VelkorEngine {
class GUIWindow;
}

namespace GameTools {
class SoundLibrary;
class VideoPlayer;
} // namespace GameTools

namespace GUITools {
class GUITextTool;
}

namespace TheGame {

// The comment shown with the penalty: the text of one key under
// "gameplay/comments/rapid_clicks", chosen with the shared random generator.
// Empty (show no comment) when the catalogue has no such key.
std::wstring PickRapidClickComment(const GUITools::GUITextTool* texts);

class RapidClickPenalty {
public:
    static constexpr const char* VideoPath = "data\\ingame_ui\\video\\rapid_click_penalty.ogv";
    static constexpr const char* AlphaVideoPath = "data\\ingame_ui\\video\\rapid_click_penalty_alpha.ogv";

    RapidClickPenalty(GameTools::SoundLibrary* sounds, VelkorEngine::GUIWindow* penaltyWindow);
    virtual ~RapidClickPenalty();
    RapidClickPenalty(const RapidClickPenalty&) = delete;
    RapidClickPenalty& operator=(const RapidClickPenalty&) = delete;

    void Start();
    void Update();
    // True while the video plays (the game logic blocks clicks meanwhile).
    bool IsVideoPlaying() const;

    VelkorEngine::GUIWindow* overlayWindow = nullptr;
    std::unique_ptr<GameTools::VideoPlayer> videoPlayer;
    GameTools::SoundLibrary* sounds = nullptr;
    bool playing = false;
    float elapsed = 0.0f;
};

} // namespace TheGame
