/*
 * Loads, builds, copies, animates, clips and draws one triangle mesh. The constructors create the
 * device buffers and keep in memory what animation needs, either whole vertex frames or a skeleton
 * with weighted vertices. Update has to run before Render: it advances the animation, refreshes
 * the box, tests visibility, rewrites vertices when the pose changed and cuts them by the clip
 * region if one is set. Render then draws the resulting buffers. While a clip region is set, the
 * model's own geometry sits in the source buffers and the drawn pair holds the clip's result.
 */
#include "engine/models/Model.h"

#include "engine/animation/AnimationControl.h"
#include "engine/clipping/ClipRegion.h"
#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/lights/LightManager.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/models/ModelFile.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderResources.h"
#include "engine/render/RenderSystem.h"
#include "engine/shaders/ShaderManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VelkorEngine {

namespace {

// Files are read whole into memory up to this size.
constexpr uint32_t kModelPreloadLimit = 0x4000000;

// Offsets inside a vertex record.
constexpr uint32_t kPositionOffset = 0;
constexpr uint32_t kNormalOffset = 12;
constexpr uint32_t kColorOffset = 24;

// A vertex is position, normal, an optional four-byte colour, then texture coordinates. The colour
// pushes the coordinates from byte 24 to byte 28, so their offset must be asked of the buffer
// being written.
uint32_t UvOffset(const VertexBuffer& buffer)
{
    return buffer.withColor ? 28u : 24u;
}

Camera* DefaultCamera()
{
    return CameraManager::instance ? CameraManager::instance->GetDefaultCamera() : nullptr;
}

// Gives a shader made from a descriptor with no layers, for models that have no material. The
// result is null without a shader manager, which is why Render tests the pointer.
Shader* EmptyShader(bool loadNow)
{
    ShaderManager* shaders = ShaderManager::instance;
    if (shaders == nullptr)
        return nullptr;
    ShaderDescriptor empty;
    return shaders->GetShader(empty, ShaderSharedAnimated, loadNow, false);
}

// The manager takes the shader back while it exists; the direct delete covers a model that
// outlives it. The pointer is passed by reference and nulled, so a second call does nothing.
void ReleaseShaderOf(Shader*& shader)
{
    if (shader == nullptr)
        return;
    if (ShaderManager::instance)
        ShaderManager::instance->ReleaseShader(shader);
    else
        delete shader;
    shader = nullptr;
}

// A model not marked static has its vertices rewritten by Update, so its buffer is made dynamic.
// Callers pass the merged flags, so a static bit from either source prevents this.
uint32_t AddDynamicVertices(uint32_t flags)
{
    return (flags & ModelStatic) ? flags : (flags | ModelDynamicVertices);
}

// Blends centre and half size of two boxes: a x (1 - t) + b x t.
BoundingBox LerpBox(const BoundingBox& a, const BoundingBox& b, float t)
{
    // For x ranges 0 to 2 and 4 to 10 at t = 0.5, the centres 1 and 7 give 4, the half sizes 1 and
    // 3 give 2, and the result runs from 2 to 6.
    auto lerp = [t](float x, float y) { return x * (1.0f - t) + y * t; };
    const Vector3 ca{(a.min.x + a.max.x) * 0.5f, (a.min.y + a.max.y) * 0.5f, (a.min.z + a.max.z) * 0.5f};
    const Vector3 cb{(b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f, (b.min.z + b.max.z) * 0.5f};
    const Vector3 ha{(a.max.x - a.min.x) * 0.5f, (a.max.y - a.min.y) * 0.5f, (a.max.z - a.min.z) * 0.5f};
    const Vector3 hb{(b.max.x - b.min.x) * 0.5f, (b.max.y - b.min.y) * 0.5f, (b.max.z - b.min.z) * 0.5f};
    const Vector3 c{lerp(ca.x, cb.x), lerp(ca.y, cb.y), lerp(ca.z, cb.z)};
    const Vector3 h{lerp(ha.x, hb.x), lerp(ha.y, hb.y), lerp(ha.z, hb.z)};
    BoundingBox box(Vector3{c.x - h.x, c.y - h.y, c.z - h.z}, Vector3{c.x + h.x, c.y + h.y, c.z + h.z});
    return box;
}

float Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

uint32_t TrianglesOf(uint32_t used, bool strip)
{
    // The early return also keeps the unsigned subtraction from wrapping. Six indices make 4
    // triangles as a strip and 2 as a list.
    if (used < 3)
        return 0;
    return strip ? used - 2 : used / 3;
}

} // namespace

// ---- Construction ---------------------------------------------------------------------

uint64_t Model::NextCreationNumber()
{
    // Models are made on the main thread only.
    static uint64_t made = 0;
    // The first model gets 1. The counter has no lock, so it relies on the single-thread rule
    // above.
    return ++made;
}

Model::Model(const std::string& path, uint32_t extraFlags, bool texturesOnFirstUse)
{
    boundingBox.Clear();
    try {
        FileManager* files = FileManager::instance;
        if (files == nullptr)
            throw FileError(L"Failed to open '" + ToWide(path) + L"' file");
        std::unique_ptr<FileBinary> file = files->OpenFile(path, kModelPreloadLimit, false);
        const ModelFileContents contents = ReadModelFile(*file, path);
        // Building works from the contents alone, so the file and its preloaded bytes are let go
        // before the buffers are allocated.
        file.reset();
        InitFromContents(contents, path, extraFlags, texturesOnFirstUse);
    } catch (const FileError& error) {
        LogErrorW(error.message);
        throw Error(error.message);
    }
}

Model::Model(const ModelFileContents& contents, const std::string& path, uint32_t extraFlags,
             bool texturesOnFirstUse)
{
    boundingBox.Clear();
    // The path serves here only to find the material file that belongs to the model.
    InitFromContents(contents, path, extraFlags, texturesOnFirstUse);
}

void Model::InitFromContents(const ModelFileContents& contents, const std::string& path, uint32_t extraFlags,
                             bool texturesOnFirstUse)
{
    flags = AddDynamicVertices(contents.flags | extraFlags);

    if (contents.hasScale) {
        scaleMatrix = MakeIdentityMatrix();
        // Elements 0 and 5 are the x and y entries of the diagonal; z keeps the identity's 1.
        scaleMatrix.m[0] = contents.scaleX;
        scaleMatrix.m[5] = contents.scaleY;
    }

    if (flags & ModelSkeletal) {
        skeleton = std::make_unique<Skeleton>(uint16_t(contents.bones.size()));
        for (size_t i = 0; i < contents.bones.size(); ++i) {
            const ModelFileBone& from = contents.bones[i];
            Bone& bone = skeleton->bones[i];
            bone.outOfBounds = from.outOfBounds;
            bone.name = from.name;
            std::copy(from.pivot, from.pivot + 3, bone.pivot);
            bone.boundingBox = BoundingBox(from.boxMin, from.boxMax);
            bone.boundingBox.Update(false);
            bone.fileValue1 = from.value1;
            bone.fileValue2 = from.value2;
        }
        keyframes = contents.keyframes;
    }

    RenderSystem* rs = RenderSystem::instance;
    const uint32_t indexCount = uint32_t(contents.indices.size());
    // Without a render system the model still gets its bones, frames, boxes and animation, but no
    // buffers. Code that uses the buffers later has to test them for null.
    if (rs != nullptr) {
        indexBuffer = rs->CreateIndexBuffer((flags & ModelDynamicIndices) != 0, indexCount);
        uint8_t* out = indexBuffer->Lock(0, indexCount);
        for (uint32_t i = 0; i < indexCount; ++i) {
            // The index width belongs to the buffer, so the 32-bit values from the file are either
            // copied whole or narrowed to 16 bits.
            if (indexBuffer->indexSize == 4) {
                std::memcpy(out + size_t(i) * 4, &contents.indices[i], 4);
            } else {
                const uint16_t value = uint16_t(contents.indices[i]);
                std::memcpy(out + size_t(i) * 2, &value, 2);
            }
        }
        indexBuffer->Unlock();
        vertexBuffer = rs->CreateVertexBuffer((flags & ModelDynamicVertices) != 0, (flags & ModelColor) != 0,
                                              contents.vertexCount);
    }

    const uint32_t vertexCount = contents.vertexCount;
    // The file's own flags decide how vertexData is laid out. The merged flags cannot be used for
    // this, because extraFlags may add bits that do not describe the stored data.
    if (contents.flags & ModelStatic) {
        if (vertexBuffer) {
            uint8_t* out = vertexBuffer->Lock(0, vertexCount);
            const uint32_t uv = UvOffset(*vertexBuffer);
            for (uint32_t v = 0; v < vertexCount; ++v) {
                // A record holds the texture coordinates first, then the normal, then the
                // position; the three copies below put them in the buffer's order.
                const float* record = contents.vertexData.data() + size_t(v) * kVertexFrameFloats;
                uint8_t* vertex = out + size_t(v) * vertexBuffer->vertexSize;
                std::memcpy(vertex + uv, record, 8);
                std::memcpy(vertex + kNormalOffset, record + 2, 12);
                std::memcpy(vertex + kPositionOffset, record + 5, 12);
            }
            vertexBuffer->Unlock();
        }
    } else if (contents.flags & ModelVertexAnimated) {
        // The vertex buffer is not filled here. The frames stay in memory, and the first Update
        // that finds the model visible writes the blended vertices.
        vertexFrames = contents.vertexData;
    } else if (contents.flags & ModelSkeletal) {
        skinnedVertices = contents.skinVertices;
        if (vertexBuffer) {
            uint8_t* out = vertexBuffer->Lock(0, vertexCount);
            const uint32_t uv = UvOffset(*vertexBuffer);
            // Skinning changes only positions and normals, so the texture coordinates, two floats
            // per vertex in this layout, are written once here and left alone by DeformSkin.
            for (uint32_t v = 0; v < vertexCount; ++v)
                std::memcpy(out + size_t(v) * vertexBuffer->vertexSize + uv, contents.vertexData.data() + size_t(v) * 2,
                            8);
            vertexBuffer->Unlock();
        }
    }

    if (flags & ModelVertexAnimated) {
        frameBoxes = contents.boxes;
        if (!frameBoxes.empty())
            boundingBox = frameBoxes[0];
    } else if (!contents.boxes.empty()) {
        boundingBox = contents.boxes[0];
    }

    if (flags & ModelSkeletal) {
        // Posing the skeleton at frame 0 gives the model a usable box before its first Update.
        skeleton->Update(keyframes, 0, 0, 0.0f);
        boundingBox = skeleton->boundingBox;
    }

    animationControl = std::make_unique<AnimationControl>(contents.frameCount);
    animationControl->speed = contents.speed;

    std::string companion = path;
    ChangeExtension("srf", companion);
    ShaderManager* shaders = ShaderManager::instance;
    if (shaders != nullptr) {
        // The material is looked for beside the model, under the same name with the srf extension.
        // Testing for the file first lets a model without one get an empty shader instead of a
        // load error.
        if (FileManager::instance && FileManager::instance->FileExists(companion))
            shader = shaders->GetShaderFromFile(companion, !texturesOnFirstUse, ShaderSharedAnimated);
        else
            shader = EmptyShader(true);
    }

    camera = DefaultCamera();
    depth = 0.0f;
    depthBias = 0.0f;
    deform = true;
    // With no known blend state, the first visible Update deforms the vertices even if the
    // animation still stands at frame 0.
    blendStateKnown = false;
    strip = (flags & ModelTriangleList) == 0;
    // The count reads both the index buffer and strip, so both must be set before this call.
    UpdateTriangleCount();
    visibleTriangles = 0;
    textureScaleU = textureScaleV = 1.0f;
}

// Makes buffers of the requested sizes and leaves filling them to the caller. Update counts the
// triangles again, so indices added later are picked up there.
Model::Model(uint32_t modelFlags, uint32_t vertexCount, uint32_t indexCount, const ShaderDescriptor* descriptor,
             Camera* modelCamera, bool texturesOnFirstUse, bool staticShader)
{
    flags = AddDynamicVertices(modelFlags);
    boundingBox.Clear();
    animationControl = std::make_unique<AnimationControl>(1);
    if (RenderSystem* rs = RenderSystem::instance) {
        vertexBuffer = rs->CreateVertexBuffer((flags & ModelDynamicVertices) != 0, (flags & ModelColor) != 0,
                                              vertexCount);
        indexBuffer = rs->CreateIndexBuffer((flags & ModelDynamicIndices) != 0, indexCount);
    }
    if (ShaderManager* shaders = ShaderManager::instance) {
        if (descriptor != nullptr)
            shader = shaders->GetShader(*descriptor, staticShader ? ShaderSharedStatic : ShaderSharedAnimated,
                                        !texturesOnFirstUse, false);
        else
            shader = EmptyShader(true);
    }
    camera = modelCamera ? modelCamera : DefaultCamera();
    strip = (flags & ModelTriangleList) == 0;
    UpdateTriangleCount();
}

// The copy gets its own animation state, skeleton, buffers and shader, so it can play and deform
// apart from its source. A null modelCamera keeps the source's camera, and extraFlags are added to
// the source's flags.
Model::Model(const Model& source, Camera* modelCamera, uint32_t extraFlags)
{
    flags = AddDynamicVertices(source.flags | extraFlags);
    animationControl = std::make_unique<AnimationControl>(*source.animationControl);
    if ((flags & ModelSkeletal) && source.skeleton) {
        skeleton = std::make_unique<Skeleton>(*source.skeleton);
        keyframes = source.keyframes;
    }
    RenderSystem* rs = RenderSystem::instance;
    if (rs != nullptr && source.vertexBuffer)
        vertexBuffer = rs->CreateVertexBuffer((flags & ModelDynamicVertices) != 0, (flags & ModelColor) != 0,
                                              *source.vertexBuffer);
    if (flags & ModelVertexAnimated)
        vertexFrames = source.vertexFrames;
    if (flags & ModelSkeletal)
        skinnedVertices = source.skinnedVertices;
    if (rs != nullptr && source.indexBuffer)
        indexBuffer = rs->CreateIndexBuffer((flags & ModelDynamicIndices) != 0, *source.indexBuffer);
    boundingBox = source.boundingBox;
    frameBoxes = source.frameBoxes;
    if (ShaderManager::instance)
        shader = ShaderManager::instance->CloneShader(source.shader);
    camera = modelCamera ? modelCamera : (source.camera ? source.camera : DefaultCamera());
    transform = source.transform;
    boundingBox.matrix = transform;
    boundingBox.Update(true);
    scaleMatrix = source.scaleMatrix;
    depth = source.depth;
    depthBias = source.depthBias;
    strip = source.strip;
    UpdateTriangleCount();
    visibleTriangles = 0;
    deform = source.deform;
    // The blend state travels with the copied vertices, which already hold that pose, so the copy
    // does not deform again until its frame or blend changes.
    blendStateKnown = source.blendStateKnown;
    lastFrameA = source.lastFrameA;
    lastFrameB = source.lastFrameB;
    lastBlend = source.lastBlend;
    textureScaleU = source.textureScaleU;
    textureScaleV = source.textureScaleV;
    // The callback and its data pointer are shared with the source, but Render passes the callback
    // the copy itself.
    drawCallback = source.drawCallback;
    userData = source.userData;
}

Model::Model(const Vector3& minimum, const Vector3& maximum, uint32_t extraFlags)
{
    flags = ModelStatic | ModelTriangleList | ModelLit | ModelDepthTest | ModelOpaque | ModelCullClockwise |
            ModelShown;
    // Going through SetFlags lets a caller's blended or cull flag replace the default opaque or
    // clockwise one; a plain OR would leave both set.
    SetFlags(extraFlags);
    animationControl = std::make_unique<AnimationControl>(1);

    const float x0 = minimum.x, y0 = minimum.y, z0 = minimum.z;
    const float x1 = maximum.x, y1 = maximum.y, z1 = maximum.z;
    struct Face {
        float normal[3];
        float corners[4][3];
    };
    // Faces -Z, +Z, -Y, +X, +Y, -X; each face's corners run round it in one
    // direction, the quad's texture corners (0,0), (0,1), (1,1), (1,0).
    const Face faces[6] = {
        {{0, 0, -1}, {{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}},
        {{0, 0, 1}, {{x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}}},
        {{0, -1, 0}, {{x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}}},
        {{1, 0, 0}, {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}},
        {{0, 1, 0}, {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}},
        {{-1, 0, 0}, {{x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}}},
    };
    const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    if (RenderSystem* rs = RenderSystem::instance) {
        // A cube corner meets three faces with different normals and texture corners, so each face
        // has 4 vertices of its own, 24 in all. Six faces of two triangles need 36 indices.
        vertexBuffer = rs->CreateVertexBuffer((flags & ModelDynamicVertices) != 0, false, 24);
        indexBuffer = rs->CreateIndexBuffer((flags & ModelDynamicIndices) != 0, 36);
        uint8_t* out = vertexBuffer->Lock(0, 24);
        for (uint32_t f = 0; f < 6; ++f) {
            for (uint32_t c = 0; c < 4; ++c) {
                uint8_t* vertex = out + size_t(f * 4 + c) * vertexBuffer->vertexSize;
                std::memcpy(vertex + kPositionOffset, faces[f].corners[c], 12);
                std::memcpy(vertex + kNormalOffset, faces[f].normal, 12);
                std::memcpy(vertex + UvOffset(*vertexBuffer), uvs[c], 8);
            }
        }
        vertexBuffer->Unlock();
        uint32_t indices[36];
        for (uint32_t f = 0; f < 6; ++f) {
            const uint32_t b = 4 * f;
            // Both triangles share the diagonal between corners 0 and 2 and keep the same winding.
            // Face 1 gives 4, 5, 6 and 6, 7, 4.
            const uint32_t face[6] = {b, b + 1, b + 2, b + 2, b + 3, b};
            std::copy(face, face + 6, indices + f * 6);
        }
        indexBuffer->SetIndices(36, indices);
    }
    shader = EmptyShader(true);
    camera = DefaultCamera();
    strip = (flags & ModelTriangleList) == 0;
    // The box is measured from the vertices the indices name, so it can only be computed once both
    // buffers are filled.
    ComputeBoundingBox(boundingBox);
    UpdateTriangleCount();
}

Model::~Model()
{
    // Shader, buffers and animation data belong to the model. The camera, the clip region and
    // userData are only borrowed, so they are not touched here.
    ReleaseShaderOf(shader);
    frameBoxes.clear();
    keyframes.clear();
    skeleton.reset();
    vertexFrames.clear();
    skinnedVertices.clear();
    sourceIndexBuffer.reset();
    sourceVertexBuffer.reset();
    animationControl.reset();
    indexBuffer.reset();
    vertexBuffer.reset();
}

std::unique_ptr<Model> Model::Clone() const
{
    // The null camera keeps the source's own, and 0 adds no flags.
    return std::make_unique<Model>(*this, nullptr, 0u);
}

// ---- Owner operations -----------------------------------------------------------------

void Model::SetFlags(uint32_t newFlags)
{
    // Opaque and blended exclude each other, and a new cull flag replaces the old one, so the
    // opposites are cleared before the OR. Callers should pass only one of each group, since
    // whatever is in newFlags ends up set. Other flags can be added here but not removed.
    if (newFlags & ModelOpaque)
        flags &= ~ModelBlended;
    if (newFlags & ModelBlended)
        flags &= ~ModelOpaque;
    if (newFlags & kModelCullFlags)
        flags &= ~kModelCullFlags;
    flags |= newFlags;
}

void Model::SetShader(const ShaderDescriptor& descriptor)
{
    ShaderManager* shaders = ShaderManager::instance;
    if (shaders == nullptr)
        return;
    // The new shader is fetched before the old one is released, so if the fetch throws, the model
    // keeps a valid shader.
    Shader* replacement = shaders->GetShader(descriptor, ShaderSharedAnimated, true, false);
    ReleaseShaderOf(shader);
    shader = replacement;
}

void Model::SetShaderCopy(const Shader* source)
{
    ShaderManager* shaders = ShaderManager::instance;
    if (shaders == nullptr || source == nullptr)
        return;
    // Cloned first: the source may be this model's own shader.
    Shader* replacement = shaders->CloneShader(source);
    ReleaseShaderOf(shader);
    shader = replacement;
}

// The first region moves the model's geometry into the source pair; the drawn pair stays empty
// until Update clips into it. Passing null moves the geometry back. The model keeps only the
// pointer, so the region must outlive its use here.
void Model::SetClipRegion(ClipRegion* region)
{
    if (region != nullptr) {
        if (clipRegion == nullptr) {
            sourceVertexBuffer = std::move(vertexBuffer);
            sourceIndexBuffer = std::move(indexBuffer);
        } else {
            // When one region replaces another, the drawn pair holds only old clip results. These
            // are dropped, and the source pair must not be overwritten, as it is the sole holder
            // of the real geometry.
            vertexBuffer.reset();
            indexBuffer.reset();
        }
        clipRegion = region;
        return;
    }
    if (clipRegion != nullptr) {
        vertexBuffer = std::move(sourceVertexBuffer);
        indexBuffer = std::move(sourceIndexBuffer);
        clipRegion = nullptr;
        // Update left the triangle count of the clipped mesh behind, so it is taken again from the
        // restored indices.
        UpdateTriangleCount();
    }
}

void Model::SetCamera(Camera* newCamera)
{
    camera = newCamera ? newCamera : DefaultCamera();
}

IndexBuffer* Model::GetIndexBuffer() const
{
    // Gives the unclipped indices wherever they currently sit. GetSourceVertexBuffer does the same
    // for vertices, and deforming and measuring go through these so that they never work on
    // clipped results.
    return clipRegion ? sourceIndexBuffer.get() : indexBuffer.get();
}

VertexBuffer* Model::GetSourceVertexBuffer() const
{
    return clipRegion ? sourceVertexBuffer.get() : vertexBuffer.get();
}

float Model::GetAlpha() const
{
    const VertexBuffer* buffer = GetSourceVertexBuffer();
    if (buffer == nullptr || !buffer->withColor || buffer->vertexCount == 0)
        return 1.0f;
    uint32_t packed = 0;
    // The first vertex's colour stands for the whole model. Without a buffer, colours or vertices
    // the model counts as opaque.
    std::memcpy(&packed, buffer->Data() + kColorOffset, 4);
    float r, g, b, a;
    buffer->UnpackColor(packed, r, g, b, a);
    return a;
}

void Model::ScaleTextureCoords(float su, float sv)
{
    if (VertexBuffer* buffer = GetSourceVertexBuffer()) {
        uint8_t* data = buffer->Lock(0, buffer->vertexCount);
        const uint32_t uv = UvOffset(*buffer);
        for (uint32_t v = 0; v < buffer->vertexCount; ++v) {
            float coords[2];
            uint8_t* at = data + size_t(v) * buffer->vertexSize + uv;
            std::memcpy(coords, at, 8);
            coords[0] *= su;
            coords[1] *= sv;
            std::memcpy(at, coords, 8);
        }
        buffer->Unlock();
    }
    // The factors accumulate over calls: scaling by 2 and later by 0.5 brings them back to 1.
    textureScaleU *= su;
    textureScaleV *= sv;
    // The kept frames carry texture coordinates too, and DeformVertexFrames writes them over the
    // buffer's. Without scaling them here, the next deformation would undo the change.
    for (size_t r = 0; r + kVertexFrameFloats <= vertexFrames.size(); r += kVertexFrameFloats) {
        vertexFrames[r] *= su;
        vertexFrames[r + 1] *= sv;
    }
}

void Model::ComputeBoundingBox(BoundingBox& box) const
{
    const IndexBuffer* indices = GetIndexBuffer();
    const VertexBuffer* vertices = GetSourceVertexBuffer();
    Vector3 lo{100000.0f, 100000.0f, 100000.0f};
    Vector3 hi{-100000.0f, -100000.0f, -100000.0f};
    bool any = false;
    if (indices != nullptr && vertices != nullptr && indices->usedCount > 0) {
        const uint32_t first = std::min(indices->firstIndex, indices->capacity);
        // The sum is formed in 64 bits so that it cannot wrap before being limited to the
        // capacity. Only indices in use are visited, so vertices that no triangle names do not
        // enlarge the box.
        const uint32_t end = uint32_t(std::min<uint64_t>(uint64_t(first) + indices->usedCount, indices->capacity));
        for (uint32_t i = first; i < end; ++i) {
            const uint32_t v = indices->IndexAt(i);
            // An index past the vertices names nothing to bound.
            if (v >= vertices->vertexCount)
                continue;
            float p[3];
            std::memcpy(p, vertices->Data() + size_t(v) * vertices->vertexSize + kPositionOffset, 12);
            lo.x = std::min(lo.x, p[0]);
            lo.y = std::min(lo.y, p[1]);
            lo.z = std::min(lo.z, p[2]);
            hi.x = std::max(hi.x, p[0]);
            hi.y = std::max(hi.y, p[1]);
            hi.z = std::max(hi.z, p[2]);
            any = true;
        }
    }
    // With nothing to bound, the box collapses to the origin instead of keeping the inverted
    // starting limits.
    if (any) {
        box.min = lo;
        box.max = hi;
    } else {
        box.min = Vector3{};
        box.max = Vector3{};
    }
    box.Update(false);
}

Matrix4 Model::GetWorldMatrix() const
{
    // The order of the products matters: scale, then the model's transform, then the camera's
    // model matrix if it uses one. Update and Render both call this, so culling, clipping and
    // drawing agree on the model's place.
    Matrix4 world = MultiplyMatrix4(scaleMatrix, transform);
    if (camera != nullptr && camera->useModelMatrix)
        world = MultiplyMatrix4(world, camera->modelMatrix);
    return world;
}

void Model::UpdateTriangleCount()
{
    const IndexBuffer* indices = GetIndexBuffer();
    // This counts the unclipped geometry, using strip. After clipping, Update replaces the value
    // with a count that uses clippedStrip.
    triangleCount = indices ? TrianglesOf(std::min(indices->usedCount, indices->capacity), strip) : 0;
}

// ---- Per frame --------------------------------------------------------------------------

void Model::Update(bool cull)
{
    // Starting at zero makes an early return below leave nothing for Render to draw, apart from a
    // draw callback.
    visibleTriangles = 0;
    uint32_t frameA = 0, frameB = 0;
    float t = 0.0f;
    // The animation advances before the shown test, so a hidden model keeps time and reappears at
    // the right frame.
    if (flags & (ModelVertexAnimated | ModelSkeletal)) {
        animationControl->Update();
        frameA = animationControl->frameA;
        frameB = animationControl->frameB;
        t = animationControl->blend;
    }
    if (!(flags & ModelShown))
        return;

    if ((flags & ModelVertexAnimated) && !frameBoxes.empty()) {
        const size_t last = frameBoxes.size() - 1;
        // Frame numbers are limited to the last box, so an animation longer than the box list
        // holds its final box.
        boundingBox = LerpBox(frameBoxes[std::min<size_t>(frameA, last)], frameBoxes[std::min<size_t>(frameB, last)], t);
        boundingBox.matrix = GetWorldMatrix();
        boundingBox.Update(true);
    } else if ((flags & ModelSkeletal) && skeleton) {
        skeleton->Update(keyframes, frameA, frameB, t);
        boundingBox = skeleton->boundingBox;
        boundingBox.matrix = GetWorldMatrix();
        boundingBox.Update(true);
    }

    // The previous frame may have left the clipped count in triangleCount, so it is taken afresh
    // before the visibility test.
    UpdateTriangleCount();
    visibleTriangles = triangleCount;

    if (visibleTriangles != 0 && cull && camera != nullptr && camera->frustum) {
        bool visible;
        if (camera->useModelMatrix) {
            // The test runs on a copy that includes the camera's model matrix, which leaves the
            // stored box unchanged. Without a camera or frustum the model counts as visible.
            BoundingBox tested = boundingBox;
            tested.matrix = GetWorldMatrix();
            tested.Update(true);
            visible = camera->frustum->IsSphereVisible(tested);
        } else {
            visible = camera->frustum->IsSphereVisible(boundingBox);
        }
        if (!visible)
            visibleTriangles = 0;
    }
    // A culled model skips deforming and clipping. Its last blend state is not updated either, so
    // the pose change is still noticed when it comes back into view.
    if (visibleTriangles == 0)
        return;

    // The depth is the distance from box centre to camera measured along the camera's z axis. With
    // axis (0, 0, 1), camera at (0, 0, 10) and centre (3, 0, 4) it is 6. ModelFixedDepth keeps the
    // value already set.
    if (!(flags & ModelFixedDepth) && camera != nullptr)
        depth = Dot(camera->zAxis, SubtractVector3(camera->position, boundingBox.centre));

    bool changed = true;
    // Rewriting vertices is the costly step, so it is skipped when both frames match and the blend
    // moved by less than 0.0001. On equal frames, going from 0.5 to 0.50005 counts as no change.
    if (blendStateKnown && frameA == lastFrameA && frameB == lastFrameB)
        changed = std::fabs(lastBlend - t) >= 0.0001f;
    lastFrameA = frameA;
    lastFrameB = frameB;
    lastBlend = t;
    blendStateKnown = true;

    if (changed && deform) {
        if (flags & ModelVertexAnimated)
            DeformVertexFrames(frameA, frameB, t);
        else if (flags & ModelSkeletal)
            DeformSkin();
    }

    if (clipRegion != nullptr) {
        RenderSystem* rs = RenderSystem::instance;
        if (rs != nullptr) {
            // Clipping comes after deforming, so it cuts the current pose. It reads the source
            // pair, and the results are taken over from the region, replacing the last frame's
            // clipped buffers.
            ClipModel(*rs, GetWorldMatrix(), strip, *clipRegion, sourceVertexBuffer.get(), sourceIndexBuffer.get());
            vertexBuffer = clipRegion->TakeVertexBuffer();
            indexBuffer = clipRegion->TakeIndexBuffer();
        }
        // The clip may produce a different primitive type from the model's own, so its type is
        // kept apart and used for both the count and the draw call.
        clippedStrip = clipRegion->strip;
        triangleCount = indexBuffer ? TrianglesOf(std::min(indexBuffer->usedCount, indexBuffer->capacity), clippedStrip)
                                    : 0;
        // What is drawn is what the clip left.
        visibleTriangles = triangleCount;
    }
}

void Model::DeformVertexFrames(uint32_t frameA, uint32_t frameB, float t)
{
    VertexBuffer* buffer = GetSourceVertexBuffer();
    if (buffer == nullptr)
        return;
    const uint32_t count = buffer->vertexCount;
    const size_t frameFloats = size_t(count) * kVertexFrameFloats;
    // A zero here would be the divisor below.
    if (frameFloats == 0)
        return;
    const size_t frames = vertexFrames.size() / frameFloats;
    if (frames == 0)
        return;
    // Frames past the stored ones use the last: with 3 frames stored, frame 5 reads frame 2.
    const float* a = vertexFrames.data() + std::min<size_t>(frameA, frames - 1) * frameFloats;
    const float* b = vertexFrames.data() + std::min<size_t>(frameB, frames - 1) * frameFloats;
    uint8_t* out = buffer->Lock(0, count);
    const uint32_t uv = UvOffset(*buffer);
    for (uint32_t v = 0; v < count; ++v) {
        float r[kVertexFrameFloats];
        // Texture coordinates, normal and position are all blended the same way. Blended normals
        // are not brought back to unit length here; Render has the device normalize them for lit
        // models.
        for (uint32_t k = 0; k < kVertexFrameFloats; ++k)
            r[k] = a[size_t(v) * kVertexFrameFloats + k] * (1.0f - t) + b[size_t(v) * kVertexFrameFloats + k] * t;
        uint8_t* vertex = out + size_t(v) * buffer->vertexSize;
        std::memcpy(vertex + uv, r, 8);
        std::memcpy(vertex + kNormalOffset, r + 2, 12);
        std::memcpy(vertex + kPositionOffset, r + 5, 12);
    }
    buffer->Unlock();
}

void Model::DeformSkin()
{
    VertexBuffer* buffer = GetSourceVertexBuffer();
    if (buffer == nullptr || !skeleton)
        return;
    // Vertices without skin data keep what the buffer already holds.
    const uint32_t count = std::min<uint32_t>(buffer->vertexCount, uint32_t(skinnedVertices.size()));
    uint8_t* out = buffer->Lock(0, buffer->vertexCount);
    for (uint32_t v = 0; v < count; ++v) {
        const SkinVertex& skin = skinnedVertices[v];
        float position[3] = {0, 0, 0};
        float normal[3] = {0, 0, 0};
        // The stored count is limited to the size of the influences array before it is used as a
        // loop bound.
        const uint32_t influences = std::min<uint32_t>(skin.influenceCount, kMaxInfluences);
        for (uint32_t i = 0; i < influences; ++i) {
            const SkinInfluence& influence = skin.influences[i];
            // An influence naming a bone outside the skeleton adds nothing, and a vertex left with
            // no influence ends at the origin.
            if (influence.bone >= skeleton->boneCount)
                continue;
            const Bone& bone = skeleton->bones[influence.bone];
            const float* pm = bone.positionMatrix.m;
            const float* nm = bone.normalMatrix.m;
            const float* p = influence.position;
            const float* n = influence.normal;
            const float w = influence.weight;
            for (int row = 0; row < 3; ++row) {
                // Each influence carries its own position and normal for its bone, and the
                // transformed results are summed by weight. Nothing divides by the total, so the
                // weights must add up to 1 to keep the vertex's scale. The matrix has its
                // translation in the fourth element of each row.
                position[row] += w * (pm[row * 4] * p[0] + pm[row * 4 + 1] * p[1] + pm[row * 4 + 2] * p[2] +
                                      pm[row * 4 + 3]);
                // Normals are directions: the normal matrix's translation
                // (from the pivot) does not move them.
                normal[row] += w * (nm[row * 4] * n[0] + nm[row * 4 + 1] * n[1] + nm[row * 4 + 2] * n[2]);
            }
        }
        uint8_t* vertex = out + size_t(v) * buffer->vertexSize;
        std::memcpy(vertex + kPositionOffset, position, 12);
        std::memcpy(vertex + kNormalOffset, normal, 12);
    }
    buffer->Unlock();
}

void Model::Render()
{
    if (!(flags & ModelShown))
        return;
    // A callback may draw something other than the model's triangles, so it is called even when
    // Update found none visible.
    if (visibleTriangles == 0 && drawCallback == nullptr)
        return;
    RenderSystem* rs = RenderSystem::instance;
    if (rs == nullptr)
        return;
    // A shader with more layers than the device has texture units cannot be shown in one pass, so
    // the model is left out entirely.
    if (shader != nullptr && shader->layers.size() > rs->textureUnits)
        return;
    if ((flags & ModelStencil) && !rs->stencilPresent)
        return;

    const bool zBiased = (flags & ModelZBiased) != 0;
    if (CameraManager* cameras = CameraManager::instance; cameras != nullptr && camera != nullptr) {
        // The camera is applied again only when the camera or the bias mode differs from the last
        // one applied. Drawing models that share both one after another saves these calls.
        if (cameras->lastAppliedCamera != camera || cameras->lastAppliedZBiased != zBiased) {
            cameras->lastAppliedCamera = camera;
            cameras->lastAppliedZBiased = zBiased;
            if (zBiased)
                camera->ApplyZBiased();
            else
                camera->Apply();
        }
    }

    const bool lit = (flags & ModelLit) != 0;
    // With a light manager, a lit model leaves lighting to ApplyLights. Otherwise the plain
    // lighting switch is set through the cache.
    if (lit && LightManager::instance) {
        LightManager::instance->ApplyLights(true);
    } else if (rs->force || rs->lighting != lit) {
        rs->lighting = lit;
        rs->UpdateLighting();
    }
    // Scaling in the world matrix and linear blending both change the length of normals, which
    // would distort lighting, so normalizing follows the lit flag.
    if (rs->force || rs->normalizeNormals != lit) {
        rs->normalizeNormals = lit;
        rs->UpdateNormalizeNormals();
    }

    const Matrix4 world = GetWorldMatrix();
    if (rs->force || !MatricesEqual(rs->worldMatrix, world)) {
        rs->worldMatrix = world;
        rs->UpdateWorldMatrix();
    }

    const bool depthTest = (flags & ModelDepthTest) != 0;
    // This flag is negative: depth writing stays on unless the model asks for it to be off.
    const bool depthWrite = (flags & ModelNoDepthWrite) == 0;
    const bool stencil = (flags & ModelStencil) != 0;
    if (rs->force || rs->depthTest != depthTest) {
        rs->depthTest = depthTest;
        rs->UpdateZ();
    }
    if (rs->force || rs->depthWrite != depthWrite) {
        rs->depthWrite = depthWrite;
        rs->UpdateZWrite();
    }
    if (rs->force || rs->stencilTest != stencil) {
        rs->stencilTest = stencil;
        rs->UpdateStencil();
    }

    const bool twoSided = (flags & ModelTwoSided) != 0;
    const int passes = twoSided ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        int32_t cull = 0;
        // Two-sided models are drawn twice with opposite culling, so each pass shows the faces the
        // other drops. Other models use 1 for the clockwise flag, 2 for the counter-clockwise one
        // and 0 with neither.
        if (twoSided)
            cull = pass == 0 ? 2 : 1;
        else if (flags & ModelCullClockwise)
            cull = 1;
        else if (flags & ModelCullCounterClockwise)
            cull = 2;
        if (rs->force || rs->cullMode != cull) {
            rs->cullMode = cull;
            rs->UpdateCullMode();
        }
        if (shader != nullptr)
            shader->Apply();
        if (drawCallback != nullptr) {
            // The callback replaces the model's own draw call and runs once per pass, so twice for
            // a two-sided model.
            drawCallback(this, userData);
        } else if (indexBuffer && vertexBuffer) {
            // Primitive type, buffers and count must come from the same source: with a clip region
            // all of them describe the clipped mesh.
            rs->DrawIndexedPrimitive(clipRegion ? clippedStrip : strip, indexBuffer.get(), vertexBuffer.get(),
                                     triangleCount);
        }
    }
}

} // namespace VelkorEngine
