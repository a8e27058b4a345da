#pragma once
// The game's crash report: "error_report.txt" in the distributor's folder of
// the per-user folder, written when a processor fault ends the game.
#include <cstdint>
#include <functional>
#include <string>

namespace GameFramework {

// GetAppDataFolder() + "\" + maker + "\" + product + "\" + distributor.
std::wstring CrashReportFolder(const std::wstring& makerFolderName, const std::wstring& productFolderName,
                               const std::string& distributor);
// Arms the report for faults from now on; the folder is not created here.
bool ArmCrashReport(const std::wstring& folder, int32_t gameVersion, const std::string& distributor);
void DisarmCrashReport();
// Runs `body`. False when a processor fault inside it was caught and the
// report written; execution then goes on after this call.
bool RunWithCrashReport(const std::function<void()>& body);

} // namespace GameFramework
