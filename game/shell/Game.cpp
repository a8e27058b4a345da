/*
 * Builds the whole game shell on top of the framework's base class and takes it down again. The
 * constructor checks the data folder, runs the base start-up, loads resources, then makes the
 * variable store, the root GUI scene, the main menu, the cursor and finally the handlers, each
 * step using objects from the ones before. The handlers hold raw pointers to those shared objects,
 * so release runs in a set order. The rest answers the framework: engine settings, GUI size and
 * sounds, level and profile managers, cheat help, and an icon and arrow cursor drawn in code.
 */
#include "game/shell/Game.h"

#include "engine/gui_text/GUIGameCursorBase.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/files/FileManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui/GUISoundManager.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/config/Config.h"
#include "engine/core/TimerManager.h"
#include "game/shell/GUIGameUI.h"
#include "game/shell/GUIWindows.h"
#include "game/shell/GameData.h"
#include "game/shell/GameLogicHandlers.h"
#include "game/shell/GameMainMenu.h"
#include "game/shell/GameProfile.h"
#include "game/shell/LevelManager.h"
#include "game/shell/OptionsScreen.h"
#include "game/shell/ExtrasScreen.h"
#include "game/shell/ProfilesScreen.h"
#include "game/shell/SceneViewerHandler.h"
#include "game/shell/ShellHandlers.h"
#include "game/shell/ShellScreens.h"
#include "platform/os/Os.h"
#include "platform/os/ShellOpen.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "game_tools/sound/SoundLibrary.h"
#include "engine/xml/XMLParser.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace TheGame {

Game::Game(const std::wstring& maker, const std::wstring& keyPath, const std::wstring& product, int32_t version,
           const std::wstring& base, const std::string& distributor, uint32_t restore)
    : GameFramework::GameBase(maker, keyPath, product, version, base, distributor, restore)
{
    // The window takes its icon from the program's own pictures.
    VelkorEngine::Window_WinOS::resourceLoader = &Game::LoadWindowResource;
    // Runs ahead of Init and outside the try block, so a missing data folder ends the start before
    // this class owns anything that needs release.
    CheckGameData(base);
    try {
        Init();

        // The framework titled the window with "game_title"; the game's own
        // title replaces it.
        textTool->GetText("game_title");
        const std::wstring& title = textTool->GetText("game_title/vorrel");
        if (VelkorEngine::Window::instance)
            VelkorEngine::Window::instance->SetTitle(title);

        // The GUI scene below receives resources.get(), so the resources must exist by now.
        LoadResources();

        // The GUI scene, the main menu and the handlers share this one store by raw pointer. It is
        // made before them and freed after the scene and the menu.
        variables = std::make_unique<SceneTools::SceneVariableManager>();
        variables->SetVariable("_demo_build", "");
        variables->SetVariable("_vorrel_build", "1");
        variables->SetVariable("_is_collectors_edition", "");

        gameUI = std::make_unique<GUIGameUI>(textTool.get(), variables.get(), soundLibrary.get(),
                                             profileManager.get(), resources.get());
        // The menu takes one of the root scene's windows as its parent, so gameUI must be complete
        // first.
        mainMenu = std::make_unique<GameMainMenu>(textTool.get(), variables.get(), soundLibrary.get(),
                                                  profileManager.get(), gameUI->GetMainMenuBottomWindow());
        // The game cursor, in the root GUI scene's cursor window, made by the
        // in-game play library when the program set its maker.
        if (cursorMaker != nullptr)
            gameCursor = cursorMaker(resources.get(), gameUI->GetCursorWindow());
        musicManager = std::make_unique<MusicManager>();
        // Comes after the steps above because the handlers copy raw pointers; an object made later
        // would reach them as null.
        CreateHandlers();

        // The debug scene viewer draws in front of every screen.
        if (VelkorEngine::GUIManager::instance) {
            sceneViewerWindow = CreateGroupWindow(VelkorEngine::GUIManager::instance->GetRootWindow());
            sceneViewerWindow->SetLayer(SceneViewerLayer);
            sceneViewer = std::make_unique<GameHandlerSceneViewer>(soundLibrary.get(), textTool.get(),
                                                                   sceneViewerWindow);
        }
    } catch (...) {
        // The destructor does not run when the constructor throws, so the members are released
        // here in their proper order. For the same reason a failed start never opens the website
        // link.
        ReleaseOwnObjects();
        throw;
    }
}

// Loads the shared resource lists in nine timed stages and logs how long each took. Any failure
// leaves through the catch block, which only gives back the timer and passes the error on.
void Game::LoadResources()
{
    VelkorEngine::TimerManager* timers = VelkorEngine::TimerManager::instance;
    // Without a timer manager the loading still runs, and all times are logged as zero.
    VelkorEngine::Timer* timer = timers != nullptr ? timers->CreateTimer(0.0, true) : nullptr;
    double durations[9] = {};
    double last = 0.0;
    int item = 0;
    // Stores the time since the previous stamp and moves the mark. Stamps at 0.5 s and 0.8 s store
    // 0.5 and 0.3, and leave last at 0.8, which becomes the logged total. The function must stamp
    // exactly nine times: one more would write past the array, and LoadingTimesText takes the same
    // fixed size.
    auto stamp = [&] {
        const double now = timer != nullptr ? timer->GetTime() : 0.0;
        durations[item++] = now - last;
        last = now;
    };
    try {
        resources = std::make_unique<GameData>();
        stamp();
        // Closes a stage that holds no work, so the second logged time is close to zero. Dropping
        // it would shift the later columns.
        stamp();
        resources->Load("data\\ui\\game_ui_resources_loaded.xml", true);
        stamp();
        resources->Load("data\\cursors\\resources.xml", true);
        stamp();
        resources->Load("data\\ingame_ui\\resources.xml", true);
        stamp();
        resources->Load("data\\inventory\\resources.xml", true);
        stamp();
        resources->Load("data\\diary\\resources.xml", true);
        resources->Load("data\\artefact\\resources.xml", true);
        resources->Load("data\\map\\resources.xml", true);
        stamp();
        resources->Load("data\\mahjong\\resources.xml", false);
        resources->Load("data\\scenes\\common\\resources.xml", false);
        resources->Load("data\\scenes\\common\\resources_subscreens.xml", false);
        // Adds one list per inventory subscreen, so it must run before the queue is worked off
        // below.
        LoadInventorySubscreenResources();
        stamp();
        resources->LoadQueued(-1, 0.0);
        resources->LoadExtraStep(-1);
        resources->progress = 1.0f;
        resources->step = resources->extraSteps + 102;
        stamp();
    } catch (...) {
        if (timers != nullptr)
            timers->DestroyTimer(timer);
        throw;
    }
    // After the ninth stamp, last holds the time from the timer's start to the end of loading.
    VelkorEngine::LogMessageW(LoadingTimesText(durations, last));
    if (timers != nullptr)
        timers->DestroyTimer(timer);
}

std::wstring Game::LoadingTimesText(const double (&durations)[9], double total)
{
    std::string text = "Loading resources times: ";
    char number[64];
    for (int i = 0; i < 9; ++i) {
        std::snprintf(number, sizeof number, i == 0 ? "%.4f" : " %.4f", durations[i]);
        text += number;
    }
    std::snprintf(number, sizeof number, "; total: %.6f", total);
    return VelkorEngine::ToWide(text + number);
}

void Game::CreateHandlers()
{
    // Points at the live setting, so the logic menu and options handlers work on the same flag. It
    // is null when there is no configuration.
    bool* fullScreenSwitch = VelkorEngine::Config::instance ? &VelkorEngine::Config::instance->fullScreen : nullptr;
    // The cast holds because CreateLevelManager below makes a LevelManager.
    auto* levels = static_cast<LevelManager*>(levelManager.get());
    GameFramework::ProfileManagerBase* profiles = profileManager.get();

    // Created in the order their inputs are ready, appended below in the
    // order of their per-frame updates.
    auto cursor = std::make_unique<GameHandlerGameCursor>(gameUI.get(), gameCursor.cursor.get(),
                                                          gameCursor.loadTextures);
    // There is no cursor when the program set no maker; the cursor handler was then built with
    // null.
    if (gameCursor.cursor)
        gameCursor.cursor->SetVisible(true);
    auto exit = std::make_unique<GameHandlerGameExit>(engine.get(), gameUI.get());
    // Takes the addresses of currentLevelLogic and levelResources, not their values. The loading
    // handler gets the same two addresses, so each sees at once what the other stores there.
    auto logic = std::make_unique<GameHandlerGameLogic>(profiles, soundLibrary.get(), levels, musicManager.get(),
                                                        textTool.get(), resources.get(), gameUI.get(), mainMenu.get(),
                                                        gameCursor.handle, &currentLevelLogic, &levelResources);
    auto loading = std::make_unique<GameHandlerGameLogicLoading>(levels, profiles, &levelResources, mainMenu.get(),
                                                                 &currentLevelLogic);
    auto logicMenu = std::make_unique<GameHandlerGameLogicMenu>(soundLibrary.get(), fullScreenSwitch, gameUI.get());
    auto ui = std::make_unique<GameHandlerGameUI>(gameUI.get(), profiles);
    auto menu = std::make_unique<GameHandlerMainMenu>(mainMenu.get());
    auto logos = std::make_unique<GameHandlerLogos>(mainMenu.get(), soundLibrary.get());
    auto options = std::make_unique<GameHandlerOptions>(fullScreenSwitch, soundLibrary.get(), mainMenu.get());
    auto profilesScreen = std::make_unique<GameHandlerProfiles>(levels, textTool.get(), profiles, mainMenu.get());
    auto sounds = std::make_unique<GameHandlerSounds>(mainMenu.get(), gameUI.get(), musicManager.get(), soundLibrary.get());
    auto credits = std::make_unique<GameHandlerGameCredits>(gameUI.get(), textTool.get());
    auto video = std::make_unique<GameHandlerVideo>(gameUI.get());
    auto extras = std::make_unique<GameHandlerGameExtras>(GetUserFolder(), mainMenu.get(), resources.get(),
                                                          soundLibrary.get(), profiles, textTool.get(), ExtrasFiles());
    auto moreGames = std::make_unique<GameHandlerMoreGames>(mainMenu.get());

    // The plain pointers are taken before the moves below, because a moved-from unique_ptr is
    // null. The handlers keep their addresses when ownership passes to the list, so these pointers
    // stay valid as long as the list holds them.
    cursorHandler = cursor.get();
    exitHandler = exit.get();
    logicHandler = logic.get();
    loadingHandler = loading.get();
    logicMenuHandler = logicMenu.get();
    gameUIHandler = ui.get();
    mainMenuHandler = menu.get();
    logosHandler = logos.get();
    optionsHandler = options.get();
    profilesHandler = profilesScreen.get();
    soundsHandler = sounds.get();
    creditsHandler = credits.get();
    videoHandler = video.get();
    extrasHandler = extras.get();
    moreGamesHandler = moreGames.get();

    // A new handler's place in this list sets its turn in the frame. For example, loading stands
    // before logic, with which it shares the level slots, and extras comes last.
    handlers.push_back(std::move(exit));
    handlers.push_back(std::move(logos));
    handlers.push_back(std::move(options));
    handlers.push_back(std::move(profilesScreen));
    handlers.push_back(std::move(loading));
    handlers.push_back(std::move(logicMenu));
    handlers.push_back(std::move(logic));
    handlers.push_back(std::move(menu));
    handlers.push_back(std::move(ui));
    handlers.push_back(std::move(moreGames));
    handlers.push_back(std::move(cursor));
    handlers.push_back(std::move(sounds));
    handlers.push_back(std::move(credits));
    handlers.push_back(std::move(video));
    handlers.push_back(std::move(extras));
}

void Game::UpdateHandlers()
{
    // The scene viewer is not in the handler list, so it gets its own update, after all listed
    // handlers. It does not exist when there was no GUI manager at start.
    GameBase::UpdateHandlers();
    if (sceneViewer)
        sceneViewer->Update();
}

// Serves both the destructor and a constructor that failed halfway, so every step must cope with
// members that were never made. Users go before what they use. The handlers are not freed here and
// still hold raw pointers to the menu, the scene and the resources, so they must not be updated
// after this call.
void Game::ReleaseOwnObjects()
{
    // The viewer works in sceneViewerWindow, so it goes before its window.
    sceneViewer.reset();
    VelkorEngine::DestroyGUIWindow(sceneViewerWindow);
    // The level logic goes first, while the root GUI scene and the
    // variables it works in still stand, as when a level ends in play: it
    // gives back the layers it lent the root scene's windows.
    currentLevelLogic.reset();
    musicManager.reset();
    mainMenu.reset();
    // The cursor's windows live in the root GUI scene's cursor window.
    if (cursorHandler != nullptr)
        static_cast<GameHandlerGameCursor*>(cursorHandler)->cursor = nullptr;
    // Assigning an empty GameCursor frees the cursor now, while gameUI still stands; the handler's
    // pointer was cleared just above so that it does not dangle.
    gameCursor = GameCursor{};
    gameUI.reset();
    // The menu and the GUI scene held raw pointers to the store, so it goes only after both.
    variables.reset();
    // Each slot is empty before the object it held is freed.
    levelResources.reset();
    resources.reset();
}

Game::~Game()
{
    // The extras screen's tracks and mahjong go before the scenes they use.
    if (auto* extras = dynamic_cast<GameHandlerGameExtras*>(extrasHandler))
        extras->Release();
    ReleaseOwnObjects();
    // Comes last, when the game's own windows and scenes are already gone.
    OpenWebsiteLink();
}

// Reads the link file and hands its address to the system shell. A missing file is normal and ends
// the call without a log line.
void Game::OpenWebsiteLink()
{
    // The link file beside the program holds the address to show the player
    // on the way out; only web addresses are opened.
    const std::string path = platform::os::ExecutableFolder() + "/" + WebsiteLinkFile;
    // With an error code, the file check reports failure as false instead of throwing. That
    // matters because this runs inside the destructor, where an escaping exception would end the
    // program.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return;
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string address = ReadLinkFile(text);
    // The text comes from a file that anyone can edit, so it is classified before it reaches the
    // shell. Any other kind of target is logged and dropped.
    if (platform::os::ClassifyShellTarget(address) != platform::os::ShellTarget::WebAddress) {
        VelkorEngine::LogErrorW(L"'website.url' holds no web address; nothing is opened");
        return;
    }
    OpenWithShell(address);
}

void Game::FillEngineSettings(VelkorEngine::EngineSettings& settings)
{
    // The base fills the settings first, so the two values below replace its own.
    GameBase::FillEngineSettings(settings);
    settings.videoMode = "1366x768x32";
    // The same number that LoadWindowResource answers with the drawn icon.
    settings.iconResource = IconResource;
}

// Throws a FatalError naming the folder that was tried. A base of "D:\game" is checked as
// "D:\game\data", converted to the system's path form, and the message shows the converted path.
void Game::CheckGameData(const std::wstring& baseFolder)
{
    const std::wstring data = baseFolder + L"\\data";
    std::error_code error;
    // A folder that cannot be queried counts as missing, since the error code form returns false
    // instead of throwing.
    if (std::filesystem::is_directory(VelkorEngine::ToOsPath(data), error))
        return;
    throw VelkorEngine::FatalError(L"The game data was not found. It was looked for in the folder '" +
                                   VelkorEngine::Utf8ToWide(VelkorEngine::ToOsPath(data)) +
                                   L"' (the folder 'data' beside the program, or below the install path "
                                   L"of the game's registry settings).");
}

void Game::SetGuiResolution()
{
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    VelkorEngine::Window* window = VelkorEngine::Window::instance;
    // The GUI's virtual size follows the display mode, so a mode of 1366 by 768 gives a GUI space
    // of 1366 by 768 units. Without a manager or a window nothing changes.
    if (gui && window)
        gui->SetVirtualSize(float(window->modeWidth), float(window->modeHeight));
}

// Registers the interface sounds named in an XML file, then loads the sound library. The file is
// optional and its absence is passed over, but one that exists and cannot be read is fatal.
void Game::LoadGuiSounds()
{
    VelkorEngine::FileManager* files = VelkorEngine::FileManager::instance;
    if (files != nullptr && files->FileExists(GuiSoundsFile)) {
        try {
            std::unique_ptr<GameTools::XMLNodeA> root;
            GameTools::XMLParser().LoadFile(GuiSoundsFile, root);
            GameTools::XMLParser::RequireRoot(root.get(), VelkorEngine::ToWide(GuiSoundsFile));
            VelkorEngine::GUISoundManager* sounds =
                VelkorEngine::GUIManager::instance ? VelkorEngine::GUIManager::instance->GetSoundManager() : nullptr;
            for (const GameTools::XMLNodeA* element : root->GetChildren()) {
                const char* name = element->GetName();
                if (name == nullptr || *name == '\0' || sounds == nullptr)
                    continue; // text between the elements
                const char* file = element->GetAttribute("file_name");
                const char* memory = element->GetAttribute("store_in_memory");
                // The element's name becomes the sound's name. A missing file name is passed as an
                // empty string, and the sound is kept in memory only for a non-zero number: "1"
                // does, "0" or no attribute does not.
                sounds->AddSound(name, file ? file : "", memory != nullptr && VelkorEngine::AtoI(memory) != 0);
            }
        } catch (const VelkorEngine::FileError& error) {
            VelkorEngine::RaiseFatal(error.message);
        }
    }
    // Outside the file check, so the library loads even when there is no GUI sounds file.
    if (soundLibrary != nullptr)
        soundLibrary->Load();
}

GameFramework::LevelManagerBase* Game::CreateLevelManager()
{
    // The unique_ptr frees the manager if loading throws; on success release passes ownership to
    // the caller. CreateProfileManager works the same way.
    auto levels = std::make_unique<LevelManager>();
    levels->LoadLevels();
    return levels.release();
}

GameFramework::ProfileManagerBase* Game::CreateProfileManager()
{
    // Profiles are read from the user's folder, so GetUserFolder must already give its final value
    // when this is called.
    auto profiles = std::make_unique<ProfileManager>(GetUserFolder());
    profiles->LoadProfiles();
    return profiles.release();
}

// Loads one resource list for each subscreen element. Unlike the GUI sounds file, this file is
// required: a read error or an element without a folder is fatal.
void Game::LoadInventorySubscreenResources()
{
    try {
        std::unique_ptr<GameTools::XMLNodeA> root;
        GameTools::XMLParser().LoadFile(InventorySubscreensFile, root);
        GameTools::XMLParser::RequireRoot(root.get(), VelkorEngine::ToWide(InventorySubscreensFile));
        for (const GameTools::XMLNodeA* element : root->GetChildren()) {
            const char* name = element->GetName();
            if (name == nullptr || *name == '\0')
                continue; // text between the elements
            const char* folder = element->GetAttribute("scene_folder");
            if (folder == nullptr || *folder == '\0')
                VelkorEngine::RaiseFatal(L"Cannot find 'scene_folder' for inventory subscreen");
            // A scene_folder of "attic" loads "data\inventory_scenes\attic\resources.xml".
            resources->Load("data\\inventory_scenes\\" + std::string(folder) + "\\resources.xml", false);
        }
    } catch (const VelkorEngine::FatalError&) {
        // Already fatal with its own message, so it is passed on unchanged and not raised a second
        // time.
        throw;
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
}

void Game::PrintCheatHelp()
{
    // The base's list prints first and the game's lines follow it. This only prints, so a renamed
    // command needs its text changed here as well.
    GameBase::PrintCheatHelp();
    const std::wstring dashes(39, L'-');
    VelkorEngine::LogMessageW(dashes, VelkorEngine::MessageSuccess);
    VelkorEngine::LogMessageW(L"- Press in game play", VelkorEngine::MessageSuccess);
    VelkorEngine::LogMessageW(dashes, VelkorEngine::MessageSuccess);
    VelkorEngine::LogMessageW(L"- Console command \"g_open_map\" - open all map", VelkorEngine::MessageSuccess);
    VelkorEngine::LogMessageW(L"- Console command \"g_reset_map\" - reset map", VelkorEngine::MessageSuccess);
    VelkorEngine::LogMessageW(dashes, VelkorEngine::MessageSuccess);
    VelkorEngine::LogMessageW(L"- Use \"Page Up\" to see remainder cheats", VelkorEngine::MessageSuccess);
}

// Supplies the window's pictures from code instead of resource files. It uses no Game object, and
// returns false for every kind or number it does not know, leaving out untouched. The constructor
// installs it before Init so that it is in place when the window is made.
bool Game::LoadWindowResource(VelkorEngine::WindowResourceKind kind, uint32_t number,
                              VelkorEngine::WindowResourceImage& out)
{
    if (kind == VelkorEngine::WindowResourceKind::Cursor)
        return number == ArrowCursorResource && MakeArrowCursor(out);
    if (kind != VelkorEngine::WindowResourceKind::Icon || number != IconResource)
        return false;
    // A dark blue tile with a gold ring.
    const int32_t size = 32;
    out.width = size;
    out.height = size;
    out.hotX = 0;
    out.hotY = 0;
    out.rgba.assign(static_cast<std::size_t>(size * size * 4), 0);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            // Coordinates are doubled because the centre of a 32-pixel tile lies between pixels 15
            // and 16, which become -1 and 1. The ring limits are doubled too, so 18 to 26 means a
            // radius of 9 to 13 pixels. Pixel (26, 16) gives 21 and 1, a squared distance of 442,
            // which lies between 324 and 676 and is gold; the corners and the middle stay blue.
            int32_t dx = 2 * x + 1 - size;
            int32_t dy = 2 * y + 1 - size;
            int32_t distance = dx * dx + dy * dy;
            bool ring = distance >= 18 * 18 && distance <= 26 * 26;
            // Pixels are stored row by row with four bytes each, so pixel (1, 2) starts at byte (2
            // * 32 + 1) * 4 = 260.
            uint8_t* pixel = &out.rgba[static_cast<std::size_t>((y * size + x) * 4)];
            pixel[0] = ring ? 230 : 24;
            pixel[1] = ring ? 180 : 36;
            pixel[2] = ring ? 40 : 96;
            pixel[3] = 255;
        }
    return true;
}

} // namespace TheGame

namespace TheGame {

bool Game::MakeArrowCursor(VelkorEngine::WindowResourceImage& out)
{
    // A white arrow with a dark outline, its tip at the hot spot (0, 0).
    const int32_t size = 32;
    out.width = size;
    out.height = size;
    out.hotX = 0;
    out.hotY = 0;
    // Zero alpha everywhere makes the background transparent; only pixels of the arrow are written
    // below.
    out.rgba.assign(static_cast<std::size_t>(size * size * 4), 0);
    auto inside = [](int32_t x, int32_t y) {
        // The head: a triangle from the tip down to row 16; the tail below.
        if (y < 17)
            return x <= y * 11 / 16;
        // The tail is four pixels wide and moves right by one every three rows: x 5 to 8 in row
        // 17, x 7 to 10 in row 25.
        return y < 26 && x >= 5 + (y - 17) / 3 && x <= 8 + (y - 17) / 3;
    };
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            if (!inside(x, y))
                continue;
            // A pixel with a neighbour outside the shape is outline. In row 8, (5, 8) is dark
            // because (6, 8) is outside, while (3, 8) is light. The test for x == 0 is needed for
            // the left side, where inside reports the neighbour at -1 as part of the head.
            bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1) || x == 0;
            uint8_t* pixel = &out.rgba[static_cast<std::size_t>((y * size + x) * 4)];
            uint8_t value = edge ? 20 : 250;
            pixel[0] = value;
            pixel[1] = value;
            pixel[2] = value;
            pixel[3] = 255;
        }
    return true;
}

} // namespace TheGame
