#pragma once
// The crash report: when a processor fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL)
// or an abort (SIGABRT) ends the program, a handler running on its own
// alternate stack writes "error_report.txt" into the report folder: the
// system, the program, the game version and distributor, the module and
// address of the fault, the signal and its code, the faulting data address,
// the instruction bytes, the registers and up to 20 frames of the call stack.
// The file is UTF-16 little-endian without a byte-order mark, lines separated
// by CR LF, and starts with a line feed.
//
// The handler uses only async-signal-safe calls and memory reserved when the
// guard is installed; foreign memory (stack frames, instruction bytes) is read
// through a pipe, so an unreadable address ends that part of the report
// instead of faulting again. The modules are looked up in a listing made
// outside the handler (RefreshCrashModules), never through the dynamic
// loader, whose lock the faulting code may hold.
//
// A fault on any thread while RunWithCrashGuard runs writes the report and
// ends the process at once with the fault exit code: nothing is torn down,
// saved or called again (a fault inside the graphics driver would hang a
// teardown). Faults outside it, and aborts, end with the signal's default
// action after the report (the system's core dump, when the user enabled
// it, serves as the memory dump).
//
// Paths are UTF-8 OS paths.
#include <cstdint>
#include <string>

namespace platform::os {

struct CrashGuardSettings {
    // Folder of "error_report.txt" (no trailing '/'). It is not created.
    std::string reportFolder;
    int32_t gameVersion = 1;
    std::string distributor;
    // The process exit code after a fault inside RunWithCrashGuard.
    int faultExitCode = 0;
};

// Installs the handlers and gathers what the report needs that does not
// depend on the fault (system, program path, local time offset). Installing
// again replaces the settings. False when the handlers could not be set.
bool InstallCrashGuard(const CrashGuardSettings& settings);
// Restores the handlers and the alternate stack that were there before.
void RemoveCrashGuard();
bool IsCrashGuardInstalled();

// Runs body(context). A processor fault on any thread meanwhile writes the
// report and ends the process with the fault exit code. An abort writes the
// report and ends the process as abort does. Only one report is written per
// process: a second fault on the reporting thread ends it with the signal's
// default action.
void RunWithCrashGuard(void (*body)(void*), void* context);

// Lists the loaded modules again when libraries were loaded or unloaded since
// the last listing (cheap otherwise: call it once per frame).
void RefreshCrashModules();

// The loaded module (program or shared library) whose segments contain the
// address: its path and load base. Usable outside the handler too.
bool FindModule(uintptr_t address, std::string& path, uintptr_t& base);

// The report file name.
inline constexpr const char* CrashReportFileName = "error_report.txt";

} // namespace platform::os
