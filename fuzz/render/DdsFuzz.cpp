// DDS files through the card-side (snappy) path and the software decoder.
#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"
#include "engine/images/Image.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextureFiles.h"
#include "support/PublishedValue.h"

#include <cstddef>
#include <cstdint>

namespace {

// The smallest render system that claims every DXT format, so the reader
// takes the snappy path.
class DxtCapableSystem : public VelkorEngine::RenderSystem {
public:
    // The mask holds bits 7 to 11 and is set in the constructor, so the formats are already
    // claimed when the first file is read. The overrides below do nothing and each Create call
    // returns null, so nothing reached through this class may count on getting a real texture,
    // buffer or camera.
    DxtCapableSystem() { supportedTextureFormats = 0xF80; }
    void BeginScene() override {}
    void EndScene() override {}
    void SwapBuffers() override {}
    void DrawIndexedPrimitive(bool, VelkorEngine::IndexBuffer*, VelkorEngine::VertexBuffer*, uint32_t) override {}
    std::unique_ptr<VelkorEngine::Camera> CreateCamera(int32_t) override { return nullptr; }
    std::unique_ptr<VelkorEngine::VertexBuffer> CreateVertexBuffer(bool, bool, uint32_t) override { return nullptr; }
    std::unique_ptr<VelkorEngine::VertexBuffer> CreateVertexBuffer(bool, bool, const VelkorEngine::VertexBuffer&) override { return nullptr; }
    std::unique_ptr<VelkorEngine::VertexBuffer> CreateVertexBuffer(const VelkorEngine::VertexBuffer&) override { return nullptr; }
    std::unique_ptr<VelkorEngine::IndexBuffer> CreateIndexBuffer(bool, uint32_t) override { return nullptr; }
    std::unique_ptr<VelkorEngine::IndexBuffer> CreateIndexBuffer(bool, const VelkorEngine::IndexBuffer&) override { return nullptr; }
    std::unique_ptr<VelkorEngine::IndexBuffer> CreateIndexBuffer(const VelkorEngine::IndexBuffer&) override { return nullptr; }
    std::unique_ptr<VelkorEngine::Texture2D> CreateTexture(const std::string&, std::unique_ptr<VelkorEngine::Image>,
                                                           std::unique_ptr<VelkorEngine::Image>,
                                                           const VelkorEngine::TextureLoadOptions&) override { return nullptr; }
    std::unique_ptr<VelkorEngine::Texture2D> CreateTexture(const std::string&, const VelkorEngine::TextureLoadOptions&) override { return nullptr; }
    void SetMaterial(const VelkorEngine::Color4&, const VelkorEngine::Color4&, const VelkorEngine::Color4&,
                     const VelkorEngine::Color4&, float) override {}
    void UpdateProjectionMatrix() override {}
    void UpdateViewMatrix() override {}
    void UpdateWorldMatrix() override {}
    void UpdateAmbientColor() override {}
    void UpdateAlphaBlend() override {}
    void UpdateBlend() override {}
    void UpdateTexture(uint32_t) override {}
    void UpdateMaxTextureAnisotropy(uint32_t) override {}
    void UpdateTextureFilter(uint32_t) override {}
    void UpdateTextureAdressU(uint32_t) override {}
    void UpdateTextureAdressV(uint32_t) override {}
    void UpdateTextureMatrix(uint32_t) override {}
    void UpdateCullMode() override {}
    void UpdateLighting() override {}
    void UpdateNormalizeNormals() override {}
    void UpdateZ() override {}
    void UpdateZWrite() override {}
    void UpdateStencil() override {}
};

// Opens the bytes as a DDS file and decodes its levels in order from 0. FileError is the one
// accepted way to fail, whether it comes from opening or from a level; another exception type
// passes through and ends the run as a crash.
void ReadAll(const uint8_t* data, size_t size)
{
    try {
        VelkorEngine::FileDDS dds(VelkorEngine::FileBinary::FromMemory(L"fuzz.dds", data, size));
        // Bound the work: levels past 16 halve nothing further.
        const uint32_t levels = dds.LevelCount() < 16 ? dds.LevelCount() : 16;
        // A header that gives 3 levels leads to at most 3 reads, one that gives 4000 to at most
        // 16, and one that gives 0 to none. Each level gets a fresh image, so nothing carries over
        // from the level before.
        for (uint32_t level = 0; level < levels; ++level) {
            VelkorEngine::Image image;
            // A level that is refused without an exception ends the walk, and the later ones are
            // not tried.
            if (!dds.ReadLevel(level, image))
                break;
        }
    } catch (const VelkorEngine::FileError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the path: with a render system (snappy) or without
    // (software decoding).
    if (size == 0)
        return 0;
    // Only the lowest bit counts: 0x01 and 0x03 take the first path, 0x00 and 0x02 the second. A
    // seed is therefore a DDS file with one extra byte in front, and an input of one byte tests an
    // empty file.
    if (data[0] & 1) {
        // Lives until the end of this block, so it outlasts the whole read and is gone before the
        // next input.
        testsupport::PublishedValue<DxtCapableSystem, VelkorEngine::RenderSystem> system;
        ReadAll(data + 1, size - 1);
    } else {
        ReadAll(data + 1, size - 1);
    }
    return 0;
}
