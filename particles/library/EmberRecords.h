#pragma once
// The records of an effect file as they are held in memory: the embedded
// mesh section, shapes with their frames, and emitter prototypes with their
// layers. Ids read from the file are kept beside the links they resolve to,
// so the writer tool can store the same records again.
#include "particles/library/Curves.h"
#include "particles/library/EmberGraphics.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace CBitmapIO {
struct DecodedImage;
}

namespace EmberParticles {

constexpr uint32_t kEmberMagic = 0x52424D45; // "EMBR"
constexpr uint32_t kEmberOldestVersion = 0x24000;
constexpr uint32_t kEmberNewestVersion = 0x28000;
constexpr uint32_t kMaxMeshChannels = 128;
// Deepest nesting of sub-emitter prototypes a file may hold.
constexpr uint32_t kMaxSubEmitterDepth = 16;

class IEmberShapeHandle;

namespace CEmberAse {

struct Image {
    uint32_t id = 0;
    std::string name;
    std::vector<uint8_t> bytes;
    std::unique_ptr<EmberGraphics::CBitmap> bitmap; // made by CreateTextures
    // The picture decoded while its cost was weighed, until CreateTextures
    // takes it.
    std::shared_ptr<CBitmapIO::DecodedImage> decoded;
};

struct Map {
    std::array<uint32_t, 5> values{};
    uint32_t imageId = 0;
    Image* image = nullptr;
};

struct Material {
    std::array<uint32_t, 14> values{}; // values[0] is the material id
    bool hasFirstMap = false;
    Map firstMap;
    bool hasSecondMap = false;
    Map secondMap;
};

struct Vertex3 {
    float x = 0, y = 0, z = 0;
};
struct TexVertex {
    float u = 0, v = 0;
};
struct Face {
    uint32_t index[3] = {0, 0, 0};
};
struct Channel {
    std::vector<TexVertex> vertices;
    std::vector<Face> faces;
};

class CArchive;

class CObject {
public:
    virtual ~CObject() = default;
    virtual uint32_t GetKind() const = 0;
    virtual void Empty() {}
};

class CGeomObject : public CObject {
public:
    uint32_t GetKind() const override { return 1; }

    uint32_t id = 0;
    std::string name;
    std::array<float, 12> transform{};
    std::vector<Vertex3> vertices;
    std::vector<Face> faces;
    std::vector<Channel> channels;
    uint32_t materialId = 0;
    Material* material = nullptr;
    std::unique_ptr<EmberGraphics::IVertexBuffer2> vertexBuffer;
};

struct MeshReference {
    uint32_t id = 0;
    uint32_t objectId = 0;
    float scale[3] = {1, 1, 1};
    CGeomObject* object = nullptr;
};

struct Section {
    std::vector<std::unique_ptr<Image>> images;
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<std::unique_ptr<CGeomObject>> objects;
    std::vector<std::unique_ptr<MeshReference>> references;
};

} // namespace CEmberAse

struct ShapeFrame {
    ShapeFrame() = default;
    ~ShapeFrame();
    ShapeFrame(ShapeFrame&& other) noexcept;
    ShapeFrame& operator=(ShapeFrame&& other) noexcept;
    ShapeFrame(const ShapeFrame&) = delete;
    ShapeFrame& operator=(const ShapeFrame&) = delete;

    // Deletes the texture if the frame owns it, and forgets it either way.
    void ReleaseTexture();

    EmberGraphics::ITexture* texture = nullptr; // owned unless ownsTexture is false
    bool ownsTexture = true;                    // false for a texture lent by the provider
    std::vector<uint8_t> bytes;
    // The picture decoded while its cost was weighed, until CreateTextures
    // takes it.
    std::shared_ptr<CBitmapIO::DecodedImage> decoded;
    float width = 1.0f;
    float height = 1.0f;
    float uStart = 0.0f, vStart = 0.0f, uEnd = 1.0f, vEnd = 1.0f;
};

struct Shape {
    uint32_t id = 0;
    std::string name;
    bool external = false;   // frames come from the texture provider
    std::string textureName; // for external frames
    std::vector<ShapeFrame> frames;
    uint32_t loopCount = 0; // 0: endless
    float framesPerSecond = 0.0f;
    bool reverse = false;
    bool pingPong = false;
    bool randomStartFrame = false;
    IEmberShapeHandle* providerHandle = nullptr;

    // The frame shown at `age` seconds from start frame `start`.
    uint32_t ShapeFrameAt(float age, uint32_t start) const;
};

struct MeshListEntry {
    uint32_t referenceId = 0;
    uint32_t weight = 0;
    float scale = 1.0f;
    bool randomOrientation = false;
    CEmberAse::MeshReference* reference = nullptr;
};

struct MeshList {
    std::vector<MeshListEntry> entries;
    uint64_t weightSum = 0;

    // The mesh of a new particle with its axis, angle and scale.
    const MeshListEntry* PickMesh(float axis[3], float& angle, float& scale) const;
};

// Curves of an emitter prototype, in file order (the multipliers of its
// layers' values and the placement of new particles).
enum EmitterCurve : uint32_t {
    lifeScale,
    sizeScale,
    numberScale,
    spinScale,
    velocityScale,
    visibilityScale,
    motionRandomScale,
    directionAngle,
    directionSpread,
    weightScale,
    particleScale,
    shapeAngle,
    shapeWidth,
    shapeHeight,
    colorBlend,
    forceInfluenceScale,
    unusedEmitterCurve,
    orbitSpeedScale,
    attractionScale,
    meshSpinScale,
    EmitterCurveCount
};

// Curves of a layer.
enum LayerCurve : uint32_t {
    life,
    size,
    spin,
    velocity,
    number,
    visibility,
    motionRandom,
    lifeVariation,
    sizeVariation,
    numberVariation,
    motionRandomVariation,
    velocityVariation,
    sizeOverLife,
    motionRandomOverLife,
    velocityOverLife,
    spinOverLife,
    sizeY,
    sizeYVariation,
    sizeYOverLife,
    weight,
    weightOverLife,
    weightVariation,
    forceInfluence,
    forceInfluenceVariation,
    forceInfluenceOverLife,
    visibilityOverLife,
    visibilityVariation,
    unusedLayerCurve1,
    unusedLayerCurve2,
    unusedLayerCurve3,
    elevationMin,
    elevationMax,
    orbitSpeed,
    attraction,
    orbitSpeedVariation,
    attractionVariation,
    orbitSpeedOverLife,
    attractionOverLife,
    spinVariation,
    meshSpin,
    meshSpinVariation,
    meshSpinOverLife,
    LayerCurveCount
};

enum ShapeKind : uint32_t {
    ShapePoint = 0,
    ShapeLine = 1,
    ShapeEllipseOutline = 2,
    ShapeEllipseArea = 3,
    ShapeRectangle = 4
};

enum LayerFlags : uint32_t {
    LayerEmitOnce = 1,
    LayerImmortal = 2,
    LayerRandomSpinDirection = 4,
    LayerRandomOrbitDirection = 16,
    LayerSeparateHeight = 32,
};

class CEmberFile;
class CEmberParticleEmitterPrototype;

struct Layer {
    bool hasShape = false;
    uint32_t shapeId = 0;
    Shape* shape = nullptr;
    std::string name;
    bool additive = false;
    uint32_t rotationMode = 0;
    float rotationOffset = 0.0f;
    bool flipHorizontal = false;
    bool flipVertical = false;
    uint32_t flags = 0;
    ColorGradient color;
    std::array<ParamCurve, LayerCurveCount> curves;
    float emitterAttachment = 0.0f;
    bool drawNewestFirst = false;
    std::vector<std::unique_ptr<CEmberParticleEmitterPrototype>> subEmitters;
    int32_t facingMode = 0;
    float tiltX = 0.0f, tiltY = 0.0f, tiltZ = 0.0f;
    MeshList meshes;
    bool sourceAlpha = false;
    int32_t emitOnceCount = 0;
    float pivotX = 0.0f, pivotY = 0.0f;

    CEmberParticleEmitterPrototype* prototype = nullptr;
    CEmberFile* file = nullptr;

    bool EmitOnce() const { return (flags & LayerEmitOnce) != 0; }
    bool Immortal() const { return (flags & LayerImmortal) != 0; }
    bool SeparateHeight() const { return (flags & LayerSeparateHeight) != 0; }
};

} // namespace EmberParticles
