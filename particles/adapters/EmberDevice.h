#pragma once
// The program's side of the particle library: its drawing device over an
// engine model drawn at a layer's depth, its textures and vertex buffers over
// engine resources, and its file reading through the file manager.
#include "particles/library/EmberGraphics.h"
#include "particles/library/EmberInterfaces.h"

#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VelkorEngine {
class Camera;
class FileBinary;
class IndexBuffer;
class Model;
class Shader;
class VertexBuffer;
} // namespace VelkorEngine

namespace SceneTools {

// What the device needs of the layer effect it draws for: where the layer
// stands and the emitter to draw when the model pass reaches it.
class EmberHost {
public:
    // The layer window's camera, else the GUI camera; null for neither.
    virtual VelkorEngine::Camera* GetLayerCamera() = 0;
    virtual float GetLayerDepth() = 0;
    // The window's absolute position (parent position plus its own).
    virtual VelkorEngine::Vector2 GetLayerPosition() = 0;
    virtual float GetLayerAlpha() = 0;
    virtual bool IsOffsetMovement() = 0;
    // The emitter to draw, or null.
    virtual EmberParticles::IEmberParticleEmitter* GetEmitter() = 0;

protected:
    ~EmberHost() = default;
};

class EmberTexture : public EmberParticles::EmberGraphics::ITexture {
public:
    // Largest texture side.
    static constexpr uint32_t kMaxSide = 32768;

    // A texture of the bitmap's pixels in the top-left corner of a
    // power-of-two texture; null shader when the texture cannot be made.
    explicit EmberTexture(const EmberParticles::EmberGraphics::CBitmap& bitmap);
    ~EmberTexture() override;
    EmberTexture(const EmberTexture&) = delete;
    EmberTexture& operator=(const EmberTexture&) = delete;

    int32_t Release() override { return 0; }
    int32_t Restore() override { return 0; }
    void AddStats(uint32_t&, uint32_t&) override {}

    // The smallest power of two not below `side` (1 for 0 or 1), at most
    // kMaxSide.
    static uint32_t TextureSide(uint32_t side);
    // The name the next texture will be registered under.
    static std::string NextName();

    VelkorEngine::Shader* shader = nullptr;
    std::string name;
    uint32_t width = 0, height = 0;             // texture size
    uint32_t bitmapWidth = 0, bitmapHeight = 0; // the picture inside it
};

class EmberVertexBuffer : public EmberParticles::EmberGraphics::IVertexBuffer {
public:
    EmberVertexBuffer(uint32_t vertexCount, uint32_t vertexSize, uint32_t format);
    ~EmberVertexBuffer() override;
    EmberVertexBuffer(const EmberVertexBuffer&) = delete;
    EmberVertexBuffer& operator=(const EmberVertexBuffer&) = delete;

    int32_t Release() override { return 0; }
    int32_t Restore() override { return 0; }
    int32_t Lock() override { return 0; }
    int32_t Unlock() override { return 0; }
    uint8_t* GetData() override { return data.get(); }

    // Converts the quads [firstQuad, firstQuad + quadCount) into the engine
    // buffer (y negated, z 0, alpha byte scaled by the layer alpha) in the
    // engine's vertex order; quads past the buffer's end are left out.
    void Upload(uint32_t firstQuad, uint32_t quadCount, float alpha);
    // Converts 24-byte mesh triangles (three vertices a face) unchanged but
    // for the alpha scale, for drawing with a world transform.
    void UploadMesh(float alpha);

    std::unique_ptr<uint8_t[]> data;
    uint32_t vertexCount;
    uint32_t vertexSize;
    uint32_t format;
    std::unique_ptr<VelkorEngine::IndexBuffer> indexBuffer;
    std::unique_ptr<VelkorEngine::VertexBuffer> vertexBuffer;
    // The indices of mesh draws (0, 1, 2, ... over the whole buffer), made
    // by the first one.
    std::unique_ptr<VelkorEngine::IndexBuffer> meshIndices;
};

class EmberDevice : public EmberParticles::EmberGraphics::IDevice {
public:
    static constexpr uint32_t kDrawMesh = EmberParticles::EmberGraphics::kDrawMeshFlag;

    EmberDevice(EmberHost* host, int32_t source = 4, int32_t destination = 5, EmberTexture* texture = nullptr);
    ~EmberDevice() override;
    EmberDevice(const EmberDevice&) = delete;
    EmberDevice& operator=(const EmberDevice&) = delete;

    int32_t PrepareDraw(int32_t, int32_t) override { return 0; }
    int32_t SetBlendModes(int32_t source, int32_t destination) override;
    int32_t CreateVertexBuffer(EmberParticles::EmberGraphics::IVertexBuffer** out, uint32_t vertexCount,
                               uint32_t vertexSize, uint32_t format, uint32_t flags) override;
    int32_t CreateTexture(EmberParticles::EmberGraphics::ITexture** out,
                          EmberParticles::EmberGraphics::CBitmap* bitmap, uint32_t flags) override;
    int32_t CreateBitmap(EmberParticles::EmberGraphics::CBitmap** out, uint8_t* pixels, uint32_t width,
                         uint32_t height, uint32_t encoded) override;
    int32_t SetWorldTransform(const float* matrix3x4) override;
    int32_t SetTexture(uint32_t stage, EmberParticles::EmberGraphics::ITexture* texture) override;
    int32_t DrawParticles(EmberParticles::EmberGraphics::IVertexBuffer* buffer, uint32_t firstParticle,
                          uint32_t particleCount, uint32_t flags) override;
    int32_t GetColorOrder() override { return 0; }

    void InitModel();
    void UpdateTransform();
    static void DrawHook(VelkorEngine::Model* model, void* userData);

    int32_t GetSourceBlend() const { return sourceBlend; }
    int32_t GetDestinationBlend() const { return destinationBlend; }
    EmberTexture* GetCurrentTexture() const { return currentTexture; }
    VelkorEngine::Model* GetModel() const { return model; }

private:
    void ApplyStates();

    EmberHost* host;
    int32_t sourceBlend;
    int32_t destinationBlend;
    EmberTexture* currentTexture;
    VelkorEngine::Model* model = nullptr; // registered with the model manager; owned
    VelkorEngine::Matrix4 baseMatrix;
    VelkorEngine::Matrix4 meshTransform;
    bool meshTransformSet = false;
};

class EmberFileIO : public EmberParticles::IEmberFileIO {
public:
    // Opens the game-data path (files up to 2 MiB are read whole); raises
    // the file manager's FileError when it is found nowhere.
    explicit EmberFileIO(const std::string& path);
    virtual ~EmberFileIO();
    EmberFileIO(const EmberFileIO&) = delete;
    EmberFileIO& operator=(const EmberFileIO&) = delete;

    int32_t Read(void* buffer, int32_t size) override;
    int32_t Write(const void*, int32_t) override { return 0; }
    int32_t Seek(int32_t offset, int32_t whence) override;
    int32_t Tell() override;

private:
    std::unique_ptr<VelkorEngine::FileBinary> file;
};

} // namespace SceneTools
