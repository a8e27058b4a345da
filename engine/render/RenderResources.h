#pragma once
// The device resources of the render system: vertex and index buffers kept in
// system memory (sent with every draw, so a device reset loses nothing) and
// textures (a texture image supplying the pixels plus the device texture
// made from it). Each has a neutral base here and a device subclass made by
// the render system's factory; the creator owns what it gets.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {

class TextureImage;

// Vertex layouts: 32 bytes (position, normal, u v) or 36 bytes with a packed
// ARGB colour between the normal and the texture coordinates.
constexpr uint16_t kVertexSize = 32;
constexpr uint16_t kColorVertexSize = 36;

class VertexBuffer {
public:
    VertexBuffer(bool dynamic, bool withColor, uint32_t vertexCount);
    // An exact copy of the source (flags, size, count, bytes).
    explicit VertexBuffer(const VertexBuffer& source);
    // A copy in the other (or the same) layout; colours added by a
    // conversion are white.
    VertexBuffer(bool dynamic, bool withColor, const VertexBuffer& source);
    virtual ~VertexBuffer();
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    virtual void Unlock();
    // Makes the buffer's vertex layout current on the device.
    virtual void Use();
    virtual void UnpackColor(uint32_t packed, float& r, float& g, float& b, float& a) const = 0;
    virtual uint32_t PackColor(float r, float g, float b, float a) const = 0;
    virtual uint32_t SetColorAlpha(uint32_t packed, float alpha) const = 0;
    // Address of vertex `first`; the range must lie inside the buffer.
    virtual uint8_t* Lock(uint32_t first, uint32_t count);

    // Only for buffers with colour; others are left alone (not even locked).
    void SetColor(float r, float g, float b, float a);
    void SetAlpha(float alpha);

    const uint8_t* Data() const { return vertices.get(); }

    bool dynamic = false;
    bool withColor = false;
    uint16_t vertexSize = kVertexSize;
    uint32_t vertexCount = 0;
    std::unique_ptr<uint8_t[]> vertices;
    bool locked = false;
    uint32_t lockFirst = 0;
    uint32_t lockCount = 0;

protected:
    // Deferred colour fill of the constructors (PackColor is virtual).
    bool needsWhite = false;
};

class IndexBuffer {
public:
    // 32-bit indices when the count exceeds 65535.
    IndexBuffer(bool dynamic, uint32_t indexCount);
    explicit IndexBuffer(const IndexBuffer& source);
    IndexBuffer(bool dynamic, const IndexBuffer& source);
    virtual ~IndexBuffer();
    IndexBuffer& operator=(const IndexBuffer&) = delete;

    // Address of index `first`; marks the range stale.
    virtual uint8_t* Lock(uint32_t first, uint32_t count);
    virtual void Unlock();
    virtual void Use();

    // Copies `count` indices (narrowed to 16 bits in a 16-bit buffer); at most
    // the capacity is written.
    void SetIndices(uint32_t count, const uint32_t* source);
    // Recomputes the smallest used index and the span of the used indices.
    void UpdateRange();
    uint32_t IndexAt(uint32_t i) const;

    bool dynamic = false;
    bool is32Bit = false;
    uint32_t indexSize = 2;
    uint32_t capacity = 0;
    uint32_t usedCount = 0;
    std::unique_ptr<uint8_t[]> indices;
    uint32_t firstIndex = 0;
    bool locked = false;
    uint32_t lockFirst = 0;
    uint32_t lockCount = 0;
    bool rangeStale = true;
    uint32_t minimumIndex = 0;
    uint32_t vertexSpan = 0;
};

// How a texture is made: mip levels wanted, whether the header is read now,
// whether the device texture waits for the first use, and the debug marking
// of mip levels.
struct TextureLoadOptions {
    bool buildMipMaps = false;
    bool skipHeader = false;
    bool loadOnFirstUse = false;
    bool markMipLevels = false;
};

class Image;

class Texture2D {
public:
    // A texture read from the files of a texture name.
    Texture2D(const std::string& fileName, const TextureLoadOptions& options);
    // A texture over images in memory; takes ownership of both.
    Texture2D(const std::string& name, std::unique_ptr<Image> image, std::unique_ptr<Image> alphaImage,
              const TextureLoadOptions& options);
    virtual ~Texture2D();
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    // Releases the device texture; the texture image stays for a reload.
    virtual void Unload() = 0;
    // Writes every level into the device texture.
    virtual void Load() = 0;
    // Writes columns [x, x + width) and rows [y, y + height) of the picture
    // (clipped to it) into the device texture, when the texture is one level
    // of 32-bit B, G, R, A pixels without an alpha picture; any other texture
    // is written whole, as Load does. Without a device texture nothing is
    // written: making it writes every level. False when the device refused
    // the rectangle: the device texture may then miss it, and the caller
    // writes the whole picture again.
    virtual bool LoadRect(uint32_t x, uint32_t y, uint32_t width, uint32_t height) = 0;

    std::string name;
    std::unique_ptr<TextureImage> textureImage;
    bool loadOnFirstUse = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t memorySize = 0;
    int32_t referenceCount = 1;
    int32_t idleCounter = 0;
};

} // namespace VelkorEngine
