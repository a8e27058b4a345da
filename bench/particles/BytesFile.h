#pragma once
// An effect file's bytes read in place through the program's file interface:
// the benchmarks load the same bytes again and again, so nothing is copied.
#include "particles/library/EmberGraphics.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace BenchSupport {

class BytesFile final : public EmberParticles::IEmberFileIO {
public:
    explicit BytesFile(const std::string& data) : bytes(data) {}
    int32_t Read(void* buffer, int32_t size) override
    {
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(size), bytes.size() - position);
        std::memcpy(buffer, bytes.data() + position, count);
        position += count;
        return static_cast<int32_t>(count);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int32_t Seek(int32_t offset, int32_t whence) override
    {
        int64_t base = static_cast<int64_t>(bytes.size());
        if (whence == 0)
            base = 0;
        else if (whence == 1)
            base = static_cast<int64_t>(position);
        position = static_cast<std::size_t>(base + offset);
        return 0;
    }
    int32_t Tell() override { return static_cast<int32_t>(position); }

private:
    const std::string& bytes;
    std::size_t position = 0;
};

} // namespace BenchSupport
