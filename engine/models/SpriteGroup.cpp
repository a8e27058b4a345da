/*
 * Turns a pool of sprite records into camera-facing quads inside one model. The constructor or
 * copy constructor obtains the model, and quad indices and texture coordinates are written once
 * because they do not change from frame to frame. AddSprite and ReleaseSprite pass slots through a
 * free queue, while owners edit the active records directly. Update then collects the active
 * slots, sorts them, writes positions and colours into the vertex buffer and trims the index
 * count. It has to run after the records are changed for a frame, since the model keeps the quads
 * of the last Update.
 */
#include "engine/models/SpriteGroup.h"

#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderResources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VelkorEngine {

namespace {

// Byte offsets inside one vertex. A vertex without colour holds its texture coordinates at 24,
// where the colour would otherwise be, so WriteFixedContents picks the offset by the buffer's
// withColor.
constexpr uint32_t kColorOffset = 24;
constexpr uint32_t kUvOffset = 28;

Camera* DefaultCamera()
{
    return CameraManager::instance ? CameraManager::instance->GetDefaultCamera() : nullptr;
}

float Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Rotation by `angle` radians about `axis` (normalised here), for column
// vectors.
Matrix4 AxisAngleMatrix(Vector3 axis, float angle)
{
    // A zero axis is left as it is, which avoids a division by zero.
    const float length = std::sqrt(Dot(axis, axis));
    if (length > 0.0f)
        axis = ScaleVector3(axis, 1.0f / length);
    const float c = std::cos(angle), s = std::sin(angle), k = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    // Only the nine rotation entries are written; the others keep the values of a default Matrix4.
    // With axis (0, 0, 1) and a quarter turn, c is 0 and s is 1, so m[1] is -1 and m[4] is 1,
    // which takes (1, 0, 0) to (0, 1, 0).
    Matrix4 m;
    m.m[0] = c + x * x * k;
    m.m[1] = x * y * k - z * s;
    m.m[2] = x * z * k + y * s;
    m.m[4] = y * x * k + z * s;
    m.m[5] = c + y * y * k;
    m.m[6] = y * z * k - x * s;
    m.m[8] = z * x * k - y * s;
    m.m[9] = z * y * k + x * s;
    m.m[10] = c + z * z * k;
    return m;
}

} // namespace

SpriteGroup::SpriteGroup(uint32_t groupCapacity, const ShaderDescriptor* descriptor, bool texturesOnFirstUse)
    : capacity(groupCapacity), sprites(groupCapacity), visibleList(groupCapacity), camera(DefaultCamera())
{
    // Slots are queued in ascending order, so the first AddSprite calls return 0, 1, 2 and so on.
    for (uint32_t i = 0; i < capacity; ++i)
        freeIndices.push_back(int32_t(i));
    // The products are taken in 64 bits because a 32-bit one could wrap: a capacity of
    // 1,073,741,824 times 4 would come out as 0.
    const uint64_t vertices = uint64_t(capacity) * 4;
    const uint64_t indices = uint64_t(capacity) * 6;
    // Vertex and index counts are 32-bit; a group never needs more.
    const uint32_t vertexCount = uint32_t(std::min<uint64_t>(vertices, UINT32_MAX));
    const uint32_t indexCount = uint32_t(std::min<uint64_t>(indices, UINT32_MAX));
    if (ModelManager* models = ModelManager::instance) {
        model = models->CreateModel(kModelFlags, vertexCount, indexCount, descriptor, camera, texturesOnFirstUse,
                                    false);
    } else {
        // Without a model manager nobody else holds the model, so ownsModel tells the destructor
        // to delete it.
        model = new Model(kModelFlags, vertexCount, indexCount, descriptor, camera, texturesOnFirstUse, false);
        ownsModel = true;
    }
    WriteFixedContents();
}

// The visible list is sized but not copied, because its entries point into the source's own
// sprites; the next Update fills it with pointers into this group's records. Fixed indices and
// texture coordinates are not written again here, so they have to come with the cloned model.
SpriteGroup::SpriteGroup(const SpriteGroup& source)
    : freeIndices(source.freeIndices), capacity(source.capacity), sprites(source.sprites),
      visibleList(source.capacity), camera(source.camera), sort(source.sort), centre(source.centre),
      groupColour(source.groupColour)
{
    if (ModelManager* models = ModelManager::instance) {
        model = models->CloneModel(nullptr, 0, source.model);
    } else if (source.model != nullptr) {
        model = new Model(*source.model, nullptr, 0u);
        ownsModel = true;
    }
}

SpriteGroup::~SpriteGroup()
{
    if (model != nullptr) {
        // RemoveModel succeeding means the manager still held the model, and ownership passes back
        // here. If it fails, only a model made without a manager is deleted; in the remaining case
        // the model was the manager's to delete, and deleting it here could free it twice.
        if (ModelManager::instance && ModelManager::instance->RemoveModel(model))
            delete model;
        else if (ownsModel)
            delete model;
        model = nullptr;
    }
}

void SpriteGroup::WriteFixedContents()
{
    if (model == nullptr)
        return;
    if (IndexBuffer* indexBuffer = model->GetIndexBuffer()) {
        std::vector<uint32_t> indices(size_t(capacity) * 6);
        // Each sprite k uses vertices 4k to 4k + 3 as two triangles that share the edge between
        // the second and third corner. Sprite 1 gives 4, 5, 6 and 6, 5, 7. The corner order in
        // Update and the texture coordinates below depend on this numbering.
        for (uint32_t k = 0; k < capacity; ++k) {
            const uint32_t b = 4 * k;
            const uint32_t quad[6] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
            std::copy(quad, quad + 6, indices.begin() + size_t(k) * 6);
        }
        indexBuffer->SetIndices(uint32_t(indices.size()), indices.data());
        // No sprite has been written yet, so nothing may be drawn until Update raises the count.
        indexBuffer->usedCount = 0;
        indexBuffer->rangeStale = true;
    }
    if (VertexBuffer* vertexBuffer = model->GetSourceVertexBuffer()) {
        // One pair per corner, in the order Update writes them: -r - u, -r + u, r - u, r + u. The
        // first coordinate therefore grows along the camera's right axis and the second along its
        // up axis.
        const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        uint8_t* out = vertexBuffer->Lock(0, vertexBuffer->vertexCount);
        const uint32_t uvOffset = vertexBuffer->withColor ? kUvOffset : kColorOffset;
        for (uint32_t v = 0; v < vertexBuffer->vertexCount; ++v)
            std::memcpy(out + size_t(v) * vertexBuffer->vertexSize + uvOffset, uvs[v % 4], 8);
        vertexBuffer->Unlock();
    }
    model->UpdateTriangleCount();
}

int32_t SpriteGroup::AddSprite(const Vector3& position, float size, const Color4& colour)
{
    if (freeIndices.empty())
        return 0;
    const int32_t index = freeIndices.front();
    freeIndices.pop_front();
    SpriteRecord& record = sprites[size_t(index)];
    record.free = false;
    record.position = position;
    record.size = size;
    record.colour = colour;
    // The slot may have been used before, so the previous owner's angle is cleared. The depth
    // needs no reset, as Update writes it before sorting by it.
    record.angle = 0.0f;
    return index;
}

void SpriteGroup::ReleaseSprite(int32_t index)
{
    // A slot queued twice would be handed out to two owners.
    if (index < 0 || uint32_t(index) >= capacity || sprites[size_t(index)].free)
        return;
    sprites[size_t(index)].free = true;
    freeIndices.push_back(index);
}

void SpriteGroup::SetCamera(Camera* newCamera)
{
    // Null selects the default camera, which can itself be null when there is no camera manager;
    // Update then falls back to the world axes.
    camera = newCamera ? newCamera : DefaultCamera();
    if (model != nullptr)
        model->SetCamera(camera);
}

void SpriteGroup::Update()
{
    // While the model is hidden, the visible count, the centre and the buffers keep the values of
    // the last shown frame.
    if (model == nullptr || !(model->flags & ModelShown))
        return;
    Vector3 eye, right{1, 0, 0}, up{0, 1, 0}, axis{0, 0, 1};
    if (camera != nullptr) {
        eye = camera->position;
        right = camera->rightAxis;
        up = camera->upAxis;
        axis = camera->zAxis;
    }
    centre = Vector3{};

    visibleCount = 0;
    for (SpriteRecord& sprite : sprites) {
        if (sprite.free)
            continue;
        // Depth is measured from the sprite to the eye along the camera's z axis. With the eye at
        // (0, 0, 10) and axis (0, 0, 1), sprites at z 0 and z 4 get depths 10 and 6, so the one at
        // z 0 is drawn first.
        if (sort)
            sprite.depth = Dot(axis, SubtractVector3(eye, sprite.position));
        visibleList[visibleCount++] = &sprite;
    }
    const uint32_t n = visibleCount;
    // Far to near. The ordering must be strict and total whatever the
    // positions hold: a NaN depth (from a NaN position) sorts after every
    // number, and equal depths keep slot order, so the result is the same
    // every frame.
    if (sort)
        std::sort(visibleList.begin(), visibleList.begin() + n, [](const SpriteRecord* a, const SpriteRecord* b) {
            const bool aNaN = std::isnan(a->depth), bNaN = std::isnan(b->depth);
            if (aNaN != bNaN)
                return bNaN;
            if (!aNaN && a->depth != b->depth)
                return a->depth > b->depth;
            // Both pointers lead into the same vector, so address order is slot order.
            return a < b;
        });

    VertexBuffer* buffer = model->GetSourceVertexBuffer();
    if (buffer != nullptr && n > 0) {
        // The count is capped to the buffer, and the loop condition admits only sprites whose four
        // corners all fit, so no partial quad is written.
        const uint32_t vertexCount = std::min<uint32_t>(n * 4, buffer->vertexCount);
        uint8_t* out = buffer->Lock(0, vertexCount);
        const Vector3 diagonalA = AddVector3(right, up);      // r + u
        const Vector3 diagonalB = SubtractVector3(right, up); // r - u
        for (uint32_t i = 0; i < n && (i + 1) * 4 <= vertexCount; ++i) {
            const SpriteRecord& sprite = *visibleList[i];
            const Vector3& p = sprite.position;
            const float s = sprite.size;
            centre = AddVector3(centre, p);
            // The size is half the edge, so each corner lies one size along right and one along up
            // from the centre. For p at the origin, size 2 and the default axes, the corners are
            // (-2, -2, 0), (-2, 2, 0), (2, -2, 0) and (2, 2, 0).
            Vector3 corners[4] = {
                AddVector3(p, ScaleVector3(diagonalA, -s)), // p + s(-r - u)
                AddVector3(p, ScaleVector3(diagonalB, -s)), // p + s(-r + u)
                AddVector3(p, ScaleVector3(diagonalB, s)),  // p + s(r - u)
                AddVector3(p, ScaleVector3(diagonalA, s)),  // p + s(r + u)
            };
            // The corners turn about the sprite's own centre and the camera's z axis, so the quad
            // stays facing the camera. Angles too small to matter skip building the matrix.
            if (std::fabs(sprite.angle) > 0.0001f) {
                const Matrix4 rotation = AxisAngleMatrix(axis, sprite.angle);
                for (Vector3& corner : corners)
                    corner = AddVector3(p, TransformPoint3D(rotation, SubtractVector3(corner, p)));
            }
            const uint32_t packed = buffer->PackColor(groupColour.r * sprite.colour.r, groupColour.g * sprite.colour.g,
                                                      groupColour.b * sprite.colour.b, groupColour.a * sprite.colour.a);
            for (uint32_t c = 0; c < 4; ++c) {
                uint8_t* vertex = out + size_t(i * 4 + c) * buffer->vertexSize;
                const float position[3] = {corners[c].x, corners[c].y, corners[c].z};
                std::memcpy(vertex, position, 12);
                if (buffer->withColor)
                    std::memcpy(vertex + kColorOffset, &packed, 4);
            }
        }
        buffer->Unlock();
    }
    if (n > 0)
        centre = ScaleVector3(centre, 1.0f / float(n));

    if (IndexBuffer* indices = model->GetIndexBuffer()) {
        // The index count selects what is drawn: 3 visible sprites give 18 indices, and none gives
        // 0, so old quads left in the vertex buffer do not appear.
        indices->usedCount = uint32_t(std::min<uint64_t>(uint64_t(n) * 6, indices->capacity));
        indices->rangeStale = true;
    }
    model->ComputeBoundingBox(model->boundingBox);
    model->boundingBox.matrix = model->transform;
    model->boundingBox.Update(true);
}

// ---- SpriteGroupManager -------------------------------------------------------------------

SpriteGroupManager::SpriteGroupManager() = default;
SpriteGroupManager::~SpriteGroupManager() = default;

void SpriteGroupManager::Update()
{
    // Groups read their sprite records here, so particle systems have to be updated earlier in the
    // frame for their new positions to show in it.
    for (SpriteGroup* group : groups.Objects())
        group->Update();
}

} // namespace VelkorEngine
