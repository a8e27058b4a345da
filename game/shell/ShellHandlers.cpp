/*
 * Small per-frame handlers that mostly work by polling: a script or scene puts text into a shared
 * variable, and the matching handler acts on it at its next update. The start-up logos are a state
 * machine that fades a black cover out and in around each picture or video, then activates the
 * main menu behind it. The others create or destroy the menu, prepare and update the cursor, store
 * difficulty settings in the active profile, open link files, request the exit and update a video.
 * Most requests are cleared once taken, so that they act only once.
 */
#include "game/shell/ShellHandlers.h"

#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/core/TimerManager.h"
#include "engine/gui_text/GUIGameCursorBase.h"
#include "engine/files/FileManager.h"
#include "engine/files/FileTextual.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Engine.h"
#include "game/shell/GUIGameUI.h"
#include "game/shell/GUIWindows.h"
#include "game/shell/GameMainMenu.h"
#include "game/shell/ShellProfile.h"
#include "game_framework/Logo.h"
#include "game_tools/video_player/VideoPlayer.h"
#include "platform/os/ShellOpen.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

namespace TheGame {

// ---------------------------------------------------------------- logos

GameHandlerLogos::GameHandlerLogos(GameMainMenu* mainMenu, GameTools::SoundLibrary* sounds) : mainMenu(mainMenu)
{
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    container = CreateGroupWindow(nullptr);
    if (container != nullptr)
        container->SetLayer(100);
    if (gui != nullptr) {
        VelkorEngine::ShaderDescriptor plain;
        VelkorEngine::Camera* camera = gui->GetCamera();
        // Without a camera the cover falls back to 1366 by 768 units.
        const VelkorEngine::Vector2 size{camera ? camera->width2D : 1366.0f, camera ? camera->height2D : 768.0f};
        background = gui->CreateWindow(VelkorEngine::Vector2{0.0f, 0.0f}, size, nullptr, &plain, container);
        background->SetLayer(2);
        background->SetColor(0.0f, 0.0f, 0.0f, 1.0f);
        background->SetAlpha(1.0f);
    }
    // With menus skipped, the menu is activated at once and the handler ends in Done before any
    // logo file is looked for or the cover becomes modal.
    if (mainMenu->IsSkipMenus()) {
        mainMenu->variables->SetVariable("_activate_main_menu", "1");
        Release();
        state = Done;
        return;
    }
    VelkorEngine::FileManager* files = VelkorEngine::FileManager::instance;
    // Gaps in the numbering are allowed, and a picture wins over a video of the same number. For 3
    // the files tried are logos\3_logo_big.jpg, then .ogv, with the sound name
    // logos/back3_logo_big.
    for (int i = 0; i < MaxLogos && files != nullptr; ++i) {
        const std::string name = "logos\\" + std::to_string(i) + "_logo_big";
        const std::string sound = "logos/back" + std::to_string(i) + "_logo_big";
        if (files->FileExists(name + ".jpg"))
            logos.push_back(std::make_unique<GameFramework::Logo>(sound, name, false, container, sounds));
        else if (files->FileExists(name + ".ogv"))
            logos.push_back(std::make_unique<GameFramework::Logo>(sound, name, true, container, sounds));
    }
    // The logos and their black cover lie over the main menu, which starts
    // under them. Until the cover has gone the cover keeps the pointer (it
    // is the one modal window), so a click that skips a logo, or one while
    // the cover fades away, presses nothing of the menu beneath it. Release
    // takes it off the modal list with the window.
    if (gui != nullptr && background != nullptr)
        gui->AddModalWindow(background);
    // The first logo is shown while the cover is still opaque, so the Uncover state reveals it.
    // With no logos the states still run through and reach the menu.
    NextLogo();
    state = Uncover;
}

GameHandlerLogos::~GameHandlerLogos()
{
    Release();
}

// Moves from the current logo to the next and returns false past the end. With two logos the index
// goes 0, 1, 2, and 2 fails. A null current logo means "start at 0", so calling again after a
// failure would begin the sequence anew.
bool GameHandlerLogos::NextLogo()
{
    if (currentLogo != nullptr)
        currentLogo->Show(false);
    currentIndex = currentLogo == nullptr ? 0 : currentIndex + 1;
    currentLogo = nullptr;
    if (currentIndex >= 0 && std::size_t(currentIndex) < logos.size()) {
        currentLogo = logos[std::size_t(currentIndex)].get();
        currentLogo->Show(true);
        return true;
    }
    return false;
}

// Goes from the dependent objects to what they stand on: the pointer into the list, the logos
// built with the container, the cover inside it, and the container last.
void GameHandlerLogos::Release()
{
    currentLogo = nullptr;
    logos.clear();
    VelkorEngine::DestroyGUIWindow(background);
    VelkorEngine::DestroyGUIWindow(container);
}

void GameHandlerLogos::Update()
{
    const float frameTime = VelkorEngine::CurrentFrameTime();
    if (currentLogo != nullptr) {
        // The clock also runs during the Uncover fade, so that half second counts towards the five
        // seconds of a picture.
        currentLogo->clock += frameTime;
        if (GameTools::VideoPlayer* video = currentLogo->GetVideoPlayer())
            video->Update();
    }
    VelkorEngine::Controls* controls = VelkorEngine::Controls::instance;
    const bool clicked = controls != nullptr && controls->IsPressed("MOUSE1");
    // One state is handled per update, so a new state starts its work on the next frame. Clicks
    // are looked at only in Show; during the fades they do not skip anything.
    switch (state) {
    case Uncover:
        // At 2.0 per second a full fade takes half a second. The small tolerance ends it despite
        // rounding, and alpha is then set to the exact end value.
        if (background == nullptr || background->ChangeAlpha(-2.0f * frameTime) <= 0.0001f) {
            if (background != nullptr)
                background->SetAlpha(0.0f);
            state = Show;
        }
        break;
    case Show:
        if (currentLogo == nullptr)
            state = Cover;
        else if (GameTools::VideoPlayer* video = currentLogo->GetVideoPlayer()) {
            // A video ends its turn as soon as it is in any state other than Playing, which
            // includes one that did not start.
            if (video->GetPlayState() != GameTools::VideoPlayer::Playing || clicked)
                state = Cover;
        } else if (currentLogo->clock >= PictureSeconds || clicked) {
            state = Cover;
        }
        break;
    case Cover:
        if (background == nullptr || background->ChangeAlpha(2.0f * frameTime) >= 0.9999f) {
            if (background != nullptr)
                background->SetAlpha(1.0f);
            // The logos are swapped only under the opaque cover, so the change itself is not seen.
            if (NextLogo()) {
                state = Uncover;
            } else {
                // The menu is activated while still hidden, then revealed at half the speed of the
                // logo fades, over one second.
                mainMenu->variables->SetVariable("_activate_main_menu", "1");
                state = RevealMenu;
            }
        }
        break;
    case RevealMenu:
        if (background == nullptr || background->ChangeAlpha(-1.0f * frameTime) <= 0.0001f) {
            if (background != nullptr)
                background->SetAlpha(0.0f);
            Release();
            state = Done;
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- main menu

GameHandlerMainMenu::GameHandlerMainMenu(GameMainMenu* mainMenu) : mainMenu(mainMenu)
{
    createRequest = mainMenu->variables->BindVariable("_engine_create_main_menu");
    destroyRequest = mainMenu->variables->BindVariable("_engine_destroy_main_menu");
}

void GameHandlerMainMenu::Update()
{
    // The menu updates first, so a request raised during its own update is served in the same
    // frame.
    mainMenu->Update();
    // One request is served per update: if both are set, the menu is created now and destroyed
    // next time. Each is cleared before the call, so a request raised inside Create or Destroy is
    // kept.
    if (*createRequest == "1") {
        createRequest->clear();
        mainMenu->Create();
    } else if (*destroyRequest == "1") {
        destroyRequest->clear();
        mainMenu->Destroy();
    }
}

// ---------------------------------------------------------------- cursor

GameHandlerGameCursor::GameHandlerGameCursor(GUIGameUI* gameUI, GUITools::GUIGameCursorBase* cursor,
                                             std::function<void()> loadTextures)
    : gameUI(gameUI), cursor(cursor), loadTextures(std::move(loadTextures))
{
}

void GameHandlerGameCursor::Update()
{
    if (cursor == nullptr)
        return;
    if (!texturesLoaded) {
        if (gameUI == nullptr)
            return;
        if (loadTextures)
            loadTextures();
        // Set after the loader returns: if it throws, the next update tries again. Without a
        // loader the flag is set all the same.
        texturesLoaded = true;
    }
    cursor->Update();
}

// ---------------------------------------------------------------- game UI

GameHandlerGameUI::GameHandlerGameUI(GUIGameUI* gameUI, GameFramework::ProfileManagerBase* profiles)
    : gameUI(gameUI), profiles(profiles)
{
}

void GameHandlerGameUI::Update()
{
    if (SceneTools::ScenePlayer* player = gameUI->GetScenePlayer())
        player->Update();
    SceneTools::SceneVariableManager* variables = gameUI->GetVariables();
    // Any non-empty value asks for the save, not just "1".
    if (variables->GetVariable("_difficulty_level_save_state_pls").empty())
        return;
    if (ShellProfile* profile = ShellProfile::Active(profiles)) {
        DifficultySettings& settings = profile->GetDifficulty();
        settings.mode = variables->GetVariable("_difficulty_level_mode");
        DifficultySettings::ReadVariables(*variables, settings);
    }
    // Cleared even when no profile is active, so the request is dropped rather than kept for a
    // later profile.
    variables->SetVariable("_difficulty_level_save_state_pls", "");
}

// ---------------------------------------------------------------- link opener

std::string ReadLinkFile(const std::string& text)
{
    auto trim = [](std::string line) {
        const std::size_t start = line.find_first_not_of(" \t\r\n");
        const std::size_t end = line.find_last_not_of(" \t\r\n");
        return start == std::string::npos ? std::string() : line.substr(start, end - start + 1);
    };
    std::string firstLine;
    bool sawFirst = false;
    bool inShortcut = false;
    bool anySection = false;
    std::size_t at = 0;
    // The position moves past each line end, and past the text's end after the last line, which
    // stops the loop. Empty text makes one pass and yields an empty result.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        // Trimming also removes the carriage return of Windows line endings.
        const std::string line = trim(text.substr(at, end - at));
        at = end + 1;
        if (line.empty())
            continue;
        if (!sawFirst) {
            firstLine = line;
            sawFirst = true;
        }
        if (line.front() == '[') {
            anySection = true;
            inShortcut = line == "[InternetShortcut]";
            continue;
        }
        // Only a non-empty value inside the shortcut section counts; a bare "URL=" is passed over
        // and the search goes on. The key must be wholly upper or lower case.
        if (inShortcut && line.size() > 4 && (line.compare(0, 4, "URL=") == 0 || line.compare(0, 4, "url=") == 0))
            return trim(line.substr(4));
    }
    // The first line serves as the address only in a file without any section header. Otherwise a
    // header such as "[Other]" could be returned as an address.
    return anySection ? std::string() : firstLine;
}

bool OpenWithShell(const std::string& target)
{
    std::string why;
    if (platform::os::ShellOpen(target, why))
        return true;
    VelkorEngine::LogErrorW(L"Not opened: " + VelkorEngine::Utf8ToWide(why));
    return false;
}

bool IsLinkPathInsideGameFolder(const std::string& path)
{
    return VelkorEngine::IsPlainRelativePath(path, "/\\");
}

GameHandlerMoreGames::GameHandlerMoreGames(GameMainMenu* mainMenu) : mainMenu(mainMenu)
{
    request = mainMenu->variables->BindVariable("_open_game_site");
}

void GameHandlerMoreGames::Update()
{
    if (request->empty())
        return;
    const std::string path = *request + ".url";
    // Cleared before the checks, so a refused or absent file is not tried again every frame. The
    // path was copied first.
    request->clear();
    // A script names a link file of the game; nothing outside its folder is
    // read.
    if (!IsLinkPathInsideGameFolder(path)) {
        VelkorEngine::LogErrorW(L"Link file outside the game folder refused: " + VelkorEngine::ToWide(path));
        return;
    }
    VelkorEngine::FileManager* files = VelkorEngine::FileManager::instance;
    if (files == nullptr || !files->FileExists(path))
        return;
    VelkorEngine::LogMessageW(L"Opening URL from file: " + VelkorEngine::ToWide(path));
    try {
        std::string text;
        files->OpenTextFile(path)->ReadAll(text);
        OpenWithShell(ReadLinkFile(text));
    } catch (const VelkorEngine::Error& error) {
        VelkorEngine::LogErrorW(error.message);
    }
}

// ---------------------------------------------------------------- exit, video

GameHandlerGameExit::GameHandlerGameExit(VelkorEngine::Engine* engine, GUIGameUI* gameUI)
    : engine(engine), gameUI(gameUI)
{
}

void GameHandlerGameExit::Update()
{
    // The variable is not cleared, so the exit is requested at each update while it stays "1".
    if (gameUI->GetVariables()->GetVariable("_engine_game_exit") == "1" && engine != nullptr)
        engine->RequestExit();
}

GameHandlerVideo::GameHandlerVideo(GUIGameUI* gameUI) : gameUI(gameUI) {}

// Defined here because the unique_ptr needs the complete VideoPlayer type to delete it, and the
// header only declares that class.
GameHandlerVideo::~GameHandlerVideo() = default;

void GameHandlerVideo::Update()
{
    if (player)
        player->Update();
}

} // namespace TheGame
