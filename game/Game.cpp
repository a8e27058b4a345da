#include "game/Game.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/files/FileManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUISoundManager.h"
#include "engine/gui_text/GUITextTool.h"
#include "game/SceneViewerHandler.h"
#include "game_tools/sound/SoundLibrary.h"
#include "engine/xml/XMLParser.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace TheGame {

Game::Game(const std::wstring& maker, const std::wstring& keyPath, const std::wstring& product, int32_t version,
           const std::wstring& base, const std::string& distributor, uint32_t restore)
    : GameFramework::GameBase(maker, keyPath, product, version, base, distributor, restore)
{
    // The window takes its icon from the program's own pictures.
    VelkorEngine::Window_WinOS::resourceLoader = &Game::LoadWindowResource;
    CheckGameData(base);
    Init();

    // The framework titled the window with "game_title"; the game's own
    // title replaces it.
    textTool->GetText("game_title");
    const std::wstring& title = textTool->GetText("game_title/vorrel");
    if (VelkorEngine::Window::instance)
        VelkorEngine::Window::instance->SetTitle(title);
    // -> The resource catalogue TheGame::GameData with its lists loaded and
    //    timed (nine durations), then the log line "Loading resources times: ".
    // -> The scene variables store: "_demo_build" "", "_vorrel_build" "1",
    //    "_is_collectors_edition" "".
    // -> The root GUI scene, the main menu scene and the game cursor.
    musicManager = new MusicManager();
    // -> The fifteen screen handlers, appended in their update order: game
    //    exit, logos, options, profiles, loading, in-game menu, level logic,
    //    main menu, game UI, more games, cursor, sounds, credits, video, extras.
    // Last, the debug scene viewer ("d_show_scene").
    if (VelkorEngine::GUIManager::instance)
        handlers.push_back(std::make_unique<GameHandlerSceneViewer>(soundLibrary.get(), textTool.get(),
                                                      VelkorEngine::GUIManager::instance->GetRootWindow()));
}

Game::~Game()
{
    // -> The extras screen releases its content.
    delete musicManager;
    musicManager = nullptr;
    // -> The cursor, the root GUI scene, the main menu scene, the scene
    //    variables store, the running level logic, the level and global
    //    resource catalogues.
    // -> "website.url" beside the program is opened with the system shell.
}

void Game::FillEngineSettings(VelkorEngine::EngineSettings& settings)
{
    GameBase::FillEngineSettings(settings);
    settings.videoMode = "1366x768x32";
    settings.iconResource = IconResource;
}

void Game::CheckGameData(const std::wstring& baseFolder)
{
    const std::wstring data = baseFolder + L"\\data";
    std::error_code error;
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
    if (gui && window)
        gui->SetVirtualSize(float(window->modeWidth), float(window->modeHeight));
}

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
                sounds->AddSound(name, file ? file : "", memory != nullptr && VelkorEngine::AtoI(memory) != 0);
            }
        } catch (const VelkorEngine::FileError& error) {
            VelkorEngine::RaiseFatal(error.message);
        }
    }
    if (soundLibrary != nullptr)
        soundLibrary->Load();
}

GameFramework::LevelManagerBase* Game::CreateLevelManager()
{
    // -> A new TheGame::LevelManager, then its LoadLevels.
    return nullptr;
}

GameFramework::ProfileManagerBase* Game::CreateProfileManager()
{
    // -> A new TheGame::ProfileManager on the per-user folder, then its
    //    LoadProfiles.
    return nullptr;
}

void Game::LoadInventorySubscreenResources()
{
    // -> Every "scene_folder" of "data\inventory_scenes\inventory_subscreens.xml"
    //    queues "data\inventory_scenes\" + folder + "\resources.xml" in the
    //    resource catalogue.
}

void Game::PrintCheatHelp()
{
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
            int32_t dx = 2 * x + 1 - size;
            int32_t dy = 2 * y + 1 - size;
            int32_t distance = dx * dx + dy * dy;
            bool ring = distance >= 18 * 18 && distance <= 26 * 26;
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
    out.rgba.assign(static_cast<std::size_t>(size * size * 4), 0);
    auto inside = [](int32_t x, int32_t y) {
        // The head: a triangle from the tip down to row 16; the tail below.
        if (y < 17)
            return x <= y * 11 / 16;
        return y < 26 && x >= 5 + (y - 17) / 3 && x <= 8 + (y - 17) / 3;
    };
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            if (!inside(x, y))
                continue;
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
