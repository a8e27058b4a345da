/*
 * Picks the music for the current screen and runs the credits roll, both by polling on each
 * Update. GameHandlerSounds goes on to UpdateMenu or UpdateGame depending on whether the main menu
 * has a scene player. The two share menuMusicStarted: the menu side sets it when its playlist
 * starts, and the game side clears it when it takes over. GameHandlerGameCredits builds a roll
 * when the credits window opens, drops it when the window closes and requests the closing itself
 * once the roll has finished.
 */
#include "game/shell/ShellScreens.h"

#include "engine/gui/GUIWindow.h"
#include "game/shell/GUIGameUI.h"
#include "game/shell/GameMainMenu.h"
#include "game/shell/MusicManager.h"
#include "game_tools/credits/CreditsRoll.h"
#include "game_tools/sound/MusicBox.h"
#include "game_tools/sound/SoundLibrary.h"
#include "scene_tools/variables/SceneVariableManager.h"

namespace TheGame {

using GameTools::PlaylistPlayer;

// ---------------------------------------------------------------- sounds

GameHandlerSounds::GameHandlerSounds(GameMainMenu* mainMenu, GUIGameUI* gameUI, MusicManager* music,
                                     GameTools::SoundLibrary* sounds)
    : mainMenu(mainMenu), gameUI(gameUI), music(music)
{
    musicBox = new GameTools::MusicBox(sounds);
    musicBox->Load();
}

void GameHandlerSounds::PauseCurrent(float fadeTime)
{
    PlaylistPlayer* playlist = musicBox->GetCurrentPlaylist();
    if (playlist == nullptr)
        return;
    // The index test must stand before the entries access: with 3 entries, a currentIndex of 3
    // counts as silence and is never used as an index.
    bool silence = playlist->leadInRunning || playlist->currentIndex >= playlist->entries.size() ||
                   playlist->entries[playlist->currentIndex].isSilence;
    if (!silence && musicBox->library != nullptr)
        musicBox->library->Pause(playlist->entries[playlist->currentIndex].soundName, true, fadeTime);
    // Set during a silence or lead-in too, because UpdateMenu and UpdateGame decide by playState
    // alone whether to call Play again.
    playlist->playState = PlaylistPlayer::Paused;
}

void GameHandlerSounds::Update()
{
    GameHandlerSoundsBase::Update();
    // A menu just created gets its music at once, without waiting for the scene variable that
    // UpdateMenu looks for.
    if (mainMenu != nullptr && mainMenu->IsJustCreated()) {
        if (!menuMusicStarted) {
            musicBox->PlayPlaylist(MenuPlaylist, true, false);
            menuMusicStarted = true;
        }
        return;
    }
    if (mainMenu != nullptr && mainMenu->GetScenePlayer() != nullptr)
        UpdateMenu();
    else
        UpdateGame();
}

void GameHandlerSounds::UpdateMenu()
{
    if (!menuMusicStarted && !mainMenu->GetVariable("_activate_main_menu").empty()) {
        musicBox->PlayPlaylist(MenuPlaylist, true, false);
        menuMusicStarted = true;
    }
    // The extras screen plays its own music over a paused menu playlist.
    PlaylistPlayer* playlist = musicBox->GetCurrentPlaylist();
    if (mainMenu->IsInExtrasWindow()) {
        // PauseCurrent leaves the state at Paused, so later frames in the extras window skip this
        // call.
        if (playlist != nullptr && playlist->playState == PlaylistPlayer::Playing)
            PauseCurrent(ExtrasPauseFade);
    } else if (playlist != nullptr && playlist->playState != PlaylistPlayer::Playing) {
        playlist->Play(ExtrasResumeFade);
    }

    bool finalCredits = gameUI != nullptr && gameUI->IsCreditsFinal();
    if (finalCredits) {
        if (!creditsMusicStarted) {
            musicBox->PlayPlaylist(CreditsPlaylist, false, true);
            creditsMusicStarted = true;
        }
    } else if (creditsMusicStarted) {
        // The menu music starts again on the next menu activation.
        creditsMusicStarted = false;
        menuMusicStarted = false;
    }
}

void GameHandlerSounds::UpdateGame()
{
    wantedGamePlaylist = music != nullptr ? music->playlistName : std::string();
    // Coming back from the menu to a place whose playlist is still lastGamePlaylist would fail the
    // comparison below, so this branch starts the music without comparing.
    if (menuMusicStarted) {
        if (!wantedGamePlaylist.empty())
            musicBox->PlayPlaylist(wantedGamePlaylist, true, false);
        menuMusicStarted = false;
    } else if (!wantedGamePlaylist.empty() && wantedGamePlaylist != lastGamePlaylist) {
        lastGamePlaylist = wantedGamePlaylist;
        musicBox->PlayPlaylist(wantedGamePlaylist, true, false);
    }

    PlaylistPlayer* playlist = musicBox->GetCurrentPlaylist();
    if (playlist == nullptr)
        return;
    if (music != nullptr && music->musicPaused)
        PauseCurrent(GamePauseFade);
    else if (playlist->playState != PlaylistPlayer::Playing)
        playlist->Play(GameResumeFade);
}

// ---------------------------------------------------------------- credits

GameHandlerGameCredits::GameHandlerGameCredits(GUIGameUI* gameUI, const GUITools::GUITextTool* textTool)
    : gameUI(gameUI), textTool(textTool)
{
}

// Defaulted here because the header only forward-declares CreditsRoll, and unique_ptr needs the
// complete type to delete it.
GameHandlerGameCredits::~GameHandlerGameCredits() = default;

void GameHandlerGameCredits::Update()
{
    // Dropping the roll makes the next opening start a fresh one, with IsCreditsFinal asked again.
    if (gameUI == nullptr || !gameUI->IsInCreditsWindow()) {
        roll.reset();
        return;
    }
    if (!roll) {
        GameTools::CreditsRollSettings settings;
        settings.speed = 50.0f;
        settings.loop = false;
        settings.endTitle = gameUI->IsCreditsFinal();
        settings.fadeInBand = 30.0f;
        settings.visibleBand = 480.0f;
        settings.fadeOutBand = 30.0f;
        settings.textSpacing = 0.0f;
        settings.titleSpacing = 0.0f;
        settings.blockSpacing = 80.0f;
        settings.titleFont = "credits_title";
        settings.lineFont = "credits_line";
        roll = std::make_unique<GameTools::CreditsRoll>(settings, textTool, VelkorEngine::Vector2{RollX, RollY},
                                                        gameUI->GetCreditsWindow());
        finishReported = false;
        return; // the new roll starts moving next frame
    }
    roll->Update();
    if (roll->container != nullptr)
        roll->container->visible = true;
    // The window can still be open on later frames, so finishReported limits this to one request
    // per roll.
    if (roll->IsFinished() && !finishReported) {
        gameUI->RequestCloseCredits();
        finishReported = true;
    }
}

} // namespace TheGame
