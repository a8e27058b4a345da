#pragma once
// The drawing device of the platform layer: a fixed-function device with
// render states, texture-stage states, transforms, lights, a material,
// textures locked level by level, and immediate draws from memory.
//
// Conventions (the engine's render system is written against them):
// - Matrices are 16 floats, row by row, used with row vectors (v' = v x M);
//   the translation sits in elements 12, 13 and 14.
// - Projection maps depth to [0, 1]; pixel centres lie on integer screen
//   coordinates, y grows downward on screen.
// - Colours packed in a u32 are A << 24 | R << 16 | G << 8 | B.
// - A locked texture level holds its rows in texture order: row 0 is texture
//   coordinate v = 0. 32-bit texels are stored as bytes B, G, R, A.
// - Failures are returned as Result codes, never thrown; ResultName gives a
//   text for the log.
// This header names no windowing or graphics-library type: the window is
// passed as an opaque handle.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::gfx {

// The window the device draws into: the window layer's native handle,
// passed through untouched.
using WindowHandle = void*;

enum class Result : int32_t {
    Ok = 0,
    InvalidCall = -1,  // bad argument or call out of order
    NotAvailable = -2, // format or feature not offered by the device
    OutOfVideoMemory = -3,
    DeviceLost = -4,
    DeviceNotReset = -5, // lost, but can be reset now
    DriverInternalError = -6,
    WasStillDrawing = -7,
};
inline bool Failed(Result r) { return static_cast<int32_t>(r) < 0; }
// Symbolic name of a result ("OK", "INVALIDCALL", ...).
const char* ResultName(Result r);

enum class Format : uint32_t {
    Unknown = 0,
    R8G8B8,   // 24-bit, bytes B, G, R
    A8R8G8B8, // bytes B, G, R, A
    X8R8G8B8, // bytes B, G, R, unused
    R5G6B5,
    A1R5G5B5,
    A4R4G4B4,
    L8,
    A8,
    DXT1,
    DXT2,
    DXT3,
    DXT4,
    DXT5,
};
bool IsCompressed(Format f);
// Bytes per texel for uncompressed formats, 0 for compressed ones.
uint32_t BytesPerTexel(Format f);
// Bytes per 4 x 4 block for compressed formats (8 or 16), 0 otherwise.
uint32_t BytesPerBlock(Format f);
// Row pitch and byte size of one level of the given size.
uint32_t LevelPitch(Format f, uint32_t width);
uint32_t LevelRows(Format f, uint32_t height);
uint32_t LevelByteSize(Format f, uint32_t width, uint32_t height);
// Number of levels of a complete chain down to 1 x 1.
uint32_t FullChainLevels(uint32_t width, uint32_t height);

struct Caps {
    uint32_t maxSimultaneousTextures = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxAnisotropy = 1;
    bool hardwareTransformAndLight = false;
};

struct PresentParameters {
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    bool windowed = true;
    // Wait for the vertical retrace when presenting (only in full screen;
    // a windowed device presents at once).
    bool vsync = false;
    // Keep to the display's refresh rate: a windowed device asks the driver
    // to wait for the retrace, and where the driver does not (or vsync is off
    // in full screen), Present sleeps so that frames come no faster than the
    // display shows them. Without a display (offscreen drawing) nothing waits.
    bool limitFrameRate = false;
};

struct Matrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Matrix Identity() { return Matrix{}; }
    float& operator()(int row, int col) { return m[row * 4 + col]; }
    float operator()(int row, int col) const { return m[row * 4 + col]; }
    bool operator==(const Matrix&) const = default;
};
// a x b in the row-vector convention (apply a first, then b).
Matrix Multiply(const Matrix& a, const Matrix& b);

enum class TransformType : uint32_t {
    View = 2,
    Projection = 3,
    Texture0 = 16, // Texture0 + stage, stages 0 to 7
    World = 256,
};
inline TransformType TextureTransform(uint32_t stage)
{
    return static_cast<TransformType>(16 + stage);
}

enum class RenderState : uint32_t {
    ZEnable,
    ZWriteEnable,
    ZFunc,
    AlphaBlendEnable,
    SrcBlend,
    DestBlend,
    AlphaTestEnable,
    AlphaRef,
    AlphaFunc,
    CullMode,
    Lighting,
    Ambient,
    NormalizeNormals,
    SpecularEnable,
    ColorVertex,
    DiffuseMaterialSource,
    AmbientMaterialSource,
    SpecularMaterialSource,
    EmissiveMaterialSource,
    StencilEnable,
    StencilFunc,
    StencilRef,
    StencilMask,
    StencilWriteMask,
    StencilFail,
    StencilZFail,
    StencilPass,
    TextureFactor,
    FillMode,
    ShadeMode,
    Count
};

enum class Blend : uint32_t {
    Zero = 1,
    One,
    SrcColor,
    InvSrcColor,
    SrcAlpha,
    InvSrcAlpha,
    DestAlpha,
    InvDestAlpha,
    DestColor,
    InvDestColor,
    SrcAlphaSat
};
enum class Cull : uint32_t {
    None = 1,
    CW = 2,
    CCW = 3
};
enum class Compare : uint32_t {
    Never = 1,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always
};
enum class StencilOp : uint32_t {
    Keep = 1,
    Zero,
    Replace,
    IncrSat,
    DecrSat,
    Invert,
    Incr,
    Decr
};
enum class MaterialColorSource : uint32_t {
    Material = 0,
    Color1 = 1,
    Color2 = 2
};
enum class FillMode : uint32_t {
    Point = 1,
    Wireframe = 2,
    Solid = 3
};
enum class ShadeMode : uint32_t {
    Flat = 1,
    Gouraud = 2
};

enum class TextureStageState : uint32_t {
    ColorOp,
    ColorArg1,
    ColorArg2,
    AlphaOp,
    AlphaArg1,
    AlphaArg2,
    TexCoordIndex,
    AddressU,
    AddressV,
    MagFilter,
    MinFilter,
    MipFilter,
    MaxAnisotropy,
    TextureTransformFlags,
    Count
};

enum class TextureOp : uint32_t {
    Disable = 1,
    SelectArg1,
    SelectArg2,
    Modulate,
    Modulate2x,
    Modulate4x,
    Add,
    AddSigned,
    Subtract = 10,
    BlendDiffuseAlpha = 12,
    BlendTextureAlpha = 13
};
enum class TextureArg : uint32_t {
    Diffuse = 0,
    Current = 1,
    Texture = 2,
    TFactor = 3
};
enum class TextureAddress : uint32_t {
    Wrap = 1,
    Mirror = 2,
    Clamp = 3
};
enum class TextureFilter : uint32_t {
    None = 0,
    Point = 1,
    Linear = 2,
    Anisotropic = 3
};
// TextureTransformFlags: Disable, or the count of output coordinates.
enum class TextureTransform : uint32_t {
    Disable = 0,
    Count1 = 1,
    Count2 = 2,
    Count3 = 3,
    Count4 = 4
};

// Flags of Clear.
enum ClearFlags : uint32_t {
    ClearTarget = 1,
    ClearZBuffer = 2,
    ClearStencil = 4
};

// The vertex layouts of the engine: position, normal, optional packed
// diffuse colour, one pair of texture coordinates.
enum class VertexLayout : uint32_t {
    PositionNormalTex = 0,      // 32 bytes
    PositionNormalColorTex = 1, // 36 bytes
};
uint32_t VertexStride(VertexLayout layout);

enum class PrimitiveType : uint32_t {
    PointList = 1,
    LineList,
    LineStrip,
    TriangleList,
    TriangleStrip,
    TriangleFan
};
// Number of vertices (or indices) a draw of count primitives reads.
uint32_t VertexCountFor(PrimitiveType type, uint32_t primitiveCount);

enum class IndexFormat : uint32_t {
    Index16 = 16,
    Index32 = 32
};

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const ColorValue&) const = default;
};

struct Material {
    ColorValue diffuse, ambient, specular, emissive;
    float power = 0;
    bool operator==(const Material&) const = default;
};

enum class LightType : uint32_t {
    Point = 1,
    Spot = 2,
    Directional = 3
};

struct Light {
    LightType type = LightType::Directional;
    ColorValue diffuse, specular, ambient;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 1};
    float range = 0;
    float falloff = 0;
    float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
    float theta = 0, phi = 0; // inner and outer cone angles, radians
    bool operator==(const Light&) const = default;
};

struct LockedRect {
    int32_t pitch = 0;
    void* bits = nullptr;
};

// A texture made by a device. Each level is written between LockRect and
// UnlockRect; unlocking hands the level to the device.
class Texture {
public:
    virtual ~Texture() = default;
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    uint32_t Levels() const { return levels_; }
    Format GetFormat() const { return format_; }
    uint32_t LevelWidth(uint32_t level) const;
    uint32_t LevelHeight(uint32_t level) const;
    // Whether UpdateRect takes these arguments (the checks every device
    // makes before it writes).
    bool UpdateRectValid(uint32_t level, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                         const void* bits, uint32_t pitch) const;
    // The whole level is locked; the memory keeps what the level held.
    virtual Result LockRect(uint32_t level, LockedRect& out) = 0;
    virtual Result UnlockRect(uint32_t level) = 0;
    // Writes columns [x, x + width) and rows [y, y + height) of an
    // uncompressed level from memory and hands only them to the device; the
    // rest of the level keeps what it held. `bits` is the rectangle's first
    // texel, `pitch` the bytes from one of its rows to the next (a whole
    // number of texels, at least the rectangle's width). InvalidCall for a
    // compressed format, an empty rectangle or one reaching outside the
    // level, a bad pitch, or a locked level.
    virtual Result UpdateRect(uint32_t level, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                              const void* bits, uint32_t pitch) = 0;

protected:
    Texture(uint32_t width, uint32_t height, uint32_t levels, Format format)
        : width_(width), height_(height), levels_(levels), format_(format) {}
    uint32_t width_, height_, levels_;
    Format format_;
};

// A frame read back from the device: RGBA bytes, rows bottom-up (row 0 is
// the bottom line of the picture), no row padding.
struct FrameCapture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

class Device {
public:
    virtual ~Device() = default;

    virtual const Caps& GetCaps() const = 0;
    // Ok when textures of the format can be made.
    virtual Result CheckTextureFormat(Format format) const = 0;
    // Ok while the device can draw; DeviceLost or DeviceNotReset otherwise.
    virtual Result TestCooperativeLevel() = 0;
    // New back-buffer size and presentation; every state goes back to its
    // default, textures survive.
    virtual Result Reset(const PresentParameters& parameters) = 0;
    virtual const PresentParameters& GetPresentParameters() const = 0;

    // Clears the whole back buffer (ignoring the depth write state).
    virtual Result Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    virtual Result Present() = 0;
    // While on, clears and draws go through the device as usual (their
    // checks, the states they apply) but leave the back buffer as it was,
    // and the driver draws nothing: for frames that are never shown or read
    // back, such as a scripted run's frames between its captures. Off after
    // creation and after a reset; NotAvailable where the device cannot do it.
    virtual Result SetDrawingDiscarded(bool discard) = 0;

    virtual Result SetTransform(TransformType type, const Matrix& matrix) = 0;
    virtual Result SetRenderState(RenderState state, uint32_t value) = 0;
    virtual Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) = 0;
    virtual Result SetMaterial(const Material& material) = 0;
    virtual Result SetLight(uint32_t index, const Light& light) = 0;
    virtual Result LightEnable(uint32_t index, bool enable) = 0;

    // levels 0 makes the complete chain.
    virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, Format format,
                                 std::unique_ptr<Texture>& out) = 0;
    // The texture must have been made by this device; null unbinds.
    virtual Result SetTexture(uint32_t stage, Texture* texture) = 0;

    virtual Result SetVertexLayout(VertexLayout layout) = 0;
    // Draws from memory in the current vertex layout; vertex 0 is at
    // `vertices`. Indexed draws read indices in [minIndex, minIndex +
    // vertexCount) only: an index outside that range fails the draw.
    virtual Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount,
                                   const void* vertices, uint32_t stride) = 0;
    virtual Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                          uint32_t primitiveCount, const void* indices,
                                          IndexFormat indexFormat, const void* vertices,
                                          uint32_t stride) = 0;

    // Reads the back buffer as drawn so far (call after EndScene, before
    // Present).
    virtual Result ReadBackBuffer(FrameCapture& out) = 0;
};

// The number of stages and lights every device keeps state for.
constexpr uint32_t kMaxStages = 8;
constexpr uint32_t kMaxLights = 8;

// Default values of render states and texture-stage states after creation
// or a reset.
uint32_t DefaultRenderState(RenderState state);
uint32_t DefaultTextureStageState(uint32_t stage, TextureStageState state);

const char* RenderStateName(RenderState state);
const char* TextureStageStateName(TextureStageState state);

} // namespace platform::gfx
