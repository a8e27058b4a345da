#pragma once
// Builds files with the engine's common binary header in memory, for test
// fixtures and the content build: u32 total size, 5-byte magic, u32 version
// and, with checksums, the sums of all bytes, of the bytes at odd offsets and
// of the bytes at even offsets behind the 25-byte header.
#include <cstdint>
#include <string>

namespace VelkorTools {

struct HeaderSums {
    uint32_t all = 0;
    uint32_t odd = 0;
    uint32_t even = 0;
};

// Sums of `body` as it lies behind a header of `headerSize` bytes.
HeaderSums SumBody(const std::string& body, uint32_t headerSize);

// The whole file: header and body. `magic` gives its first 5 characters
// (shorter texts are padded with zero bytes).
std::string BuildHeaderFile(const std::string& magic, uint32_t version, bool checksums, const std::string& body);

// Writes `bytes` as the whole file at an OS path; false when it fails.
bool WriteBytesToFile(const std::string& osPath, const std::string& bytes);

} // namespace VelkorTools
