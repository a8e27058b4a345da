/*
 * Clips small meshes against rectangles and checks the vertices and indices that come out. Mesh
 * fills the source buffers, Clip runs ClipModel and moves the results out of the region into the
 * fixture, and Out copies the clipped vertices for comparison, so the helpers must be called in
 * that order. Strip quads are clamped corner by corner and keep four vertices, whereas triangle
 * lists are really cut and may gain or lose vertices. List results are judged by winding and total
 * area, which do not depend on how the cut shape is split into triangles.
 */
#include "engine/clipping/ClipRegion.h"

#include "engine/render/RenderSystem_D3D8.h"
#include "platform/gfx/RecordingDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace VelkorEngine;
namespace gfx = platform::gfx;

namespace {

ClipVertex V(float x, float y, float u, float v, uint32_t color = 0xFFFFFFFF)
{
    ClipVertex c;
    c.x = x;
    c.y = y;
    c.u = u;
    c.v = v;
    c.nz = 1.0f;
    c.color = color;
    return c;
}

BoundingBox Box(float x0, float y0, float x1, float y1)
{
    BoundingBox box(Vector3{x0, y0, 0}, Vector3{x1, y1, 0});
    box.Update(false);
    return box;
}

// Shared setup: a render system on a recording device, plus the source and result buffers. A later
// Mesh or Clip call in the same test replaces the earlier buffers.
class Clipping : public ::testing::Test {
protected:
    Clipping()
    {
        renderSystem = std::make_unique<RenderSystem_D3D8>(
            [](const gfx::PresentParameters& parameters, gfx::Result& result) {
                result = gfx::Result::Ok;
                return std::make_unique<gfx::RecordingDevice>(parameters);
            });
    }

    // Source buffers of a mesh; unit quads are strips, other meshes lists.
    void Mesh(const std::vector<ClipVertex>& vertices, const std::vector<uint32_t>& indices, bool withColor = true)
    {
        sourceVertices = renderSystem->CreateVertexBuffer(false, withColor, uint32_t(vertices.size()));
        // ClipVertex includes a colour, so it is copied only into a buffer created with one. The
        // other buffer stays unfilled, which is enough for the test that expects no output from
        // it.
        if (withColor)
            std::memcpy(sourceVertices->Lock(0, uint32_t(vertices.size())), vertices.data(),
                        vertices.size() * sizeof(ClipVertex));
        sourceVertices->Unlock();
        sourceIndices = renderSystem->CreateIndexBuffer(false, uint32_t(indices.size()));
        sourceIndices->SetIndices(uint32_t(indices.size()), indices.data());
    }

    void Clip(ClipRegion& region, bool strip, const Matrix4& world = Matrix4{})
    {
        ClipModel(*renderSystem, world, strip, region, sourceVertices.get(), sourceIndices.get());
        // Both members are overwritten even when the region has nothing to give, so a null result
        // cannot be hidden by buffers from an earlier call.
        vertexBuffer = region.TakeVertexBuffer();
        indexBuffer = region.TakeIndexBuffer();
    }

    // Needs a non-null vertexBuffer whose elements are laid out as ClipVertex.
    std::vector<ClipVertex> Out() const
    {
        std::vector<ClipVertex> out(vertexBuffer->vertexCount);
        std::memcpy(out.data(), vertexBuffer->Data(), out.size() * sizeof(ClipVertex));
        return out;
    }

    // Declared first so that it is destroyed last, after the buffers.
    std::unique_ptr<RenderSystem_D3D8> renderSystem;
    std::unique_ptr<VertexBuffer> sourceVertices, vertexBuffer;
    std::unique_ptr<IndexBuffer> sourceIndices, indexBuffer;
};

// Strip order, with u equal to x and v equal to y, so a clamped corner must show the same numbers
// in its position and texture coordinates.
const std::vector<ClipVertex> kUnitQuad = {V(0, 0, 0, 0), V(1, 0, 1, 0), V(0, 1, 0, 1), V(1, 1, 1, 1)};

TEST_F(Clipping, UnitQuadsClampCornersAndTextureCoordinates)
{
    // clang-format off
    struct Case {
        const char* name;
        BoundingBox box;
        Matrix4 world;
        // In strip order. A quad wholly outside still yields four vertices, here copies of the
        // rectangle's minimum corner (1.5, 0), so it has no area but the buffers keep their size.
        ClipVertex expected[4];
    } cases[] = {
        {"x cut, y untouched", Box(0.25f, -1, 0.75f, 2), Matrix4{},
         {V(0.25f, 0, 0.25f, 0), V(0.75f, 0, 0.75f, 0), V(0.25f, 1, 0.25f, 1), V(0.75f, 1, 0.75f, 1)}},
        {"wholly outside collapses", Box(1.5f, 0, 2, 1), Matrix4{},
         {V(1.5f, 0, 1.5f, 0), V(1.5f, 0, 1.5f, 0), V(1.5f, 0, 1.5f, 0), V(1.5f, 0, 1.5f, 0)}},
        // A quad scaled to 100 x 50 at (10, 20): the world rectangle is
        // carried into the quad's own unit space.
        {"world matrix", Box(35, 0, 200, 45), [] {
             // Scale sits on the diagonal and translation in elements 3 and 7. The rectangle's x
             // range becomes (35 - 10) / 100 = 0.25 to (200 - 10) / 100 = 1.9, clamped to 1; its y
             // range becomes -0.4, clamped to 0, to (45 - 20) / 50 = 0.5.
             Matrix4 m;
             m.m[0] = 100;
             m.m[5] = 50;
             m.m[3] = 10;
             m.m[7] = 20;
             return m;
         }(),
         {V(0.25f, 0, 0.25f, 0), V(1, 0, 1, 0), V(0.25f, 0.5f, 0.25f, 0.5f), V(1, 0.5f, 1, 0.5f)}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh(kUnitQuad, {0, 1, 2, 3});
        ClipRegion region(c.box);
        Clip(region, true, c.world);
        EXPECT_TRUE(region.strip);
        ASSERT_EQ(indexBuffer->usedCount, 4u);
        const auto out = Out();
        ASSERT_EQ(out.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(out[i].x, c.expected[i].x, 1e-5f) << i;
            EXPECT_NEAR(out[i].y, c.expected[i].y, 1e-5f) << i;
            EXPECT_NEAR(out[i].u, c.expected[i].u, 1e-5f) << i;
            EXPECT_NEAR(out[i].v, c.expected[i].v, 1e-5f) << i;
        }
        EXPECT_EQ(sourceVertices->vertexCount, 4u); // the source stays as it was
        // The first case clamps this corner to 0.75 in the output, so a 1 here shows that clipping
        // did not write into the source.
        EXPECT_EQ(reinterpret_cast<const ClipVertex*>(sourceVertices->Data())[1].x, 1.0f);
    }
}

TEST_F(Clipping, GlyphQuadIsCutAtTheBoundaryWithInterpolatedCoordinates)
{
    // A quad from x 0 to 2 (not a unit quad) against a rectangle ending at
    // x 1: the crossings carry u = 0.5 and the colour of the edge's start.
    Mesh({V(0, 0, 0, 0, 0xFF0000FF), V(2, 0, 1, 0, 0xFF00FF00), V(2, 1, 1, 1, 0xFFFF0000), V(0, 1, 0, 1, 0xFF00FFFF)},
         {0, 1, 2, 0, 2, 3});
    ClipRegion region(Box(-5, -5, 1, 5));
    Clip(region, false);
    EXPECT_FALSE(region.strip);
    const auto out = Out();
    float area = 0.0f;
    const uint32_t used = indexBuffer->usedCount;
    // The loop reads three indices at a time, so a partial triangle must end the test first.
    ASSERT_EQ(used % 3, 0u);
    for (uint32_t t = 0; t < used; t += 3) {
        const ClipVertex& a = out[indexBuffer->IndexAt(t)];
        const ClipVertex& b = out[indexBuffer->IndexAt(t + 1)];
        const ClipVertex& c = out[indexBuffer->IndexAt(t + 2)];
        // Twice the signed area of the triangle, positive when a, b, c run counter-clockwise.
        const float cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        EXPECT_GE(cross, 0.0f); // counter-clockwise
        area += cross / 2;
    }
    // The quad covers 2 by 1 and the rectangle keeps its left half, so an area of 1 rules out both
    // gaps and overlaps.
    EXPECT_NEAR(area, 1.0f, 1e-5f);
    bool sawCrossing = false;
    for (const ClipVertex& v : out) {
        EXPECT_LE(v.x, 1.0f + 1e-6f);
        EXPECT_NEAR(v.u, v.x / 2, 1e-6f);
        // Only the bottom edge crosses at (1, 0); the diagonal crosses at (1, 0.5) and the top
        // edge at (1, 1). The flag makes the test fail if no vertex reaches the colour check.
        if (v.x == 1.0f && v.y == 0.0f) {
            sawCrossing = true;
            EXPECT_EQ(v.color, 0xFF0000FFu); // from vertex 0, the start of edge 0 -> 1
        }
    }
    EXPECT_TRUE(sawCrossing);
}

TEST_F(Clipping, InsideAndEdgeTrianglesPassUnchangedAndCornersAreKept)
{
    // The corner case keeps the square from (2, 2) to (4, 4), area 4; joining just the two edge
    // crossings would lose half of it. The triangle on the edges must not gain duplicate vertices
    // where it touches the rectangle.
    struct Case {
        const char* name;
        std::vector<ClipVertex> triangle;
        size_t vertices;
        float area;
    } cases[] = {
        {"inside, clockwise in", {V(1, 1, 0, 0), V(1, 3, 0, 1), V(3, 1, 1, 0)}, 3, 2.0f},
        {"on the edges", {V(0, 0, 0, 0), V(4, 0, 1, 0), V(0, 4, 0, 1)}, 3, 8.0f},
        // A triangle covering the rectangle's corner (4, 4): the corner
        // becomes a vertex, the covered part of the rectangle is all kept.
        {"corner inside", {V(2, 2, 0, 0), V(8, 2, 1, 0), V(2, 8, 0, 1)}, 4, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh(c.triangle, {0, 1, 2});
        ClipRegion region(Box(0, 0, 4, 4));
        Clip(region, false);
        const auto out = Out();
        EXPECT_EQ(out.size(), c.vertices);
        float area = 0.0f;
        for (uint32_t t = 0; t + 2 < indexBuffer->usedCount; t += 3) {
            const ClipVertex& a = out[indexBuffer->IndexAt(t)];
            const ClipVertex& b = out[indexBuffer->IndexAt(t + 1)];
            const ClipVertex& d = out[indexBuffer->IndexAt(t + 2)];
            const float cross = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
            // The first triangle goes in clockwise, yet its vertices must come out in their old
            // order, so the winding has to be turned through the indices.
            EXPECT_GE(cross, 0.0f);
            area += cross / 2;
        }
        EXPECT_NEAR(area, c.area, 1e-5f);
        // Three vertices mark the uncut cases, where positions must match exactly.
        if (c.vertices == 3)
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(out[i].x, c.triangle[i].x);
                EXPECT_EQ(out[i].y, c.triangle[i].y);
            }
    }
}

TEST_F(Clipping, NothingLeftGivesEmptyBuffersAndUncolouredMeshesGiveNone)
{
    // The first triangle lies wholly outside the rectangle; the second uses index 9 although there
    // are four vertices.
    Mesh({V(10, 10, 0, 0), V(12, 10, 0, 0), V(10, 12, 0, 0), V(5, 5, 0, 0)}, {0, 1, 2, 0, 1, 9});
    ClipRegion region(Box(0, 0, 4, 4));
    Clip(region, false);
    // Clipping everything away still gives buffers, only empty ones, unlike the uncoloured mesh
    // below, which gives null.
    ASSERT_TRUE(vertexBuffer && indexBuffer);
    EXPECT_EQ(vertexBuffer->vertexCount, 0u);
    EXPECT_EQ(indexBuffer->usedCount, 0u); // the index past the vertices drops its triangle

    Mesh(kUnitQuad, {0, 1, 2, 3}, false);
    // Reuses the region from the first clip, so null also shows that no earlier result is handed
    // out again.
    Clip(region, true);
    EXPECT_EQ(vertexBuffer, nullptr);
    EXPECT_EQ(indexBuffer, nullptr);
}

} // namespace
