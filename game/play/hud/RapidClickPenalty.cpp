#include "game/play/hud/RapidClickPenalty.h"

#include "engine/core/Math.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/gui/GUIWindow.h"
#include "engine/render/Camera.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/video_player/VideoPlayer.h"

#include <vector>

namespace TheGame {

using VelkorEngine::Vector2;

namespace {

// The video player keeps its picture (and opens its files) while its window
// has alpha, whatever the window's visible flag says: the idle overlay is
// hidden by both, or its first picture shows wherever nothing covers it
// (the margins beside the play area).
void ShowOverlay(GameTools::VideoPlayer& player, bool show)
{
    player.visible = show;
    if (VelkorEngine::GUIWindow* window = player.GetWindow()) {
        window->SetAlpha(show ? 1.0f : 0.0f);
        window->visible = show;
        window->UpdateVisible();
    }
}

} // namespace

std::wstring PickRapidClickComment(const GUITools::GUITextTool* texts)
{
    static const std::string group = "gameplay/comments/rapid_clicks";
    std::vector<std::string> keys;
    if (texts != nullptr)
        texts->GetSubKeys(group, keys);
    // Without any key there is nothing to say; choosing among none would
    // divide by zero.
    if (keys.empty())
        return std::wstring();
    return texts->GetText(group + "/" + keys[VelkorEngine::Random(uint32_t(keys.size()))]);
}

RapidClickPenalty::RapidClickPenalty(GameTools::SoundLibrary* sounds_, VelkorEngine::GUIWindow* penaltyWindow)
    : sounds(sounds_)
{
    auto* gui = VelkorEngine::GUIManager::instance;
    overlayWindow = gui->CreateEmptyWindow(penaltyWindow);
    overlayWindow->SetPosition(Vector2{0.0f, 0.0f});
    overlayWindow->visible = true;
    overlayWindow->UpdateVisible();
    overlayWindow->SetLayer(-100);

    Vector2 size{1024.0f, 768.0f};
    if (const VelkorEngine::Camera* camera = gui->GetCamera())
        size = Vector2{camera->width2D, camera->height2D};
    GameTools::VideoPlayerFiles files;
    files.diffuseFile = VideoPath;
    files.alphaVideoFile = AlphaVideoPath;
    videoPlayer = std::make_unique<GameTools::VideoPlayer>(files, nullptr, Vector2{0.0f, 0.0f}, size, overlayWindow);
    ShowOverlay(*videoPlayer, false);
}

RapidClickPenalty::~RapidClickPenalty()
{
    videoPlayer.reset();
    VelkorEngine::DestroyGUIWindow(overlayWindow);
}

void RapidClickPenalty::Start()
{
    elapsed = 0.0f;
    playing = true;
    ShowOverlay(*videoPlayer, true);
    videoPlayer->Play();
    if (sounds != nullptr)
        sounds->Play("sounds/rapid_click_penalty", false, 0.2f);
}

void RapidClickPenalty::Update()
{
    if (playing) {
        playing = videoPlayer->GetPlayState() == GameTools::VideoPlayer::Playing;
        if (!playing)
            ShowOverlay(*videoPlayer, false);
    }
    videoPlayer->Update();
}

bool RapidClickPenalty::IsVideoPlaying() const
{
    return videoPlayer->GetPlayState() == GameTools::VideoPlayer::Playing;
}

} // namespace TheGame
