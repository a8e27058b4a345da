/*
 * Counts the live particle libraries, creates them after a version check, gives each one its
 * vertex buffer and turns .ember data into file objects. Init must run before anything uses the
 * buffer, and may run again because it first releases what an earlier call made. Both ways of
 * loading wrap their source in a stream and meet in Load, which settles how failures are reported.
 */
#include "particles/library/Library.h"

#include "particles/library/Emitter.h"

#include <cstdio>

namespace EmberParticles {

namespace {
uint32_t liveLibraries = 0;
} // namespace

uint32_t CEmberParticleLibrary::LiveCount()
{
    return liveLibraries;
}

IEmberParticleLibrary* NewParticleLibrary(uint32_t version, uint32_t flags)
{
    // The version packs three numbers, the lower two in a byte each: 0x010203 is reported as
    // 1.2.3.
    if (version != kEmberLibraryVersion)
        throw CEmberException(Engine::Format("Incompatible Ember.dll and SDK version (DLL = %d.%d.%d, SDK = %d.%d.%d)",
                                             static_cast<int>(version >> 16), static_cast<int>((version >> 8) & 0xFF),
                                             static_cast<int>(version & 0xFF), 1, 1, 15));
    return new CEmberParticleLibrary(flags);
}

CEmberParticleLibrary::CEmberParticleLibrary(uint32_t creationFlags) : flags(creationFlags)
{
    ++liveLibraries;
}

CEmberParticleLibrary::~CEmberParticleLibrary()
{
    ReleaseDeviceObjects();
    // Particles are held by their emitters' layers and go with them.
    --liveLibraries;
}

void CEmberParticleLibrary::Init(EmberGraphics::IDevice* newDevice, IEmberTextureProvider* newProvider)
{
    ReleaseDeviceObjects();
    device = newDevice;
    provider = newProvider;
    vertexSize = (flags & EmberShortVertices) ? 24 : 28;
    formatCode = (flags & EmberShortVertices) ? 0x10009 : 0x1000D;
    EmberGraphics::IVertexBuffer2* buffer = nullptr;
    // Four vertices per batch entry. If this fails, the exception leaves the library with the new
    // device and provider but no buffer or staging memory.
    const int32_t code = device->CreateVertexBuffer2(&buffer, kBatchSize * 4, vertexSize, formatCode, 0);
    if (code < 0 || buffer == nullptr) {
        delete buffer;
        // A null buffer with a successful code is reported as -1, so the exception never carries a
        // success code.
        throw EmberGraphics::CEmberGraphicsException("Can't particles vertex buffer", code < 0 ? code : -1);
    }
    vertexBuffer.reset(buffer);
    staging.assign(static_cast<std::size_t>(kBatchSize) * 4 * vertexSize, 0);
    runningOffset = 0;
}

void CEmberParticleLibrary::ReleaseDeviceObjects()
{
    staging.clear();
    // Clearing alone would keep the vector's capacity.
    staging.shrink_to_fit();
    vertexBuffer.reset();
    runningOffset = 0;
}

IEmberFile* CEmberParticleLibrary::Load(Engine::CAbstractFile& stream, const char* where, bool fromProgram)
{
    // Held by the unique_ptr until the end, so each throw below also deletes the half-read file.
    auto file = std::make_unique<CEmberFile>(this);
    const std::string corrupted = fromProgram ? std::string("Invalid or corrupted .ember file ")
                                              : Engine::Format("Invalid or corrupted .ember file '%s'", where);
    try {
        file->Load(stream);
    } catch (const Engine::CException& error) {
        // Program-supplied streams have their engine errors rewrapped as CEmberException; for
        // paths the original exception passes through unchanged.
        if (fromProgram)
            throw CEmberException(error.GetMessage());
        throw;
    } catch (const CorruptEmberFile&) {
        throw CEmberException(corrupted);
    }
    // The parser must consume the stream exactly; leftover bytes after a successful parse count as
    // corruption.
    if (stream.Tell() != stream.GetSize())
        throw CEmberException(corrupted);
    return file.release();
}

IEmberFile* CEmberParticleLibrary::LoadFile(IEmberFileIO* io)
{
    CEmberFileIO stream(*io);
    return Load(stream, "", true);
}

IEmberFile* CEmberParticleLibrary::LoadFileByPath(const char* path)
{
    std::FILE* handle = std::fopen(path, "rb");
    if (handle == nullptr)
        throw CEmberException(Engine::Format("Unable to open .ember file '%s'", path));
    Engine::CStdioFile stream(handle, true);
    return Load(stream, path, false);
}

} // namespace EmberParticles
