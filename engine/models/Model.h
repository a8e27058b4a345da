#pragma once
// Everything the engine draws: a mesh (vertex and index buffers) with a
// shader, a camera, a transform and a bounding box. A model is animated by
// whole-vertex frames or by a skeleton with skinned vertices, both driven by
// its animation control; it may be clipped against a clip region, and it may
// draw itself through a callback instead of its buffers.
//
// Models come from model files (with an optional material file of the same
// name and the extension "srf"), from vertex data filled by their creator,
// as a copy of another model, or as a box between two corners.
#include "engine/animation/Skeleton.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {

class AnimationControl;
class Camera;
class ClipRegion;
class FileBinary;
class IndexBuffer;
class Shader;
class ShaderDescriptor;
class VertexBuffer;
struct ModelFileContents;

// The one flag word of a model.
enum ModelFlags : uint32_t {
    ModelStatic = 0x1,         // the file holds the vertices once
    ModelVertexAnimated = 0x2, // every frame's vertices and a box per frame
    ModelSkeletal = 0x4,       // skeleton, keyframes and skinned vertices
    ModelTriangleList = 0x8,   // without it the indices form a strip
    ModelColor = 0x20,         // 36-byte vertices with a packed colour
    ModelLit = 0x40,
    ModelDepthTest = 0x80,
    ModelOpaque = 0x200,     // opaque draw list (excludes 0x400)
    ModelBlended = 0x400,    // blended draw list (excludes 0x200)
    ModelFixedDepth = 0x800, // the owner sets the sort depth
    ModelZBiased = 0x1000,   // drawn with the camera's z-biased projection
    ModelCullClockwise = 0x2000,
    ModelTwoSided = 0x4000, // drawn twice: counter-clockwise culled, then clockwise
    ModelShown = 0x40000,   // updated, counted and drawn
    ModelNoDepthWrite = 0x80000,
    ModelDynamicIndices = 0x100000,
    ModelDynamicVertices = 0x200000, // added to every model without 0x1
    ModelCullCounterClockwise = 0x400000,
    ModelStencil = 0x800000,    // drawn only when the device has a stencil buffer
    ModelFileScale = 0x1000000, // the file holds an x and y scale
};

constexpr uint32_t kModelCullFlags = ModelCullClockwise | ModelTwoSided | ModelCullCounterClockwise;
constexpr uint32_t kModelListFlags = ModelOpaque | ModelBlended;
// The most influences a skinned vertex holds.
constexpr uint32_t kMaxInfluences = 4;

struct SkinInfluence {
    uint16_t bone = 0;
    float weight = 0.0f;
    float position[3] = {0, 0, 0}; // in bone space
    float normal[3] = {0, 0, 0};   // in bone space
};

struct SkinVertex {
    uint16_t influenceCount = 0;
    SkinInfluence influences[kMaxInfluences];
};

// Floats per vertex-frame record: u, v, nx, ny, nz, x, y, z.
constexpr uint32_t kVertexFrameFloats = 8;

class Model;
using ModelDrawCallback = void (*)(Model* model, void* userData);

class Model {
public:
    // Reads a model file through the file manager. File problems are logged
    // and raised as Error with the file's message.
    Model(const std::string& path, uint32_t extraFlags, bool texturesOnFirstUse);
    // A model over contents already read (the reader's result); `path` names
    // the companion material file. Used by the path constructor.
    Model(const ModelFileContents& contents, const std::string& path, uint32_t extraFlags, bool texturesOnFirstUse);
    // An empty mesh of the given size for the creator to fill. Without a
    // descriptor the shader comes from an empty description; camera null is
    // the default camera.
    Model(uint32_t flags, uint32_t vertexCount, uint32_t indexCount, const ShaderDescriptor* descriptor,
          Camera* camera, bool texturesOnFirstUse, bool staticShader);
    // A copy of `source` (unclipped, from its drawn buffers), drawn with
    // `camera` (else the source's camera, else the default camera).
    Model(const Model& source, Camera* camera, uint32_t extraFlags);
    // The box between two corners: 24 vertices, 36 indices, lit, opaque.
    Model(const Vector3& minimum, const Vector3& maximum, uint32_t extraFlags);
    virtual ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // A private copy (same camera, no extra flags), not registered; the
    // caller owns it.
    std::unique_ptr<Model> Clone() const;

    // Per frame: animation, bounds, culling against the camera, depth, and
    // the deformation and clipping of the vertices.
    void Update(bool cull);
    // Draws the model with its camera, lighting, states and shader.
    void Render();

    // ORs the flags in; a newly given list flag clears the other one, a
    // newly given cull flag clears the other two.
    void SetFlags(uint32_t newFlags);
    // Clears the given flags (showing and hiding a model).
    void ClearFlags(uint32_t clearedFlags) { flags &= ~clearedFlags; }
    bool HasFlags(uint32_t tested) const { return (flags & tested) == tested; }

    // The shader manager's shader for the descriptor (mode 0) replaces the
    // current one, which is released.
    void SetShader(const ShaderDescriptor& descriptor);
    // A clone of the shader replaces the current one, which is released.
    void SetShaderCopy(const Shader* source);
    // With a region the drawn buffers become the sources and the drawn ones
    // stay empty until the next Update clips; null restores the sources.
    // The region is not owned.
    void SetClipRegion(ClipRegion* region);

    // The source index buffer while clipped, else the drawn one.
    IndexBuffer* GetIndexBuffer() const;
    // The drawn vertex buffer (the clipped one while a clip region is set).
    VertexBuffer* GetVertexBuffer() const { return vertexBuffer.get(); }
    // The source vertex buffer while clipped, else the drawn one: the
    // buffer whose vertices the owner writes.
    VertexBuffer* GetSourceVertexBuffer() const;
    // Alpha of the first vertex's colour; 1 without colours.
    float GetAlpha() const;
    // Multiplies u and v of every vertex (and every vertex-frame record).
    void ScaleTextureCoords(float su, float sv);
    // The local box of the vertices that the used indices reach, then
    // updated untransformed.
    void ComputeBoundingBox(BoundingBox& box) const;
    // scale matrix x transform (x the camera's model matrix when in use).
    Matrix4 GetWorldMatrix() const;
    void UpdateTriangleCount();

    // Plain accessors of the owner-set state.
    void SetTransform(const Matrix4& matrix) { transform = matrix; }
    const Matrix4& GetTransform() const { return transform; }
    void SetCamera(Camera* newCamera);
    Camera* GetCamera() const { return camera; }
    void SetDepth(float value) { depth = value; }
    float GetDepth() const { return depth; }
    void SetDepthBias(float value) { depthBias = value; }
    float GetDepthBias() const { return depthBias; }
    void SetDrawCallback(ModelDrawCallback callback, void* data)
    {
        drawCallback = callback;
        userData = data;
    }
    void SetDeform(bool on) { deform = on; }
    Shader* GetShader() const { return shader; }
    AnimationControl* GetAnimationControl() const { return animationControl.get(); }
    Skeleton* GetSkeleton() const { return skeleton.get(); }
    const BoundingBox& GetBoundingBox() const { return boundingBox; }
    uint32_t GetFlags() const { return flags; }
    // The sort key of the per-frame sort: depth + depth bias.
    float SortKey() const { return depth + depthBias; }
    // The next number in the order models are made in (from 1).
    static uint64_t NextCreationNumber();

    ModelDrawCallback drawCallback = nullptr;
    void* userData = nullptr;
    uint32_t flags = 0;
    bool strip = true;
    std::unique_ptr<IndexBuffer> indexBuffer;
    std::unique_ptr<VertexBuffer> vertexBuffer;
    std::unique_ptr<AnimationControl> animationControl;
    std::unique_ptr<IndexBuffer> sourceIndexBuffer;
    std::unique_ptr<VertexBuffer> sourceVertexBuffer;
    Shader* shader = nullptr;
    std::vector<SkinVertex> skinnedVertices;
    std::vector<float> vertexFrames;
    std::unique_ptr<Skeleton> skeleton;
    std::vector<Keyframe> keyframes;
    Camera* camera = nullptr;
    ClipRegion* clipRegion = nullptr;
    bool clippedStrip = false;
    Matrix4 transform;
    Matrix4 scaleMatrix;
    std::vector<BoundingBox> frameBoxes;
    BoundingBox boundingBox;
    uint32_t triangleCount = 0;
    uint32_t visibleTriangles = 0;
    float depth = 0.0f;
    float depthBias = 0.0f;
    // Where the model stands in the order models were made: the per-frame
    // sort orders models of equal keys by it, so every run draws them alike.
    uint64_t creationNumber = NextCreationNumber();
    bool deform = true;
    bool blendStateKnown = false;
    uint32_t lastFrameA = 0;
    uint32_t lastFrameB = 0;
    float lastBlend = 0.0f;
    float textureScaleU = 1.0f;
    float textureScaleV = 1.0f;

private:
    void InitFromContents(const ModelFileContents& contents, const std::string& path, uint32_t extraFlags,
                          bool texturesOnFirstUse);
    void DeformVertexFrames(uint32_t frameA, uint32_t frameB, float t);
    void DeformSkin();
};

} // namespace VelkorEngine
