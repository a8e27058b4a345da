/*
 * Turns effect bytes, or a document first written out to bytes, into a loaded effect that a test
 * can inspect. The bytes reach the library through an in-memory reader, and the fixture keeps the
 * result beside the library and device it came from. It holds one effect at a time, so a reference
 * from an earlier load dies with the next successful one.
 */
#pragma once
// Shared helpers of the particle library tests: effect bytes as a program
// file, and a library bound to a recording device.
#include "particles/library/EmberFile.h"
#include "particles/library/Library.h"
#include "support/RecordingEmberDevice.h"
#include "tools/ember/EmberWriter.h"

#include <cstring>
#include <memory>
#include <string>

namespace particletest {

// An effect file in memory, read through the program's file interface.
class MemoryIO : public EmberParticles::IEmberFileIO {
public:
    explicit MemoryIO(std::string data) : bytes(std::move(data)) {}
    int32_t Read(void* buffer, int32_t size) override
    {
        const int64_t left = static_cast<int64_t>(bytes.size()) - position;
        // A read past the end is cut short: with 10 bytes and position 8, asking for 4 gives 2,
        // then 0.
        const int32_t count = static_cast<int32_t>(size < left ? size : (left > 0 ? left : 0));
        if (count > 0)
            std::memcpy(buffer, bytes.data() + position, static_cast<std::size_t>(count));
        position += count;
        return count;
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int32_t Seek(int32_t offset, int32_t whence) override
    {
        const int64_t target = whence == 0 ? offset : whence == 1 ? position + offset
                                                                  : static_cast<int64_t>(bytes.size()) + offset;
        // The end itself is a valid target, so seeking there and calling Tell gives the length; a
        // refused seek leaves the position alone.
        if (target < 0 || target > static_cast<int64_t>(bytes.size()))
            return -1;
        position = target;
        return 0;
    }
    int32_t Tell() override { return static_cast<int32_t>(position); }

private:
    std::string bytes;
    int64_t position = 0;
};

struct LibraryFixture {
    explicit LibraryFixture(uint32_t flags = 0, bool init = true)
        : library(static_cast<EmberParticles::CEmberParticleLibrary*>(
              EmberParticles::NewParticleLibrary(EmberParticles::kEmberLibraryVersion, flags)))
    {
        if (init)
            library->Init(&device, nullptr);
    }
    ~LibraryFixture()
    {
        // Left to member destruction, the effect would outlive the release of the device objects
        // below.
        file.reset();
        library->ReleaseDeviceObjects();
    }

    EmberParticles::CEmberFile& Load(const std::string& bytes)
    {
        MemoryIO io(bytes);
        // When loading throws, the reset is not reached and the previous effect stays.
        file.reset(static_cast<EmberParticles::CEmberFile*>(library->LoadFile(&io)));
        return *file;
    }
    EmberParticles::CEmberFile& Load(const tools::ember::EmberDocument& document)
    {
        return Load(tools::ember::WriteEmber(document));
    }
    // The message of the exception that loading the bytes raises; empty
    // when it loads.
    std::string LoadError(const std::string& bytes)
    {
        try {
            Load(bytes);
        } catch (const EmberParticles::CEmberException& error) {
            return error.GetMessage();
        } catch (const EmberParticles::EmberGraphics::CEmberGraphicsException& error) {
            // The prefix tells a graphics error from a library one; other exception types pass
            // through to the test.
            return "graphics: " + error.GetMessage();
        }
        return std::string();
    }

    // Declared first so that it is destroyed last, after the library that was given its address.
    testsupport::RecordingEmberDevice device;
    std::unique_ptr<EmberParticles::CEmberParticleLibrary> library;
    std::unique_ptr<EmberParticles::CEmberFile> file;
};

} // namespace particletest
