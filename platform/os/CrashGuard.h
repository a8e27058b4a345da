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
// instead of faulting again. No memory dump is written: the system's core
// dump (when the user enabled it) serves that purpose for faults outside
// RunWithCrashGuard, which re-raise the signal with its default action.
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
};

// Installs the handlers and gathers what the report needs that does not
// depend on the fault (system, program path, local time offset). Installing
// again replaces the settings. False when the handlers could not be set.
bool InstallCrashGuard(const CrashGuardSettings& settings);
// Restores the handlers and the alternate stack that were there before.
void RemoveCrashGuard();
bool IsCrashGuardInstalled();

// Runs body(context). A processor fault inside it writes the report and
// makes this return false (execution continues here, so the caller can tear
// down what it owns); otherwise it returns true. An abort writes the report
// and ends the process as abort does. Only one report is written per process:
// a second fault ends the process with the signal's default action.
bool RunWithCrashGuard(void (*body)(void*), void* context);

// The loaded module (program or shared library) whose segments contain the
// address: its path and load base. Usable outside the handler too.
bool FindModule(uintptr_t address, std::string& path, uintptr_t& base);

// The report file name.
inline constexpr const char* CrashReportFileName = "error_report.txt";

} // namespace platform::os
