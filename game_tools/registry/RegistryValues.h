#pragma once
// Read-only string values of the settings registry (machine-wide and per
// user), used at start-up for the game's version and installation folder.
#include <cstdint>
#include <string>

namespace GameTools {

// Root kinds of ReadRegistryString.
enum RegistryRoot : int32_t {
    kRegistryClassesRoot = 0,   // machine-wide
    kRegistryCurrentConfig = 1, // machine-wide
    kRegistryCurrentUser = 2,   // per user
    kRegistryLocalMachine = 3,  // machine-wide
    kRegistryUsers = 4,         // per user
    // any other kind reads the current user's values
};

// The largest value the reader accepts, in bytes of UTF-16 units (its
// terminator included when it has one).
constexpr std::size_t kRegistryValueBufferBytes = 8192;

// Reads the string value `valueName` of the key `subKey` under the root.
// True when the value exists, is a string and fits the buffer: the output
// then holds its text up to its first zero unit (a value without a terminator
// ends with its size). False otherwise, with the output unchanged.
bool ReadRegistryString(int32_t rootKind, const std::wstring& subKey, const std::wstring& valueName,
                        std::wstring& output);

} // namespace GameTools
