#pragma once
// Live emitters: emission, simulation and drawing of particles.
#include "particles/library/EmberFile.h"
#include "particles/library/Runtime.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace EmberParticles {

class CEmberParticleEmitter;
struct LayerState;

// One particle. The record spans five cache lines, grouped by the passes
// that read them, so that each pass walking a layer's list pulls in only the
// lines it needs: the list links and the values every pass reads (line 0),
// movement (1), the base values of ageing (2), drawing (3), and what is
// rarely touched (4).
struct alignas(64) Particle {
    // Line 0.
    Particle* newer;
    Particle* older;
    float position[3];
    float rotation;
    // Current values, refreshed on every ageing step.
    float width, height, opacity;
    float speed, forceInfluence, noise;
    float scale;
    bool alive : 1;
    bool colorChosen : 1;
    bool hasDrawnTurn : 1;
    bool hasSubEmitters : 1; // subEmitters is not empty
    bool hasMesh : 1;        // mesh is set

    // Line 1.
    float direction[3];
    float noisePhase;
    float spinSpeed, meshSpinSpeed, orbitSpeed, attraction;
    float meshAngle;
    float centre[3];   // the emitter position at birth
    float relative[3]; // position relative to the emitter at birth

    // Line 2: base values fixed at birth.
    // The alignment is given to the first field alone: on a declaration of
    // several fields it would put every one of them on a line of its own.
    alignas(64) float birthTick;
    float life, baseSpeed, baseSpin, baseMeshSpin, baseNoise, baseWidth, baseHeight, baseWeight, baseForceInfluence,
        baseOrbitSpeed, baseAttraction, baseOpacity;
    uint32_t startFrame;
    const MeshListEntry* mesh;

    // Line 3.
    alignas(64) LayerState* owner;
    uint32_t frame;
    // The cosine and sine of the rotation the quad was last drawn at; a
    // particle that does not spin keeps its rotation, and drawing it again
    // reuses them.
    float drawnRotation, drawnCos, drawnSin;
    float colorBlend;
    float gradientColor[4];
    float emitterColor[4];

    // Line 4.
    alignas(64) std::vector<std::pair<float, CEmberParticleEmitter*>> subEmitters; // start time, owned emitter
    float meshAxis[3];
    float meshScale;
};

// Five lines, as laid out above.
static_assert(sizeof(Particle) == 5 * 64, "a particle record spans five cache lines");

enum ParticleLines : uint32_t {
    kLinksLine = 1, kMoveLine = 2, kBaseLine = 4, kDrawLine = 8, kRareLine = 16
};

// Asks for the chosen cache lines of the next record of a walk, and of the
// record ten steps further along the same address stride (far enough ahead
// for a walk of a few nanoseconds a record to find it arrived). The records of
// a layer's list mostly lie one after another (a layer reuses its own dead
// records), so the guess is mostly right; a prefetch of a wrong address
// costs nothing more than the request.
template <uint32_t Lines> inline void PrefetchParticle(const Particle* current, const Particle* next)
{
    if (next == nullptr)
        return;
    const char* bytes = reinterpret_cast<const char*>(next);
    const std::ptrdiff_t stride = bytes - reinterpret_cast<const char*>(current);
    const char* ahead = bytes + 10 * stride;
    for (uint32_t line = 0; line < 5; ++line)
        if (Lines & (1u << line)) {
            __builtin_prefetch(bytes + 64 * line);
            __builtin_prefetch(ahead + 64 * line);
        }
}

struct LayerState {
    Layer* layer = nullptr;
    CEmberParticleEmitter* emitter = nullptr;
    bool emittedOnce = false;
    float carry = 0.0f;
    uint32_t count = 0;
    Particle* newest = nullptr;
    Particle* oldest = nullptr;
    // Records of this layer's dead particles, kept for its next births: a
    // layer that reuses its own records keeps its list in the order of their
    // addresses, where records shared with other layers scatter it over time.
    void* spare = nullptr;
    uint32_t spareCount = 0;
    // The frame selected for drawing.
    float uStart = 0, vStart = 0, uEnd = 1, vEnd = 1;
    float baseWidth = 64, baseHeight = 64;
    float pivotX = 0, pivotY = 0;
    // Orientation of 3-D quads.
    bool hasFacing = false;
    float facing[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// A copy of what one particle is at the moment, read through its emitter:
// callers see a layer's particles in this form, never the records the
// emitter keeps them in.
struct ParticleInfo {
    float position[3];
    float direction[3];
    float rotation;
    float width, height, opacity, speed;
    bool alive;
    // The emitters attached to the particle, in the order they were attached
    // (owned by the particle; they live as long as it does).
    std::vector<CEmberParticleEmitter*> subEmitters;
};

// Exact integral of the library's one-dimensional gradient noise from the
// smaller to the larger bound.
float NoiseIntegral(float a, float b);
// The noise itself at x (already shifted), for tests.
float NoiseValue(double x);

class CEmberParticleEmitter : public IEmberParticleEmitter {
public:
    // Most particles one layer may add in one step; a file asking for more
    // (rates beyond any effect) is held to it rather than exhausting memory.
    static constexpr uint32_t kMaxBirthsPerStep = 65536;
    // Spare records a layer keeps at most; more go back to the shared pool.
    static constexpr uint32_t kMaxSpareRecords = 512;
    // Records the shared pool adds at a time.
    static constexpr uint32_t kPoolBlockRecords = 1024;

    CEmberParticleEmitter(CEmberParticleEmitterPrototype& prototype, CEmberParticleEmitter* parent);
    ~CEmberParticleEmitter() override;
    CEmberParticleEmitter(const CEmberParticleEmitter&) = delete;
    CEmberParticleEmitter& operator=(const CEmberParticleEmitter&) = delete;

    void Reset() override;
    int32_t RenderRange(int32_t count, bool randomSubset) override;
    int32_t Render() override;
    void MoveAndEmit(float time, float step, float x, float y, float z, bool emit) override;
    void Emit(float time, float step) override;
    void UpdateParticles(float time, float step) override;
    bool Is3D() override;
    const char* GetName() override { return prototype.name.c_str(); }
    void SetRotation(const float* matrix3x4) override;
    void SetTransform(const float* matrix3x4) override;
    void SetForce(float x, float y, float z) override;
    void GetForce(float& x, float& y, float& z) override;
    void SetColor(float r, float g, float b, float a) override;
    void GetColor(float& r, float& g, float& b, float& a) override;
    void SetTint(float r, float g, float b, float a) override;
    void GetTint(float& r, float& g, float& b, float& a) override;
    bool HasParticles() override;
    uint32_t GetParticleCount() override;
    void AddDeflector(IEmberDeflector* deflector) override;
    void SetOffset(float x, float y, float z) override;
    void GetOffset(float& x, float& y, float& z) override;
    void SetScale(float value) override { scale = value; }
    float GetScale() override { return scale; }
    void SetEmitCallback(EmitCallback callback, void* userData) override;
    void SetUserData(uint32_t value) override { userValue = value; }
    uint32_t GetUserData() override { return userValue; }
    float GetReportedValue() override { return prototype.reportedValue; }
    bool HasLoopingLayer() override { return prototype.HasLoopingLayer(); }
    virtual const float* GetOffsetVector() { return offset; }
    virtual uint32_t GetTicksPerSecond() { return 50; }

    // Draws several emitters of one prototype, layer by layer, as one list.
    static int32_t RenderList(const std::vector<IEmberParticleEmitter*>& emitters);
    static CParticlePool& ParticlePool();

    const std::vector<LayerState>& GetLayerStates() const { return layerStates; }
    // The particles of one layer (alive, and dead ones kept for their
    // sub-emitters), newest first; none for a layer index out of range.
    std::vector<ParticleInfo> GetParticles(std::size_t layer) const;
    CEmberParticleEmitter* GetParent() const { return parent; }
    bool IsEmissionOn() const { return emissionOn; }
    const float* GetPosition() const { return position; }

    CEmberParticleEmitterPrototype& prototype;

private:
    friend class CEmberRenderer;

    CEmberParticleEmitter* TopLevel();
    void BuildOrientation();
    void BuildFacing(LayerState& state);
    void EmitLayer(LayerState& state, float time, float ticks, float step, bool emit);
    void AgeLayer(LayerState& state, float time, float ticks, float step);
    Particle* NewParticle(LayerState& state, uint32_t point, float time, float ticks, const float* values);
    void PlaceParticle(Particle& particle, const LayerState& state, uint32_t point, const float* values);
    void FreeParticle(LayerState& state, Particle* particle);
    // What one pass of UpdateParticles shares between its particles.
    struct MoveContext {
        bool threeD = false;
        bool deflect = false;
        bool hasTurn = false;
        float turnAngle = 0.0f, turnCos = 1.0f, turnSin = 0.0f;
        // Copies of what the particles' stores could otherwise alias.
        float force[3] = {0, 0, 0};
        float noiseTime = 0.0f; // the pass's time on the noise's axis
        float noiseSpan = 0.0f; // the step's length on it
        const void* noiseTables = nullptr;
    };
    void MoveParticle(const LayerState& state, Particle& particle, float time, float step, MoveContext& context);

    // The file is reached through the prototype.
    CEmberParticleLibrary* library;
    float position[3] = {0, 0, 0};
    bool emitFlag = true;
    float color[4];
    float tint[4] = {1, 1, 1, 1};
    float force[3];
    float offset[3] = {0, 0, 0};
    float scale = 1.0f;
    float rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float transform[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    bool transformIsIdentity = true;
    float directionVector[3] = {0, 0, 0};
    float orientation[3][3] = {};
    float multipliers[EmitterCurveCount] = {};
    CEmberParticleEmitter* parent;
    bool emissionOn = true;
    std::vector<IEmberDeflector*> deflectors;
    EmitCallback emitCallback = nullptr;
    void* emitUserData = nullptr;
    uint32_t userValue = 0;
    std::vector<LayerState> layerStates;
};

} // namespace EmberParticles
