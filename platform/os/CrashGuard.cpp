/*
 * Catches five fatal signals, writes a UTF-16 crash report to a file and then ends the process.
 * InstallCrashGuard does the work that needs allocation or the dynamic loader ahead of time
 * (paths, fixed text, module list, UTC offset) and leaves the results in the one static `state`.
 * When a signal arrives, Handler claims the report for its thread, BuildCrashText assembles it
 * from that prepared data and from memory probed through a pipe, and WriteReport encodes and
 * stores it. Module names in the report come from the last listing, so RefreshCrashModules has to
 * run after libraries are loaded or unloaded. FindModule stands apart: it asks the loader directly
 * and belongs to normal code.
 */
#include "platform/os/CrashGuard.h"

#include "platform/os/Os.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform::os {

namespace {

// The encoded buffer is twice this size, which is enough: no UTF-8 byte yields more than two
// output bytes (one ASCII byte gives 2, a three-byte sequence gives 2, a four-byte one gives 4).
constexpr std::size_t TextCapacity = 8000; // characters of the report
constexpr std::size_t PathCapacity = 4096;
constexpr std::size_t AltStackSize = 256 * 1024;
constexpr int StackEntries = 20;
// The position in this list is also the index into GuardState::previous, so installing and
// removing must walk it in the same order.
constexpr int Signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int SignalCount = static_cast<int>(sizeof Signals / sizeof Signals[0]);

// The loaded modules as last listed outside the handler: listing them inside
// it would take the dynamic loader's lock, which the faulting thread (or
// another one) may hold.
constexpr int ModuleCapacity = 512;
// Shared by all listed paths, terminators included: with 512 modules that leaves 192 bytes for
// each on average. The listing stops early when either limit is reached.
constexpr std::size_t ModulePathPool = 96 * 1024;

// One module's address span, `start` inclusive and `end` exclusive. `base` is `start` rounded down
// to a 4 KiB page, and `pathOffset` is where its zero-terminated path begins in
// ModuleSnapshot::paths.
struct ModuleEntry {
    uintptr_t start;
    uintptr_t end;
    uintptr_t base;
    uint32_t pathOffset;
};

struct ModuleSnapshot {
    int count = 0;
    ModuleEntry entries[ModuleCapacity];
    char paths[ModulePathPool];
    std::size_t pathsUsed = 0;
};

// Everything the handler touches, reserved up front.
struct GuardState {
    bool installed = false;
    // The first faulting thread writes the report; any other that faults
    // meanwhile waits for the process to end.
    std::atomic<int> faultOwner{0};
    // Number of RunWithCrashGuard bodies now running, on whatever thread. Above zero, a fault
    // other than an abort ends the process with `faultExitCode`.
    std::atomic<int> protectedRuns{0};
    int faultExitCode = 0;
    // One listing is in use while the other is rebuilt, so a fault during a refresh still finds a
    // complete list.
    ModuleSnapshot snapshots[2];
    // Index of the listing the handler may read; -1 until the first one is complete.
    std::atomic<int> currentSnapshot{-1};
    unsigned long long listedAdds = ~0ull;
    unsigned long long listedSubs = ~0ull;
    struct sigaction previous[SignalCount];
    stack_t previousStack;
    bool replacedStack = false;
    int probe[2] = {-1, -1}; // pipe used to read memory that may not be readable
    long utcOffset = 0;      // seconds east of UTC when the guard was installed
    char reportPath[PathCapacity] = {};
    char programPath[PathCapacity] = {};
    char fixedText[2 * PathCapacity] = {}; // system, program, version and distributor
    char text[TextCapacity + 1] = {};
    std::size_t length = 0;
    uint8_t output[TextCapacity * 2] = {};
    // Scratch for module lookups in the handler. Each FindModuleRaw call overwrites it, so a path
    // must be used before the next lookup.
    char modulePath[PathCapacity] = {};
    alignas(16) unsigned char altStack[AltStackSize];
};

// Static storage, so the handler needs neither the heap nor large buffers on its stack.
GuardState state;

// ---- Text building without the C library's formatted print ----------------

struct Text {
    // Must point to `capacity` + 1 bytes: the terminator is written at data[length], and `length`
    // may reach `capacity`. Text beyond that is dropped silently.
    char* data;
    std::size_t capacity;
    std::size_t length;

    void Add(const char* s)
    {
        while (*s != 0 && length < capacity)
            data[length++] = *s++;
        data[length] = 0;
    }
    void AddChar(char c)
    {
        if (length < capacity)
            data[length++] = c;
        data[length] = 0;
    }
    // Digits are produced lowest first and then emitted in reverse. `digits` is a minimum width,
    // with 16 as the ceiling: 0x2A with width 4 fills the buffer with A, 2, 0, 0 and prints 002A.
    // Zero still prints one digit because the loop body runs before the test.
    void AddHex(uint64_t value, int digits)
    {
        char buffer[17];
        int count = 0;
        do {
            buffer[count++] = "0123456789ABCDEF"[value & 0xF];
            value >>= 4;
        } while (value != 0 && count < 16);
        while (count < digits && count < 16)
            buffer[count++] = '0';
        while (count > 0)
            AddChar(buffer[--count]);
    }
    void AddDecimal(int64_t value, int digits = 0)
    {
        char buffer[24];
        int count = 0;
        bool negative = value < 0;
        // Negating in unsigned arithmetic also covers the smallest int64_t, whose positive
        // counterpart does not fit the signed type.
        uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        do {
            buffer[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        // The padding does not count the sign: -5 with width 2 becomes -05. `digits` must stay
        // within the 24 bytes of the buffer.
        while (count < digits)
            buffer[count++] = '0';
        if (negative)
            AddChar('-');
        while (count > 0)
            AddChar(buffer[--count]);
    }
};

constexpr int AddressDigits = static_cast<int>(sizeof(uintptr_t) * 2);

// Cuts `from` to `capacity` - 1 characters and terminates the result, so `capacity` must be at
// least 1.
void CopyText(char* to, std::size_t capacity, const char* from)
{
    std::size_t i = 0;
    for (; from[i] != 0 && i + 1 < capacity; ++i)
        to[i] = from[i];
    to[i] = 0;
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// ---- Memory probing --------------------------------------------------------

// Copies `count` bytes from `address` when they are readable. The kernel does
// the reading on behalf of a pipe write, so an unmapped address gives EFAULT
// instead of a fault; raw system calls keep instrumented wrappers away.
bool SafeRead(uintptr_t address, void* destination, std::size_t count)
{
    // Without the pipe nothing can be probed, and every read is reported as failed.
    if (state.probe[0] < 0 || count == 0 || address == 0)
        return false;
    // The count must fit into the empty pipe in one go; the callers here ask for at most seven
    // words.
    long written = syscall(SYS_write, state.probe[1], reinterpret_cast<const void*>(address), count);
    if (written != static_cast<long>(count)) {
        // Bytes left in the pipe would be returned by the next probe as if they came from its
        // address. The loop ends because the pipe is non-blocking: once empty, the read fails
        // instead of waiting.
        if (written > 0) { // drain a partial write
            char sink[64];
            while (syscall(SYS_read, state.probe[0], sink, sizeof sink) > 0) {
            }
        }
        return false;
    }
    // `destination` is written here and not before, so a probe whose write failed leaves the
    // caller's earlier contents intact. WriteCallStack relies on that when it rereads a frame with
    // more words.
    long got = syscall(SYS_read, state.probe[0], destination, count);
    return got == static_cast<long>(count);
}

// ---- Modules ---------------------------------------------------------------

struct ModuleQuery {
    uintptr_t address;
    bool found;
    uintptr_t base;
    char* path;
    std::size_t capacity;
};

// Called by the loader for each module; returning 1 ends the iteration. An address counts as
// inside when one of the loadable segments covers it, so gaps between segments do not match,
// unlike in the snapshot, which keeps one span per module.
int ModuleCallback(dl_phdr_info* info, std::size_t, void* data)
{
    ModuleQuery& query = *static_cast<ModuleQuery*>(data);
    bool contains = false;
    uintptr_t lowest = UINTPTR_MAX;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        uintptr_t start = info->dlpi_addr + header.p_vaddr;
        if (start < lowest)
            lowest = start;
        if (query.address >= start && query.address < start + header.p_memsz)
            contains = true;
    }
    if (!contains)
        return 0;
    query.found = true;
    query.base = lowest & ~static_cast<uintptr_t>(0xFFF);
    const char* name = info->dlpi_name;
    // The loader gives the main program an empty name, so the executable's path stands in for it.
    CopyText(query.path, query.capacity, name != nullptr && name[0] != 0 ? name : state.programPath);
    return 1;
}

// Takes the loader's lock through dl_iterate_phdr, hence for use outside the handler. On failure
// `path` is empty and `base` is 0.
bool FindModuleLive(uintptr_t address, char* path, std::size_t capacity, uintptr_t& base)
{
    ModuleQuery query{address, false, 0, path, capacity};
    path[0] = 0;
    dl_iterate_phdr(ModuleCallback, &query);
    base = query.base;
    return query.found;
}

// Appends one module to the snapshot. Returning 1 when the entries or the path pool are full stops
// the listing, and what was gathered so far stays usable.
int SnapshotCallback(dl_phdr_info* info, std::size_t, void* data)
{
    ModuleSnapshot& snapshot = *static_cast<ModuleSnapshot*>(data);
    if (snapshot.count >= ModuleCapacity)
        return 1;
    uintptr_t lowest = UINTPTR_MAX;
    uintptr_t highest = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        uintptr_t start = info->dlpi_addr + header.p_vaddr;
        lowest = start < lowest ? start : lowest;
        highest = start + header.p_memsz > highest ? start + header.p_memsz : highest;
    }
    // With no loadable segment `lowest` is still UINTPTR_MAX and `highest` 0, so the module is
    // skipped.
    if (lowest >= highest)
        return 0;
    const char* name = info->dlpi_name != nullptr && info->dlpi_name[0] != 0 ? info->dlpi_name : state.programPath;
    std::size_t length = std::strlen(name);
    if (snapshot.pathsUsed + length + 1 > ModulePathPool)
        return 1;
    // The entry is taken after both limits were checked, so `count` never includes a half-filled
    // one.
    ModuleEntry& entry = snapshot.entries[snapshot.count++];
    entry.start = lowest;
    entry.end = highest;
    entry.base = lowest & ~static_cast<uintptr_t>(0xFFF);
    entry.pathOffset = static_cast<uint32_t>(snapshot.pathsUsed);
    std::memcpy(snapshot.paths + snapshot.pathsUsed, name, length + 1);
    snapshot.pathsUsed += length + 1;
    return 0;
}

int CountersCallback(dl_phdr_info* info, std::size_t size, void* data)
{
    auto* counters = static_cast<unsigned long long*>(data);
    // A C library with a shorter dl_phdr_info has no such counters; the caller's values are then
    // left as they are.
    if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs) {
        counters[0] = info->dlpi_adds;
        counters[1] = info->dlpi_subs;
    }
    return 1; // the counters are the same in every entry
}

// Lists the modules again when libraries were loaded or unloaded since the
// last listing. Outside the handler only.
void RefreshSnapshot()
{
    unsigned long long counters[2] = {0, 0};
    dl_iterate_phdr(CountersCallback, counters);
    if (state.currentSnapshot.load() >= 0 && counters[0] == state.listedAdds && counters[1] == state.listedSubs)
        return;
    // Picks the listing that is not in use: -1 and 1 lead to 0, 0 leads to 1.
    int next = state.currentSnapshot.load() == 0 ? 1 : 0;
    ModuleSnapshot& snapshot = state.snapshots[next];
    snapshot.count = 0;
    snapshot.pathsUsed = 0;
    dl_iterate_phdr(SnapshotCallback, &snapshot);
    // Published after the listing is filled. Storing the index earlier would let a fault in
    // between search a partial list.
    state.currentSnapshot.store(next);
    // These counters were read before the listing began, so a library loaded in the meantime makes
    // them differ at the next refresh, which then lists again.
    state.listedAdds = counters[0];
    state.listedSubs = counters[1];
}

// The module search of the handler: the last listing only, no loader call.
bool FindModuleRaw(uintptr_t address, char* path, std::size_t capacity, uintptr_t& base)
{
    // Set first so that a failed lookup leaves an empty path and base 0, not the result of an
    // earlier one.
    path[0] = 0;
    base = 0;
    int current = state.currentSnapshot.load();
    if (current < 0)
        return false;
    const ModuleSnapshot& snapshot = state.snapshots[current];
    for (int i = 0; i < snapshot.count; ++i) {
        const ModuleEntry& entry = snapshot.entries[i];
        if (address >= entry.start && address < entry.end) {
            CopyText(path, capacity, snapshot.paths + entry.pathOffset);
            base = entry.base;
            return true;
        }
    }
    return false;
}

// month/day/year of a time in local time, from the offset taken at install
// (the C library's local time conversion is not safe in a signal handler).
void AddDate(Text& text, time_t when)
{
    // Division rounds toward zero, so a time before the epoch needs the correction below: -1
    // second gives 0 days with a negative remainder, which becomes day -1.
    int64_t days = (static_cast<int64_t>(when) + state.utcOffset) / 86400;
    if ((static_cast<int64_t>(when) + state.utcOffset) % 86400 < 0)
        --days;
    // Civil date from days since 1970-01-01.
    days += 719468;
    // Days now count from March 1 of year 0, in eras of 400 years or 146097 days; starting the
    // year in March puts the leap day last. Day 0 of the epoch becomes 719468: era 4, day 135080
    // of the era, year 369, day 306 of that year.
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month number counted from March as 0. Day 306 gives 10, which is January, and the next line
    // gives day 1.
    int64_t mp = (5 * dayOfYear + 2) / 153;
    int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, so they add one: 369 + 1600 + 1
    // = 1970.
    int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    text.AddDecimal(month, 2);
    text.AddChar('/');
    text.AddDecimal(day, 2);
    text.AddChar('/');
    text.AddDecimal(year);
}

// ---- Processor context -----------------------------------------------------

struct FaultRegisters {
    // While `known` is false both addresses are 0 and callers fall back: the report to the
    // signal's address, the stack walk to its own frame.
    uintptr_t pc = 0;
    uintptr_t frame = 0;
    bool known = false;
};

FaultRegisters ReadRegisters(const void* context)
{
    FaultRegisters registers;
    if (context == nullptr)
        return registers;
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    registers.pc = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    registers.frame = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RBP]);
    registers.known = true;
#elif defined(__aarch64__)
    registers.pc = static_cast<uintptr_t>(uc->uc_mcontext.pc);
    // x29 is the frame pointer in the AArch64 calling convention.
    registers.frame = static_cast<uintptr_t>(uc->uc_mcontext.regs[29]);
    registers.known = true;
#else
    (void)uc;
#endif
    return registers;
}

bool IsWriteFault(const void* context)
{
#if defined(__x86_64__)
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    // Page faults (trap 14) report a write in bit 1 of the error code.
    return uc != nullptr && uc->uc_mcontext.gregs[REG_TRAPNO] == 14 && (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#else
    (void)context;
    return false;
#endif
}

void AddRegisters(Text& text, const void* context)
{
    text.Add("\r\nRegisters:");
    if (context == nullptr) {
        text.Add("\r\n(not available)");
        return;
    }
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    struct Named {
        const char* label;
        int index;
    };
    static const Named rows[4][4] = {
        {{"RAX: ", REG_RAX}, {"  RBX: ", REG_RBX}, {"  RCX: ", REG_RCX}, {"  RDX: ", REG_RDX}},
        {{"RSI: ", REG_RSI}, {"  RDI: ", REG_RDI}, {"  RSP: ", REG_RSP}, {"  RBP: ", REG_RBP}},
        {{"R8:  ", REG_R8}, {"  R9:  ", REG_R9}, {"  R10: ", REG_R10}, {"  R11: ", REG_R11}},
        {{"R12: ", REG_R12}, {"  R13: ", REG_R13}, {"  R14: ", REG_R14}, {"  R15: ", REG_R15}},
    };
    for (const auto& row : rows) {
        text.Add("\r\n");
        for (const Named& named : row) {
            text.Add(named.label);
            text.AddHex(static_cast<uint64_t>(uc->uc_mcontext.gregs[named.index]), 16);
        }
    }
    text.Add("\r\nRIP: ");
    text.AddHex(static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]), 16);
    text.Add("  EFlags: ");
    // The flags are kept to their low 32 bits to match the eight digits printed.
    text.AddHex(static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_EFL]) & 0xFFFFFFFFu, 8);
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i) {
        text.Add(i % 4 == 0 ? "\r\n" : "  ");
        text.AddChar('X');
        text.AddDecimal(i, 2);
        text.Add(": ");
        text.AddHex(uc->uc_mcontext.regs[i], 16);
    }
    text.Add("\r\nSP: ");
    text.AddHex(uc->uc_mcontext.sp, 16);
    text.Add("  PC: ");
    text.AddHex(uc->uc_mcontext.pc, 16);
    text.Add("  PState: ");
    text.AddHex(uc->uc_mcontext.pstate, 8);
#else
    (void)uc;
    text.Add("\r\n(not available)");
#endif
}

// Frame-pointer walk: each frame holds the caller's frame link and then the
// return address. The walk stops at an unreadable link, a return address that
// is not readable, a link that does not lead up the stack, or 20 entries.
void WriteCallStack(Text& text, const void* context)
{
    text.Add("\r\nCall Stack:");
    FaultRegisters registers = ReadRegisters(context);
    uintptr_t link = 0;
    uintptr_t returnAddress = 0;
    // True when the walk starts from the interrupted code. Its first entry is then the faulting
    // instruction itself and not a return address, which changes how that entry is checked and
    // printed.
    bool fault = registers.known;
    if (fault) {
        link = registers.frame;
        returnAddress = registers.pc;
    } else {
        // Without registers the walk starts at this function's own frame, so the first address
        // listed is the one it returns to.
        link = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        uintptr_t words[2];
        if (!SafeRead(link, words, sizeof words))
            return;
        returnAddress = words[1];
        link = words[0];
    }
    uintptr_t lastBase = 0;
    for (int entry = 0; entry < StackEntries; ++entry) {
        uintptr_t words[7] = {}; // link, return address, five words of the frame
        unsigned char code;
        // The faulting address itself is always listed, also when its frame
        // link cannot be followed (a leaf function keeps none).
        const bool linkReadable = SafeRead(link, words, 2 * sizeof(uintptr_t));
        // Reading one byte at the return address filters out values that point to no readable
        // memory, before they are looked up or printed.
        if ((!linkReadable && !(entry == 0 && fault)) || !SafeRead(returnAddress, &code, 1))
            break;
        uintptr_t base = 0;
        if (FindModuleRaw(returnAddress, state.modulePath, sizeof state.modulePath, base)) {
            // The module's base and path are printed when the module changes from the last one
            // printed; consecutive entries of the same module share one heading.
            if (base != lastBase) {
                text.Add("\r\n");
                text.AddHex(base, AddressDigits);
                text.Add("  ");
                text.Add(state.modulePath);
                lastBase = base;
            }
            text.Add("\r\n  +");
            text.AddHex(returnAddress - base, 8);
            if (entry == 0 && fault) {
                text.Add("  Exception Offset");
            } else if (linkReadable && SafeRead(link, words, sizeof words)) {
                // The five words above the return address are printed raw. They are whatever the
                // frame holds there, which need not be the call's arguments.
                text.Add("  (");
                for (int i = 2; i < 7; ++i) {
                    if (i > 2)
                        text.Add(", ");
                    text.AddHex(words[i], 1);
                }
                text.AddChar(')');
            }
        } else {
            text.Add("\r\n");
            text.AddHex(returnAddress, AddressDigits);
        }
        if (!linkReadable)
            break;
        uintptr_t next = words[0];
        returnAddress = words[1];
        // The stack grows down, so a caller's frame lies at a higher address. Insisting on that
        // also keeps a damaged chain from looping back on itself.
        if (next <= link)
            break;
        link = next;
    }
}

// ---- The report ------------------------------------------------------------

void BuildCrashText(Text& text, int signal, const siginfo_t* info, const void* context)
{
    text.Add(state.fixedText);
    if (info != nullptr) {
        FaultRegisters registers = ReadRegisters(context);
        // The program counter names the module whose code was running. The signal's address is the
        // substitute on processors whose registers are not read here; for a memory fault it is the
        // data address.
        uintptr_t where = registers.known ? registers.pc : reinterpret_cast<uintptr_t>(info->si_addr);
        uintptr_t base = 0;
        if (FindModuleRaw(where, state.modulePath, sizeof state.modulePath, base)) {
            text.Add("\r\nModule:  ");
            text.Add(state.modulePath);
            // Has to happen while `modulePath` still holds this module: the stack walk below
            // reuses the buffer.
            int handle = open(state.modulePath, O_RDONLY | O_CLOEXEC);
            if (handle >= 0) {
                struct stat status {};
                if (fstat(handle, &status) == 0) {
                    text.Add("\r\nDate Modified:  ");
                    AddDate(text, status.st_mtime);
                }
                close(handle);
            }
        } else {
            text.Add("\r\nException Addr:  ");
            text.AddHex(where, AddressDigits);
        }
        text.Add("\r\nSignal:  ");
        text.AddDecimal(signal);
        text.Add(" (");
        text.Add(SignalName(signal));
        text.Add(")  Code:  ");
        text.AddDecimal(info->si_code);
        if (signal == SIGSEGV || signal == SIGBUS) {
            text.Add("\r\n");
            text.Add(IsWriteFault(context) ? "Write" : "Read");
            text.Add(" Address:  ");
            text.AddHex(reinterpret_cast<uintptr_t>(info->si_addr), AddressDigits);
        }
        text.Add("\r\nInstruction: ");
        unsigned char bytes[16];
        // All 16 bytes or none: an instruction so near the end of its mapping that the probe runs
        // past it is reported as not readable.
        if (registers.known && SafeRead(where, bytes, sizeof bytes)) {
            for (unsigned char byte : bytes) {
                text.AddChar(' ');
                text.AddHex(byte, 2);
            }
        } else {
            text.Add(" (not readable)");
        }
        AddRegisters(text, context);
    }
    WriteCallStack(text, context);
}

// UTF-8 report text to UTF-16 little-endian bytes; invalid bytes become '?'.
std::size_t EncodeUtf16LE(const char* text, std::size_t length, uint8_t* out, std::size_t capacity)
{
    std::size_t used = 0;
    auto put = [&](uint32_t unit) {
        // A unit that does not fit is dropped whole, so the output never ends in half a unit.
        if (used + 2 <= capacity) {
            out[used++] = static_cast<uint8_t>(unit & 0xFF);
            out[used++] = static_cast<uint8_t>(unit >> 8);
        }
    };
    // Each pass handles one sequence. E2 82 AC starts with code 2 and two extra bytes, grows to
    // 0x82 and then 0x20AC, and is stored as AC 20.
    for (std::size_t i = 0; i < length;) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t code = '?';
        std::size_t extra = 0;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0) {
            code = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            code = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            code = c & 0x07;
            extra = 3;
        }
        // A stray continuation byte, or a lead byte of F8 and above, matches no branch and keeps
        // `extra` at 0, which marks it invalid.
        bool valid = c < 0x80 || extra > 0;
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            if (i + k >= length || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        // Skips one byte and not the whole sequence, so a valid character right after a broken one
        // is still decoded. A sequence cut off by the report's size limit ends up here too.
        if (!valid) {
            put('?');
            ++i;
            continue;
        }
        i += extra + 1;
        // Codes beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, giving
        // D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            put(0xD800 + (code >> 10));
            put(0xDC00 + (code & 0x3FF));
        } else {
            put(code);
        }
    }
    return used;
}

void WriteReport(int signal, const siginfo_t* info, const void* context)
{
    Text text{state.text, TextCapacity, 0};
    state.text[0] = 0;
    BuildCrashText(text, signal, info, context);
    const char* begin = state.text;
    std::size_t length = text.length;
    if (length > 0 && begin[0] == '\r') {
        ++begin;
        --length;
    }
    std::size_t bytes = EncodeUtf16LE(begin, length, state.output, sizeof state.output);
    // Truncated: a shorter report never keeps the tail of an older one.
    int handle = open(state.reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // With no file to write, the report is given up and Handler goes on to end the process.
    if (handle < 0)
        return;
    std::size_t done = 0;
    // A write may take fewer bytes than asked, so it goes on from where it stopped. An error ends
    // the loop and keeps the part already stored.
    while (done < bytes) {
        ssize_t n = write(handle, state.output + done, bytes - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    close(handle);
}

void EndWithDefaultAction(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Set before the signal is unblocked; otherwise a pending one would enter Handler again.
    sigaction(signal, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    // The signal is blocked while its handler runs, so without this raise() would leave it
    // pending. Unblocked, it ends the process by the signal itself, and the parent process sees
    // that cause.
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    // Reached if the signal did not end the process; the status follows the shell's convention,
    // 139 for signal 11.
    _exit(128 + signal);
}

void Handler(int signal, siginfo_t* info, void* context)
{
    // Whichever thread faults first writes the report. A second fault on
    // that thread (inside the report) ends the process at once; a fault on
    // another thread meanwhile waits here until the first one ends it.
    const int self = static_cast<int>(syscall(SYS_gettid));
    // Zero stands for no owner, as no thread has id 0. When the exchange fails, `expected`
    // receives the id of the thread that holds the report.
    int expected = 0;
    if (!state.faultOwner.compare_exchange_strong(expected, self)) {
        if (expected == self)
            EndWithDefaultAction(signal);
        // pause() returns after any handled signal, so the wait has to be repeated.
        for (;;)
            pause();
    }
    WriteReport(signal, info, context);
    // The state of the program can no longer be trusted: nothing of it is
    // torn down or saved, and no library (the graphics driver least of all)
    // is called again. An abort keeps its own way of ending.
    if (signal != SIGABRT && state.protectedRuns.load() > 0)
        _exit(state.faultExitCode);
    EndWithDefaultAction(signal);
}

void GatherFixedText(const CrashGuardSettings& settings)
{
    // One byte is held back for the terminator that Text writes.
    Text text{state.fixedText, sizeof state.fixedText - 1, 0};
    state.fixedText[0] = 0;
    utsname system{};
    if (uname(&system) == 0) {
        text.Add("\r\n");
        text.Add(system.sysname);
        text.Add(":  ");
        text.Add(system.release);
        text.Add(", ");
        text.Add(system.version);
        text.Add(", Machine ");
        text.Add(system.machine);
    }
    text.Add("\r\nProcess:  ");
    text.Add(state.programPath);
    text.Add("\r\nGame Version: ");
    text.AddDecimal(settings.gameVersion);
    text.Add("\tDistributor: ");
    text.Add(settings.distributor.c_str());
}

} // namespace

bool InstallCrashGuard(const CrashGuardSettings& settings)
{
    // Comes first, since both the fixed text and the module listing take the program's path from
    // `state`.
    CopyText(state.programPath, sizeof state.programPath, ExecutablePath().c_str());
    std::string report = settings.reportFolder + "/" + CrashReportFileName;
    CopyText(state.reportPath, sizeof state.reportPath, report.c_str());
    GatherFixedText(settings);
    state.faultExitCode = settings.faultExitCode;
    RefreshSnapshot();

    time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr)
        state.utcOffset = local.tm_gmtoff;

    // A repeated call has by now renewed the paths, texts, exit code, module list and UTC offset.
    // It must not go further: `previous` would then receive Handler itself, and removal would
    // restore that instead of the original actions.
    if (state.installed)
        return true;
    // The pipe outlives RemoveCrashGuard and is used again by a later install. If it cannot be
    // made, the report is still written, without instruction bytes or call stack.
    if (state.probe[0] < 0 && pipe2(state.probe, O_NONBLOCK | O_CLOEXEC) != 0)
        state.probe[0] = state.probe[1] = -1;

    stack_t stack{};
    stack.ss_sp = state.altStack;
    stack.ss_size = sizeof state.altStack;
    stack.ss_flags = 0;
    // Lets the handler run after a stack overflow, when the normal stack has no room left. An
    // alternate stack belongs to the calling thread, so this covers the thread that installs the
    // guard.
    state.replacedStack = sigaltstack(&stack, &state.previousStack) == 0;

    struct sigaction action {};
    action.sa_sigaction = Handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // Nothing extra is blocked during the handler, so a different fatal signal raised while
    // reporting still reaches Handler, which recognises its own thread and ends the process.
    sigemptyset(&action.sa_mask);
    bool ok = true;
    // sigaction stands before `ok` in the condition so that the remaining signals are still set
    // after one has failed. The result is false if one failed, though the guard counts as
    // installed.
    for (int i = 0; i < SignalCount; ++i)
        ok = sigaction(Signals[i], &action, &state.previous[i]) == 0 && ok;
    state.installed = true;
    state.faultOwner.store(0);
    return ok;
}

void RemoveCrashGuard()
{
    if (!state.installed)
        return;
    for (int i = 0; i < SignalCount; ++i)
        sigaction(Signals[i], &state.previous[i], nullptr);
    // `previousStack` holds something to restore when the replacement succeeded, and not
    // otherwise.
    if (state.replacedStack)
        sigaltstack(&state.previousStack, nullptr);
    state.replacedStack = false;
    state.installed = false;
}

// Call it from normal code after loading or unloading libraries, as it uses the loader's lock. It
// costs little when nothing changed, because the counters are compared first.
void RefreshCrashModules()
{
    if (state.installed)
        RefreshSnapshot();
}

bool IsCrashGuardInstalled() { return state.installed; }

// Installs nothing by itself; it marks the time during which a fault ends the process with the
// configured exit code. The count is shared by the whole process, so nested and parallel runs add
// up, and a fault on another thread is covered too.
void RunWithCrashGuard(void (*body)(void*), void* context)
{
    state.protectedRuns.fetch_add(1);
    // The destructor lowers the count also when `body` leaves by an exception.
    struct Leave {
        ~Leave() { state.protectedRuns.fetch_sub(1); }
    } leave;
    body(context);
}

bool FindModule(uintptr_t address, std::string& path, uintptr_t& base)
{
    char buffer[PathCapacity];
    // The lookup needs this path for addresses in the main program, and the guard may not have
    // been installed yet.
    if (state.programPath[0] == 0)
        CopyText(state.programPath, sizeof state.programPath, ExecutablePath().c_str());
    bool found = FindModuleLive(address, buffer, sizeof buffer, base);
    path = found ? buffer : "";
    return found;
}

} // namespace platform::os
