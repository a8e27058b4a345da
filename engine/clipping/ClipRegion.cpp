/*
 * Cuts model geometry to a rectangle and leaves the result in new buffers. ClipModel brings the
 * region's world box into local space, then either clamps the corners of a unit quad in copied
 * buffers or sends each triangle through ClipTriangle. ClipTriangle appends to the region's
 * working lists, which ClipModel clears beforehand and uploads afterwards. The finished buffers
 * wait in the region until the Take methods move them out or the next ClipModel call discards
 * them.
 */
#include "engine/clipping/ClipRegion.h"

#include "engine/render/RenderResources.h"
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cstring>

namespace VelkorEngine {

namespace {

ClipVertex ReadVertex(const uint8_t* bytes, uint32_t index)
{
    ClipVertex v;
    // The offset is computed in 64 bits, since index x 36 passes the 32-bit limit from about 119
    // million vertices. Copying the bytes also avoids any demand on their alignment.
    std::memcpy(&v, bytes + uint64_t(index) * sizeof(ClipVertex), sizeof(ClipVertex));
    return v;
}

void WriteVertex(uint8_t* bytes, uint32_t index, const ClipVertex& v)
{
    std::memcpy(bytes + uint64_t(index) * sizeof(ClipVertex), &v, sizeof(ClipVertex));
}

// The region's world corners carried into the model's local space. A
// mirrored model (negative scale) swaps the corners; the rectangle is kept
// with its minimum below its maximum on both axes.
void ComputeLocalCorners(ClipRegion& region, const Matrix4& worldMatrix)
{
    Matrix4 inverse = worldMatrix;
    InvertMatrix4(inverse);
    const Vector3 a = TransformPoint3D(inverse, region.box.worldMin);
    const Vector3 b = TransformPoint3D(inverse, region.box.worldMax);
    region.localMin = Vector3{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    region.localMax = Vector3{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// The point a + s (b - a) in position, normal and texture coordinates,
// with the colour of a.
ClipVertex Interpolate(const ClipVertex& a, const ClipVertex& b, float s)
{
    ClipVertex v = a;
    v.x = a.x + s * (b.x - a.x);
    v.y = a.y + s * (b.y - a.y);
    v.z = a.z + s * (b.z - a.z);
    v.nx = a.nx + s * (b.nx - a.nx);
    v.ny = a.ny + s * (b.ny - a.ny);
    v.nz = a.nz + s * (b.nz - a.nz);
    v.u = a.u + s * (b.u - a.u);
    v.v = a.v + s * (b.v - a.v);
    return v;
}

// Keeps the part of a convex polygon on the inside of one rectangle side;
// `distance` is positive outside, and points on the side count as inside.
template <class Distance>
void ClipAgainstSide(std::vector<ClipVertex>& polygon, std::vector<ClipVertex>& scratch, Distance distance)
{
    // Walks the edges a to b, including the closing edge back to point 0, and collects the
    // surviving points in scratch. A point exactly on the side is kept once and produces no
    // crossing, so it is not duplicated. With da = -1 and db = 3 the crossing lies at s = -1 / (-1
    // - 3) = 0.25.
    scratch.clear();
    const size_t n = polygon.size();
    for (size_t k = 0; k < n; ++k) {
        const ClipVertex& a = polygon[k];
        const ClipVertex& b = polygon[(k + 1) % n];
        const float da = distance(a);
        const float db = distance(b);
        if (da <= 0.0f)
            scratch.push_back(a);
        // A crossing only where the ends lie strictly on opposite sides.
        if ((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f))
            scratch.push_back(Interpolate(a, b, da / (da - db)));
    }
    polygon.swap(scratch);
}

} // namespace

ClipRegion::ClipRegion(const BoundingBox& clipBox) : box(clipBox) {}
ClipRegion::~ClipRegion() = default;

std::unique_ptr<VertexBuffer> ClipRegion::TakeVertexBuffer()
{
    // Moving out of the member leaves it null, which is why a second call returns null.
    return std::move(handOverVertexBuffer);
}

std::unique_ptr<IndexBuffer> ClipRegion::TakeIndexBuffer()
{
    return std::move(handOverIndexBuffer);
}

void ClipTriangle(ClipRegion& region, const ClipVertex& t0, const ClipVertex& t1, const ClipVertex& t2, float minX,
                  float minY, float maxX, float maxY)
{
    // Cut against each side in turn, so that rectangle corners inside the
    // triangle become vertices and no covered area is lost.
    std::vector<ClipVertex> polygon{t0, t1, t2};
    // Each side can add at most one point to a convex polygon, so a triangle ends with no more
    // than 3 + 4 = 7 points.
    std::vector<ClipVertex> scratch;
    scratch.reserve(8);
    ClipAgainstSide(polygon, scratch, [minX](const ClipVertex& v) { return minX - v.x; });
    ClipAgainstSide(polygon, scratch, [maxY](const ClipVertex& v) { return v.y - maxY; });
    ClipAgainstSide(polygon, scratch, [maxX](const ClipVertex& v) { return v.x - maxX; });
    ClipAgainstSide(polygon, scratch, [minY](const ClipVertex& v) { return minY - v.y; });
    // A triangle wholly outside leaves no points, and one that merely touches the rectangle can
    // leave one or two, which cover no area.
    if (polygon.size() < 3)
        return;

    // Taken before the insert, because the fan's indices count from the start of the whole list.
    // With 5 vertices already present, a four-sided polygon uses vertices 5 to 8 and makes
    // triangles 5 6 7 and 5 7 8, up to winding.
    const uint32_t base = uint32_t(region.vertices.size());
    region.vertices.insert(region.vertices.end(), polygon.begin(), polygon.end());
    const ClipVertex& p0 = polygon[0];
    for (uint32_t r = 1; r + 1 < polygon.size(); ++r) {
        const ClipVertex& p1 = polygon[r];
        const ClipVertex& p2 = polygon[r + 1];
        // Twice the signed area in x-y; positive means counter-clockwise. For (0,0), (1,0), (0,1)
        // it is 1 and the order stays, while with the last two points swapped it is -1 and they
        // are exchanged. This evens out the alternating winding of strip triangles, whose order is
        // lost in the output list.
        const float cross = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
        region.indices.push_back(base);
        if (cross > 0.0f) {
            region.indices.push_back(base + r);
            region.indices.push_back(base + r + 1);
        } else {
            region.indices.push_back(base + r + 1);
            region.indices.push_back(base + r);
        }
    }
}

void ClipModel(RenderSystem& renderSystem, const Matrix4& worldMatrix, bool strip, ClipRegion& region,
               VertexBuffer* sourceVertices, IndexBuffer* sourceIndices)
{
    // Reset before the checks, so an early return cannot leave the buffers of an earlier clip to
    // be taken.
    region.handOverVertexBuffer.reset();
    region.handOverIndexBuffer.reset();
    if (sourceVertices == nullptr || sourceIndices == nullptr || !sourceVertices->withColor ||
        sourceVertices->vertexSize != sizeof(ClipVertex) || !sourceVertices->vertices)
        return;

    const uint32_t vertexCount = sourceVertices->vertexCount;
    const uint8_t* source = sourceVertices->vertices.get();
    // The scan stops at the first vertex off the unit corners. A source without vertices keeps the
    // flag true and yields plain copies.
    bool unitQuad = true;
    for (uint32_t i = 0; i < vertexCount && unitQuad; ++i) {
        const ClipVertex v = ReadVertex(source, i);
        unitQuad = (v.x == 0.0f || v.x == 1.0f) && (v.y == 0.0f || v.y == 1.0f);
    }

    ComputeLocalCorners(region, worldMatrix);
    const Vector3 lo = region.localMin;
    const Vector3 hi = region.localMax;

    if (unitQuad) {
        // The indices are copied unchanged here, so the strip flag must follow the source.
        region.strip = strip;
        region.handOverVertexBuffer = renderSystem.CreateVertexBuffer(*sourceVertices);
        region.handOverIndexBuffer = renderSystem.CreateIndexBuffer(*sourceIndices);
        VertexBuffer& target = *region.handOverVertexBuffer;
        if (vertexCount == 0 || !target.vertices)
            return;
        uint8_t* bytes = target.Lock(0, vertexCount);
        // When the rectangle misses the unit square, every vertex is set to 0, takes the same
        // clamping branches and lands on one point, so nothing is drawn.
        const bool outside = (lo.x < 0 && hi.x < 0) || (lo.x > 1 && hi.x > 1) || (lo.y < 0 && hi.y < 0) ||
                             (lo.y > 1 && hi.y > 1);
        for (uint32_t i = 0; i < vertexCount; ++i) {
            ClipVertex v = ReadVertex(bytes, i);
            if (outside)
                v.x = v.y = v.u = v.v = 0.0f;
            // Position and texture coordinate take the same bound, which keeps the image in place
            // where u equals x at the corners. With lo.x = 0.25 the left corners move from 0 to
            // 0.25 in both.
            if (v.x == 0.0f) {
                v.u = std::max(lo.x, v.u);
                v.x = std::max(lo.x, v.x);
            } else if (v.x == 1.0f) {
                v.u = std::min(hi.x, v.u);
                v.x = std::min(hi.x, v.x);
            }
            if (v.y == 0.0f) {
                v.v = std::max(lo.y, v.v);
                v.y = std::max(lo.y, v.y);
            } else if (v.y == 1.0f) {
                v.v = std::min(hi.y, v.v);
                v.y = std::min(hi.y, v.y);
            }
            WriteVertex(bytes, i, v);
        }
        target.Unlock();
        return;
    }

    region.strip = false;
    region.vertices.clear();
    region.indices.clear();
    // The smaller count keeps the reads inside the index storage. Six indices give four triangles
    // as a strip, stepping by 1, and two as a list, stepping by 3.
    const uint32_t used = std::min(sourceIndices->usedCount, sourceIndices->capacity);
    for (uint32_t i = 0; i + 2 < used; i += strip ? 1 : 3) {
        const uint32_t i0 = sourceIndices->IndexAt(i);
        const uint32_t i1 = sourceIndices->IndexAt(i + 1);
        const uint32_t i2 = sourceIndices->IndexAt(i + 2);
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            continue;
        ClipTriangle(region, ReadVertex(source, i0), ReadVertex(source, i1), ReadVertex(source, i2), lo.x, lo.y,
                     hi.x, hi.y);
    }

    const uint32_t outVertices = uint32_t(region.vertices.size());
    const uint32_t outIndices = uint32_t(region.indices.size());
    // Buffers are created even when every triangle was cut away, so the taker then receives empty
    // buffers rather than null.
    region.handOverVertexBuffer = renderSystem.CreateVertexBuffer(true, true, outVertices);
    if (outVertices > 0) {
        uint8_t* bytes = region.handOverVertexBuffer->Lock(0, outVertices);
        std::memcpy(bytes, region.vertices.data(), size_t(outVertices) * sizeof(ClipVertex));
    }
    region.handOverVertexBuffer->Unlock();
    region.handOverIndexBuffer = renderSystem.CreateIndexBuffer(true, outIndices);
    if (outIndices > 0)
        region.handOverIndexBuffer->SetIndices(outIndices, region.indices.data());
    region.handOverIndexBuffer->Unlock();
}

} // namespace VelkorEngine
