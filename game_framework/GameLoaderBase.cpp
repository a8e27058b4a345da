#include "game_framework/GameLoaderBase.h"

#include "engine/config/Config.h"
#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/Paths.h"
#include "game_framework/CrashReport.h"
#include "game_framework/GameBase.h"
#include "game_framework/SingleRunningCopy.h"
#include "game_tools/registry/RegistryValues.h"
#include "engine/xml/XMLParser.h"

#include <clocale>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace GameFramework {

namespace {

// The distributor file is a few lines; anything larger is not one.
constexpr std::uintmax_t kMaxDistributorFileSize = 1u << 20;

bool IsRegularFile(const std::wstring& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(VelkorEngine::ToOsPath(path), error);
}

// A string value of the key, machine-wide first, then per user.
bool ReadMachineThenUser(const std::wstring& keyPath, const std::wstring& name, std::wstring& out)
{
    return GameTools::ReadRegistryString(GameTools::kRegistryLocalMachine, keyPath, name, out) ||
           GameTools::ReadRegistryString(GameTools::kRegistryCurrentUser, keyPath, name, out);
}

} // namespace

GameLoaderBase::GameLoaderBase(const std::wstring& maker, const std::wstring& product, void* instance,
                               void* previousInstance, const std::string& line, int32_t show)
    : instanceHandle(instance), previousInstanceHandle(previousInstance), commandLine(line), showWindow(show)
{
    SetStartupLocale();
    makerFolderName = maker;
    productFolderName = product;
    gameVersion = 1;
    registryKeyPath = MakeRegistryKeyPath(maker, product);
    gameVersion = ReadGameVersion(registryKeyPath, gameVersion);
    baseFolder = ResolveBaseFolder(VelkorEngine::GetProgramFolder(), registryKeyPath);
    distributorName = NormaliseDistributorName(ReadDistributorAttribute(baseFolder));
}

GameLoaderBase::~GameLoaderBase()
{
    // Every path of Run reaches DestroyGame; this only covers a loader that
    // was never run to its end.
    DestroyGame();
}

void GameLoaderBase::SetStartupLocale()
{
    static const char* const candidates[] = {"english", "en_US.UTF-8", "en_US.utf8", "en_GB.UTF-8",
                                             "en_GB.utf8", "C.UTF-8", "C.utf8"};
    for (const char* name : candidates)
        if (std::setlocale(LC_ALL, name) != nullptr)
            break;
    // Numbers are always read and written with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
}

std::wstring GameLoaderBase::MakeRegistryKeyPath(const std::wstring& maker, const std::wstring& product)
{
    return L"SOFTWARE\\" + maker + L"\\" + product;
}

int32_t GameLoaderBase::ReadGameVersion(const std::wstring& keyPath, int32_t current)
{
    std::wstring text;
    if (!ReadMachineThenUser(keyPath, L"Version", text))
        text = VelkorEngine::IntToWString(current);
    return VelkorEngine::AtoI(VelkorEngine::ToNarrow(text));
}

std::wstring GameLoaderBase::ResolveBaseFolder(const std::wstring& programFolder, const std::wstring& keyPath)
{
    if (IsRegularFile(programFolder + L"\\data\\pack0.pak"))
        return programFolder;
    std::wstring installPath;
    if (ReadMachineThenUser(keyPath, L"InstallPath", installPath))
        return installPath;
    return programFolder;
}

std::string GameLoaderBase::ReadDistributorAttribute(const std::wstring& folder)
{
    std::wstring path = folder + L"\\data\\distributor.xml";
    if (!IsRegularFile(path))
        return {};
    std::string os = VelkorEngine::ToOsPath(path);
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(os, error);
    if (error || size > kMaxDistributorFileSize)
        return {};
    std::ifstream in(os, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        std::unique_ptr<GameTools::XMLNodeA> root;
        GameTools::XMLParser parser;
        parser.ParseBuffer(bytes.data(), bytes.size(), path, root);
        if (!root)
            return {};
        const GameTools::XMLNodeA* distributor = root->GetChild("distributor");
        const char* name = distributor ? distributor->GetAttribute("name") : nullptr;
        return name ? std::string(name) : std::string();
    } catch (const VelkorEngine::Error&) {
        return {};
    } catch (const std::exception&) {
        return {};
    }
}

std::string GameLoaderBase::NormaliseDistributorName(const std::string& name)
{
    std::string result;
    for (char c : name) {
        // Only plain ASCII letters: bytes with the high bit set go, accented
        // letters included.
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 'A' && byte <= 'Z')
            byte = static_cast<unsigned char>(byte - 'A' + 'a');
        if (byte >= 'a' && byte <= 'z')
            result += static_cast<char>(byte);
    }
    return result.empty() ? std::string("default") : result;
}

std::string GameLoaderBase::DefaultLockFolder() const
{
    return VelkorEngine::ToOsPath(VelkorEngine::GetAppDataFolder() + L"\\" + makerFolderName + L"\\" +
                                  productFolderName);
}

bool GameLoaderBase::Run()
{
    // The crash report goes into the distributor's folder of the per-user
    // folder; a full memory dump is left to the system's core dumps.
    ArmCrashReport(CrashReportFolder(makerFolderName, productFolderName, distributorName), gameVersion,
                   distributorName);
    // A processor fault ends the process inside the guard with ExitFault,
    // without destroying the damaged game: its teardown could hang in the
    // driver or save broken settings.
    RunWithCrashReport([this] { RunProtected(); });
    DisarmCrashReport();
    return true;
}

void GameLoaderBase::DestroyGame()
{
    GameBase* doomed = game;
    game = nullptr;
    delete doomed;
    if (runningCopy) {
        runningCopy->Release();
        runningCopy.reset();
    }
}

bool GameLoaderBase::MainLoop()
{
    for (;;) {
        if (game == nullptr)
            return false;
        game->Frame();
        // Libraries the frame loaded (a driver, say) are known to the crash
        // report from now on.
        RefreshCrashReportModules();
        // Later copies asking this one to come to the front.
        if (runningCopy)
            runningCopy->Poll();
        VelkorEngine::Config* config = VelkorEngine::Config::instance;
        if (config == nullptr || config->Find("exit") == nullptr || config->GetCommandState("exit") == 0)
            return false;
    }
}

void GameLoaderBase::ReportFatal(const std::wstring& text)
{
    exitCode = ExitFatalError;
    VelkorEngine::ShowErrorMessageBox(text, L"Fatal Error");
    DestroyGame();
}

bool GameLoaderBase::RunProtected()
{
    // The lock lives in the folder it protects, so every copy that would
    // write the same settings and log meets it, whatever its runtime folder.
    std::string folder = lockFolder;
    if (folder.empty()) {
        folder = DefaultLockFolder();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
    }
    runningCopy = std::make_unique<SingleRunningCopy>(productFolderName, folder);
    restoreMessage = runningCopy->GetRestoreMessageNumber();
    const platform::os::SingleInstance::Result acquired = runningCopy->Acquire();
    if (acquired != platform::os::SingleInstance::Result::First) {
        // Without the lock the game does not start: a copy running beside it
        // would write the same profiles, and starting the engine would move
        // that copy's log aside. The log is not opened for the same reason.
        if (acquired == platform::os::SingleInstance::Result::Failed) {
            // Like every fatal error: the launcher sees that the game did
            // not start.
            exitCode = ExitFatalError;
            VelkorEngine::ShowErrorMessageBox(runningCopy->LockFailureMessage(), L"Fatal Error");
        }
        runningCopy.reset();
        return false;
    }
    try {
        game = CreateGame();
        MainLoop();
        DestroyGame();
        return true;
    } catch (const VelkorEngine::Error& error) {
        ReportFatal(error.message);
    } catch (const std::exception& error) {
        ReportFatal(VelkorEngine::CStrToWide(error.what()));
    } catch (...) {
        ReportFatal(L"Unhandled exception!");
    }
    return false;
}

} // namespace GameFramework
