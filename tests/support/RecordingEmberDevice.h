/*
 * Stands in for the graphics device beneath the particle library, keeping textures and vertex
 * buffers in plain memory. CopyData fills a buffer, SetBlendModes and SetTexture set the current
 * state, and DrawParticles2 joins both into a Draw that a test can inspect later. Textures and
 * buffers hold a reference to the device and change its live counts when they are made and
 * destroyed, so the device must outlive them. The caller owns what the Create methods hand out.
 */
#pragma once
// A particle device that draws nothing: it records every call with its
// arguments, keeps the vertex bytes that reach its buffers, and can be told
// to fail chosen operations. Makes the particle library testable headless.
#include "particles/library/EmberGraphics.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class RecordingEmberDevice : public EmberParticles::EmberGraphics::IDevice {
public:
    struct Texture : EmberParticles::EmberGraphics::ITexture {
        explicit Texture(RecordingEmberDevice& owner, uint32_t w, uint32_t h, std::vector<uint8_t> rgba)
            : device(owner), width(w), height(h), pixels(std::move(rgba))
        {
            // The destructor takes this back, so a texture nobody deletes leaves the count above
            // zero.
            ++device.liveTextures;
        }
        ~Texture() override { --device.liveTextures; }
        int32_t Release() override { return 0; }
        int32_t Restore() override
        {
            ++restored;
            return 0;
        }
        void AddStats(uint32_t& used, uint32_t& reserved) override
        {
            // Four bytes per pixel, counted even when `pixels` is empty: a 64x32 texture adds
            // 8192. `reserved` grows by one per texture, so here it is a count and not a size.
            used += width * height * 4;
            reserved += 1;
        }
        RecordingEmberDevice& device;
        uint32_t width, height;
        std::vector<uint8_t> pixels;
        int restored = 0;
    };

    struct Buffer : EmberParticles::EmberGraphics::IVertexBuffer2 {
        Buffer(RecordingEmberDevice& owner, uint32_t count, uint32_t size)
            : device(owner), vertexCount(count), vertexSize(size), bytes(static_cast<std::size_t>(count) * size)
        {
            ++device.liveBuffers;
        }
        ~Buffer() override { --device.liveBuffers; }
        int32_t Release() override { return 0; }
        int32_t Restore() override { return 0; }
        int32_t CopyData(const void* data, uint32_t offset, uint32_t count, bool discard) override
        {
            // Logged before the checks below, so a refused copy shows up in `calls` too.
            device.Log("CopyData " + std::to_string(offset) + " " + std::to_string(count) + " " +
                       std::to_string(discard ? 1 : 0));
            if (device.failCopy)
                return -7;
            // The sum is taken in 64 bits because a 32-bit one could wrap: offset 4294967295 with
            // count 2 would become 1 and pass. A copy that ends exactly at the buffer's end is
            // accepted; a refused one leaves the bytes as they were.
            if (static_cast<uint64_t>(offset) + count > bytes.size())
                return -2;
            std::memcpy(bytes.data() + offset, data, count);
            return 0;
        }
        RecordingEmberDevice& device;
        uint32_t vertexCount, vertexSize;
        std::vector<uint8_t> bytes;
    };

    // A snapshot of one draw call. `bytes` is a copy, so refilling the buffer afterwards doesn't
    // change it, while `buffer` and `texture` are plain pointers that dangle once their objects
    // are deleted.
    struct Draw {
        Buffer* buffer;
        uint32_t first;
        uint32_t count;
        uint32_t flags;
        std::vector<uint8_t> bytes; // the drawn vertices
        int32_t source, destination;
        EmberParticles::EmberGraphics::ITexture* texture;
    };

    int32_t PrepareDraw(int32_t a, int32_t b) override
    {
        Log("PrepareDraw " + std::to_string(a) + " " + std::to_string(b));
        return 0;
    }
    int32_t SetBlendModes(int32_t s, int32_t d) override
    {
        source = s;
        destination = d;
        Log("SetBlendModes " + std::to_string(s) + " " + std::to_string(d));
        return 0;
    }
    int32_t CreateVertexBuffer2(EmberParticles::EmberGraphics::IVertexBuffer2** out, uint32_t count, uint32_t size,
                                uint32_t format, uint32_t) override
    {
        Log("CreateVertexBuffer2 " + std::to_string(count) + " " + std::to_string(size) + " " +
            std::to_string(format));
        if (failBuffers) {
            *out = nullptr;
            return -3;
        }
        *out = new Buffer(*this, count, size);
        return 0;
    }
    int32_t CreateTexture(EmberParticles::EmberGraphics::ITexture** out, EmberParticles::EmberGraphics::CBitmap* b,
                          uint32_t) override
    {
        // Reads the bitmap before `failTextures` is looked at, so it must not be null even when a
        // failure is being tested.
        Log("CreateTexture " + std::to_string(b->width) + "x" + std::to_string(b->height));
        if (failTextures) {
            *out = nullptr;
            return -5;
        }
        std::vector<uint8_t> rgba;
        // Only an unencoded bitmap is taken to hold four bytes per pixel; for an encoded one
        // `pixels` stays empty.
        if (b->encoded == 0 && b->pixels != nullptr)
            rgba.assign(b->pixels, b->pixels + static_cast<std::size_t>(b->width) * b->height * 4);
        *out = new Texture(*this, b->width, b->height, std::move(rgba));
        return 0;
    }
    int32_t CreateBitmap(EmberParticles::EmberGraphics::CBitmap** out, uint8_t* pixels, uint32_t w, uint32_t h,
                         uint32_t encoded) override
    {
        Log("CreateBitmap " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(encoded));
        *out = new EmberParticles::EmberGraphics::CBitmap(pixels, w, h, encoded);
        return 0;
    }
    int32_t SetWorldTransform(const float* m) override
    {
        // Copies twelve floats, so `m` must point to at least that many and may be reused after
        // the call.
        transforms.emplace_back(m, m + 12);
        Log("SetWorldTransform");
        return 0;
    }
    int32_t SetTexture(uint32_t stage, EmberParticles::EmberGraphics::ITexture* t) override
    {
        // The stage is only logged: the latest call decides the texture of the next Draw, whatever
        // its stage.
        texture = t;
        Log("SetTexture " + std::to_string(stage) + (t != nullptr ? " texture" : " none"));
        return 0;
    }
    int32_t DrawParticles(EmberParticles::EmberGraphics::IVertexBuffer*, uint32_t, uint32_t, uint32_t) override
    {
        return -1;
    }
    int32_t DrawParticles2(EmberParticles::EmberGraphics::IVertexBuffer2* b, uint32_t first, uint32_t count,
                           uint32_t flags) override
    {
        // Valid only for buffers made by this device's CreateVertexBuffer2.
        auto* buffer = static_cast<Buffer*>(b);
        // This path returns before logging, so such draws are missing from `calls` even with
        // `logCalls` on.
        if (!keepDraws) {
            if (flags == 0)
                countedParticles += count;
            return 0;
        }
        Log("DrawParticles2 " + std::to_string(first) + " " + std::to_string(count) + " " + std::to_string(flags));
        Draw draw{buffer, first, count, flags, {}, source, destination, texture};
        // Items are triangles for a mesh draw and quads otherwise. With first 2, count 3 and
        // 24-byte vertices, a quad draw copies 288 bytes from byte 192, a mesh draw 216 bytes from
        // byte 144.
        const std::size_t perItem = flags == EmberParticles::EmberGraphics::kDrawMeshFlag ? 3 : 4;
        const std::size_t begin = static_cast<std::size_t>(first) * perItem * buffer->vertexSize;
        const std::size_t length = static_cast<std::size_t>(count) * perItem * buffer->vertexSize;
        // A range past the buffer's end is still recorded and reported as drawn, but with empty
        // `bytes`.
        if (begin + length <= buffer->bytes.size())
            draw.bytes.assign(buffer->bytes.begin() + begin, buffer->bytes.begin() + begin + length);
        draws.push_back(std::move(draw));
        return 0;
    }
    int32_t GetColorOrder() override { return colorOrder; }

    void Log(const std::string& line)
    {
        if (logCalls)
            calls.push_back(line);
    }
    // Empties the recordings only; the switches, blend modes, texture, live counts and
    // `countedParticles` carry over.
    void Clear()
    {
        calls.clear();
        draws.clear();
        transforms.clear();
    }
    // Drawn particles of all draw calls (mesh draws excluded).
    uint32_t DrawnParticles() const
    {
        // Sums the kept draws, so it gives 0 while `keepDraws` is off; read `countedParticles`
        // then.
        uint32_t total = 0;
        for (const Draw& draw : draws)
            if (draw.flags == 0)
                total += draw.count;
        return total;
    }

    bool logCalls = true;
    // Off: draws are only counted (countedParticles), as a benchmark wants.
    bool keepDraws = true;
    uint64_t countedParticles = 0;
    bool failBuffers = false;
    bool failTextures = false;
    bool failCopy = false;
    int32_t colorOrder = 0;
    int32_t source = 0, destination = 0;
    EmberParticles::EmberGraphics::ITexture* texture = nullptr;
    int liveTextures = 0;
    int liveBuffers = 0;
    std::vector<std::string> calls;
    std::vector<Draw> draws;
    std::vector<std::vector<float>> transforms;
};

} // namespace testsupport
