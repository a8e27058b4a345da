// Effect files from outside: read, make textures and an emitter, run a few
// simulation steps and draw them against a recording device.
#include "particles/library/EmberFile.h"
#include "particles/library/Library.h"
#include "particles/library/Runtime.h"
#include "support/RecordingEmberDevice.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// A read-only stream over bytes it borrows, so the buffer must outlive it. Position stays between
// 0 and size, which keeps the subtraction in Read from wrapping.
class BytesIO final : public EmberParticles::IEmberFileIO {
public:
    BytesIO(const uint8_t* bytes, std::size_t count) : data(bytes), size(count) {}
    int32_t Read(void* buffer, int32_t wanted) override
    {
        if (wanted <= 0 || position >= size)
            return 0;
        // A request past the end is cut short: with 10 bytes, position 8 and 4 wanted, 2 are
        // copied and 2 is returned.
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(wanted), size - position);
        std::memcpy(buffer, data + position, count);
        position += count;
        return static_cast<int32_t>(count);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int32_t Seek(int32_t offset, int32_t whence) override
    {
        // A whence other than 0 or 1 counts from the end.
        const int64_t base = whence == 0   ? 0
                             : whence == 1 ? static_cast<int64_t>(position)
                                           : static_cast<int64_t>(size);
        // The sum is made in 64 bits, so a large offset from the file cannot overflow before the
        // range check.
        const int64_t target = base + offset;
        // Seeking exactly to the end is allowed, and the next Read gives 0. A refused seek leaves
        // the position where it was.
        if (target < 0 || target > static_cast<int64_t>(size))
            return -1;
        position = static_cast<std::size_t>(target);
        return 0;
    }
    int32_t Tell() override { return static_cast<int32_t>(position); }

private:
    const uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace EmberParticles;
    SeedParticleRandom(1);
    testsupport::RecordingEmberDevice device;
    device.logCalls = false;
    std::unique_ptr<IEmberParticleLibrary> library(NewParticleLibrary(kEmberLibraryVersion, 0));
    library->Init(&device, nullptr);
    BytesIO io(data, size);
    // Declared after the device, library and stream, so that it is destroyed before them on any
    // way out.
    std::unique_ptr<IEmberFile> file;
    try {
        file.reset(library->LoadFile(&io));
        file->CreateTextures();
        if (file->GetEmitterCount() > 0) {
            // The emitter lives only in this block, so it is gone before DestroyTextures runs.
            std::unique_ptr<IEmberParticleEmitter> emitter(file->CreateEmitter(file->GetEmitter(0)->GetName()));
            float time = 0.0f;
            for (int step = 0; step < 8; ++step) {
                emitter->UpdateParticles(time, 0.02f);
                emitter->MoveAndEmit(time, 0.02f, 10.0f, -20.0f, 0.0f, true);
                time += 0.02f;
                // Bounded work per input: stop once a file floods the pool.
                if (emitter->GetParticleCount() > 20000)
                    break;
            }
            emitter->Render();
            emitter->RenderRange(3, true);
        }
        file->DestroyTextures();
    } catch (const CEmberException&) {
    } catch (const EmberGraphics::CEmberGraphicsException&) {
    } catch (const Engine::CException&) {
    }
    // Reached after a caught exception too. The file goes before the library releases its device
    // objects; if loading threw, the pointer is still null and this does nothing.
    file.reset();
    library->ReleaseDeviceObjects();
    return 0;
}
