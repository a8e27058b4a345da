/*
 * Runs the main menu from a single Update call, which links three parties: the scene, the active
 * profile and the video manager. The scene is updated first, then the profile's data is exchanged
 * through the shared variable store, and video requests come last, so what the scene asks for
 * while updating is handled in the same call. Requests arrive as variables whose text is the
 * state, and the code here overwrites that text once a request is handled. Create has to run
 * before Update has anything to work on, and Destroy takes the parts down in an order that
 * respects the raw pointers between them.
 */
#include "game/shell/GameMainMenu.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUIWindow.h"
#include "engine/runtime/Engine.h"
#include "engine/sound/SoundManager.h"
#include "engine/gui_text/GUITextTool.h"
#include "game/shell/GUIWindows.h"
#include "game/shell/ShellProfile.h"
#include "game/shell/VideoManager.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sprites/Sprite2D.h"
#include "game_tools/video_player/VideoPlayer.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <cstdio>
#include <cstdlib>

namespace TheGame {

GameMainMenu::GameMainMenu(const GUITools::GUITextTool* texts, SceneTools::SceneVariableManager* variables,
                           GameTools::SoundLibrary* sounds, GameFramework::ProfileManagerBase* profiles,
                           VelkorEngine::GUIWindow* parentWindow)
    : sounds(sounds), texts(texts), variables(variables), parentWindow(parentWindow), profiles(profiles)
{
    // A destructor does not run for an object whose constructor throws. The smart pointers would
    // still clean up, but the raw videoWindow would be left behind, so Destroy is called by hand
    // before the error travels on.
    try {
        Create();
    } catch (...) {
        Destroy();
        throw;
    }
    VelkorEngine::FileManager* files = VelkorEngine::FileManager::instance;
    // Only the file's existence counts, not its content. Without a file manager the menus are not
    // skipped.
    skipMenus = files != nullptr && files->FileExists(SkipMenusFile);
    variables->SetVariable("_engine_skip_menus", skipMenus ? "1" : "0");
    if (VelkorEngine::SoundManager::instance == nullptr)
        variables->SetVariable("_engine_no_sound_card", "1");
}

GameMainMenu::~GameMainMenu()
{
    Destroy();
}

// Each part is built only when it is missing, so a repeated call keeps what exists. The order
// matters: the scene player is handed the resources pointer and the video manager the window
// pointer, so both must exist first.
void GameMainMenu::Create()
{
    if (!resources) {
        resources = std::make_unique<GameTools::DataKeeper>();
        resources->Load(ResourcesPath, true);
        resources->Load(CommonResourcesPath, false);
        resources->LoadQueued(-1, 0.0);
        resources->LoadExtraStep(-1);
        resources->progress = 1.0f;
        resources->step = resources->extraSteps + 102;
    }
    if (!scenePlayer)
        scenePlayer = std::make_unique<SceneTools::ScenePlayer>(sounds, sceneFile, resources.get(), parentWindow, texts,
                                                                variables, nullptr, nullptr, false);
    // Stays "1" through the scene's Start and first Update; the end of GameMainMenu::Update sets
    // it to "0".
    variables->SetVariable("_engine_reload_main_menu", "1");
    if (!videoManager) {
        if (videoWindow == nullptr) {
            videoWindow = CreateGroupWindow(parentWindow);
            if (videoWindow != nullptr)
                videoWindow->SetLayer(VideoWindowLayer);
        }
        videoManager = std::make_unique<VideoManager>(sounds, videoWindow);
    }
    // Set even when an existing scene was kept, so the next Update calls Start on that scene
    // again.
    justCreated = true;
}

// Users go before what they use: the scene player was given a raw pointer to the resources, and
// the video manager one to videoWindow. Reversing either pair would leave a live object with a
// dangling pointer.
void GameMainMenu::Destroy()
{
    scenePlayer.reset();
    resources.reset();
    videoManager.reset();
    VelkorEngine::DestroyGUIWindow(videoWindow);
}

std::string GameMainMenu::GetVariable(const std::string& name) const
{
    return variables->GetVariable(name);
}

// Any non-empty text means yes, so a script has to clear the variable to leave; "0" would still
// count as being inside.
bool GameMainMenu::IsInExtrasWindow() const
{
    return scenePlayer && !scenePlayer->GetVariable("_is_in_extras_window").empty();
}

// A "start" request not yet handled, and a "stop" not yet carried out, both count as playing. Only
// an empty state and "stopped" do not.
bool GameMainMenu::IsVideoPlaying() const
{
    const std::string state = variables->GetVariable("_fullscreen_video_state");
    return !state.empty() && state != "stopped";
}

void GameMainMenu::Update()
{
    if (scenePlayer) {
        if (justCreated)
            scenePlayer->Start();
        scenePlayer->Update();
        if (ShellProfile* profile = ShellProfile::Active(profiles)) {
            SaveDifficulty(*profile);
            WriteProgress(*profile);
            ProcessScore(*profile);
        } else {
            ClearScore();
        }
    }
    // UpdateVideo can leave the menu's root window hidden behind a video. Without a video manager
    // that method does not run, so the window is made visible again here.
    if (videoManager)
        UpdateVideo();
    else if (scenePlayer && scenePlayer->GetRootWindow() && !scenePlayer->GetRootWindow()->visible) {
        scenePlayer->GetRootWindow()->visible = true;
        scenePlayer->GetRootWindow()->UpdateVisible();
    }
    variables->SetVariable("_engine_reload_main_menu", "0");
    justCreated = false;
}

// Needs a scene player, which Update has checked. The request variable is emptied at the end so
// that one request is stored once. The settings change in the profile object; this method does not
// itself ask for a save.
void GameMainMenu::SaveDifficulty(ShellProfile& profile)
{
    if (scenePlayer->GetVariable("_difficulty_level_save_state_pls").empty())
        return;
    DifficultySettings& settings = profile.GetDifficulty();
    settings.mode = variables->GetVariable("_difficulty_level_mode");
    DifficultySettings::ReadVariables(*variables, settings);
    variables->SetVariable("_difficulty_level_save_state_pls", "");
}

// A percent of 45 gives "4500.00" and 100 gives "10000.00". Even the lowest int32_t needs only 16
// characters, so the buffer cannot cut the text.
std::string GameMainMenu::ProgressText(int32_t percent)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(percent) * 100.0);
    return text;
}

namespace {

// Whole seconds of a play time, bounded to what the count holds: a time
// beyond it (or not a number) is never converted as it stands.
uint32_t WholeSeconds(float seconds)
{
    // Written as a negated comparison because comparisons with NaN are false: NaN ends here as 0,
    // together with zero and negative times.
    if (!(seconds > 0.0f))
        return 0u;
    // The limit is 2 to the power 32. Converting a float at or above it to uint32_t is undefined
    // behaviour, so such times, infinity included, become the largest count.
    if (!(seconds < 4294967296.0f))
        return 4294967295u;
    return uint32_t(seconds);
}

} // namespace

// Example: 7384.9 seconds become 7384, which is 2 whole hours. MinutesText takes the remaining 184
// seconds and gives "3", without a leading zero; the last 4 seconds are dropped.
std::string GameMainMenu::HoursText(float seconds)
{
    return std::to_string(WholeSeconds(seconds) / 3600);
}

std::string GameMainMenu::MinutesText(float seconds)
{
    return std::to_string((WholeSeconds(seconds) % 3600) / 60);
}

void GameMainMenu::WriteProgress(ShellProfile& profile)
{
    // The rows are indexed by the play mode itself, so MainPlayMode and BonusPlayMode must stay 0
    // and 1 in this order.
    static const char* const names[2][3] = {
        {"MAIN_GAMEPLAY_PROGRESS", "MAIN_GAMEPLAY_TIME_HOURS", "MAIN_GAMEPLAY_TIME_MINUTES"},
        {"BONUS_GAMEPLAY_PROGRESS", "BONUS_GAMEPLAY_TIME_HOURS", "BONUS_GAMEPLAY_TIME_MINUTES"}};
    for (int32_t mode = ShellProfile::MainPlayMode; mode <= ShellProfile::BonusPlayMode; ++mode) {
        // UpdateProgress is more than a getter: it has the quest graph recalculate, and this
        // happens for both modes on each Update with an active profile.
        variables->SetVariable(names[mode][0], ProgressText(profile.UpdateProgress(mode)));
        const float time = profile.GetPlayTime(mode);
        variables->SetVariable(names[mode][1], HoursText(time));
        variables->SetVariable(names[mode][2], MinutesText(time));
    }
}

void GameMainMenu::ProcessScore(ShellProfile& profile)
{
    SceneTools::SceneLayer* layer = scenePlayer->FindLayer(ScoreLayer);
    if (layer == nullptr) {
        // Logged again on each Update for as long as the layer is missing.
        VelkorEngine::LogErrorW(L"GameMainMenu::ProcessScore - layer " + VelkorEngine::ToWide(ScoreLayer) +
                                L" not found");
        return;
    }
    auto* label = dynamic_cast<VelkorEngine::GUITextLabel*>(layer->GetWindow());
    if (label == nullptr || texts == nullptr)
        return;
    std::wstring text = texts->GetText("gameplay/ui/scores_text_main_menu");
    const std::wstring key = L"#TOTAL_SCORE#";
    const std::wstring score = std::to_wstring(profile.GetTotalScore());
    // The search resumes behind the inserted number. With the key at 7 and a score of "250", it
    // goes on at 10, so inserted text is not scanned again.
    for (std::size_t at = text.find(key); at != std::wstring::npos; at = text.find(key, at + score.size()))
        text.replace(at, key.size(), score);
    // This runs on each Update, so the label is touched only when the text differs.
    if (label->text != text)
        label->SetText(text);
}

void GameMainMenu::ClearScore()
{
    // Without an active player (the last one deleted) the player's box
    // shows no score: none of a player that is gone.
    SceneTools::SceneLayer* layer = scenePlayer->FindLayer(ScoreLayer);
    auto* label = layer != nullptr ? dynamic_cast<VelkorEngine::GUITextLabel*>(layer->GetWindow()) : nullptr;
    if (label != nullptr && !label->text.empty())
        label->SetText(L"");
}

// Drives the video through the text of "_fullscreen_video_state". A text containing "start" begins
// playback and becomes "playing"; "stop" becomes "stopped"; and "playing" becomes "stopped" once
// the player no longer plays. Needs videoManager, which Update has checked.
void GameMainMenu::UpdateVideo()
{
    const std::string state = variables->GetVariable("_fullscreen_video_state");
    // Options are found as parts of the same text: "start_fade_loop" would turn on both fading and
    // looping. The defaults for size and position apply only to empty variables; text that atof
    // cannot read gives 0.
    if (state.find("start") != std::string::npos) {
        VideoPlayOptions options;
        options.fadeIn = state.find("fade") != std::string::npos;
        options.loop = state.find("loop") != std::string::npos;
        const std::string size = variables->GetVariable("_full_screen_video_size");
        const std::string position = variables->GetVariable("_full_screen_video_position");
        options.height = size.empty() ? VideoManager::DefaultHeight : float(std::atof(size.c_str()));
        options.position = position.empty() ? VideoManager::DefaultPosition : float(std::atof(position.c_str()));
        videoManager->Play(variables->GetVariable("_full_screen_video_file_name"),
                           variables->GetVariable("_full_screen_video_sound_name"), options);
        // Replacing the request keeps the next Update from starting the video over.
        variables->SetVariable("_fullscreen_video_state", "playing");
    } else if (state == "stop") {
        videoManager->fadeIn = false;
        if (VelkorEngine::GUIWindow* window = videoManager->GetWindow())
            window->SetAlpha(0.0f);
        variables->SetVariable("_fullscreen_video_state", "stopped");
    }
    videoManager->Update();
    VelkorEngine::GUIWindow* video = videoManager->GetWindow();
    if (scenePlayer && scenePlayer->GetRootWindow()) {
        VelkorEngine::GUIWindow* root = scenePlayer->GetRootWindow();
        // The menu is hidden only under a practically opaque video. At an alpha of 0.5, in the
        // middle of a fade, it must still be drawn behind it. The limit just below 1 leaves room
        // for float rounding.
        const bool show = video == nullptr || video->alpha < 0.9999f;
        if (root->visible != show) {
            root->visible = show;
            root->UpdateVisible();
        }
    }
    GameTools::VideoPlayer* player = videoManager->GetPlayer();
    // Tests the state as read at the top of the method. In the call that starts a video it still
    // holds the "start" text, so a player that is not playing yet is not taken for a finished one.
    if ((player == nullptr || player->GetPlayState() != GameTools::VideoPlayer::Playing) &&
        state.find("playing") != std::string::npos)
        variables->SetVariable("_fullscreen_video_state", "stopped");
}

} // namespace TheGame
