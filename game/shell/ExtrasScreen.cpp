/*
 * Runs the extras window of the main menu by polling scene variables on each Update. The scene
 * writes a request into a variable, and the handler serves it and clears it. Opening the window
 * builds the music player from the scene's layers and the track files, and closing it releases
 * them. The button, label and track lists share one index, which every music method relies on. The
 * mahjong game lives as long as its layout variable is set, and a finished layout can raise the
 * count kept in the player's profile.
 */
#include "game/shell/ExtrasScreen.h"

#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/files/FileManager.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/Window.h"
#include "engine/xml/XMLNode.h"
#include "game/shell/GameMainMenu.h"
#include "game/shell/GameProfile.h"
#include "game_framework/ProfileManagerBase.h"
#include "game_tools/sound/SoundLibrary.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace TheGame {

namespace {

using VelkorEngine::Color4;

constexpr Color4 CurrentTrackColor{0.6f, 0.6f, 0.0f, 1.0f};
constexpr Color4 HoveredTrackColor{0.6f, 1.0f, 0.0f, 1.0f};
constexpr Color4 OtherTrackColor{1.0f, 1.0f, 1.0f, 1.0f};

bool IsDiskFile(const std::wstring& path)
{
    // With the error argument an unreadable or missing path gives false instead of an exception.
    std::error_code error;
    return std::filesystem::is_regular_file(VelkorEngine::ToOsPath(path), error);
}

// A decimal number's value; 0 for anything that is not a number.
uint32_t ReadNumber(const std::string& text)
{
    if (!ExtrasFiles::IsNumber(text))
        return 0;
    // The value is at most UINT32_MAX before each digit, so the 64-bit step cannot overflow. "12"
    // goes 1, then 1 * 10 + 2 = 12; "4294967296" is held at 4294967295.
    uint64_t value = 0;
    for (char c : text) {
        value = value * 10 + uint64_t(c - '0');
        if (value > UINT32_MAX)
            return UINT32_MAX;
    }
    return uint32_t(value);
}

// Null is accepted because callers pass the result of a cast that may fail. UpdateEnabled runs
// only on a real change.
void SetEnabled(VelkorEngine::GUIWindow* window, bool enabled)
{
    if (window == nullptr || window->enabled == enabled)
        return;
    window->enabled = enabled;
    window->UpdateEnabled();
}

} // namespace

// The main menu must exist, as its variable store is used at once. The bound pointers are read and
// written directly from then on, so the store has to outlive this handler's updates.
GameHandlerGameExtras::GameHandlerGameExtras(const std::wstring& userFolder, GameMainMenu* mainMenu,
                                             const GameTools::DataKeeper* resources, GameTools::SoundLibrary* sounds,
                                             GameFramework::ProfileManagerBase* profiles,
                                             const GUITools::GUITextTool* texts, ExtrasFiles files)
    : userFolder(userFolder), mainMenu(mainMenu), resources(resources), sounds(sounds), profiles(profiles),
      texts(texts), files(std::move(files))
{
    SceneTools::SceneVariableManager* store = mainMenu->variables;
    inWindow = store->BindVariable("_is_in_extras_window");
    windowState = store->BindVariable("current_extras_wnd_state");
    conceptRequest = store->BindVariable("_extras_concept_save");
    screensaverRequest = store->BindVariable("_extras_screensaver_set");
    wallpaperRequest = store->BindVariable("_extras_wallpaper_set");
    musicRequest = store->BindVariable("_extras_music_save");
    completedCount = store->BindVariable("_extras_completed_mahjong_count");
    shuffleRequest = store->BindVariable("_extras_shuffle_mahjong");
    mahjongLayout = store->BindVariable("_extras_start_mahjong");
    mahjongComplete = store->BindVariable("_extras_complete_mahjong");
}

GameHandlerGameExtras::~GameHandlerGameExtras()
{
    Release();
}

// Fractions are cut off, and minutes are not folded into hours: 125.7 gives "02:05" and 3725 gives
// "62:05". Zero and negative lengths give "00:00".
std::string GameHandlerGameExtras::FormatTrackTime(float seconds)
{
    const int64_t whole = seconds > 0.0f ? int64_t(seconds) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
    return text;
}

// Picks the number that ends a wallpaper's file name. The ratio is tested before the widths, so
// 1280x720 (1.78) is 3 while 1280x1024 (1.25) is 2. 1024x768 (1.33) is 1, and 1600x1200 matches
// nothing and gives 0. The height test keeps a zero height out of the division.
int32_t GameHandlerGameExtras::WallpaperSizeClass(int32_t width, int32_t height)
{
    if (height > 0 && float(width) / float(height) > 1.35f)
        return 3;
    if (width == 1024)
        return 1;
    if (width == 1280)
        return 2;
    return 0;
}

// Two is the least width, not a limit: 7 gives "07" and 120 gives "120".
std::string GameHandlerGameExtras::TwoDigits(uint32_t number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02u", number);
    return text;
}

// For layers the window cannot work without; callers use the result with no null test of their
// own.
SceneTools::SceneLayer* GameHandlerGameExtras::FindLayerOrFatal(const std::string& path) const
{
    SceneTools::ScenePlayer* scene = mainMenu->GetScenePlayer();
    SceneTools::SceneLayer* layer = scene != nullptr ? scene->FindLayer(path) : nullptr;
    if (layer == nullptr)
        VelkorEngine::RaiseFatal(L"GUI: Cannot find layer '" + VelkorEngine::ToWide(path) + L"'!");
    return layer;
}

// Without a sound library or a "music" group the tracks are silent.
float GameHandlerGameExtras::MusicVolume() const
{
    if (sounds == nullptr)
        return 0.0f;
    const int32_t group = sounds->FindGroup("music");
    const GameTools::SoundTrack* track = group >= 0 ? sounds->GetGroup(group) : nullptr;
    return track != nullptr ? track->volume : 0.0f;
}

// The windows belong to the scene, so only the pointers to them are dropped, while the sounds were
// created here and are destroyed through the manager. It may run with nothing built, as Update
// does on each call while the window is closed.
void GameHandlerGameExtras::Release()
{
    buttons.clear();
    titles.clear();
    times.clear();
    VelkorEngine::SoundManager* manager = VelkorEngine::SoundManager::instance;
    for (VelkorEngine::Sound* track : tracks)
        if (manager != nullptr)
            manager->DestroySound(track);
    tracks.clear();
    currentTrack = -1;
    mahjong.reset();
    built = false;
}

// The buttons keep their checks here; UpdateMusicPlayer clears them once it sees that no track is
// current.
void GameHandlerGameExtras::StopTracks()
{
    if (VelkorEngine::SoundManager* manager = VelkorEngine::SoundManager::instance)
        for (VelkorEngine::Sound* track : tracks)
            manager->Stop(track);
    currentTrack = -1;
}

// The index must be one of an existing track. It does not stop another track, so callers stop the
// old one first or call it when that one has ended. Checking one button and unchecking the rest
// makes the check boxes act as a single choice.
void GameHandlerGameExtras::PlayTrack(int32_t index)
{
    if (VelkorEngine::SoundManager* manager = VelkorEngine::SoundManager::instance)
        manager->Play(tracks[std::size_t(index)], true);
    currentTrack = index;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] != nullptr)
            buttons[i]->checked = int32_t(i) == index;
}

// Needs a scene player, which Update tests before calling. Starting with Release lets it be called
// again over an older build without leaking sounds or keeping pointers into a replaced scene.
void GameHandlerGameExtras::Build()
{
    Release();
    SceneTools::ScenePlayer* scene = mainMenu->GetScenePlayer();
    // Buttons are numbered from 0 without gaps; the first missing number ends the list.
    for (int32_t i = 0;; ++i) {
        const std::string path = TrackButtonPrefix + std::to_string(i);
        SceneTools::SceneLayer* layer = scene->FindLayer(path);
        if (layer == nullptr)
            break;
        auto* button = dynamic_cast<VelkorEngine::GUICheckBox*>(layer->GetWindow());
        // Each row starts disabled and blank, and only a row that gets a sound below is enabled.
        SetEnabled(button, false);
        auto* title = dynamic_cast<VelkorEngine::GUITextLabel*>(FindLayerOrFatal(path + "/text")->GetWindow());
        auto* time = dynamic_cast<VelkorEngine::GUITextLabel*>(FindLayerOrFatal(path + "/text_time")->GetWindow());
        for (VelkorEngine::GUITextLabel* label : {title, time})
            if (label != nullptr)
                label->SetText(L"");
        // Null entries are stored too, so that index n means the same row in all three lists.
        buttons.push_back(button);
        titles.push_back(title);
        times.push_back(time);
    }

    VelkorEngine::SoundManager* manager = VelkorEngine::SoundManager::instance;
    VelkorEngine::FileManager* fileManager = VelkorEngine::FileManager::instance;
    // Stopping at the first missing file, rather than skipping it, keeps track n on row n. With 12
    // buttons and files 0 to 9, rows 10 and 11 stay disabled. There are never more tracks than
    // rows, so a track index is valid in the other lists.
    for (std::size_t n = 0; manager != nullptr && fileManager != nullptr && n < buttons.size(); ++n) {
        const std::string file = TrackFilePrefix + std::to_string(n) + ".ogg";
        if (!fileManager->FileExists(file))
            break;
        VelkorEngine::Sound* sound = manager->CreateSound(file, false, 0);
        if (sound == nullptr)
            break;
        sound->SetVolume(MusicVolume());
        tracks.push_back(sound);
        SetEnabled(buttons[n], true);
        if (titles[n] != nullptr && texts != nullptr)
            titles[n]->SetText(texts->GetText("main_menu/bonus_content/music/track_" + std::to_string(n)));
        if (times[n] != nullptr)
            times[n]->SetText(VelkorEngine::ToWide(FormatTrackTime(sound->GetLength())));
    }
    if (!tracks.empty())
        PlayTrack(0);

    // The count shown comes from the active profile; without one the variable keeps its value.
    if (const auto* profile = profiles != nullptr ? dynamic_cast<Profile*>(profiles->GetActiveProfile()) : nullptr)
        *completedCount = TwoDigits(profile->extrasMahjongNumber);
    mainMenu->variables->SetVariable(MahjongAvailableVariable, mahjongFactory ? "1" : "");
    built = true;
}

void GameHandlerGameExtras::Update()
{
    // The window's opening and closing.
    if (!inExtras) {
        // The window opens only on "1" but closes only on an empty value; another value changes
        // neither state.
        if (*inWindow != "1") {
            Release();
            return;
        }
        inExtras = true;
    } else if (inWindow->empty()) {
        // The flag is cleared first, so later calls take the closed branch until the variable is
        // "1" again.
        inExtras = false;
        StopTracks();
        Release();
        return;
    }
    if (mainMenu->GetScenePlayer() == nullptr) {
        Release();
        return;
    }
    // A newly created menu scene has new layers, so the pointers from the old one must be looked
    // up afresh.
    if (!built || mainMenu->IsJustCreated())
        Build();

    // The menu's full-screen video silences the player; afterwards it
    // starts over from the first track.
    if (mainMenu->IsVideoPlaying()) {
        // The flag makes the stop happen once per video and tells the branch below that a rebuild
        // is due when the video ends.
        if (!videoPaused) {
            videoPaused = true;
            StopTracks();
        }
    } else if (videoPaused) {
        videoPaused = false;
        Build();
    }

    // Each request is cleared after it is handled, also when it was refused, so it is served once
    // and not on every call.
    if (!conceptRequest->empty()) {
        SaveConcept(*conceptRequest);
        conceptRequest->clear();
    }
    if (!screensaverRequest->empty()) {
        SetScreensaver(*screensaverRequest);
        screensaverRequest->clear();
    }
    if (!wallpaperRequest->empty()) {
        SetWallpaper(*wallpaperRequest);
        wallpaperRequest->clear();
    }
    // Runs before the soundtrack request, which is granted only while a track is current, so a
    // click on the player counts in the same call.
    UpdateMusicPlayer();
    if (!musicRequest->empty()) {
        SaveSoundtrack();
        musicRequest->clear();
    }
    UpdateMahjong();
}

void GameHandlerGameExtras::UpdateMusicPlayer()
{
    const float volume = MusicVolume();
    for (std::size_t n = 0; n < tracks.size(); ++n) {
        VelkorEngine::GUICheckBox* button = buttons[n];
        // A click has already toggled the check box. On another row it switches tracks; on the
        // current row the box is now unchecked, which means stop.
        if (button != nullptr && button->clicked) {
            if (int32_t(n) != currentTrack) {
                StopTracks();
                PlayTrack(int32_t(n));
            } else if (!button->checked) {
                StopTracks();
            }
        }
        // The current track's color wins over the hover color.
        const Color4& color = int32_t(n) == currentTrack           ? CurrentTrackColor
                              : button != nullptr && button->hover ? HoveredTrackColor
                                                                   : OtherTrackColor;
        for (VelkorEngine::GUITextLabel* label : {titles[n], times[n]})
            if (label != nullptr)
                label->SetColor(color);
        // Set on each call, so a change of the music volume is heard at once.
        tracks[n]->SetVolume(volume);
    }
    // Also covers a track stopped just above, and returns before the index is used below.
    if (currentTrack < 0) {
        for (VelkorEngine::GUICheckBox* button : buttons)
            if (button != nullptr)
                button->checked = false;
        return;
    }
    // With three tracks, track 2 is followed by (2 + 1) % 3 = 0; a single track repeats itself.
    if (tracks[std::size_t(currentTrack)]->GetState() == VelkorEngine::Sound::Stopped) {
        // The track has ended: the next one follows, the first after the last.
        PlayTrack((currentTrack + 1) % int32_t(tracks.size()));
    }
}

void GameHandlerGameExtras::ShowCopyResult(bool ok, const std::wstring& message)
{
    // Set before the label is looked for, so the scene learns the outcome even when it has no
    // message label.
    mainMenu->variables->SetVariable(CopyFailedVariable, ok ? "" : "1");
    SceneTools::ScenePlayer* scene = mainMenu->GetScenePlayer();
    SceneTools::SceneLayer* layer = scene != nullptr ? scene->FindLayer(CopyMessageLayer) : nullptr;
    auto* label = layer != nullptr ? dynamic_cast<VelkorEngine::GUITextLabel*>(layer->GetWindow()) : nullptr;
    if (label == nullptr)
        return;
    std::wstring text;
    if (!ok) {
        // The translated text holds a place for the reason; without a text tool the bare reason is
        // shown.
        text = texts != nullptr ? texts->GetText("main_menu/bonus_content/copy_failed") : message;
        VelkorEngine::ReplaceAllW(text, L"%MESSAGE%", message);
    } else if (texts != nullptr) {
        // The player is told where the copy went.
        text = texts->GetText("main_menu/bonus_content/saved");
        VelkorEngine::ReplaceAllW(text, L"%FOLDER%", VelkorEngine::Utf8ToWide(files.lastTarget));
    }
    label->SetText(text);
}

void GameHandlerGameExtras::SaveConcept(const std::string& number)
{
    // Checked here as well as in ExtrasFiles, because the number goes into a path for the file
    // test before the copy is asked for.
    if (!ExtrasFiles::IsNumber(number)) {
        VelkorEngine::LogErrorW(L"Refused concept art request '" + VelkorEngine::Utf8ToWide(number) +
                                L"': not a number");
        return;
    }
    // A picture that is not there is no failure of the copy: nothing to do.
    if (!IsDiskFile(files.programFolder + L"\\extras\\concepts\\concept_" + VelkorEngine::ToWide(number) + L".jpg"))
        return;
    std::wstring message;
    const bool ok = files.SaveConcept(number, message);
    ShowCopyResult(ok, message);
}

void GameHandlerGameExtras::SaveSoundtrack()
{
    // The soundtrack can be saved only while one of its tracks is current; otherwise the request
    // is dropped without a message.
    if (currentTrack < 0)
        return;
    std::wstring message;
    const bool ok = files.SaveSoundtrack(message);
    ShowCopyResult(ok, message);
}

void GameHandlerGameExtras::SetScreensaver(const std::string& number)
{
    if (!ExtrasFiles::IsNumber(number)) {
        VelkorEngine::LogErrorW(L"Refused screensaver request '" + VelkorEngine::Utf8ToWide(number) +
                                L"': not a number");
        return;
    }
    const std::wstring base =
        files.programFolder + L"\\extras\\screensaver\\screensaver_" + VelkorEngine::ToWide(number);
    // The .scr file is preferred. An .exe alone only leaves a warning in the log, and with neither
    // file nothing happens.
    if (IsDiskFile(base + L".scr"))
        VelkorEngine::InstallScreenSaver(base + L".scr");
    else if (IsDiskFile(base + L".exe"))
        VelkorEngine::LogWarningW(L"The screensaver program '" + base + L".exe' is not run");
}

void GameHandlerGameExtras::SetWallpaper(const std::string& number)
{
    if (!ExtrasFiles::IsNumber(number)) {
        VelkorEngine::LogErrorW(L"Refused wallpaper request '" + VelkorEngine::Utf8ToWide(number) +
                                L"': not a number");
        return;
    }
    VelkorEngine::Window* window = VelkorEngine::Window::instance;
    if (window == nullptr)
        return;
    // The size class follows the desktop, not the game's window: number 2 on a 1920x1080 desktop
    // asks for wallpaper_2_3.bmp. A missing picture is passed over silently.
    const auto [width, height] = window->GetDesktopSize();
    const std::wstring path = files.programFolder + L"\\extras\\wallpapers\\wallpaper_" +
                              VelkorEngine::ToWide(number) + L"_" +
                              std::to_wstring(WallpaperSizeClass(width, height)) + L".bmp";
    if (IsDiskFile(path))
        window->SetWallpaper(path);
}

// The layout variable controls the game's life: a number starts it, and emptying it, by the scene
// or here, ends it. A running game keeps its layout until then, as the variable is read for the
// file name only at the start.
void GameHandlerGameExtras::UpdateMahjong()
{
    if (mahjongLayout->empty()) {
        mahjong.reset();
        return;
    }
    if (!mahjong) {
        // The layout number becomes part of a file name.
        if (!ExtrasFiles::IsNumber(*mahjongLayout)) {
            VelkorEngine::LogErrorW(L"Refused extras mahjong layout '" + VelkorEngine::Utf8ToWide(*mahjongLayout) +
                                    L"': not a number");
            // Clearing the refused request keeps the error from being logged again on each call.
            mahjongLayout->clear();
            return;
        }
        if (!mahjongFactory) {
            VelkorEngine::LogWarningW(L"The extras mahjong is not part of this build");
            mahjongLayout->clear();
            return;
        }
        VelkorEngine::GUIWindow* window = FindLayerOrFatal(MahjongLayer)->GetWindow();
        // The node lives only to the end of this block, so the factory has to take what it needs
        // from it before returning.
        GameTools::XMLNode<char> config("extras", nullptr);
        const std::string layout = "extras\\" + *mahjongLayout + ".xml";
        config.SetAttribute("mahjong_layout_file_name", layout.c_str(), true);
        ExtrasMahjongContext context;
        context.window = window;
        context.resources = resources;
        context.texts = texts;
        context.variables = mainMenu->variables;
        context.sounds = sounds;
        context.config = &config;
        mahjong = mahjongFactory(context);
        if (!mahjong)
            return;
    }
    mahjong->Refresh(false);
    // Tested before shuffling and completion, so a game being closed is not counted as finished.
    if (mahjong->IsCloseRequested()) {
        // The game's own close button ends it as the window's would.
        mahjongLayout->clear();
        mahjong.reset();
        return;
    }
    if (!shuffleRequest->empty()) {
        mahjong->Shuffle();
        shuffleRequest->clear();
    }
    if (!mahjong->IsBoardEmpty())
        return;
    mahjong->MarkCompleted();
    *mahjongComplete = "1";
    // An empty board is seen again on each call until the layout is cleared, and this comparison
    // limits the save to the first time. With count "05" and layout "7" the count becomes "07" and
    // the profile is saved; on the next call 7 <= 7 returns. Replaying layout 3 leaves the count
    // alone.
    const uint32_t layout = ReadNumber(*mahjongLayout);
    if (layout <= ReadNumber(*completedCount))
        return;
    *completedCount = TwoDigits(layout);
    // Without an active profile the new count stays only in the scene variable.
    if (auto* profile = profiles != nullptr ? dynamic_cast<Profile*>(profiles->GetActiveProfile()) : nullptr) {
        profile->extrasMahjongNumber = layout;
        profile->Save();
    }
}

} // namespace TheGame
