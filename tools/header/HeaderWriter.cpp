/*
 * Assembles a file in memory as header plus body, with optional byte sums taken over the body
 * alone, and can write finished bytes to disk.
 */
#include "tools/header/HeaderWriter.h"
#include "tools/bytes/ByteWriter.h"

#include <fstream>

namespace VelkorTools {

HeaderSums SumBody(const std::string& body, uint32_t headerSize)
{
    HeaderSums sums;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // Without the cast a byte such as 0xFF could count as -1 where char is signed.
        uint32_t byte = static_cast<unsigned char>(body[i]);
        sums.all += byte;
        // Parity is that of the offset in the file: behind 25 header bytes, body {1, 2, 3} gives
        // odd 4, even 2 and all 6.
        if (((headerSize + i) & 1u) != 0)
            sums.odd += byte;
        else
            sums.even += byte;
    }
    return sums;
}

std::string BuildHeaderFile(const std::string& magic, uint32_t version, bool checksums, const std::string& body)
{
    // 4 + 5 + 4 bytes, plus three 4-byte sums when wanted.
    uint32_t headerSize = checksums ? 25 : 13;
    std::string file;
    PutU32(file, static_cast<uint32_t>(headerSize + body.size()));
    std::string magicBytes = magic.substr(0, 5);
    magicBytes.resize(5, '\0');
    file += magicBytes;
    PutU32(file, version);
    if (checksums) {
        HeaderSums sums = SumBody(body, headerSize);
        PutU32(file, sums.all);
        PutU32(file, sums.odd);
        PutU32(file, sums.even);
    }
    file += body;
    return file;
}

bool WriteBytesToFile(const std::string& osPath, const std::string& bytes)
{
    std::ofstream out(osPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace VelkorTools
