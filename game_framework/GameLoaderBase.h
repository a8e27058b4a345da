#pragma once
// The start object: the first object of the process and the owner of the only
// loop. Before any engine service exists it settles the C locale, the game
// version and install folder from the registry values, the base folder that
// holds "data" and the distributor name. Run arms the crash report, makes
// sure only one copy of the game runs, creates the game object through the
// derived class, drives its frame until the command "exit" has been issued,
// and destroys it. Every error that escapes the game ends here in a message
// box captioned "Fatal Error".
#include <cstdint>
#include <memory>
#include <string>

namespace GameFramework {

class GameBase;
class SingleRunningCopy;

class GameLoaderBase {
public:
    GameLoaderBase(const std::wstring& makerFolderName, const std::wstring& productFolderName, void* instance,
                   void* previousInstance, const std::string& commandLine, int32_t showWindow);
    virtual ~GameLoaderBase();
    GameLoaderBase(const GameLoaderBase&) = delete;
    GameLoaderBase& operator=(const GameLoaderBase&) = delete;

    // Runs the game under the crash report; true when it came back (a
    // processor fault ends the process inside, with ExitFault). The process
    // exit code is `exitCode` afterwards.
    virtual bool Run();
    // Creates the game object (its constructor runs the whole start-up).
    virtual GameBase* CreateGame() = 0;
    // Deletes the game object, then releases the single-copy lock. Safe twice.
    virtual void DestroyGame();
    // Runs the game's frame until "exit" is fired (or no longer registered).
    virtual bool MainLoop();
    // Single running copy, then the game. True after a full run; false when
    // another copy runs or an exception was caught (and shown).
    virtual bool RunProtected();
    virtual GameBase* GetGame() { return game; }

    // Exit codes as a launcher or a script reads them: 0 after a normal end
    // (and when another copy already runs: it was brought to the front),
    // ExitFatalError after a fatal-error box, ExitFault after a processor
    // fault that the crash report caught.
    static constexpr int ExitNormal = 0;
    static constexpr int ExitFatalError = 1;
    static constexpr int ExitFault = 2;
    int exitCode = ExitNormal;

    // The start-up steps, usable on their own.
    // "SOFTWARE\" + maker + "\" + product.
    static std::wstring MakeRegistryKeyPath(const std::wstring& maker, const std::wstring& product);
    // The string value "Version" (machine-wide first, then per user) read as
    // a decimal integer; `current` when neither has it.
    static int32_t ReadGameVersion(const std::wstring& keyPath, int32_t current);
    // The program folder when "data\pack0.pak" lies below it as a file;
    // else the string value "InstallPath" (machine-wide, then per user); else
    // the program folder after all.
    static std::wstring ResolveBaseFolder(const std::wstring& programFolder, const std::wstring& keyPath);
    // The attribute "name" of the element "distributor" below the root of
    // "<base>\data\distributor.xml", read as a loose file; empty on any error.
    static std::string ReadDistributorAttribute(const std::wstring& baseFolder);
    // Lower case, only the letters a to z; "default" when nothing is left.
    static std::string NormaliseDistributorName(const std::string& name);
    // Sets every locale category to the "english" locale of the system (the
    // first installed of a few candidates) and the numeric category to "C".
    static void SetStartupLocale();

    const std::wstring& GetMakerFolderName() const { return makerFolderName; }
    const std::wstring& GetProductFolderName() const { return productFolderName; }
    const std::wstring& GetRegistryKeyPath() const { return registryKeyPath; }
    const std::wstring& GetBaseFolder() const { return baseFolder; }
    const std::string& GetDistributorName() const { return distributorName; }
    int32_t GetGameVersion() const { return gameVersion; }
    uint32_t GetRestoreMessageNumber() const { return restoreMessage; }

    // The folder of the single-copy lock (UTF-8 OS path); empty: the per-user
    // folder that the copy protects (its settings and log), made when missing.
    std::string lockFolder;
    // GetAppDataFolder() + "\" + maker + "\" + product, as an OS path.
    std::string DefaultLockFolder() const;

protected:
    // Shows the box and destroys the game (the exception paths of RunProtected).
    void ReportFatal(const std::wstring& text);

    void* instanceHandle = nullptr;
    void* previousInstanceHandle = nullptr;
    std::string commandLine;
    int32_t showWindow = 0;
    std::unique_ptr<SingleRunningCopy> runningCopy; // the lock, held while the game lives
    uint32_t restoreMessage = 0;
    std::wstring makerFolderName;
    std::wstring productFolderName;
    int32_t gameVersion = 1;
    std::wstring registryKeyPath;
    std::wstring baseFolder;
    std::string distributorName;
    GameBase* game = nullptr; // owned
};

} // namespace GameFramework
