/*
 * Holds vertex and index data in main memory, and textures as wrappers around a TextureImage. Bulk
 * writes take a pointer from Lock, which also records the locked range, and end with Unlock.
 * Locking an index buffer also marks its vertex range as out of date until UpdateRange scans the
 * indices again. Copies get memory of their own, so source and copy can then change independently.
 */
#include "engine/render/RenderResources.h"

#include "engine/images/Image.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextureImage.h"

#include <algorithm>
#include <cstring>

namespace VelkorEngine {

// ---- VertexBuffer ----------------------------------------------------------

namespace {

std::unique_ptr<uint8_t[]> ZeroedBytes(uint64_t size)
{
    auto bytes = std::make_unique<uint8_t[]>(size);
    if (size)
        std::memset(bytes.get(), 0, size);
    return bytes;
}

} // namespace

VertexBuffer::VertexBuffer(bool dyn, bool colour, uint32_t count)
    : dynamic(dyn), withColor(colour), vertexSize(colour ? kColorVertexSize : kVertexSize), vertexCount(count)
{
    // The count is widened before multiplying, so a large buffer does not overflow 32 bits.
    vertices = ZeroedBytes(uint64_t(count) * vertexSize);
    // Raised where the colour slots start as zero bytes, transparent black, instead of being
    // copied from a source.
    needsWhite = colour;
}

VertexBuffer::VertexBuffer(const VertexBuffer& source)
    : dynamic(source.dynamic), withColor(source.withColor), vertexSize(source.vertexSize),
      vertexCount(source.vertexCount)
{
    const uint64_t size = uint64_t(vertexCount) * vertexSize;
    vertices = ZeroedBytes(size);
    if (size)
        std::memcpy(vertices.get(), source.vertices.get(), size);
}

VertexBuffer::VertexBuffer(bool dyn, bool colour, const VertexBuffer& source)
    : dynamic(dyn), withColor(colour), vertexSize(colour ? kColorVertexSize : kVertexSize),
      vertexCount(source.vertexCount)
{
    const uint64_t size = uint64_t(vertexCount) * vertexSize;
    vertices = ZeroedBytes(size);
    // With the same format on both sides the bytes can be copied in one go. Otherwise the strides
    // differ and each vertex is moved separately: u, v shift from byte 24 to 28 when a colour is
    // added, and back when it is dropped.
    if (colour == source.withColor) {
        if (size)
            std::memcpy(vertices.get(), source.vertices.get(), size);
        return;
    }
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const uint8_t* from = source.vertices.get() + uint64_t(i) * source.vertexSize;
        uint8_t* to = vertices.get() + uint64_t(i) * vertexSize;
        std::memcpy(to, from, 24); // position and normal
        if (colour)
            std::memcpy(to + 28, from + 24, 8); // u, v around the colour slot
        else
            std::memcpy(to + 24, from + 28, 8); // colour dropped
    }
    needsWhite = colour;
}

VertexBuffer::~VertexBuffer() = default;

void VertexBuffer::Unlock()
{
    locked = false;
}

void VertexBuffer::Use() {}

// Returns a pointer to vertex `first`. The range is only recorded, so the caller must keep first +
// count within vertexCount, and a second Lock replaces the recorded range.
uint8_t* VertexBuffer::Lock(uint32_t first, uint32_t count)
{
    lockFirst = first;
    lockCount = count;
    locked = true;
    return vertices.get() + uint64_t(first) * vertexSize;
}

void VertexBuffer::SetColor(float r, float g, float b, float a)
{
    if (!withColor)
        return;
    const uint32_t packed = PackColor(r, g, b, a);
    uint8_t* p = Lock(0, vertexCount);
    // Byte 24, right after position and normal, is the packed colour.
    for (uint32_t i = 0; i < vertexCount; ++i)
        std::memcpy(p + uint64_t(i) * vertexSize + 24, &packed, 4);
    Unlock();
}

void VertexBuffer::SetAlpha(float alpha)
{
    if (!withColor)
        return;
    uint8_t* p = Lock(0, vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
        uint32_t packed;
        // Each colour is read, changed and written back so that red, green and blue survive;
        // memcpy avoids assuming that the bytes are aligned for a uint32_t.
        std::memcpy(&packed, p + uint64_t(i) * vertexSize + 24, 4);
        packed = SetColorAlpha(packed, alpha);
        std::memcpy(p + uint64_t(i) * vertexSize + 24, &packed, 4);
    }
    Unlock();
}

// ---- IndexBuffer -----------------------------------------------------------

IndexBuffer::IndexBuffer(bool dyn, uint32_t count)
    : dynamic(dyn), is32Bit(count > 65535), indexSize(count > 65535 ? 4 : 2), capacity(count), usedCount(count)
{
    // The index width follows the number of indices: 65535 of them take 2 bytes each, 131070 in
    // all, while 65536 take 4 bytes each, 262144 in all.
    indices = ZeroedBytes(uint64_t(capacity) * indexSize);
}

IndexBuffer::IndexBuffer(const IndexBuffer& source) : IndexBuffer(source.dynamic, source) {}

IndexBuffer::IndexBuffer(bool dyn, const IndexBuffer& source)
    : dynamic(dyn), is32Bit(source.is32Bit), indexSize(source.indexSize), capacity(source.capacity),
      usedCount(source.usedCount), firstIndex(source.firstIndex), rangeStale(source.rangeStale),
      minimumIndex(source.minimumIndex), vertexSpan(source.vertexSpan)
{
    // The full capacity is copied, not just the used part, so indices beyond usedCount survive as
    // well.
    const uint64_t size = uint64_t(capacity) * indexSize;
    indices = ZeroedBytes(size);
    uint8_t* p = Lock(0, capacity);
    if (size)
        std::memcpy(p, source.indices.get(), size);
    Unlock();
    // The copy carries the source's range; Lock only marked it stale because
    // the bytes were being written.
    rangeStale = source.rangeStale;
}

IndexBuffer::~IndexBuffer() = default;

uint8_t* IndexBuffer::Lock(uint32_t first, uint32_t count)
{
    lockFirst = first;
    lockCount = count;
    locked = true;
    // Set on every lock, because the caller may write through the returned pointer without any
    // further notice.
    rangeStale = true;
    return indices.get() + uint64_t(first) * indexSize;
}

void IndexBuffer::Unlock()
{
    locked = false;
}

void IndexBuffer::Use() {}

void IndexBuffer::SetIndices(uint32_t count, const uint32_t* source)
{
    // Indices beyond the capacity are dropped. usedCount is not touched, so a caller writing fewer
    // indices must set it separately.
    count = std::min(count, capacity);
    uint8_t* p = Lock(0, count);
    for (uint32_t i = 0; i < count; ++i) {
        if (is32Bit) {
            std::memcpy(p + uint64_t(i) * 4, &source[i], 4);
        } else {
            // Values for a 16-bit buffer must not exceed 65535, as only the low 16 bits are kept.
            const uint16_t v = static_cast<uint16_t>(source[i]);
            std::memcpy(p + uint64_t(i) * 2, &v, 2);
        }
    }
    Unlock();
}

// Widens either index format to 32 bits; i must be below the capacity.
uint32_t IndexBuffer::IndexAt(uint32_t i) const
{
    if (is32Bit) {
        uint32_t v;
        std::memcpy(&v, indices.get() + uint64_t(i) * 4, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, indices.get() + uint64_t(i) * 2, 2);
    return v;
}

// Scans the used indices for the lowest and highest vertex. Indices 4, 7, 5 give minimumIndex 4
// and vertexSpan 7 - 4 + 1 = 4; with nothing used both become 0.
void IndexBuffer::UpdateRange()
{
    rangeStale = false;
    const uint32_t used = std::min(usedCount, capacity);
    if (used == 0) {
        minimumIndex = 0;
        vertexSpan = 0;
        return;
    }
    uint32_t lo = IndexAt(0), hi = lo;
    for (uint32_t i = 1; i < used; ++i) {
        const uint32_t v = IndexAt(i);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    minimumIndex = lo;
    vertexSpan = hi - lo + 1;
}

// ---- Texture2D -------------------------------------------------------------

Texture2D::Texture2D(const std::string& fileName, const TextureLoadOptions& options)
    : name(fileName), loadOnFirstUse(options.loadOnFirstUse)
{
    textureImage = std::make_unique<TextureImage>(fileName, options.buildMipMaps, options.markMipLevels);
    // With loading put off until first use, reading the header now still makes the size known
    // early; skipHeader saves that file access and leaves width and height unset here.
    if (options.loadOnFirstUse && !options.skipHeader) {
        textureImage->ReadInfo();
        width = textureImage->width;
        height = textureImage->height;
    }
}

Texture2D::Texture2D(const std::string& textureName, std::unique_ptr<Image> image, std::unique_ptr<Image> alphaImage,
                     const TextureLoadOptions& options)
    : name(textureName), loadOnFirstUse(options.loadOnFirstUse)
{
    // Both images are moved into the TextureImage, which owns them from here on, and the size can
    // be taken from it at once.
    textureImage = std::make_unique<TextureImage>(std::move(image), std::move(alphaImage), options.buildMipMaps,
                                                  options.markMipLevels);
    width = textureImage->width;
    height = textureImage->height;
}

// Defined here, where TextureImage is a complete type, as the unique_ptr needs that to delete it.
Texture2D::~Texture2D() = default;

} // namespace VelkorEngine
