#pragma once
// The render system over the platform's drawing device: it makes the device,
// keeps it alive across lost-device events and mode changes, maps the cached
// render states onto device states, and makes the device flavours of
// cameras, buffers and textures.
#include "engine/render/Camera.h"
#include "engine/images/WindowCapture.h"
#include "engine/render/RenderSystem.h"
#include "platform/gfx/Device.h"

#include <functional>
#include <memory>
#include <string>

namespace VelkorEngine {

class AdapterInfo_D3D8 : public AdapterInfo {};
class DeviceInfo_D3D8 : public DeviceInfo {};
class ModeInfo_D3D8 : public ModeInfo {};

class RenderSystem_D3D8 : public RenderSystem {
public:
    // Makes a device for the given presentation; null (and a failed result)
    // when none can be made.
    using DeviceFactory = std::function<std::unique_ptr<platform::gfx::Device>(
        const platform::gfx::PresentParameters& parameters, platform::gfx::Result& result)>;

    // Without a factory the device is made over the published window.
    explicit RenderSystem_D3D8(DeviceFactory factory = {});
    ~RenderSystem_D3D8() override;

    void CheckDevice() override;
    void BeginScene() override;
    void EndScene() override;
    void SwapBuffers() override;
    void KeepPresentedFrames(bool keep) override;
    // While on, only the frames that some holder keeps are drawn into the
    // back buffer: the others go through the whole render path with the
    // device discarding their clears and draws. For a scripted run that
    // reads back only some of its frames; a device that cannot discard
    // draws them all.
    void DrawOnlyKeptFrames(bool on);
    // The window's picture for a capture: the last kept frame, else the back
    // buffer as it stands; bytes B, G, R, X, bottom row first.
    bool CaptureFrameBitmap(WindowBitmap& bitmap, uint32_t& clientWidth, uint32_t& clientHeight);
    void ResetDevice(uint32_t flags) override;
    void DrawIndexedPrimitive(bool strip, IndexBuffer* indexBuffer, VertexBuffer* vertexBuffer,
                              uint32_t primitiveCount) override;
    std::unique_ptr<Camera> CreateCamera(int32_t type) override;
    std::unique_ptr<VertexBuffer> CreateVertexBuffer(bool dynamic, bool withColor, uint32_t vertexCount) override;
    std::unique_ptr<VertexBuffer> CreateVertexBuffer(bool dynamic, bool withColor,
                                                     const VertexBuffer& source) override;
    std::unique_ptr<VertexBuffer> CreateVertexBuffer(const VertexBuffer& source) override;
    std::unique_ptr<IndexBuffer> CreateIndexBuffer(bool dynamic, uint32_t indexCount) override;
    std::unique_ptr<IndexBuffer> CreateIndexBuffer(bool dynamic, const IndexBuffer& source) override;
    std::unique_ptr<IndexBuffer> CreateIndexBuffer(const IndexBuffer& source) override;
    std::unique_ptr<Texture2D> CreateTexture(const std::string& name, std::unique_ptr<Image> image,
                                             std::unique_ptr<Image> alphaImage,
                                             const TextureLoadOptions& options) override;
    std::unique_ptr<Texture2D> CreateTexture(const std::string& fileName, const TextureLoadOptions& options) override;
    // A device light writing to this system's device (the neutral light
    // while there is no device).
    std::unique_ptr<Light> CreateLight(int32_t id) override;
    void SetDefaultStates() override;
    void SetMaterial(const Color4& ambient, const Color4& diffuse, const Color4& specular, const Color4& emissive,
                     float power) override;
    void UpdateProjectionMatrix() override;
    void UpdateViewMatrix() override;
    void UpdateWorldMatrix() override;
    void UpdateAmbientColor() override;
    void UpdateAlphaBlend() override;
    void UpdateBlend() override;
    void UpdateTexture(uint32_t stage) override;
    void UpdateMaxTextureAnisotropy(uint32_t stage) override;
    void UpdateTextureFilter(uint32_t stage) override;
    void UpdateTextureAdressU(uint32_t stage) override;
    void UpdateTextureAdressV(uint32_t stage) override;
    void UpdateTextureMatrix(uint32_t stage) override;
    void UpdateCullMode() override;
    void UpdateLighting() override;
    void UpdateNormalizeNormals() override;
    void UpdateZ() override;
    void UpdateZWrite() override;
    void UpdateStencil() override;

    void EnumerateAdapters();
    bool ChooseVideoMode();
    void FillPresentParameters(bool exclusiveMode);
    bool CreateDevice();

    platform::gfx::Device* GetDevice() const { return device.get(); }
    // The published render system when it is this implementation, else null.
    static RenderSystem_D3D8* Current();

    DeviceFactory factory;
    std::unique_ptr<platform::gfx::Device> device;
    platform::gfx::PresentParameters presentParameters;
    bool exclusive = false;
    // Holders asking for presented frames, and the last frame kept.
    int32_t keepFrameRequests = 0;
    bool drawOnlyKeptFrames = false;
    platform::gfx::FrameCapture presentedFrame;
};

// Logs a failed device call: "Direct3D Subsystem (" + name + "): " + result.
// Returns true when the call succeeded.
bool CheckD3DResult(const char* callName, platform::gfx::Result result);
// A packed device colour: A << 24 | R << 16 | G << 8 | B, each channel
// truncate(c x 255) masked to 8 bits.
uint32_t PackDeviceColor(const Color4& color);
platform::gfx::Blend MapBlendFactor(BlendFactor factor);

class VertexBuffer_D3D8 : public VertexBuffer {
public:
    using VertexBuffer::VertexBuffer;
    explicit VertexBuffer_D3D8(const VertexBuffer& source) : VertexBuffer(source) {}
    void Use() override;
    void UnpackColor(uint32_t packed, float& r, float& g, float& b, float& a) const override;
    uint32_t PackColor(float r, float g, float b, float a) const override;
    uint32_t SetColorAlpha(uint32_t packed, float alpha) const override;
};

class IndexBuffer_D3D8 : public IndexBuffer {
public:
    using IndexBuffer::IndexBuffer;
    explicit IndexBuffer_D3D8(const IndexBuffer& source) : IndexBuffer(source) {}
};

class Texture2D_D3D8 : public Texture2D {
public:
    using Texture2D::Texture2D;
    ~Texture2D_D3D8() override;
    void Unload() override;
    void Load() override;
    bool LoadRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
    // Makes the device texture with exactly the levels the texture image
    // holds, writes them and lets the image free its pixels.
    void CreateDeviceTexture();

    std::unique_ptr<platform::gfx::Texture> deviceTexture;
};

class Camera_D3D8 : public Camera {
public:
    Camera_D3D8(int32_t type, platform::gfx::Device* device);
    void Update() override;
    void Apply() override;
    void ApplyZBiased() override;

    platform::gfx::Device* device = nullptr;
    Matrix4 d3dProjection;
    Matrix4 d3dProjectionZBiased;

private:
    void ApplyWith(const Matrix4& projectionMatrix, const char* callName);
};

} // namespace VelkorEngine
