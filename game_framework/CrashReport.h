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
// Arms the report for faults from now on, and makes its folder so that a
// first run can report too.
bool ArmCrashReport(const std::wstring& folder, int32_t gameVersion, const std::string& distributor);
void DisarmCrashReport();
// Runs `body`. A processor fault on any thread meanwhile writes the report
// and ends the process at once with exit code 0, the code of a run ended by
// a fault; nothing of the damaged program is torn down or saved.
void RunWithCrashReport(const std::function<void()>& body);
// Lists the loaded libraries again when that changed (once per frame), so a
// report names the library of a fault without asking the dynamic loader.
void RefreshCrashReportModules();

} // namespace GameFramework
