// Temporary entry point: fills the engine settings of this game, runs the
// engine's frames for a while and shuts it down again. The game's real start
// object takes its place later.
#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/runtime/Engine.h"
#include "platform/window/NativeWindow.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

namespace {

const wchar_t kProductName[] = L"Tolvenn 3 Vorrel";
const wchar_t kMakerFolder[] = L"Brintak Games";
const int32_t kVersion = 100;
// Without "--frames" the program runs until the window is closed.
const long kDefaultFrames = 0;

VelkorEngine::EngineSettings MakeSettings()
{
    std::wstring userFolder = VelkorEngine::GetAppDataFolder() + L"\\" + kMakerFolder + L"\\" + kProductName;
    VelkorEngine::CreateFolderPath(userFolder + L"\\");

    VelkorEngine::EngineSettings settings;
    settings.title = kProductName;
    settings.configName = kProductName;
    settings.logName = kProductName;
    settings.version = kVersion;
    settings.baseFolder = VelkorEngine::GetProgramFolder();
    settings.logFolder = userFolder;
    settings.configFolder = userFolder;
    settings.saveConfigOnExit = true;
    settings.logEnabled = true;
    settings.logReopenPerMessage = false;
    settings.usePackFiles = true;
    settings.parentWindow = 0;
    settings.iconResource = 101;
    settings.forceVideoMode = false;
    settings.videoMode = "1366x768x32";
    settings.forceFullScreen = false;
    settings.fullScreenDefault = true;
    settings.centreWindow = true;
    settings.windowX = 0;
    settings.windowY = 0;
    return settings;
}

// "--frames N" (N at least 1) sets how many frames run; anything else keeps
// the default (no limit).
long FrameCount(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0) {
            char* end = nullptr;
            long value = std::strtol(argv[i + 1], &end, 10);
            if (end != argv[i + 1] && *end == '\0' && value >= 1)
                return value;
        }
    return kDefaultFrames;
}

} // namespace

int main(int argc, char** argv)
{
    // Keep the video drivers loaded for the whole run, so windows can be
    // remade on mode changes without reloading them.
    platform::window::KeepVideoLoaded();
    try {
        long frames = FrameCount(argc, argv);
        auto engine = std::make_unique<VelkorEngine::Engine>(MakeSettings());
        for (long frame = 0; !engine->IsExitRequested(); ++frame) {
            engine->BeginFrame();
            if (frames > 0 && frame + 1 >= frames)
                engine->RequestExit();
            engine->Update();
            engine->EndFrame();
        }
    } catch (const VelkorEngine::Error& error) {
        VelkorEngine::ShowErrorMessageBox(error.message, L"Fatal Error");
    } catch (const std::exception& error) {
        VelkorEngine::ShowErrorMessageBox(VelkorEngine::ToWide(error.what()), L"Fatal Error");
    } catch (...) {
        VelkorEngine::ShowErrorMessageBox(L"Unhandled exception!", L"Fatal Error");
    }
    // The game ends with 1 after a normal end and after a reported error.
    return 1;
}
