#include "particles/library/Emitter.h"

#include "particles/library/Library.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace EmberParticles {

namespace {

constexpr float kTicksPerSecond = 50.0f;

// Noise tables, built once from the classic generator with a fixed seed.
struct NoiseTables {
    int32_t permutation[512];
    float gradient[512];
    // gradient[permutation[i]], one load per cell, already in the double
    // precision the integrals use (every gradient is a multiple of 1/512,
    // exact in either).
    double permuted[512];

    NoiseTables()
    {
        CClassicRandom random(548485);
        for (int32_t i = 0; i < 512; ++i) {
            permutation[i] = i;
            gradient[i] = static_cast<float>((random.Next() % 1024) - 512) / 512.0f;
        }
        for (int32_t k = 511; k >= 1; --k)
            std::swap(permutation[k], permutation[random.Next() % 512]);
        for (int32_t i = 0; i < 512; ++i)
            permuted[i] = gradient[permutation[i]];
    }

    // The cell's gradient; the table repeats every 512 cells, negative cells
    // included (masking is the non-negative remainder for a power of two).
    double G(int64_t cell) const { return permuted[cell & 511]; }
};

const NoiseTables& Tables()
{
    static const NoiseTables tables;
    return tables;
}

// Integral of the noise over [0, s] of a cell with gradients g0 and g1.
[[gnu::always_inline]] inline double CellIntegral(double g0, double g1, double s)
{
    const double s2 = s * s;
    const double s3 = s2 * s;
    const double s4 = s3 * s;
    const double s5 = s4 * s;
    return g0 * (s2 / 2.0 - 0.75 * s4 + 0.4 * s5) + g1 * (1.25 * s4 - 0.4 * s5 - s3);
}

// CellIntegral for two lengths at once.
typedef double Double2 __attribute__((vector_size(16)));
[[gnu::always_inline]] inline Double2 CellIntegral2(double g0, double g1, Double2 s)
{
    const Double2 s2 = s * s;
    const Double2 s3 = s2 * s;
    const Double2 s4 = s3 * s;
    const Double2 s5 = s4 * s;
    return g0 * (s2 / 2.0 - 0.75 * s4 + 0.4 * s5) + g1 * (1.25 * s4 - 0.4 * s5 - s3);
}

// floor(x) for the shifted noise bounds: a truncation corrected by one below
// zero while the value fits the integer, the library floor beyond. `Fits`:
// the caller has made sure the value fits.
template <bool Fits = false> [[gnu::always_inline]] inline double FloorOf(double x)
{
    if (Fits || (x > -2147483648.0 && x < 2147483648.0)) {
        const double whole = static_cast<double>(static_cast<int64_t>(x));
        return whole > x ? whole - 1.0 : whole;
    }
    return std::floor(x);
}

// The table index of a floored cell. A cell within the integer range is
// converted directly; beyond it (finite bounds up to the float range), only
// its value modulo 512 is converted, which is exact in double precision and
// selects the same table entry, as the table repeats every 512 cells.
template <bool Fits> [[gnu::always_inline]] inline int64_t CellIndex(double cell)
{
    if (Fits || (cell > -2147483648.0 && cell < 2147483648.0))
        return static_cast<int64_t>(cell);
    const double m = std::fmod(cell, 512.0);
    return static_cast<int64_t>(m < 0.0 ? m + 512.0 : m);
}

// The noise integral over [lo, hi] of the already shifted bounds (lo <= hi,
// both finite): the partial first and last cells, and the whole cells
// between them, which telescope to 0.15 (g(first + 1) - g(last)).
template <bool Fits = false>
[[gnu::always_inline]] inline float ShiftedNoiseIntegral(const NoiseTables& tables, float lo, float hi)
{
    const double first = FloorOf<Fits>(static_cast<double>(lo));
    const double last = FloorOf<Fits>(static_cast<double>(hi));
    const int64_t i0 = CellIndex<Fits>(first);
    const int64_t i1 = CellIndex<Fits>(last);
    const double s0 = lo - first;
    const double s1 = hi - last;
    const double g0 = tables.G(i0), g1 = tables.G(i0 + 1);
    if (first == last) {
        // Both ends of one cell, one per lane (the same operations as two
        // separate evaluations).
        const Double2 ends = CellIntegral2(g0, g1, Double2{s1, s0});
        return static_cast<float>(ends[0] - ends[1]);
    }
    double total = 0.0;
    {
        const Double2 ends = CellIntegral2(g0, g1, Double2{1.0, s0});
        total += ends[0] - ends[1];
    }
    if (last > first + 1.0)
        total += 0.15 * (tables.G(i0 + 1) - tables.G(i1));
    {
        const double g0 = tables.G(i1), g1 = tables.G(i1 + 1);
        total += CellIntegral(g0, g1, s1);
    }
    return static_cast<float>(total);
}

// The noise integral between a and b in either order; 0 for bounds that
// are not finite once shifted.
[[gnu::always_inline]] inline float NoiseIntegralWith(const NoiseTables& tables, float a, float b)
{
    const float lo = std::min(a, b) + 10000.0f;
    const float hi = std::max(a, b) + 10000.0f;
    // Bounds that fit the integer range (the usual case) are finite and are
    // floored by truncation: one check instead of four.
    if (std::fabs(lo) < 2147483648.0f && std::fabs(hi) < 2147483648.0f) [[likely]]
        return ShiftedNoiseIntegral<true>(tables, lo, hi);
    if (!std::isfinite(lo) || !std::isfinite(hi))
        return 0.0f;
    return ShiftedNoiseIntegral(tables, lo, hi);
}

void Multiply3(const float a[3][3], const float b[3][3], float out[3][3])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}

} // namespace

float NoiseValue(double x)
{
    const double cell = std::floor(x);
    const double s = x - cell;
    const double f = 3.0 * s * s - 2.0 * s * s * s;
    const NoiseTables& tables = Tables();
    const int64_t index = CellIndex<false>(cell);
    const double g0 = tables.G(index);
    const double g1 = tables.G(index + 1);
    return static_cast<float>(g0 * s * (1.0 - f) + g1 * (s - 1.0) * f);
}

float NoiseIntegral(float a, float b)
{
    // The shifted bounds are single precision, as the motion they drive.
    return NoiseIntegralWith(Tables(), a, b);
}

CParticlePool& CEmberParticleEmitter::ParticlePool()
{
    // Large blocks: a crowd's records lie one after another at one stride,
    // which the walks' prefetching follows, instead of in short runs
    // scattered through the heap.
    static CParticlePool pool(sizeof(Particle), alignof(Particle), kPoolBlockRecords);
    return pool;
}

CEmberParticleEmitter::CEmberParticleEmitter(CEmberParticleEmitterPrototype& source, CEmberParticleEmitter* owner)
    : prototype(source), library(source.library), parent(owner)
{
    std::copy(std::begin(source.color), std::end(source.color), color);
    force[0] = source.forceX;
    force[1] = source.forceY;
    force[2] = source.forceZ;
    layerStates.resize(source.layers.size());
    for (std::size_t i = 0; i < layerStates.size(); ++i) {
        layerStates[i].layer = source.layers[i].get();
        layerStates[i].emitter = this;
        layerStates[i].pivotX = layerStates[i].layer->pivotX;
        layerStates[i].pivotY = layerStates[i].layer->pivotY;
    }
    BuildOrientation();
}

CEmberParticleEmitter::~CEmberParticleEmitter()
{
    Reset();
}

void CEmberParticleEmitter::FreeParticle(LayerState& state, Particle* particle)
{
    if (particle->newer != nullptr)
        particle->newer->older = particle->older;
    else
        state.newest = particle->older;
    if (particle->older != nullptr)
        particle->older->newer = particle->newer;
    else
        state.oldest = particle->newer;
    --state.count;
    for (auto& sub : particle->subEmitters)
        delete sub.second;
    particle->~Particle();
    if (state.spareCount < kMaxSpareRecords) {
        *reinterpret_cast<void**>(particle) = state.spare;
        state.spare = particle;
        ++state.spareCount;
    } else {
        ParticlePool().Give(particle);
    }
}

void CEmberParticleEmitter::Reset()
{
    for (LayerState& state : layerStates) {
        while (state.newest != nullptr)
            FreeParticle(state, state.newest);
        state.carry = 0.0f;
        state.count = 0;
        state.emittedOnce = false;
        while (state.spare != nullptr) {
            void* record = state.spare;
            state.spare = *static_cast<void**>(record);
            ParticlePool().Give(record);
        }
        state.spareCount = 0;
    }
}

void CEmberParticleEmitter::Emit(float time, float step)
{
    MoveAndEmit(time, step, position[0], position[1], position[2], emitFlag);
}

CEmberParticleEmitter* CEmberParticleEmitter::TopLevel()
{
    CEmberParticleEmitter* top = this;
    while (top->parent != nullptr)
        top = top->parent;
    return top;
}

bool CEmberParticleEmitter::Is3D()
{
    return TopLevel()->prototype.ThreeD();
}

void CEmberParticleEmitter::SetRotation(const float* m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation[r][c] = m[r * 4 + c];
    for (LayerState& state : layerStates)
        for (Particle* p = state.newest; p != nullptr; p = p->older)
            for (auto& sub : p->subEmitters)
                sub.second->SetRotation(m);
}

void CEmberParticleEmitter::SetTransform(const float* m)
{
    static const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    transformIsIdentity = true;
    for (int i = 0; i < 12; ++i) {
        transform[i] = m[i];
        if (m[i] != identity[i])
            transformIsIdentity = false;
    }
}

void CEmberParticleEmitter::SetForce(float x, float y, float z)
{
    force[0] = x;
    force[1] = y;
    force[2] = z;
}

void CEmberParticleEmitter::GetForce(float& x, float& y, float& z)
{
    x = force[0];
    y = force[1];
    z = force[2];
}

void CEmberParticleEmitter::SetColor(float r, float g, float b, float a)
{
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void CEmberParticleEmitter::GetColor(float& r, float& g, float& b, float& a)
{
    r = color[0];
    g = color[1];
    b = color[2];
    a = color[3];
}

void CEmberParticleEmitter::SetTint(float r, float g, float b, float a)
{
    tint[0] = r;
    tint[1] = g;
    tint[2] = b;
    tint[3] = a;
}

void CEmberParticleEmitter::GetTint(float& r, float& g, float& b, float& a)
{
    r = tint[0];
    g = tint[1];
    b = tint[2];
    a = tint[3];
}

bool CEmberParticleEmitter::HasParticles()
{
    for (const LayerState& state : layerStates)
        if (state.newest != nullptr)
            return true;
    return false;
}

uint32_t CEmberParticleEmitter::GetParticleCount()
{
    uint32_t total = 0;
    for (const LayerState& state : layerStates) {
        total += state.count;
        for (Particle* p = state.newest; p != nullptr; p = p->older)
            for (auto& sub : p->subEmitters)
                total += sub.second->GetParticleCount();
    }
    return total;
}

std::vector<ParticleInfo> CEmberParticleEmitter::GetParticles(std::size_t layer) const
{
    std::vector<ParticleInfo> particles;
    if (layer >= layerStates.size())
        return particles;
    const LayerState& state = layerStates[layer];
    particles.reserve(state.count);
    for (const Particle* p = state.newest; p != nullptr; p = p->older) {
        ParticleInfo info{};
        std::copy(p->position, p->position + 3, info.position);
        std::copy(p->direction, p->direction + 3, info.direction);
        info.rotation = p->rotation;
        info.width = p->width;
        info.height = p->height;
        info.opacity = p->opacity;
        info.speed = p->speed;
        info.alive = p->alive;
        for (const auto& sub : p->subEmitters)
            info.subEmitters.push_back(sub.second);
        particles.push_back(std::move(info));
    }
    return particles;
}

void CEmberParticleEmitter::AddDeflector(IEmberDeflector* deflector)
{
    if (deflectors.capacity() == 0)
        deflectors.reserve(4);
    else if (deflectors.size() == deflectors.capacity())
        deflectors.reserve(deflectors.capacity() * 2);
    deflectors.push_back(deflector);
}

void CEmberParticleEmitter::SetOffset(float x, float y, float z)
{
    offset[0] = x;
    offset[1] = y;
    offset[2] = z;
}

void CEmberParticleEmitter::GetOffset(float& x, float& y, float& z)
{
    x = offset[0];
    y = offset[1];
    z = offset[2];
}

void CEmberParticleEmitter::SetEmitCallback(EmitCallback callback, void* userData)
{
    emitCallback = callback;
    emitUserData = userData;
}

void CEmberParticleEmitter::BuildOrientation()
{
    float* d = directionVector;
    float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length < 0.0001f) {
        d[0] = 1.0f;
        d[1] = 0.0f;
        d[2] = 0.0f;
        length = 1.0f;
    }
    const float yaw = -std::atan2(d[0], d[1]);
    const float pitch = std::asin(std::clamp(d[2] / length, -1.0f, 1.0f));
    const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    const float rows[3][3] = {{cy, sy, 0.0f}, {sp * sy, -sp * cy, cp}, {cp * sy, -cp * cy, -sp}};
    std::copy(&rows[0][0], &rows[0][0] + 9, &orientation[0][0]);
}

void CEmberParticleEmitter::BuildFacing(LayerState& state)
{
    const Layer& layer = *state.layer;
    const bool tilted = layer.tiltX != 0.0f || layer.tiltY != 0.0f || layer.tiltZ != 0.0f;
    float tilt[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (tilted) {
        const float cx = std::cos(layer.tiltX), sx = std::sin(layer.tiltX);
        const float cy = std::cos(layer.tiltY), sy = std::sin(layer.tiltY);
        const float cz = std::cos(layer.tiltZ), sz = std::sin(layer.tiltZ);
        const float rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, 1}};
        const float ry[3][3] = {{cy, 0, sy}, {0, 1, 0}, {-sy, 0, cy}};
        const float rx[3][3] = {{1, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
        float zy[3][3];
        Multiply3(rz, ry, zy);
        Multiply3(zy, rx, tilt);
    }
    CEmberParticleEmitter* top = TopLevel();
    const float(*chosen)[3] = nullptr;
    if (layer.facingMode == 1)
        chosen = top->rotation;
    else if (layer.facingMode == 2)
        chosen = top->orientation;
    state.hasFacing = tilted || chosen != nullptr;
    if (tilted && chosen != nullptr)
        Multiply3(tilt, chosen, state.facing);
    else if (tilted)
        std::copy(&tilt[0][0], &tilt[0][0] + 9, &state.facing[0][0]);
    else if (chosen != nullptr)
        std::copy(&chosen[0][0], &chosen[0][0] + 9, &state.facing[0][0]);
}

void CEmberParticleEmitter::MoveAndEmit(float time, float step, float x, float y, float z, bool emit)
{
    position[0] = x;
    position[1] = y;
    position[2] = z;
    emitFlag = emit;
    BuildOrientation();
    const float ticks = time * kTicksPerSecond;
    for (uint32_t i = 0; i < EmitterCurveCount; ++i)
        multipliers[i] = prototype.curves[i].Evaluate(ticks);
    for (LayerState& state : layerStates) {
        EmitLayer(state, time, ticks, step, emit);
        AgeLayer(state, time, ticks, step);
    }
}

void CEmberParticleEmitter::EmitLayer(LayerState& state, float time, float ticks, float step, bool emit)
{
    const Layer& layer = *state.layer;
    if (Is3D())
        BuildFacing(state);
    if (!emissionOn || (layer.EmitOnce() && state.emittedOnce))
        return;

    float values[LayerCurveCount];
    for (uint32_t k = 0; k < LayerCurveCount; ++k) {
        if ((k == sizeY || k == sizeYVariation || k == sizeYOverLife) && !layer.SeparateHeight())
            continue;
        values[k] = layer.curves[k].Evaluate(ticks);
    }
    if (!layer.SeparateHeight()) {
        values[sizeY] = values[size];
        values[sizeYVariation] = values[sizeVariation];
    }
    if ((layer.flags & LayerRandomSpinDirection) && values[spin] != 0.0f && (ParticleRandomRaw() & 1))
        values[spin] = -values[spin];
    if ((layer.flags & LayerRandomOrbitDirection) && values[orbitSpeed] != 0.0f && (ParticleRandomRaw() & 1))
        values[orbitSpeed] = -values[orbitSpeed];

    values[life] *= multipliers[lifeScale];
    values[number] *= multipliers[numberScale];
    values[visibility] *= multipliers[visibilityScale];
    values[spin] *= multipliers[spinScale];
    values[meshSpin] *= multipliers[meshSpinScale];
    values[velocity] *= multipliers[velocityScale];
    values[size] *= multipliers[sizeScale];
    values[sizeY] *= multipliers[sizeScale];
    values[weight] *= multipliers[weightScale];
    values[motionRandom] *= multipliers[motionRandomScale];
    values[forceInfluence] *= multipliers[forceInfluenceScale];
    values[orbitSpeed] *= multipliers[orbitSpeedScale];
    values[attraction] *= multipliers[attractionScale];

    int64_t events = 0;
    if (layer.EmitOnce()) {
        events = layer.emitOnceCount;
        state.emittedOnce = true;
    } else {
        float rate = values[number];
        if (values[numberVariation] != 0.0f)
            rate = ApplyVariation(rate, values[numberVariation]);
        const float x = step * rate + state.carry;
        const float whole = std::trunc(x);
        if (!std::isfinite(x)) {
            state.carry = 0.0f;
            return;
        }
        events = whole > static_cast<float>(kMaxBirthsPerStep) ? kMaxBirthsPerStep
                 : whole < 0.0f                                ? 0
                                                               : static_cast<int64_t>(whole);
        state.carry = x - whole;
    }
    if (!emit || (values[life] == 0.0f && values[lifeVariation] == 0.0f) || events <= 0)
        return;

    const uint32_t kind = prototype.shapeKind;
    const bool line = kind == ShapeLine;
    const bool doubled = prototype.reverseDirection && prototype.alternateDirection;
    uint64_t points = 1;
    if (prototype.uniformDistribution && kind != ShapePoint) {
        if (line || kind == ShapeEllipseOutline)
            points = static_cast<uint64_t>(prototype.pointsAcross) * (doubled ? 2 : 1);
        else if (kind == ShapeEllipseArea)
            points = static_cast<uint64_t>(prototype.pointsAcross) * prototype.pointsAlong * (doubled ? 2 : 1);
        else if (kind == ShapeRectangle)
            points = static_cast<uint64_t>(prototype.pointsAcross) * prototype.pointsAlong;
    }
    uint64_t births = 0;
    for (int64_t event = 0; event < events; ++event)
        for (uint64_t point = 0; point < points; ++point) {
            if (++births > kMaxBirthsPerStep)
                return;
            NewParticle(state, static_cast<uint32_t>(point), time, ticks, values);
        }
}

void CEmberParticleEmitter::PlaceParticle(Particle& p, const LayerState& state, uint32_t k, const float* values)
{
    const uint32_t kind = prototype.shapeKind;
    const bool uniform = prototype.uniformDistribution;
    const bool line = kind == ShapeLine;
    const bool ellipse = kind == ShapeEllipseOutline || kind == ShapeEllipseArea;
    const float a0 = multipliers[directionAngle];
    const float spread = multipliers[directionSpread];
    const float r = multipliers[shapeAngle];
    const float w = multipliers[shapeWidth];
    const float h = multipliers[shapeHeight];
    const uint32_t across = prototype.pointsAcross;
    const uint32_t along = prototype.pointsAlong;

    bool reversed = false;
    if ((line || ellipse) && prototype.reverseDirection) {
        if (prototype.alternateDirection) {
            if (uniform) {
                reversed = (k & 1) != 0;
                k /= 2;
            } else {
                reversed = (ShapeRandomRaw() & 1) != 0;
            }
        } else {
            reversed = true;
        }
    }

    float e = a0 + ShapeRandomSigned() * spread * 0.5f;
    p.position[0] = position[0];
    p.position[1] = position[1];
    p.position[2] = position[2];
    const float cr = std::cos(r), sr = std::sin(r);
    if (line) {
        const float t = uniform ? (across > 1 ? static_cast<float>(k) / static_cast<float>(across - 1) : 0.0f)
                                : ShapeRandomUnit();
        p.position[0] += (t - 0.5f) * w * cr;
        p.position[1] += (t - 0.5f) * w * sr;
        e += r + 1.57075f;
    } else if (kind == ShapeRectangle) {
        float t, q;
        if (uniform) {
            const uint32_t column = across > 0 ? k % across : 0;
            const uint32_t row = across > 0 ? k / across : 0;
            t = across >= 2 ? static_cast<float>(column) / static_cast<float>(across - 1) : 0.0f;
            q = along >= 2 ? static_cast<float>(row) / static_cast<float>(along - 1) : 0.0f;
        } else {
            t = ShapeRandomUnit();
            q = ShapeRandomUnit();
        }
        const float ox = (t - 0.5f) * w;
        const float oy = (q - 0.5f) * h;
        p.position[0] += ox * cr - oy * sr;
        p.position[1] += ox * sr + oy * cr;
        e += r + 1.57075f;
    } else if (ellipse) {
        const float t = uniform ? (across > 0 ? static_cast<float>(k) / static_cast<float>(across) : 0.0f)
                                : ShapeRandomUnit();
        const float g = t * 6.283f;
        float rx = w * 0.5f;
        float ry = h * 0.5f;
        if (kind == ShapeEllipseArea) {
            const float factor =
                uniform ? (along > 0 ? static_cast<float>((across > 0 ? k / across : 0) + 1) / static_cast<float>(along)
                                     : 0.0f)
                        : std::sqrt(ShapeRandomUnit());
            rx *= factor;
            ry *= factor;
        }
        const float ox = rx * std::cos(g);
        const float oy = ry * std::sin(g);
        p.position[0] += ox * cr - oy * sr;
        p.position[1] += ox * sr + oy * cr;
        e += g + r;
    }

    if (Is3D()) {
        const float lo = std::min(values[elevationMin], values[elevationMax]);
        const float hi = std::max(values[elevationMin], values[elevationMax]);
        const float el = 3.1415f - (lo + ShapeRandomUnit() * (hi - lo));
        p.direction[0] = std::cos(e) * std::sin(el);
        p.direction[1] = std::sin(e) * std::sin(el);
        p.direction[2] = -std::cos(el);
    } else {
        p.direction[0] = std::cos(e);
        p.direction[1] = std::sin(e);
        p.direction[2] = 0.0f;
    }
    if (reversed)
        for (float& d : p.direction)
            d = -d;

    const Layer& layer = *state.layer;
    if (layer.rotationMode == 0)
        p.rotation = e + layer.rotationOffset * 0.0174533f;
    else if (layer.rotationMode == 1)
        p.rotation = ParticleRandomAngle();
    else
        p.rotation = layer.rotationOffset * 0.0174533f;
}

Particle* CEmberParticleEmitter::NewParticle(LayerState& state, uint32_t point, float time, float ticks,
                                             const float* values)
{
    const Layer& layer = *state.layer;
    void* record = state.spare;
    if (record != nullptr) {
        state.spare = *static_cast<void**>(record);
        --state.spareCount;
    } else {
        record = ParticlePool().Take();
    }
    auto* p = new (record) Particle();
    p->owner = &state;
    p->newer = nullptr;
    p->older = state.newest;
    if (state.newest != nullptr)
        state.newest->newer = p;
    else
        state.oldest = p;
    state.newest = p;
    ++state.count;

    PlaceParticle(*p, state, point, values);
    for (int i = 0; i < 3; ++i)
        p->centre[i] = position[i];
    if (emitCallback != nullptr) {
        EmitRecord record{{p->position[0], p->position[1], p->position[2], p->direction[0], p->direction[1],
                           p->direction[2], p->rotation, p->centre[0], p->centre[1], p->centre[2]}};
        emitCallback(&record, emitUserData);
        for (int i = 0; i < 3; ++i) {
            p->position[i] = record.values[i];
            p->direction[i] = record.values[3 + i];
            p->centre[i] = record.values[7 + i];
        }
        p->rotation = record.values[6];
    }
    for (int i = 0; i < 3; ++i)
        p->relative[i] = p->position[i] - position[i];
    p->scale = multipliers[particleScale];
    p->noisePhase = static_cast<float>(ParticleRandomRaw() & 0x7FFF) * 0.1432f;
    std::copy(color, color + 4, p->emitterColor);
    p->colorBlend = multipliers[colorBlend];
    p->alive = true;
    p->colorChosen = false;
    p->hasDrawnTurn = false;

    auto vary = [](float value, float variation) {
        return variation != 0.0f ? ApplyVariation(value, variation) : value;
    };
    p->life = vary(values[life], values[lifeVariation]);
    p->baseSpeed = vary(values[velocity], values[velocityVariation]);
    p->baseSpin = vary(values[spin], values[spinVariation]);
    p->baseMeshSpin = vary(values[meshSpin], values[meshSpinVariation]);
    p->baseWidth = vary(values[size], values[sizeVariation]);
    p->baseHeight = layer.SeparateHeight() ? vary(values[sizeY], values[sizeYVariation]) : p->baseWidth;
    p->baseWeight = vary(values[weight], values[weightVariation]);
    p->baseNoise = vary(values[motionRandom], values[motionRandomVariation]);
    p->baseForceInfluence = vary(values[forceInfluence], values[forceInfluenceVariation]);
    p->baseOrbitSpeed = vary(values[orbitSpeed], values[orbitSpeedVariation]);
    p->baseAttraction = vary(values[attraction], values[attractionVariation]);
    p->baseOpacity = values[visibilityVariation] != 0.0f
                         ? (1.0f - ParticleRandomUnit() * values[visibilityVariation]) * values[visibility]
                         : values[visibility];
    p->birthTick = ticks;

    p->speed = p->baseSpeed;
    p->width = p->baseWidth * p->scale;
    p->height = p->baseHeight * p->scale;
    p->spinSpeed = p->baseSpin;
    p->meshSpinSpeed = p->baseMeshSpin;
    p->noise = p->baseNoise;
    p->forceInfluence = p->baseForceInfluence;
    p->orbitSpeed = p->baseOrbitSpeed;
    p->attraction = p->baseAttraction;
    p->opacity = p->baseOpacity;
    std::fill(p->gradientColor, p->gradientColor + 4, 1.0f);

    p->mesh = layer.meshes.PickMesh(p->meshAxis, p->meshAngle, p->meshScale);
    p->hasMesh = p->mesh != nullptr;
    const Shape* shape = layer.shape;
    p->startFrame = shape != nullptr && !shape->frames.empty() && shape->randomStartFrame
                        ? ParticleRandomRaw() % static_cast<uint32_t>(shape->frames.size())
                        : 0;
    p->frame = p->startFrame;

    for (auto& sub : layer.subEmitters)
        if (sub->subEmitterTrigger == 0)
            p->subEmitters.emplace_back(time, new CEmberParticleEmitter(*sub, this));
    p->hasSubEmitters = !p->subEmitters.empty();
    return p;
}

namespace {

// A curve read once per walk: a curve of at most one key is a constant, one
// of two keys (most of the rest) is interpolated here as the curve itself
// does, a longer one by the curve.
struct HoistedCurve {
    explicit HoistedCurve(const ParamCurve& source)
        : curve(&source), keys(source.keys.size()), smooth(source.smooth),
          value(source.keys.empty() ? 0.0f : source.keys.begin()->value)
    {
        if (keys == 2) {
            const CurveKey& a = source.keys[0];
            const CurveKey& b = source.keys[1];
            t0 = a.time;
            t1 = b.time;
            v1 = b.value;
            span = b.time - a.time;
            rise = b.value - a.value;
        }
    }
    float At(float x) const
    {
        if (keys <= 1)
            return value;
        if (keys != 2)
            return curve->Evaluate(x);
        if (x <= t0)
            return value;
        if (x >= t1)
            return v1;
        float t = x - t0;
        if (span != 1.0f)
            t = span != 0.0f ? t / span : 0.0f;
        if (smooth)
            t = (3.0f - 2.0f * t) * t * t;
        return value + t * rise;
    }

    const ParamCurve* curve;
    std::size_t keys;
    bool smooth;
    float value; // the first key's value, 0 without keys
    float t0 = 0.0f, t1 = 0.0f, v1 = 0.0f, span = 0.0f, rise = 0.0f;
};

// A gradient read once per walk: one of two keys that does not repeat (the
// usual fade from one colour to another) is interpolated here as the
// gradient itself does, any other by the gradient.
struct HoistedGradient {
    explicit HoistedGradient(const ColorGradient& source)
        : gradient(&source), twoKeys(source.keys.size() == 2 && source.repeat <= 1)
    {
        if (!twoKeys)
            return;
        const GradientKey& a = source.keys[0];
        const GradientKey& b = source.keys[1];
        t0 = a.time;
        t1 = b.time;
        span = b.time - a.time;
        const float from[4] = {a.red, a.green, a.blue, a.alpha};
        const float to[4] = {b.red, b.green, b.blue, b.alpha};
        for (int i = 0; i < 4; ++i) {
            first[i] = from[i];
            last[i] = to[i];
            rise[i] = to[i] - from[i];
        }
    }
    void At(float x, float out[4]) const
    {
        if (!twoKeys) {
            gradient->Evaluate(x, out);
            return;
        }
        if (!(x > t0)) {
            out[0] = first[0];
            out[1] = first[1];
            out[2] = first[2];
            out[3] = first[3];
            return;
        }
        if (x >= t1) {
            out[0] = last[0];
            out[1] = last[1];
            out[2] = last[2];
            out[3] = last[3];
            return;
        }
        float t = x - t0;
        if (span != 1.0f)
            t = span != 0.0f ? t / span : 0.0f;
        out[0] = first[0] + t * rise[0];
        out[1] = first[1] + t * rise[1];
        out[2] = first[2] + t * rise[2];
        out[3] = first[3] + t * rise[3];
    }

    const ColorGradient* gradient;
    bool twoKeys;
    float t0 = 0.0f, t1 = 0.0f, span = 0.0f;
    float first[4] = {}, last[4] = {}, rise[4] = {};
};

} // namespace

void CEmberParticleEmitter::AgeLayer(LayerState& state, float time, float ticks, float step)
{
    const Layer& layer = *state.layer;
    const auto& c = layer.curves;
    const bool threeD = Is3D();
    const bool immortal = layer.Immortal();
    const bool separateHeight = layer.SeparateHeight();
    const Shape* shape = layer.shape;
    const bool animated = shape != nullptr && shape->frames.size() > 1;
    const bool pickColor = layer.color.randomPick;
    // A gradient of at most one key gives the same colour at every age: a
    // particle takes it once, like a picked colour.
    const bool colorOnce = pickColor || layer.color.keys.size() <= 1;
    const bool deathSpawns = !layer.subEmitters.empty();
    // The curves are read into locals: the stores into the particles could
    // otherwise alias them and force every key to be read again per particle.
    const HoistedCurve velocityAt(c[velocityOverLife]), spinAt(c[spinOverLife]), meshSpinAt(c[meshSpinOverLife]),
        sizeAt(c[sizeOverLife]), sizeYAt(c[sizeYOverLife]), noiseAt(c[motionRandomOverLife]),
        forceAt(c[forceInfluenceOverLife]), orbitAt(c[orbitSpeedOverLife]), attractionAt(c[attractionOverLife]),
        visibilityAt(c[visibilityOverLife]), weightAt(c[weightOverLife]);
    const HoistedGradient colorAt(layer.color);
    Particle* p = state.newest;
    while (p != nullptr) {
        Particle* older = p->older;
        if (colorOnce)
            PrefetchParticle<kLinksLine | kMoveLine | kBaseLine>(p, older);
        else
            PrefetchParticle<kLinksLine | kMoveLine | kBaseLine | kDrawLine>(p, older);
        const float age = ticks - p->birthTick;
        const float life = p->life;
        // A life of 0 or less ends at once (it would never reach 1 otherwise).
        const float f = immortal ? 0.0f : life > 0.0f ? age / life : 1.0f;
        if (f >= 1.0f) {
            if (p->alive) {
                p->alive = false;
                for (auto& sub : p->subEmitters)
                    if (sub.second->prototype.subEmitterTrigger == 0)
                        sub.second->emissionOn = false;
                if (deathSpawns) {
                    for (auto& sub : layer.subEmitters)
                        if (sub->subEmitterTrigger == 1)
                            p->subEmitters.emplace_back(time, new CEmberParticleEmitter(*sub, this));
                    p->hasSubEmitters = !p->subEmitters.empty();
                }
            } else {
                bool keep = false;
                for (auto& sub : p->subEmitters)
                    if (time - sub.first < 0.1f || sub.second->HasParticles())
                        keep = true;
                if (!keep) {
                    FreeParticle(state, p);
                    p = older;
                    continue;
                }
            }
        }
        const float scale = p->scale;
        const float sizeNow = sizeAt.At(f);
        const float heightNow = separateHeight ? sizeYAt.At(f) : sizeNow;
        p->speed = p->baseSpeed * velocityAt.At(f);
        p->spinSpeed = p->baseSpin * spinAt.At(f);
        p->meshSpinSpeed = p->baseMeshSpin * meshSpinAt.At(f);
        p->width = p->baseWidth * sizeNow * scale;
        p->height = p->baseHeight * heightNow * scale;
        p->noise = p->baseNoise * noiseAt.At(f);
        p->forceInfluence = p->baseForceInfluence * forceAt.At(f);
        p->orbitSpeed = p->baseOrbitSpeed * orbitAt.At(f);
        p->attraction = p->baseAttraction * attractionAt.At(f);
        p->opacity = p->baseOpacity * visibilityAt.At(f);

        if (!colorOnce || !p->colorChosen) {
            const float at = pickColor ? ParticleRandomUnit() : (life != 0.0f ? age / life : 1.0f);
            colorAt.At(at, p->gradientColor);
            p->colorChosen = true;
        }
        // Without animation the frame stays the 0 it was born with.
        if (animated)
            p->frame = shape->ShapeFrameAt(age / kTicksPerSecond, p->startFrame);
        const float g = p->baseWeight * weightAt.At(f) * 25.0f * step * kTicksPerSecond;
        if (threeD)
            p->direction[2] -= g;
        else
            p->direction[1] += g;
        if (p->hasSubEmitters)
            for (auto& sub : p->subEmitters)
                sub.second->MoveAndEmit(time - sub.first, step, p->position[0], p->position[1], p->position[2],
                                        true);
        p = older;
    }
}

[[gnu::always_inline]] inline void CEmberParticleEmitter::MoveParticle(const LayerState& state, Particle& p, float time, float step,
                                                MoveContext& context)
{
    const bool threeD = context.threeD;
    const float speed = p.speed;
    const float pushed = p.forceInfluence;
    // Written out per axis: arrays here would live on the stack and be read
    // back for every particle.
    const float vx = speed * p.direction[0] + pushed * context.force[0];
    const float vy = speed * p.direction[1] + pushed * context.force[1];
    const float vz = speed * p.direction[2] + pushed * context.force[2];

    if (!context.deflect) {
        float jx = 0.0f, jy = 0.0f, jz = 0.0f;
        if (p.noise != 0.0f) {
            const auto& tables = *static_cast<const NoiseTables*>(context.noiseTables);
            const float k = p.noise * 0.01f;
            const float phase = context.noiseTime + p.noisePhase;
            const float span = context.noiseSpan;
            jx = NoiseIntegralWith(tables, phase, phase + span) * k;
            jy = NoiseIntegralWith(tables, phase + 450.0f, phase + 450.0f + span) * k;
            if (threeD)
                jz = NoiseIntegralWith(tables, phase + 940.0f, phase + 940.0f + span) * k;
        }
        const float scale = p.scale;
        p.position[0] += (step + jx) * vx * scale;
        p.position[1] += (step + jy) * vy * scale;
        p.position[2] += (step + jz) * vz * scale;
    } else {
        float velocity[3] = {vx, vy, vz};
        float remaining = step;
        float now = time;
        float direction[3] = {p.direction[0], p.direction[1], p.direction[2]};
        for (float& v : velocity)
            v *= p.scale;
        IEmberDeflector* previous = nullptr;
        // Each pass takes the earliest hit; a path bounces at most a few
        // hundred times in one step.
        for (int pass = 0; pass < 256 && remaining > 0.0f; ++pass) {
            IEmberDeflector* hitBy = nullptr;
            float bestTime = 0.0f;
            float bestPosition[3], bestVelocity[3], bestDirection[3];
            for (IEmberDeflector* deflector : deflectors) {
                if (deflector == previous)
                    continue;
                float pos[3] = {p.position[0], p.position[1], p.position[2]};
                float vel[3] = {velocity[0], velocity[1], velocity[2]};
                float dir[3] = {direction[0], direction[1], direction[2]};
                float hitTime = 0.0f;
                const uint32_t index = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&p) & 0xFFFFFFFF);
                if (deflector->Deflect(now, pos, vel, dir, remaining, p.width, p.height, index, &hitTime, 0) != 0 &&
                    (hitBy == nullptr || hitTime < bestTime)) {
                    hitBy = deflector;
                    bestTime = hitTime;
                    std::copy(pos, pos + 3, bestPosition);
                    std::copy(vel, vel + 3, bestVelocity);
                    std::copy(dir, dir + 3, bestDirection);
                }
            }
            if (hitBy == nullptr)
                break;
            std::copy(bestPosition, bestPosition + 3, p.position);
            std::copy(bestVelocity, bestVelocity + 3, velocity);
            std::copy(bestDirection, bestDirection + 3, direction);
            now += bestTime;
            remaining -= bestTime;
            previous = hitBy;
        }
        if (remaining > 0.0f)
            for (int i = 0; i < 3; ++i)
                p.position[i] += remaining * velocity[i];
        std::copy(direction, direction + 3, p.direction);
    }

    if (p.orbitSpeed != 0.0f || p.attraction != 0.0f) {
        const float angle = step * p.orbitSpeed;
        // Particles of a layer mostly share one orbit speed: the turn of the
        // previous particle is reused when the angle is the same.
        if (!context.hasTurn || !(angle == context.turnAngle) || std::signbit(angle) != std::signbit(context.turnAngle)) {
            context.turnAngle = angle;
            context.turnCos = std::cos(angle);
            context.turnSin = std::sin(angle);
            context.hasTurn = true;
        }
        const float ca = context.turnCos, sa = context.turnSin;
        const float dx = p.position[0] - p.centre[0];
        const float dy = p.position[1] - p.centre[1];
        const float pull = 1.0f - step * p.attraction;
        p.position[0] = p.centre[0] + (dx * ca - dy * sa) * pull;
        p.position[1] = p.centre[1] + (dx * sa + dy * ca) * pull;
        if (state.layer->facingMode != 1)
            p.rotation += angle;
    }
    p.rotation += step * p.spinSpeed;
    p.meshAngle += step * p.meshSpinSpeed;
    if (p.hasSubEmitters)
        for (auto& sub : p.subEmitters)
            sub.second->UpdateParticles(time - sub.first, step);
}

void CEmberParticleEmitter::UpdateParticles(float time, float step)
{
    MoveContext context;
    context.threeD = Is3D();
    context.deflect = !deflectors.empty();
    context.noiseTables = &Tables();
    context.noiseTime = time * 2.5f;
    context.noiseSpan = step * 2.5f;
    std::copy(force, force + 3, context.force);
    for (LayerState& state : layerStates)
        for (Particle* p = state.newest; p != nullptr; p = p->older) {
            PrefetchParticle<kLinksLine | kMoveLine>(p, p->older);
            MoveParticle(state, *p, time, step, context);
        }
}

uint32_t Shape::ShapeFrameAt(float age, uint32_t start) const
{
    const uint32_t n = static_cast<uint32_t>(frames.size());
    if (n <= 1)
        return 0;
    if (start > n - 1)
        start = n - 1;
    if (framesPerSecond == 0.0f)
        return start;
    const float advanced = std::trunc(framesPerSecond * age);
    // Ages far beyond any animation stay within the counter's range.
    const uint64_t steps = start + (advanced > 0.0f ? static_cast<uint64_t>(std::min(advanced, 1e15f)) : 0);
    const uint64_t period = pingPong ? n - 1 : n;
    uint64_t index = steps % period;
    uint64_t cycle = steps / period;
    if (pingPong) {
        if (cycle % 2 == 1)
            index = n - 1 - index;
        cycle /= 2;
    }
    if (loopCount != 0 && cycle >= loopCount)
        return 0;
    if (reverse)
        index = n - 1 - index;
    return static_cast<uint32_t>(index);
}

const MeshListEntry* MeshList::PickMesh(float axis[3], float& angle, float& meshScale) const
{
    axis[0] = 0.0f;
    axis[1] = 0.0f;
    axis[2] = 1.0f;
    angle = 0.0f;
    meshScale = 1.0f;
    if (entries.empty())
        return nullptr;
    const MeshListEntry* chosen = &entries.back();
    if (entries.size() == 1) {
        chosen = &entries[0];
    } else if (weightSum > 0) {
        uint64_t r = ParticleRandomRaw() % weightSum;
        for (const MeshListEntry& entry : entries) {
            if (r < entry.weight) {
                chosen = &entry;
                break;
            }
            r -= entry.weight;
        }
    } else {
        chosen = &entries[ParticleRandomRaw() % entries.size()];
    }
    meshScale = chosen->scale;
    if (chosen->randomOrientation) {
        float v[3];
        float length2 = 0.0f;
        do {
            for (float& value : v)
                value = ParticleRandomSigned();
            length2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        } while (length2 < 0.1f);
        const float length = std::sqrt(length2);
        for (int i = 0; i < 3; ++i)
            axis[i] = v[i] / length;
        angle = ParticleRandomAngle();
    }
    return chosen;
}

} // namespace EmberParticles
