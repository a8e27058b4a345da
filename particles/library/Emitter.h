#pragma once
// Live emitters: emission, simulation and drawing of particles.
#include "particles/library/EmberFile.h"
#include "particles/library/Runtime.h"

#include <cstdint>
#include <utility>
#include <vector>

// The walks over a layer's lanes are made twice, the second for processors
// with 256-bit vectors (chosen when the program loads): the same operations
// (no fused multiply-add is enabled), in the shorter three-operand forms.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define EMBER_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define EMBER_WIDE_CLONES
#endif

namespace EmberParticles {

class CEmberParticleEmitter;
struct LayerState;

// The particles of one layer, one array per value ("lane"), oldest first:
// each walk reads only the lanes it uses, one after another, and
// neighbouring particles share vector lanes. A birth appends; a particle the
// ageing walk frees stays as a hole until the holes are dropped or closed up
// (TrimFreed), always keeping the others in order, so the order of the
// arrays is the order of birth. The arrays' room is a multiple of 64 and
// does not shrink until Reset: the vector walks run over whole groups of
// four, holes and the unused tail included (their values are zero or left
// by freed particles, and what is computed from them is never read back).
struct ParticleLanes {
    // The four-byte values, each an array of `room` elements.
    enum Lane : uint32_t {
        positionX,
        positionY,
        positionZ,
        directionX,
        directionY,
        directionZ,
        rotation,
        // Current values, refreshed on every ageing step.
        width,
        height,
        opacity,
        speed,
        forceInfluence,
        noise,
        spinSpeed,
        meshSpinSpeed,
        orbitSpeed,
        attraction,
        scale,
        noisePhase,
        meshAngle,
        centreX,
        centreY,
        centreZ, // the emitter position at birth
        relativeX,
        relativeY,
        relativeZ, // position relative to the emitter at birth
        // Base values fixed at birth.
        birthTick,
        life,
        baseSpeed,
        baseSpin,
        baseMeshSpin,
        baseNoise,
        baseWidth,
        baseHeight,
        baseWeight,
        baseForceInfluence,
        baseOrbitSpeed,
        baseAttraction,
        baseOpacity,
        // The cosine and sine of the rotation the quad was last drawn at; a
        // particle that does not spin keeps its rotation, and drawing it
        // again reuses them.
        drawnRotation,
        drawnCos,
        drawnSin,
        colorBlend,
        gradientRed,
        gradientGreen,
        gradientBlue,
        gradientAlpha,
        emitterRed,
        emitterGreen,
        emitterBlue,
        emitterAlpha,
        meshAxisX,
        meshAxisY,
        meshAxisZ,
        meshScale,
        // Scratch of one walk: the life fraction of the ageing walk, the
        // noise's displacement factors of the moving walk.
        lifeFraction,
        jitterX,
        jitterY,
        jitterZ,
        FloatLaneCount
    };
    enum WordLane : uint32_t {
        startFrame,
        frame,
        serial,
        WordLaneCount
    };
    enum Flag : uint8_t {
        alive = 1,
        colorChosen = 2,
        hasDrawnTurn = 4,
        hasSubEmitters = 8,
        hasMesh = 16,
        freed = 32 // marked by the ageing walk, removed at its end
    };
    using SubEmitters = std::vector<std::pair<float, CEmberParticleEmitter*>>; // start time, owned emitter

    float* operator[](Lane lane) { return floats[lane].data(); }
    const float* operator[](Lane lane) const { return floats[lane].data(); }
    uint32_t* Words(WordLane lane) { return words[lane].data(); }
    const uint32_t* Words(WordLane lane) const { return words[lane].data(); }

    // The index of a new particle after the newest (all of its values zero,
    // no mesh, no sub-emitters).
    uint32_t Append();
    // After a walk that marked particles freed: the freed ones at either end
    // are dropped at once; the others stay as holes (skipped by every walk)
    // until they make up a quarter of the span, when the particles are moved
    // together, in order.
    void TrimFreed();
    // Moves the particles to the arrays' start, in order, without holes.
    void Compact();
    // Forgets every particle and the arrays' room.
    void Clear();

    // The particles lie in [first, end), holes (freed) included.
    uint32_t first = 0;
    uint32_t end = 0;
    uint32_t holes = 0;
    uint32_t room = 0;
    // Particles not yet given their colour (born since the last ageing).
    uint32_t unchosen = 0;
    std::vector<float> floats[FloatLaneCount];
    std::vector<uint32_t> words[WordLaneCount];
    std::vector<uint8_t> flags;
    std::vector<const MeshListEntry*> mesh;
    std::vector<SubEmitters> subEmitters;
    // Particles that have sub-emitters attached (hasSubEmitters), so that the
    // walks over them are skipped when there are none.
    uint32_t withSubEmitters = 0;

private:
    void Grow(uint32_t newRoom);
};

struct LayerState {
    Layer* layer = nullptr;
    CEmberParticleEmitter* emitter = nullptr;
    bool emittedOnce = false;
    float carry = 0.0f;
    uint32_t count = 0; // particles alive and dead-but-kept (the lanes' span less its holes)
    ParticleLanes particles;
    // Counts the layer's births; a particle keeps its number for life and
    // hands it to the deflectors as its index.
    uint32_t births = 0;
    // The over-life curves that were the constant 1 at the last ageing, one
    // bit each (all at first): a current value whose curve is 1 now and was
    // 1 then equals what birth gave it, and is not written again.
    uint32_t unitCurves = ~0u;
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
// The noise's displacement factors (x, y, z) of `count` particles (an even
// count) with the given noise amounts and phases, as the moving walk
// computes them at noise time `noiseTime` over `span`: with `wide`, by the
// processor's widest form. False when the count is odd (nothing computed),
// or when `wide` was asked for and the processor has no wider form than
// the narrow one.
bool NoiseFactors(const float* noise, const float* phase, float* x, float* y, float* z, uint32_t count,
                  float noiseTime, float span, bool threeD, bool wide);

// The cosines and sines of `count` turns, as drawing takes them: with `wide`,
// four at once by the processor's wide form where it gives std::cos's and
// std::sin's bytes, else by those calls. False when `wide` was asked for
// and the processor has no wide form (nothing computed).
bool TurnCosSin(const float* turns, float* cosines, float* sines, uint32_t count, bool wide);

// Units in the last place on either side of each quarter turn that the
// wide turns' start-up check covers.
inline constexpr int kWideTurnCheckUlps = 4;

// The turns (a multiple of four) that the start-up check of the wide turns
// compares with the C library: turns in every quadrant across the wide
// form's range, and each quarter turn from -160 to 160 quarters with its
// neighbours. The wide form is used only when it gives the library's bytes
// for every one of them it computes.
std::vector<float> WideTurnCheckTurns();

// Whether the wide form gives `cosine`'s and `sine`'s bytes for every turn
// of `turns` that it computes (turns it leaves to the library are not
// compared); false when the processor has no wide form.
bool WideTurnsMatch(const std::vector<float>& turns, float (*cosine)(float), float (*sine)(float));

class CEmberParticleEmitter : public IEmberParticleEmitter {
public:
    // Most particles one layer may add in one step; a file asking for more
    // (rates beyond any effect) is held to it rather than exhausting memory.
    static constexpr uint32_t kMaxBirthsPerStep = 65536;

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
    EMBER_WIDE_CLONES void AgeLayer(LayerState& state, float time, float ticks, float step);
    void NewParticle(LayerState& state, uint32_t point, float time, float ticks, const float* values);
    // A new particle's position, direction and rotation on the emission
    // shape, for emission point `point`.
    void PlaceParticle(float position[3], float direction[3], float& rotation, const LayerState& state,
                       uint32_t point, const float* values);
    // Deletes the sub-emitters of particle i and marks it freed.
    void FreeParticle(LayerState& state, uint32_t i);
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
    EMBER_WIDE_CLONES void MoveLayer(LayerState& state, float time, float step, MoveContext& context);
    void DeflectParticle(LayerState& state, uint32_t i, float time, float step, float velocity[3]);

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
    // The particles whose life ended, found by one ageing walk.
    std::vector<uint32_t> ended;
};

} // namespace EmberParticles
