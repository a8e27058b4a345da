/*
 * Connects the game to the platform's crash guard: it builds the report folder, arms and removes
 * the guard, and passes a std::function through a plain callback and context pointer.
 */
#include "game_framework/CrashReport.h"

#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/Paths.h"
#include "game_framework/GameLoaderBase.h"
#include "platform/os/CrashGuard.h"

#include <filesystem>
#include <system_error>

namespace GameFramework {

namespace {

void CallBody(void* context) { (*static_cast<const std::function<void()>*>(context))(); }

} // namespace

// GameBase::Init ends with the same path in userFolder, so both must change together.
std::wstring CrashReportFolder(const std::wstring& maker, const std::wstring& product, const std::string& distributor)
{
    return VelkorEngine::GetAppDataFolder() + L"\\" + maker + L"\\" + product + L"\\" +
           VelkorEngine::ToWide(distributor);
}

bool ArmCrashReport(const std::wstring& folder, int32_t gameVersion, const std::string& distributor)
{
    platform::os::CrashGuardSettings settings;
    settings.reportFolder = VelkorEngine::ToOsPath(folder);
    settings.gameVersion = gameVersion;
    settings.distributor = distributor;
    settings.faultExitCode = GameLoaderBase::ExitFault;
    std::error_code error;
    // The error_code form reports a failure without throwing, and the guard is installed even
    // then; the returned bool speaks only for the guard.
    std::filesystem::create_directories(settings.reportFolder, error);
    return platform::os::InstallCrashGuard(settings);
}

void DisarmCrashReport() { platform::os::RemoveCrashGuard(); }

void RunWithCrashReport(const std::function<void()>& body)
{
    // The const_cast only fits the pointer type, as CallBody casts back to const. No copy is made
    // here, so body must outlive its run.
    platform::os::RunWithCrashGuard(CallBody, const_cast<std::function<void()>*>(&body));
}

void RefreshCrashReportModules() { platform::os::RefreshCrashModules(); }

} // namespace GameFramework
