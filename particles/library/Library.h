#pragma once
// The library object: binds a device, owns the shared particle vertex buffer
// and its staging array, and loads effect files.
#include "particles/images/BitmapDecode.h"
#include "particles/library/EmberFile.h"
#include "particles/library/EmberInterfaces.h"
#include "particles/library/Streams.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace EmberParticles {

// The image decoders' view of a library stream. Writing does nothing.
class CBitmapFile : public CBitmapIO::CFile {
public:
    explicit CBitmapFile(Engine::CAbstractFile& stream) : file(stream) {}
    int32_t Read(void* buffer, int32_t size) override { return file.Read(buffer, size); }
    int32_t Write(const void*, int32_t) override { return 0; }
    int32_t GetSize() override { return file.GetSize(); }
    int32_t Seek(int32_t offset, int32_t whence) override { return file.Seek(offset, whence); }
    int32_t Tell() override { return file.Tell(); }

private:
    Engine::CAbstractFile& file;
};

class CEmberParticleLibrary : public IEmberParticleLibrary {
public:
    static constexpr uint32_t kBatchSize = 512;

    explicit CEmberParticleLibrary(uint32_t creationFlags);
    ~CEmberParticleLibrary() override;
    CEmberParticleLibrary(const CEmberParticleLibrary&) = delete;
    CEmberParticleLibrary& operator=(const CEmberParticleLibrary&) = delete;

    IEmberFile* LoadFile(IEmberFileIO* io) override;
    IEmberFile* LoadFileByPath(const char* path) override;
    void Init(EmberGraphics::IDevice* newDevice, IEmberTextureProvider* newProvider) override;
    void ReleaseDeviceObjects() override;
    uint32_t GetBatchSize() override { return kBatchSize; }

    // Live library objects in the process; the particle pool is emptied when
    // the last one goes.
    static uint32_t LiveCount();

    EmberGraphics::IDevice* device = nullptr;
    IEmberTextureProvider* provider = nullptr;
    std::unique_ptr<EmberGraphics::IVertexBuffer2> vertexBuffer;
    std::vector<uint8_t> staging;
    uint32_t batchSize = kBatchSize;
    uint32_t runningOffset = 0; // in vertices
    uint32_t flags = 0;
    uint32_t vertexSize = 28;
    uint32_t formatCode = 0x1000D;

private:
    // Reads a file; `where` names it in the corrupted-file message.
    IEmberFile* Load(Engine::CAbstractFile& stream, const char* where, bool rethrowStreamErrors);
};

} // namespace EmberParticles
