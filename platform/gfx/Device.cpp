/*
 * Computes the device-independent facts about formats, draws and state that do not need a graphics
 * call: how large a texture level is, how many vertices a draw reads, which value a state starts
 * with. The size helpers build on each other: the byte size of a level comes from its pitch and
 * its row count, and both of those take compressed formats in 4 x 4 blocks. The texture methods
 * combine the same format table with the level sizes to check an update before anything is
 * written. Apart from the constant name tables the functions share no state, so they can be called
 * in any order.
 */
#include "platform/gfx/Device.h"

#include <algorithm>

namespace platform::gfx {

// Reached with a value outside the enum, the switch falls through to "UNKNOWN". It has no default
// label, so a compiler can warn when a new Result lacks a case here.
const char* ResultName(Result r)
{
    switch (r) {
    case Result::Ok: return "OK";
    case Result::InvalidCall: return "INVALIDCALL";
    case Result::NotAvailable: return "NOTAVAILABLE";
    case Result::OutOfVideoMemory: return "OUTOFVIDEOMEMORY";
    case Result::DeviceLost: return "DEVICELOST";
    case Result::DeviceNotReset: return "DEVICENOTRESET";
    case Result::DriverInternalError: return "DRIVERINTERNALERROR";
    case Result::WasStillDrawing: return "WASSTILLDRAWING";
    }
    return "UNKNOWN";
}

bool IsCompressed(Format f)
{
    return f == Format::DXT1 || f == Format::DXT2 || f == Format::DXT3 || f == Format::DXT4 ||
           f == Format::DXT5;
}

// The 0 from the default case doubles as the "cannot be addressed texel by texel" answer:
// UpdateRectValid turns such formats away before it divides by this number.
uint32_t BytesPerTexel(Format f)
{
    switch (f) {
    case Format::R8G8B8: return 3;
    case Format::A8R8G8B8:
    case Format::X8R8G8B8: return 4;
    case Format::R5G6B5:
    case Format::A1R5G5B5:
    case Format::A4R4G4B4: return 2;
    case Format::L8:
    case Format::A8: return 1;
    default: return 0;
    }
}

uint32_t BytesPerBlock(Format f)
{
    if (f == Format::DXT1)
        return 8;
    // DXT2 to DXT5 spend 8 more bytes than DXT1 on alpha, hence 16 per block.
    return IsCompressed(f) ? 16 : 0;
}

uint32_t LevelPitch(Format f, uint32_t width)
{
    // A size of 0 counts as 1, so a caller may pass a plainly shifted width for the small end of a
    // chain.
    width = std::max(width, 1u);
    // Partial blocks are stored whole, so the width rounds up: 5 texels of DXT1 take (5 + 3) / 4 =
    // 2 blocks, a pitch of 16 bytes.
    if (IsCompressed(f))
        return ((width + 3) / 4) * BytesPerBlock(f);
    return width * BytesPerTexel(f);
}

uint32_t LevelRows(Format f, uint32_t height)
{
    height = std::max(height, 1u);
    // For compressed formats a row is a row of blocks, matching what LevelPitch measures: a height
    // of 6 gives 2 rows.
    return IsCompressed(f) ? (height + 3) / 4 : height;
}

// A 5 x 6 level of DXT5 has a pitch of 32 and 2 rows, 64 bytes in all. A format without a known
// texel size gives 0.
uint32_t LevelByteSize(Format f, uint32_t width, uint32_t height)
{
    return LevelPitch(f, width) * LevelRows(f, height);
}

// Counts halvings of the longer side, since the shorter one stays at 1 once it gets there. 256 x
// 64 halves eight times and gives 9 levels; 20 x 20 goes 20, 10, 5, 2, 1 and gives 5. A size of 0
// x 0 gives 1.
uint32_t FullChainLevels(uint32_t width, uint32_t height)
{
    uint32_t side = std::max(width, height);
    uint32_t levels = 1;
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

Matrix Multiply(const Matrix& a, const Matrix& b)
{
    // The product is built in a separate matrix, so assigning the result back to a or b is fine:
    // neither is overwritten while it is still being read.
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a(i, k) * b(k, j);
            r(i, j) = sum;
        }
    return r;
}

// Three floats of position, three of normal and two of texture coordinates make 32 bytes; the
// packed colour adds 4.
uint32_t VertexStride(VertexLayout layout)
{
    return layout == VertexLayout::PositionNormalColorTex ? 36 : 32;
}

uint32_t VertexCountFor(PrimitiveType type, uint32_t primitiveCount)
{
    // Needed for the strips and the fan, whose formulas would otherwise ask for 1 or 2 vertices to
    // draw nothing.
    if (primitiveCount == 0)
        return 0;
    switch (type) {
    case PrimitiveType::PointList: return primitiveCount;
    case PrimitiveType::LineList: return primitiveCount * 2;
    case PrimitiveType::LineStrip: return primitiveCount + 1;
    case PrimitiveType::TriangleList: return primitiveCount * 3;
    // The first triangle takes three vertices and each later one adds a single vertex, so 4
    // triangles read 6.
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return primitiveCount + 2;
    }
    return 0;
}

// Each level halves the one before, rounding down but not below 1: a width of 20 is 2 at level 3.
// Levels from 32 up are answered without shifting, because shifting a 32-bit value that far is
// undefined.
uint32_t Texture::LevelWidth(uint32_t level) const
{
    return level < 32 ? std::max(width_ >> level, 1u) : 1u;
}

uint32_t Texture::LevelHeight(uint32_t level) const
{
    return level < 32 ? std::max(height_ >> level, 1u) : 1u;
}

bool Texture::UpdateRectValid(uint32_t level, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                              const void* bits, uint32_t pitch) const
{
    const uint32_t bpp = BytesPerTexel(format_);
    // Runs first because later steps depend on it: bpp is a divisor below, and the level must
    // exist before its size means anything.
    if (bpp == 0 || level >= levels_ || bits == nullptr || width == 0 || height == 0)
        return false;
    const uint32_t lw = LevelWidth(level), lh = LevelHeight(level);
    // Compares against the space left instead of adding x and width, which could wrap. The
    // subtractions cannot go below zero, as x < lw and y < lh are tested before them. In a level
    // 16 wide, x = 12 takes a width of 4 but not 5.
    if (x >= lw || y >= lh || width > lw - x || height > lh - y)
        return false;
    // The pitch must be a whole number of texels. For R8G8B8 and a width of 5, a pitch of 15
    // passes, while 16 fails because it leaves a remainder of 1.
    return pitch % bpp == 0 && pitch / bpp >= width;
}

uint32_t DefaultRenderState(RenderState state)
{
    switch (state) {
    case RenderState::ZEnable: return 1;
    case RenderState::ZWriteEnable: return 1;
    case RenderState::ZFunc: return static_cast<uint32_t>(Compare::LessEqual);
    case RenderState::AlphaBlendEnable: return 0;
    // With One and Zero the blend result equals the source colour, so switching blending on alone
    // changes nothing until the factors are set.
    case RenderState::SrcBlend: return static_cast<uint32_t>(Blend::One);
    case RenderState::DestBlend: return static_cast<uint32_t>(Blend::Zero);
    case RenderState::AlphaTestEnable: return 0;
    case RenderState::AlphaRef: return 0;
    case RenderState::AlphaFunc: return static_cast<uint32_t>(Compare::Always);
    case RenderState::CullMode: return static_cast<uint32_t>(Cull::CCW);
    case RenderState::Lighting: return 1;
    case RenderState::Ambient: return 0;
    case RenderState::NormalizeNormals: return 0;
    case RenderState::SpecularEnable: return 0;
    case RenderState::ColorVertex: return 1;
    case RenderState::DiffuseMaterialSource: return static_cast<uint32_t>(MaterialColorSource::Color1);
    case RenderState::AmbientMaterialSource: return static_cast<uint32_t>(MaterialColorSource::Material);
    case RenderState::SpecularMaterialSource: return static_cast<uint32_t>(MaterialColorSource::Color2);
    case RenderState::EmissiveMaterialSource: return static_cast<uint32_t>(MaterialColorSource::Material);
    case RenderState::StencilEnable: return 0;
    case RenderState::StencilFunc: return static_cast<uint32_t>(Compare::Always);
    case RenderState::StencilRef: return 0;
    case RenderState::StencilMask: return 0xFFFFFFFFu;
    case RenderState::StencilWriteMask: return 0xFFFFFFFFu;
    case RenderState::StencilFail:
    case RenderState::StencilZFail:
    case RenderState::StencilPass: return static_cast<uint32_t>(StencilOp::Keep);
    case RenderState::TextureFactor: return 0xFFFFFFFFu;
    case RenderState::FillMode: return static_cast<uint32_t>(FillMode::Solid);
    case RenderState::ShadeMode: return static_cast<uint32_t>(ShadeMode::Gouraud);
    case RenderState::Count: break;
    }
    return 0;
}

// Only stage 0 starts active, modulating colour and taking alpha from the texture; the later
// stages start disabled. Each stage defaults to the texture coordinate set of its own number.
uint32_t DefaultTextureStageState(uint32_t stage, TextureStageState state)
{
    switch (state) {
    case TextureStageState::ColorOp:
        return static_cast<uint32_t>(stage == 0 ? TextureOp::Modulate : TextureOp::Disable);
    case TextureStageState::ColorArg1: return static_cast<uint32_t>(TextureArg::Texture);
    case TextureStageState::ColorArg2: return static_cast<uint32_t>(TextureArg::Current);
    case TextureStageState::AlphaOp:
        return static_cast<uint32_t>(stage == 0 ? TextureOp::SelectArg1 : TextureOp::Disable);
    case TextureStageState::AlphaArg1: return static_cast<uint32_t>(TextureArg::Texture);
    case TextureStageState::AlphaArg2: return static_cast<uint32_t>(TextureArg::Current);
    case TextureStageState::TexCoordIndex: return stage;
    case TextureStageState::AddressU:
    case TextureStageState::AddressV: return static_cast<uint32_t>(TextureAddress::Wrap);
    case TextureStageState::MagFilter:
    case TextureStageState::MinFilter: return static_cast<uint32_t>(TextureFilter::Point);
    case TextureStageState::MipFilter: return static_cast<uint32_t>(TextureFilter::None);
    case TextureStageState::MaxAnisotropy: return 1;
    case TextureStageState::TextureTransformFlags: return static_cast<uint32_t>(TextureTransform::Disable);
    case TextureStageState::Count: break;
    }
    return 0;
}

const char* RenderStateName(RenderState state)
{
    // The entries must stand in the order of the RenderState enumerators, because the value is
    // used as the index. The assertion below checks only the number of names, so two swapped names
    // would still compile.
    static const char* const names[] = {
        "ZEnable", "ZWriteEnable", "ZFunc", "AlphaBlendEnable", "SrcBlend", "DestBlend",
        "AlphaTestEnable", "AlphaRef", "AlphaFunc", "CullMode", "Lighting", "Ambient",
        "NormalizeNormals", "SpecularEnable", "ColorVertex", "DiffuseMaterialSource",
        "AmbientMaterialSource", "SpecularMaterialSource", "EmissiveMaterialSource",
        "StencilEnable", "StencilFunc", "StencilRef", "StencilMask", "StencilWriteMask",
        "StencilFail", "StencilZFail", "StencilPass", "TextureFactor", "FillMode", "ShadeMode"};
    static_assert(sizeof(names) / sizeof(names[0]) == static_cast<size_t>(RenderState::Count));
    // The conversion is to an unsigned type, so one comparison bounds the index; Count itself and
    // anything above it give "?".
    auto i = static_cast<size_t>(state);
    return i < static_cast<size_t>(RenderState::Count) ? names[i] : "?";
}

const char* TextureStageStateName(TextureStageState state)
{
    // Indexed by enumerator value like the table in RenderStateName, so a new state needs its name
    // at the same position.
    static const char* const names[] = {
        "ColorOp", "ColorArg1", "ColorArg2", "AlphaOp", "AlphaArg1", "AlphaArg2", "TexCoordIndex",
        "AddressU", "AddressV", "MagFilter", "MinFilter", "MipFilter", "MaxAnisotropy",
        "TextureTransformFlags"};
    static_assert(sizeof(names) / sizeof(names[0]) == static_cast<size_t>(TextureStageState::Count));
    auto i = static_cast<size_t>(state);
    return i < static_cast<size_t>(TextureStageState::Count) ? names[i] : "?";
}

} // namespace platform::gfx
