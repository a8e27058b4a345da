#pragma once
// A clip region cuts the geometry of models to a rectangle on the CPU before
// drawing (scroll areas, framed sprites). The rectangle is the x-y extent of
// a world-space box. A clipped model keeps its unclipped buffers as sources
// and re-clips them through the region every frame it is visible; the region
// hands the new buffers over, and the model owns them from then on.
//
// Two paths: a unit quad (every vertex at x and y of 0 or 1, as GUI
// rectangles are) has its corners and texture coordinates clamped; any other
// mesh has its triangles cut against the rectangle in the model's local x-y
// plane into a triangle list.
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace VelkorEngine {

class VertexBuffer;
class IndexBuffer;
class RenderSystem;

// The vertex layout with colour: position, normal, packed colour, u v.
struct ClipVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    uint32_t color = 0;
    float u = 0, v = 0;
};
static_assert(sizeof(ClipVertex) == 36, "the colour vertex layout is 36 bytes");

class ClipRegion {
public:
    // Copies the box; empty lists, no buffers, local corners zero.
    explicit ClipRegion(const BoundingBox& box);
    ~ClipRegion();
    ClipRegion(const ClipRegion&) = delete;
    ClipRegion& operator=(const ClipRegion&) = delete;

    // The buffers of the latest clip; the caller owns them (null when the
    // latest clip made none or they were taken already).
    std::unique_ptr<VertexBuffer> TakeVertexBuffer();
    std::unique_ptr<IndexBuffer> TakeIndexBuffer();

    BoundingBox box;                  // its world box's x-y extent is the rectangle
    std::vector<ClipVertex> vertices; // working storage of the general path
    std::vector<uint32_t> indices;
    std::unique_ptr<VertexBuffer> handOverVertexBuffer;
    std::unique_ptr<IndexBuffer> handOverIndexBuffer;
    Vector3 localMin; // the world corners in the model's local space
    Vector3 localMax;
    bool strip = false; // whether the handed-over indices form a strip
};

// Clips a model's source buffers through the region into new hand-over
// buffers made by the render system. `worldMatrix` is the model's world
// matrix and `strip` whether its indices form a strip. Only a vertex buffer
// with colour is clipped; for any other no buffers are made. Indices that
// name no vertex of the source drop their triangle.
void ClipModel(RenderSystem& renderSystem, const Matrix4& worldMatrix, bool strip, ClipRegion& region,
               VertexBuffer* sourceVertices, IndexBuffer* sourceIndices);

// Cuts one triangle against the rectangle x in [minX, maxX], y in
// [minY, maxY] (edges inside) and appends the resulting polygon to the
// region's lists as a fan of counter-clockwise triangles. A rectangle corner
// inside the triangle does not become a vertex.
void ClipTriangle(ClipRegion& region, const ClipVertex& t0, const ClipVertex& t1, const ClipVertex& t2, float minX,
                  float minY, float maxX, float maxY);

} // namespace VelkorEngine
