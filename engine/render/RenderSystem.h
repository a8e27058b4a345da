#pragma once
// The neutral face of the drawing device. It owns the device-level
// information (adapters, modes, capabilities, the usable / lost state), makes
// every device resource, and keeps a cache of render state: callers compare
// the wanted value with the cached one, store it when it differs (or while
// `force` is set) and call the matching Update operation, which applies the
// cached value to the device.
#include "engine/core/GlobalPointerHolder.h"
#include "engine/core/Math.h"
#include "engine/render/RenderResources.h"
#include "engine/render/VideoSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {

class Camera;
class Image;
class Light;

enum class BlendFactor : int32_t {
    Zero = 0,
    One = 1,
    DstColor = 2,
    OneMinusDstColor = 3,
    SrcAlpha = 4,
    OneMinusSrcAlpha = 5,
    DstAlpha = 6,
    OneMinusDstAlpha = 7,
    SrcAlphaSaturate = 8,
    SrcColor = 9,
    OneMinusSrcColor = 10,
};

// Bits of the supported texture formats.
enum SupportedTextureFormat : uint32_t {
    FormatRGB24 = 2,
    FormatXRGB32 = 4,
    FormatARGB32 = 8,
    FormatARGB4444 = 16,
    FormatRGB565 = 64,
    FormatDXT1 = 128,
    FormatDXT2 = 256,
    FormatDXT3 = 512,
    FormatDXT4 = 1024,
    FormatDXT5 = 2048,
};

class ModeInfo {
public:
    virtual ~ModeInfo() = default;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
};

class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    std::vector<ModeInfo*> modes; // owned; freed by ReleaseAdapters
    ModeInfo* currentMode = nullptr;
    bool fullScreen = false;
    bool windowedCapable = false;
};

class AdapterInfo {
public:
    virtual ~AdapterInfo() = default;
    std::vector<DeviceInfo*> devices; // owned; freed by ReleaseAdapters
    DeviceInfo* currentDevice = nullptr;
};

struct TextureMatrixRecord {
    float scaleU = 0, scaleV = 0, offsetU = 0, offsetV = 0;
};

// True when all sixteen elements agree within 0.0001.
bool MatricesEqual(const Matrix4& a, const Matrix4& b);

class RenderSystem : public GlobalPointerHolder<RenderSystem> {
public:
    RenderSystem();
    virtual ~RenderSystem();

    virtual void CheckDevice();
    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual void SwapBuffers() = 0;
    virtual void RequestModeChange();
    virtual void ResetDevice(uint32_t flags);
    virtual void DrawIndexedPrimitive(bool strip, IndexBuffer* indexBuffer, VertexBuffer* vertexBuffer,
                                      uint32_t primitiveCount) = 0;
    // Type 0: 3-D perspective, 1: 2-D orthographic.
    virtual std::unique_ptr<Camera> CreateCamera(int32_t type) = 0;
    virtual std::unique_ptr<VertexBuffer> CreateVertexBuffer(bool dynamic, bool withColor, uint32_t vertexCount) = 0;
    virtual std::unique_ptr<VertexBuffer> CreateVertexBuffer(bool dynamic, bool withColor,
                                                             const VertexBuffer& source) = 0;
    virtual std::unique_ptr<VertexBuffer> CreateVertexBuffer(const VertexBuffer& source) = 0;
    virtual std::unique_ptr<IndexBuffer> CreateIndexBuffer(bool dynamic, uint32_t indexCount) = 0;
    virtual std::unique_ptr<IndexBuffer> CreateIndexBuffer(bool dynamic, const IndexBuffer& source) = 0;
    virtual std::unique_ptr<IndexBuffer> CreateIndexBuffer(const IndexBuffer& source) = 0;
    virtual std::unique_ptr<Texture2D> CreateTexture(const std::string& name, std::unique_ptr<Image> image,
                                                     std::unique_ptr<Image> alphaImage,
                                                     const TextureLoadOptions& options) = 0;
    virtual std::unique_ptr<Texture2D> CreateTexture(const std::string& fileName,
                                                     const TextureLoadOptions& options) = 0;
    // A new light under a device light index; the caller owns it. The base
    // gives the neutral light, which has no device to write to.
    virtual std::unique_ptr<Light> CreateLight(int32_t id);
    // Sizes (and crops to the game area) an image for a capture of the frame.
    virtual void CaptureBackBuffer(Image& image);
    // While at least one holder asks for it, every presented frame is kept
    // so that a window capture during the next frame sees it. Calls pair up.
    virtual void KeepPresentedFrames(bool keep) { (void)keep; }
    virtual void InitStates();
    virtual void SetDefaultStates();
    virtual void SetMaterial(const Color4& ambient, const Color4& diffuse, const Color4& specular,
                             const Color4& emissive, float power) = 0;
    virtual void UpdateProjectionMatrix() = 0;
    virtual void UpdateViewMatrix() = 0;
    virtual void UpdateWorldMatrix() = 0;
    virtual void UpdateAmbientColor() = 0;
    virtual void UpdateAlphaBlend() = 0;
    virtual void UpdateBlend() = 0;
    virtual void UpdateTexture(uint32_t stage) = 0;
    virtual void UpdateMaxTextureAnisotropy(uint32_t stage) = 0;
    virtual void UpdateTextureFilter(uint32_t stage) = 0;
    virtual void UpdateTextureAdressU(uint32_t stage) = 0;
    virtual void UpdateTextureAdressV(uint32_t stage) = 0;
    virtual void UpdateTextureMatrix(uint32_t stage) = 0;
    virtual void UpdateCullMode() = 0;
    virtual void UpdateLighting() = 0;
    virtual void UpdateNormalizeNormals() = 0;
    virtual void UpdateZ() = 0;
    virtual void UpdateZWrite() = 0;
    virtual void UpdateStencil() = 0;

    // Stores and applies the stage's texture matrix when force is set or a
    // value moved by more than 0.0001.
    void SetTextureMatrix(uint32_t stage, float scaleU, float scaleV, float offsetU, float offsetV);
    void ReleaseAdapters();

    // The current device and mode records (null before enumeration).
    DeviceInfo* CurrentDevice() const;
    ModeInfo* CurrentMode() const;

    VideoSettings settings;
    std::vector<AdapterInfo*> adapters; // owned
    AdapterInfo* currentAdapter = nullptr;
    bool stencilPresent = false;
    int32_t clearFlags = 3;
    Color4 clearColor{0, 0, 0, 1};
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t textureUnits = 0;
    int32_t maxAnisotropy = 0;
    uint32_t supportedTextureFormats = 0;
    bool deviceUsable = false;
    bool resetRequested = false;
    bool force = false;
    Matrix4 projectionMatrix;
    Matrix4 viewMatrix;
    Matrix4 worldMatrix;
    Color4 ambientColor{0, 0, 0, 1};
    bool alphaBlend = false;
    BlendFactor blendSource = BlendFactor::Zero;
    BlendFactor blendDestination = BlendFactor::Zero;
    std::vector<Texture2D*> stageTextures;
    std::vector<int32_t> stageMaxAnisotropy;
    std::vector<int32_t> stageFilter;
    std::vector<int32_t> stageAddressU;
    std::vector<int32_t> stageAddressV;
    std::vector<TextureMatrixRecord> stageTextureMatrix;
    int32_t cullMode = 0;
    bool lighting = false;
    bool normalizeNormals = false;
    bool depthTest = false;
    bool depthWrite = false;
    bool stencilTest = false;
    bool lightsChanged = false;
    bool resetPending = false;
    uint32_t failedResets = 0;
    uint32_t nextResetTime = 0;

protected:
    // Cuts the part of a full-screen capture that lies outside the game area.
    void CropCaptureToGameArea(Image& image);
};

// Millisecond tick count of the system (wraps after 49 days), from the
// platform's monotonic clock, which tests can replace.
uint32_t SystemTickCount();

} // namespace VelkorEngine
