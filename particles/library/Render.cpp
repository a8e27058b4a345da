// Drawing of particles as quads through the device, in batches of the
// library's shared vertex buffer.
#include "particles/library/Emitter.h"
#include "particles/library/Library.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace EmberParticles {

using EmberGraphics::CEmberGraphicsException;

namespace {

// Four lanes of single precision (the compiler's vector extension: each
// operation is the same IEEE operation on every lane, so the results are
// those of the scalar code).
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

// Stores what follows a vertex's (x, y, z, w or colour) row: with w its
// colour, then its texture coordinates. Inside a run the 16 bytes reach
// into the next vertex; after a quad's last corner that is the next quad's
// first, written already, which gets its own x and y (`nextX`, `nextY`)
// again. The run's last vertex stores nothing beyond its end.
template <bool WithW>
[[gnu::always_inline]] inline void StoreVertexTail(uint8_t* v, Float4 tailRow, uint64_t uv, int32_t color,
                                                   bool runEnd, bool quadEnd, float nextX, float nextY)
{
    if (runEnd) {
        if constexpr (WithW) {
            const uint32_t packed = static_cast<uint32_t>(color);
            std::memcpy(v + 16, &packed, 4);
            std::memcpy(v + 20, &uv, 8);
        } else {
            std::memcpy(v + 16, &uv, 8);
        }
        return;
    }
    Int4 tail = std::bit_cast<Int4>(tailRow);
    if constexpr (WithW)
        tail[0] = color;
    if (quadEnd) {
        if constexpr (WithW) {
            tail[3] = std::bit_cast<int32_t>(nextX);
        } else {
            tail[2] = std::bit_cast<int32_t>(nextX);
            tail[3] = std::bit_cast<int32_t>(nextY);
        }
    }
    std::memcpy(v + 16, &tail, 16);
}

// Whether the turns of runs of quads are computed four at once (below).
bool WideTurnsRun();

} // namespace

// The state of one draw call: the pending quads in the staging array, the
// frame last set on the device and the layer state last drawn.
class CEmberRenderer {
public:
    explicit CEmberRenderer(CEmberParticleLibrary& owner)
        : library(owner), device(owner.device), colorOrder(owner.device->GetColorOrder()), wideTurns(WideTurnsRun())
    {
    }

    // Draws one layer of the emitters whose states are given, the layer's
    // particles taken as one list: each state's newest to oldest, the states
    // in the order given (or that list reversed, when the oldest go first).
    int32_t DrawLayer(LayerState* const* states, std::size_t stateCount, int32_t count, bool randomSubset);

private:
    // What every quad of one layer state shares: its frame, pivot and
    // facing, and its emitter's position, scale, offset, tint and transform.
    // Read once per state into this local record, so that the stores of the
    // vertices (which may alias any memory) do not force them to be read
    // again for every particle.
    struct QuadSetup {
        float attachment = 0.0f;
        float emitterPosition[3] = {0, 0, 0};
        float pivotX = 0.0f, pivotY = 0.0f;
        // Each corner's (u, v), stored together.
        float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        float baseWidth = 64.0f, baseHeight = 64.0f;
        bool facing = false;
        float facingAxes[3][3] = {};
        float emitterScale = 1.0f;
        float offset[3] = {0, 0, 0};
        // (scale, scale, scale, 1) and (offset, 0): a corner's (x, y, z, w)
        // is scaled and moved by these.
        Float4 scaleVector = {1, 1, 1, 1};
        Float4 offsetVector = {0, 0, 0, 0};
        float tint[4] = {1, 1, 1, 1};
        bool transformed = false;
        float m[12] = {};

        // Each corner's (u, v) as one 8-byte value, and what follows each
        // corner's row as one 16-byte store reaching into the next vertex,
        // whose row is stored after it: with w, (colour, u, v, the next x),
        // the colour put in per particle; without, (u, v, next x and y).
        template <bool WithW>
        void VertexTails(uint64_t (&uv)[4], Float4 (&tails)[4]) const
        {
            for (int c = 0; c < 4; ++c) {
                std::memcpy(&uv[c], uvs[c], 8);
                tails[c] = WithW ? Float4{0.0f, uvs[c][0], uvs[c][1], 0.0f} : Float4{uvs[c][0], uvs[c][1], 0.0f, 0.0f};
            }
        }
    };

    void Flush();
    void SelectFrame(LayerState& state, uint32_t frame);
    void Prepare(const LayerState& state, bool threeD, QuadSetup& setup);
    // Writes the particle's quad at `out` in the staging array.
    // The lanes of one layer state that drawing reads, as plain pointers:
    // kept in locals, so that the vertex stores do not force them to be
    // read again for every particle.
    struct DrawLanes {
        const float *x, *y, *z, *relativeX, *relativeY, *relativeZ;
        const float *width, *height, *opacity, *rotation, *blend;
        const float *gradientRed, *gradientGreen, *gradientBlue, *gradientAlpha;
        const float *emitterRed, *emitterGreen, *emitterBlue, *emitterAlpha;
        float *drawnRotation, *drawnCos, *drawnSin;
        uint8_t* flags;
        const uint32_t* frame;
    };
    static DrawLanes LanesOf(LayerState& state);
    template <bool WithW> void WriteQuad(const QuadSetup& setup, const DrawLanes& lanes, uint32_t i, uint8_t* out);
    // How many of the particles from i on (a multiple of four, at most
    // `limit`) are drawn as plain quads (alive, visible, no mesh, the last
    // frame drawn), four at a time; their turns are brought into their
    // caches on the way, so that writing them calls nothing.
    EMBER_WIDE_CLONES uint32_t PlainRun(const DrawLanes& lanes, uint32_t i, uint32_t limit);
    // The quads of particles first to first + run - 1 (a run PlainRun
    // found) at `out`, one particle per vector lane: four at a time, or
    // eight on processors with 256-bit vectors.
    template <bool WithW>
    void WriteQuads(const QuadSetup& setup, const DrawLanes& lanes, uint32_t first, uint32_t run, uint8_t* out) const;
    template <bool WithW, bool RedHigh>
    void WriteQuadRun(const QuadSetup& setup, const DrawLanes& lanes, uint32_t first, uint32_t run, uint8_t* out) const;
    template <bool WithW, bool RedHigh>
    void WriteQuadRunNarrow(const QuadSetup& setup, const DrawLanes& lanes, uint32_t first, uint32_t run,
                            uint8_t* out) const;
    template <bool WithW, bool RedHigh>
    void WriteQuadRunWide(const QuadSetup& setup, const DrawLanes& lanes, uint32_t first, uint32_t run,
                          uint8_t* out) const;
    void WriteMeshTransforms(const ParticleLanes& lanes, uint32_t i, const float centre[3]);
    [[gnu::always_inline]] inline uint32_t PackColor(const DrawLanes& lanes, uint32_t i, const float tint[4]) const;

    // What every quad of one emitter shares, refreshed when the drawn
    // particle belongs to another emitter.
    struct EmitterConstants {
        const CEmberParticleEmitter* emitter = nullptr;
        CEmberParticleEmitter* top = nullptr;
        float scale = 1.0f;
        float tint[4] = {1, 1, 1, 1};
        const float* offset = nullptr;
        const float* position = nullptr;
    };
    const EmitterConstants& ConstantsOf(const CEmberParticleEmitter& emitter);

    CEmberParticleLibrary& library;
    EmberGraphics::IDevice* device;
    int32_t colorOrder;
    // Whether the turns of runs go four at once into their caches.
    bool wideTurns;
    EmitterConstants constants;
    uint32_t pending = 0;            // quads in the staging array
    float meshCentre[3] = {0, 0, 0}; // the centre of the last quad of a mesh particle
    int64_t lastFrame = -1;
    const LayerState* lastState = nullptr;
};

void CEmberRenderer::Flush()
{
    if (pending == 0)
        return;
    const uint32_t vertices = pending * 4;
    const uint32_t size = library.vertexSize;
    const int32_t code = library.vertexBuffer->CopyData(library.staging.data(), library.runningOffset * size,
                                                        vertices * size, library.runningOffset == 0);
    if (code < 0)
        throw CEmberGraphicsException("Can't copy data to particles vertex buffer", code);
    device->DrawParticles2(library.vertexBuffer.get(), library.runningOffset / 4, pending, 0);
    library.runningOffset += vertices;
    pending = 0;
}

void CEmberRenderer::SelectFrame(LayerState& state, uint32_t frame)
{
    const Layer& layer = *state.layer;
    const Shape* shape = layer.shape;
    if (shape != nullptr && !shape->frames.empty()) {
        const ShapeFrame& f = shape->frames[std::min<std::size_t>(frame, shape->frames.size() - 1)];
        state.uStart = f.uStart;
        state.vStart = f.vStart;
        state.uEnd = f.uEnd;
        state.vEnd = f.vEnd;
        state.baseWidth = f.width;
        state.baseHeight = f.height;
    } else {
        state.uStart = 0.0f;
        state.vStart = 0.0f;
        state.uEnd = 1.0f;
        state.vEnd = 1.0f;
        state.baseWidth = 64.0f;
        state.baseHeight = 64.0f;
    }
    state.pivotX = layer.pivotX;
    state.pivotY = layer.pivotY;
    if (layer.flipHorizontal)
        std::swap(state.uStart, state.uEnd);
    if (layer.flipVertical != state.emitter->Is3D())
        std::swap(state.vStart, state.vEnd);
}

const CEmberRenderer::EmitterConstants& CEmberRenderer::ConstantsOf(const CEmberParticleEmitter& emitter)
{
    if (constants.emitter == &emitter)
        return constants;
    auto& mutableEmitter = const_cast<CEmberParticleEmitter&>(emitter);
    constants.emitter = &emitter;
    CEmberParticleEmitter* top = &mutableEmitter;
    while (top->GetParent() != nullptr)
        top = top->GetParent();
    constants.top = top;
    constants.scale = mutableEmitter.GetScale();
    mutableEmitter.GetTint(constants.tint[0], constants.tint[1], constants.tint[2], constants.tint[3]);
    constants.offset = top->GetOffsetVector();
    constants.position = emitter.GetPosition();
    return constants;
}

namespace {

inline Float4 Load4(const float* values)
{
    Float4 v;
    std::memcpy(&v, values, sizeof v);
    return v;
}

// The cosine and sine of particle i's turn, from its cache when the turn is
// the very one cached (compared bit for bit), else computed from the one
// value read and cached.
template <typename Lanes>
inline void CachedTurn(const Lanes& p, uint32_t i, float& cr, float& sr)
{
    const float turn = p.rotation[i];
    if (!(p.flags[i] & ParticleLanes::hasDrawnTurn) || std::memcmp(&turn, &p.drawnRotation[i], sizeof(float)) != 0) {
        cr = std::cos(turn);
        sr = std::sin(turn);
        p.drawnRotation[i] = turn;
        p.drawnCos[i] = cr;
        p.drawnSin[i] = sr;
        p.flags[i] |= ParticleLanes::hasDrawnTurn;
    } else {
        cr = p.drawnCos[i];
        sr = p.drawnSin[i];
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define EMBER_WIDE_TURNS 1

// The cosines and sines of four turns at once, with the operations the C
// library's single-precision sine and cosine perform on processors with
// fused multiply-add (the form it chooses on such processors), so that the
// bytes are those of std::cos and std::sin: the turn widened to double,
// reduced by the nearest multiple of a quarter turn (one fused step), the
// two polynomials in the reduced turn, the quadrant choosing their signs
// and which one is the sine. Lanes whose turn is tiny (below 2^-12), at
// least 120 or not a number take another path in the library and are left
// out: the returned mask (bit j for lane j) names the lanes computed. No
// other product is added anywhere, so nothing here can be contracted.
__attribute__((target("avx2,fma"), always_inline)) inline int SinCos4Lanes(__m128 turn, __m128& cosines,
                                                                           __m128& sines)
{
    const __m128i top = _mm_and_si128(_mm_srli_epi32(_mm_castps_si128(turn), 20), _mm_set1_epi32(0x7FF));
    const __m128i inRange =
        _mm_and_si128(_mm_cmpgt_epi32(top, _mm_set1_epi32(0x397)), _mm_cmplt_epi32(top, _mm_set1_epi32(0x42F)));
    const int computed = _mm_movemask_ps(_mm_castsi128_ps(inRange));
    if (computed == 0)
        return 0;
    const __m256d x = _mm256_cvtps_pd(turn);
    // The quarter turns: the product with 2^24 / (pi / 2) truncated, then
    // rounded to a whole count by the top bits (0 below pi / 4, where the
    // reduction leaves x as it is).
    const __m128i truncated = _mm256_cvttpd_epi32(_mm256_mul_pd(x, _mm256_set1_pd(0x1.45F306DC9C883p+23)));
    const __m128i quarter = _mm_srai_epi32(_mm_add_epi32(truncated, _mm_set1_epi32(0x800000)), 24);
    const __m256d reduced =
        _mm256_fnmadd_pd(_mm256_cvtepi32_pd(quarter), _mm256_set1_pd(0x1.921FB54442D18p0), x);
    const __m256i n = _mm256_cvtepi32_epi64(quarter);
    // The sine's argument is negated in quadrants 1 and 2 (a product with
    // -1 in the library: the same bits), the cosine's polynomial in
    // quadrants 2 and 3 (the library's negated coefficients give the
    // negated result), and quadrants 1 and 3 swap the two.
    const __m256d sineSign = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_xor_si256(n, _mm256_srli_epi64(n, 1)), 63));
    const __m256d cosineSign = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_srli_epi64(n, 1), 63));
    const __m256d swap = _mm256_castsi256_pd(_mm256_slli_epi64(n, 63));
    const __m256d r = _mm256_xor_pd(reduced, sineSign);
    const __m256d r2 = _mm256_mul_pd(reduced, reduced);
    const __m256d r3 = _mm256_mul_pd(r2, r);
    const __m256d r4 = _mm256_mul_pd(r2, r2);
    const __m256d r5 = _mm256_mul_pd(r2, r3);
    const __m256d r6 = _mm256_mul_pd(r2, r4);
    const __m256d sineHead = _mm256_fmadd_pd(r3, _mm256_set1_pd(-0x1.555545995a603p-3), r);
    const __m256d cosineHead =
        _mm256_fmadd_pd(r4, _mm256_set1_pd(0x1.55553e1068f19p-5), _mm256_fmadd_pd(r2, _mm256_set1_pd(-0x1.ffffffd0c621cp-2), _mm256_set1_pd(1.0)));
    const __m256d sine =
        _mm256_fmadd_pd(_mm256_fmadd_pd(r2, _mm256_set1_pd(-0x1.994eb3774cf24p-13), _mm256_set1_pd(0x1.1107605230bc4p-7)), r5, sineHead);
    const __m256d cosine = _mm256_xor_pd(
        _mm256_fmadd_pd(_mm256_fmadd_pd(r2, _mm256_set1_pd(0x1.99343027bf8c3p-16), _mm256_set1_pd(-0x1.6c087e89a359dp-10)), r6, cosineHead),
        cosineSign);
    sines = _mm256_cvtpd_ps(_mm256_blendv_pd(sine, cosine, swap));
    cosines = _mm256_cvtpd_ps(_mm256_blendv_pd(cosine, sine, swap));
    return computed;
}

// SinCos4Lanes into arrays, for callers without the wide instructions.
__attribute__((target("avx2,fma"))) int SinCos4Into(const float* turns, float* cosines, float* sines)
{
    __m128 c = _mm_setzero_ps(), s = _mm_setzero_ps();
    const int computed = SinCos4Lanes(_mm_loadu_ps(turns), c, s);
    _mm_storeu_ps(cosines, c);
    _mm_storeu_ps(sines, s);
    _mm256_zeroupper();
    return computed;
}

// Whether SinCos4Lanes gives this C library's bytes: processors with 256-bit
// vectors and fused multiply-add, and a check once of the turns of
// WideTurnCheckTurns against std::cos and std::sin (another library, or
// another form of this one, may compute them otherwise; then every turn
// goes through the library call).
bool WideTurnsRun()
{
    static const bool wide = [] {
        if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
            return false;
        return WideTurnsMatch(
            WideTurnCheckTurns(), [](float turn) { return std::cos(turn); },
            [](float turn) { return std::sin(turn); });
    }();
    return wide;
}

// Brings the turns of particles first to first + run - 1 (a multiple of
// four) that are within SinCos4Lanes' range and not in their caches into them,
// four at once; PlainRun left those to this pass and did the others. One
// call and one tight loop for the run, so that the groups' computations
// overlap.
__attribute__((target("avx2,fma"))) void CacheRunTurnsWide(const float* rotation, float* drawnRotation,
                                                           float* drawnCos, float* drawnSin, uint8_t* flags,
                                                           uint32_t first, uint32_t run)
{
    const __m128i laneBits = _mm_setr_epi32(1, 2, 4, 8);
    for (uint32_t i = first; i < first + run; i += 4) {
        const __m128 turn = _mm_loadu_ps(rotation + i);
        const __m128 cached = _mm_loadu_ps(drawnRotation + i);
        uint32_t held;
        std::memcpy(&held, flags + i, 4);
        // As PlainRun finds them: turned, and not the very turn cached.
        const __m128i notHeld = _mm_cmpeq_epi32(
            _mm_and_si128(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(held))),
                          _mm_set1_epi32(ParticleLanes::hasDrawnTurn)),
            _mm_setzero_si128());
        const __m128i changed =
            _mm_xor_si128(_mm_cmpeq_epi32(_mm_castps_si128(turn), _mm_castps_si128(cached)), _mm_set1_epi32(-1));
        const __m128i stale = _mm_andnot_si128(_mm_castps_si128(_mm_cmpeq_ps(turn, _mm_setzero_ps())),
                                               _mm_or_si128(notHeld, changed));
        const uint32_t staleBits = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(stale)));
        if (staleBits == 0)
            continue;
        __m128 c = _mm_setzero_ps(), s = _mm_setzero_ps();
        const uint32_t done = staleBits & static_cast<uint32_t>(SinCos4Lanes(turn, c, s));
        if (done == 0)
            continue;
        // The lanes computed take the new values; the others keep theirs.
        const __m128 take = _mm_castsi128_ps(
            _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int32_t>(done)), laneBits), laneBits));
        _mm_storeu_ps(drawnRotation + i, _mm_blendv_ps(cached, turn, take));
        _mm_storeu_ps(drawnCos + i, _mm_blendv_ps(_mm_loadu_ps(drawnCos + i), c, take));
        _mm_storeu_ps(drawnSin + i, _mm_blendv_ps(_mm_loadu_ps(drawnSin + i), s, take));
        const uint32_t spread = (done & 1u) | ((done & 2u) << 7) | ((done & 4u) << 14) | ((done & 8u) << 21);
        held |= spread * ParticleLanes::hasDrawnTurn;
        std::memcpy(flags + i, &held, 4);
    }
    // The vectors' upper halves are cleared for the narrow code after it.
    _mm256_zeroupper();
}
#else
bool WideTurnsRun()
{
    return false;
}
#endif

} // namespace

std::vector<float> WideTurnCheckTurns()
{
    std::vector<float> turns;
    // Turns in every quadrant across the wide form's range.
    for (int step = -480; step < 480; ++step)
        turns.push_back(static_cast<float>(step) * 0.2487f + static_cast<float>(step & 3) * 0.0013f);
    // Each multiple of a quarter turn in the range and the turns a few units
    // in the last place on either side: there the reduction leaves the least
    // of the turn, and a library computing otherwise differs first.
    for (int k = -160; k <= 160; ++k) {
        const float quarter = static_cast<float>(k) * 0.785398163f;
        turns.push_back(quarter);
        float up = quarter, down = quarter;
        for (int ulp = 1; ulp <= kWideTurnCheckUlps; ++ulp) {
            up = std::nextafter(up, 1000.0f);
            down = std::nextafter(down, -1000.0f);
            turns.push_back(up);
            turns.push_back(down);
        }
    }
    // Whole groups of four.
    while (turns.size() % 4 != 0)
        turns.push_back(1.0f);
    return turns;
}

bool WideTurnsMatch(const std::vector<float>& turns, float (*cosine)(float), float (*sine)(float))
{
#if defined(EMBER_WIDE_TURNS)
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
        return false;
    for (std::size_t i = 0; i + 4 <= turns.size(); i += 4) {
        float cosines[4], sines[4];
        const int computed = SinCos4Into(turns.data() + i, cosines, sines);
        for (int j = 0; j < 4; ++j) {
            if (!(computed & (1 << j)))
                continue;
            const float expectedCos = cosine(turns[i + j]), expectedSin = sine(turns[i + j]);
            if (std::memcmp(&cosines[j], &expectedCos, 4) != 0 || std::memcmp(&sines[j], &expectedSin, 4) != 0)
                return false;
        }
    }
    return true;
#else
    (void)turns;
    (void)cosine;
    (void)sine;
    return false;
#endif
}

bool TurnCosSin(const float* turns, float* cosines, float* sines, uint32_t count, bool wide)
{
#if defined(EMBER_WIDE_TURNS)
    if (wide && !WideTurnsRun())
        return false;
    uint32_t i = 0;
    if (wide)
        for (; i + 4 <= count; i += 4) {
            float cw[4], sw[4];
            const int computed = SinCos4Into(turns + i, cw, sw);
            for (uint32_t j = 0; j < 4; ++j) {
                const bool done = (computed & (1 << j)) != 0;
                cosines[i + j] = done ? cw[j] : std::cos(turns[i + j]);
                sines[i + j] = done ? sw[j] : std::sin(turns[i + j]);
            }
        }
#else
    if (wide)
        return false;
    uint32_t i = 0;
#endif
    for (; i < count; ++i) {
        cosines[i] = std::cos(turns[i]);
        sines[i] = std::sin(turns[i]);
    }
    return true;
}

CEmberRenderer::DrawLanes CEmberRenderer::LanesOf(LayerState& state)
{
    using L = ParticleLanes;
    ParticleLanes& l = state.particles;
    return DrawLanes{l[L::positionX], l[L::positionY], l[L::positionZ], l[L::relativeX],
                     l[L::relativeY], l[L::relativeZ], l[L::width], l[L::height],
                     l[L::opacity], l[L::rotation], l[L::colorBlend], l[L::gradientRed],
                     l[L::gradientGreen], l[L::gradientBlue], l[L::gradientAlpha], l[L::emitterRed],
                     l[L::emitterGreen], l[L::emitterBlue], l[L::emitterAlpha], l[L::drawnRotation],
                     l[L::drawnCos], l[L::drawnSin], l.flags.data(), l.Words(L::frame)};
}

[[gnu::always_inline]] inline uint32_t CEmberRenderer::PackColor(const DrawLanes& p, uint32_t i,
                                                                 const float tint[4]) const
{
    const float b = p.blend[i];
    const Float4 gradient = {p.gradientRed[i], p.gradientGreen[i], p.gradientBlue[i], p.gradientAlpha[i]};
    Float4 c;
    if (b == 0.0f) {
        c = gradient;
    } else {
        const Float4 emitterColor = {p.emitterRed[i], p.emitterGreen[i], p.emitterBlue[i], p.emitterAlpha[i]};
        if (b == 1.0f) {
            c = emitterColor;
        } else {
            const float k = 1.0f - b;
            c = k * gradient + b * emitterColor;
        }
    }
    // Red, green and blue times the tint; alpha times the opacity, then the
    // tint.
    const Float4 weights = {1.0f, 1.0f, 1.0f, p.opacity[i]};
    const Float4 v = c * weights * Load4(tint);
    // Channels are clamped so that a value above 1 (a bright tint) cannot
    // carry into the neighbouring byte; a channel that is not a number is 0.
#if defined(__SSE2__)
    // The maximum takes its second operand (0) when the first is not a
    // number; the bytes are packed in memory order, so the channels are
    // first put in the order of the packed word's bytes, lowest first.
    const __m128 clamped = _mm_min_ps(_mm_max_ps(std::bit_cast<__m128>(v), _mm_setzero_ps()), _mm_set1_ps(1.0f));
    __m128i bytes = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    if (colorOrder == 0)
        bytes = _mm_shuffle_epi32(bytes, _MM_SHUFFLE(3, 0, 1, 2));
    bytes = _mm_packs_epi32(bytes, bytes);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(bytes, bytes)));
#else
    const Float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Float4 one = {1.0f, 1.0f, 1.0f, 1.0f};
    const Int4 below = v < zero;
    const Float4 low = std::bit_cast<Float4>(std::bit_cast<Int4>(v) & ~below);
    const Int4 above = one < low;
    const Int4 number = v == v;
    const Int4 clamped = ((std::bit_cast<Int4>(low) & ~above) | (std::bit_cast<Int4>(one) & above)) & number;
    const Int4 bytes = __builtin_convertvector(std::bit_cast<Float4>(clamped) * 255.0f + 0.5f, Int4);
    const uint32_t red = static_cast<uint32_t>(bytes[0]);
    const uint32_t green = static_cast<uint32_t>(bytes[1]);
    const uint32_t blue = static_cast<uint32_t>(bytes[2]);
    const uint32_t alpha = static_cast<uint32_t>(bytes[3]);
    if (colorOrder == 0)
        return (alpha << 24) | (red << 16) | (green << 8) | blue;
    return (alpha << 24) | (blue << 16) | (green << 8) | red;
#endif
}

namespace {

// Turns v about a unit axis by `angle` (right-hand rule).
void TurnAbout(const float axis[3], float angle, const float v[3], float out[3])
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float dot = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
    const float cross[3] = {axis[1] * v[2] - axis[2] * v[1], axis[2] * v[0] - axis[0] * v[2],
                            axis[0] * v[1] - axis[1] * v[0]};
    for (int i = 0; i < 3; ++i)
        out[i] = v[i] * c + cross[i] * s + axis[i] * dot * (1.0f - c);
}

} // namespace

void CEmberRenderer::Prepare(const LayerState& state, bool threeD, QuadSetup& setup)
{
    const Layer& layer = *state.layer;
    const EmitterConstants& shared = ConstantsOf(*state.emitter);
    const CEmberParticleEmitter* top = shared.top;
    setup.attachment = layer.emitterAttachment;
    std::copy(shared.position, shared.position + 3, setup.emitterPosition);
    setup.pivotX = state.pivotX;
    setup.pivotY = state.pivotY;
    const float uvs[4][2] = {
        {state.uStart, state.vStart}, {state.uEnd, state.vStart}, {state.uEnd, state.vEnd}, {state.uStart, state.vEnd}};
    std::copy(&uvs[0][0], &uvs[0][0] + 8, &setup.uvs[0][0]);
    setup.baseWidth = state.baseWidth;
    setup.baseHeight = state.baseHeight;
    setup.facing = threeD && state.hasFacing;
    std::copy(&state.facing[0][0], &state.facing[0][0] + 9, &setup.facingAxes[0][0]);
    setup.emitterScale = shared.scale;
    std::copy(shared.offset, shared.offset + 3, setup.offset);
    setup.scaleVector = Float4{shared.scale, shared.scale, shared.scale, 1.0f};
    setup.offsetVector = Float4{setup.offset[0], setup.offset[1], setup.offset[2], 0.0f};
    std::copy(shared.tint, shared.tint + 4, setup.tint);
    setup.transformed = !setup.facing && !top->transformIsIdentity;
    std::copy(top->transform, top->transform + 12, setup.m);
}

namespace {

// What the four corners of one quad are made of.
struct QuadCorners {
    float cx, cy, cz;    // centre
    float ax0, ax1, ax2; // half width axis
    float ay0, ay1, ay2; // half height axis
    float scale, ox, oy, oz;
    const float* m; // the emitter's transform, or null
    uint32_t color;
    Float4 scaleVector, offsetVector; // (scale, scale, scale, 1), (ox, oy, oz, 0)
};

inline Float4 Splat(float value)
{
    return Float4{value, value, value, value};
}

// Stores one row (x, y, z, w or colour) per corner and what each vertex
// holds after it: with w, the colour and the texture coordinates; without
// it, the texture coordinates, after the colour unless the row's fourth
// lane already carries it.
template <bool WithW, bool ColourInRow>
[[gnu::always_inline]] inline void StoreCorners(uint8_t* out, const Float4 (&rows)[4], const uint32_t& color,
                                                const float (&uvs)[4][2])
{
    constexpr std::size_t kSize = WithW ? 28 : 24;
#pragma GCC unroll 4
    for (int corner = 0; corner < 4; ++corner) {
        uint8_t* v = out + corner * kSize;
        std::memcpy(v, &rows[corner], 16);
        if constexpr (WithW) {
            std::memcpy(v + 16, &color, 4);
            std::memcpy(v + 20, uvs[corner], 8);
        } else {
            if constexpr (!ColourInRow)
                std::memcpy(v + 12, &color, 4);
            std::memcpy(v + 16, uvs[corner], 8);
        }
    }
}

// The four vertices at centre + sx * ax + sy * ay for the corners (-1, -1),
// (1, -1), (1, 1), (-1, 1), one corner per lane: every lane does the same
// IEEE operations in the same order as one corner written out alone, so the
// bytes are those of the scalar form.
template <bool WithW>
[[gnu::always_inline]] inline void WriteCorners(uint8_t* out, const QuadCorners& c, const float (&uvs)[4][2])
{
    if (c.m == nullptr) {
        // One corner per vector, (x, y, z, w): the centre plus or minus each
        // axis, in the order and with the operations of the lanes below,
        // so the bytes are the same. w is 1 + 0 + 0, times 1, plus 0: 1.
        const Float4 centre = {c.cx, c.cy, c.cz, 1.0f};
        const Float4 ax = {c.ax0, c.ax1, c.ax2, 0.0f};
        const Float4 ay = {c.ay0, c.ay1, c.ay2, 0.0f};
        const Float4 scale = c.scaleVector;
        const Float4 offset = c.offsetVector;
        const Float4 left = centre + ax * -1.0f;
        const Float4 right = centre + ax * 1.0f;
        const Float4 up = ay * -1.0f;
        const Float4 down = ay * 1.0f;
        const Float4 rows[4] = {(left + up) * scale + offset, (right + up) * scale + offset,
                                (right + down) * scale + offset, (left + down) * scale + offset};
        StoreCorners<WithW, false>(out, rows, c.color, uvs);
        return;
    }
    const Float4 sx = {-1.0f, 1.0f, 1.0f, -1.0f};
    const Float4 sy = {-1.0f, -1.0f, 1.0f, 1.0f};
    const Float4 scale = Splat(c.scale);
    Float4 x = (Splat(c.cx) + sx * c.ax0 + sy * c.ay0) * scale + c.ox;
    Float4 y = (Splat(c.cy) + sx * c.ax1 + sy * c.ay1) * scale + c.oy;
    Float4 z = (Splat(c.cz) + sx * c.ax2 + sy * c.ay2) * scale + c.oz;
    {
        const float* m = c.m;
        const Float4 tx = m[0] * x + m[1] * y + m[2] * z + m[3];
        const Float4 ty = m[4] * x + m[5] * y + m[6] * z + m[7];
        const Float4 tz = m[8] * x + m[9] * y + m[10] * z + m[11];
        x = tx;
        y = ty;
        z = tz;
    }
    float color;
    std::memcpy(&color, &c.color, 4);
    // Transposed to one (x, y, z, w or colour) row per corner; the rest of
    // each vertex follows the row.
    const Float4 w = Splat(WithW ? 1.0f : color);
    const Float4 xy01 = __builtin_shufflevector(x, y, 0, 4, 1, 5);
    const Float4 xy23 = __builtin_shufflevector(x, y, 2, 6, 3, 7);
    const Float4 zw01 = __builtin_shufflevector(z, w, 0, 4, 1, 5);
    const Float4 zw23 = __builtin_shufflevector(z, w, 2, 6, 3, 7);
    const Float4 rows[4] = {__builtin_shufflevector(xy01, zw01, 0, 1, 4, 5),
                            __builtin_shufflevector(xy01, zw01, 2, 3, 6, 7),
                            __builtin_shufflevector(xy23, zw23, 0, 1, 4, 5),
                            __builtin_shufflevector(xy23, zw23, 2, 3, 6, 7)};
    StoreCorners<WithW, true>(out, rows, c.color, uvs);
}

} // namespace

template <bool WithW>
[[gnu::always_inline]] inline void CEmberRenderer::WriteQuad(const QuadSetup& q, const DrawLanes& p, uint32_t i,
                                                             uint8_t* out)
{
    // Written out value by value: arrays and loops here would be kept in
    // memory and read back through the stack for every particle.
    const float a = q.attachment;
    float px = p.x[i], py = p.y[i], pz = p.z[i];
    if (a != 0.0f) {
        const float attachedX = q.emitterPosition[0] + p.relativeX[i];
        const float attachedY = q.emitterPosition[1] + p.relativeY[i];
        const float attachedZ = q.emitterPosition[2] + p.relativeZ[i];
        if (a == 1.0f) {
            px = attachedX;
            py = attachedY;
            pz = attachedZ;
        } else {
            px = (1.0f - a) * px + a * attachedX;
            py = (1.0f - a) * py + a * attachedY;
            pz = (1.0f - a) * pz + a * attachedZ;
        }
    }
    const float L = q.baseWidth * p.width[i];
    const float M = q.baseHeight * p.height[i];
    float ax0, ax1, ax2, ay0, ay1, ay2;
    float cx, cy, cz;
    const bool facing = q.facing;
    if (facing) {
        float ax[3], ay[3];
        const float* axis = q.facingAxes[2];
        if (p.rotation[i] != 0.0f) {
            TurnAbout(axis, -p.rotation[i], q.facingAxes[0], ax);
            TurnAbout(axis, -p.rotation[i], q.facingAxes[1], ay);
        } else {
            std::copy(q.facingAxes[0], q.facingAxes[0] + 3, ax);
            std::copy(q.facingAxes[1], q.facingAxes[1] + 3, ay);
        }
        ax0 = ax[0] * L;
        ax1 = ax[1] * L;
        ax2 = ax[2] * L;
        ay0 = ay[0] * M;
        ay1 = ay[1] * M;
        ay2 = ay[2] * M;
        cz = pz - q.pivotX * ax2 - q.pivotY * ay2;
    } else {
        float cr = 1.0f, sr = 0.0f;
        if (p.rotation[i] != 0.0f)
            CachedTurn(p, i, cr, sr);
        ax0 = L * cr;
        ax1 = L * sr;
        ax2 = 0.0f;
        ay0 = -M * sr;
        ay1 = M * cr;
        ay2 = 0.0f;
        cz = pz;
    }
    cx = px - q.pivotX * ax0 - q.pivotY * ay0;
    cy = py - q.pivotX * ax1 - q.pivotY * ay1;

    const uint32_t color = PackColor(p, i, q.tint);
    const QuadCorners c{cx, cy, cz, ax0, ax1, ax2, ay0, ay1, ay2, q.emitterScale, q.offset[0], q.offset[1],
                        q.offset[2], q.transformed ? q.m : nullptr, color, q.scaleVector, q.offsetVector};
    const bool hasMesh = (p.flags[i] & ParticleLanes::hasMesh) != 0;

    // The particle's values are read before the first store: the stores go
    // through a byte pointer that may alias anything.
    WriteCorners<WithW>(out, c, q.uvs);
    if (hasMesh) {
        // Kept for the mesh, drawn once the pending quads are.
        meshCentre[0] = cx;
        meshCentre[1] = cy;
        meshCentre[2] = cz;
    }
}


#if defined(__SSE2__)
EMBER_WIDE_CLONES uint32_t CEmberRenderer::PlainRun(const DrawLanes& p, uint32_t i, uint32_t limit)
{
    using L = ParticleLanes;
    constexpr uint32_t kChecked = (L::freed | L::hasMesh | L::alive) * 0x01010101u;
    constexpr uint32_t kWanted = L::alive * 0x01010101u;
    // Frames are unsigned 32-bit values: any other last frame matches none.
    if (lastFrame < 0 || lastFrame > static_cast<int64_t>(UINT32_MAX))
        return 0;
    const Int4 frameDrawn = Int4{} + static_cast<int32_t>(static_cast<uint32_t>(lastFrame));
    // Whether turns were left to the wide pass.
    bool wideLeft = false;
    // The turns of the four particles from k on, taken: each turn not yet
    // in its particle's cache (turned, and not the very turn cached) into
    // it, as a single quad takes it, or, within SinCos4Lanes' range, left to
    // the pass over the whole run below.
    const auto takeTurns = [&](uint32_t k, uint32_t flags4) __attribute__((always_inline))
    {
        const Float4 turn = Load4(p.rotation + k);
        const Int4 turned = turn != 0.0f;
        uint32_t outside = 0xF;
#if defined(EMBER_WIDE_TURNS)
        if (wideTurns) {
            const Int4 top = (std::bit_cast<Int4>(turn) >> 20) & 0x7FF;
            outside = static_cast<uint32_t>(
                _mm_movemask_ps(std::bit_cast<__m128>(turned & ~((top > 0x397) & (top < 0x42F)))));
            wideLeft = wideLeft || _mm_movemask_ps(std::bit_cast<__m128>(turned)) != 0;
            if (outside == 0)
                return;
        }
#endif
        if (_mm_movemask_ps(std::bit_cast<__m128>(turned)) == 0)
            return;
        Int4 cached;
        std::memcpy(&cached, p.drawnRotation + k, sizeof cached);
        const Int4 held = Int4{static_cast<int32_t>(flags4 & 0xFF), static_cast<int32_t>((flags4 >> 8) & 0xFF),
                               static_cast<int32_t>((flags4 >> 16) & 0xFF), static_cast<int32_t>(flags4 >> 24)} &
                          static_cast<int32_t>(L::hasDrawnTurn);
        const Int4 stale = turned & ((held == 0) | (std::bit_cast<Int4>(turn) != cached));
        for (uint32_t mask = static_cast<uint32_t>(_mm_movemask_ps(std::bit_cast<__m128>(stale))) & outside;
             mask != 0; mask &= mask - 1) {
            float cr, sr;
            CachedTurn(p, k + static_cast<uint32_t>(std::countr_zero(mask)), cr, sr);
        }
    };
    // Eight at a time while all eight are plain quads (one vector each on
    // processors with 256-bit vectors); the four-at-a-time loop finds where
    // a run ends within a group of eight.
    typedef float Float8Run __attribute__((vector_size(32)));
    typedef int32_t Int8Run __attribute__((vector_size(32)));
    constexpr uint64_t kChecked8 = uint64_t{kChecked} * 0x100000001u;
    constexpr uint64_t kWanted8 = uint64_t{kWanted} * 0x100000001u;
    const uint32_t frameBits = static_cast<uint32_t>(lastFrame);
    uint32_t run = 0;
    for (; run + 8 <= limit; run += 8) {
        const uint32_t k = i + run;
        uint64_t flags8;
        std::memcpy(&flags8, p.flags + k, 8);
        if ((flags8 & kChecked8) != kWanted8)
            break;
        Float8Run opacity, width, height;
        Int8Run frames;
        std::memcpy(&opacity, p.opacity + k, sizeof opacity);
        std::memcpy(&width, p.width + k, sizeof width);
        std::memcpy(&height, p.height + k, sizeof height);
        std::memcpy(&frames, p.frame + k, sizeof frames);
        const Int8Run skip = (opacity <= 0.01f) | (width == 0.0f) | (height == 0.0f) |
                             (frames != static_cast<int32_t>(frameBits));
        Int4 halves[2];
        std::memcpy(halves, &skip, sizeof halves);
        if (_mm_movemask_ps(std::bit_cast<__m128>(halves[0] | halves[1])) != 0)
            break;
        takeTurns(k, static_cast<uint32_t>(flags8));
        takeTurns(k + 4, static_cast<uint32_t>(flags8 >> 32));
    }
    for (; run < limit; run += 4) {
        const uint32_t k = i + run;
        uint32_t flags4;
        std::memcpy(&flags4, p.flags + k, 4);
        if ((flags4 & kChecked) != kWanted)
            break;
        Int4 frames;
        std::memcpy(&frames, p.frame + k, sizeof frames);
        // The skips of a single quad: opacity up to 0.01, no width or height;
        // and a frame other than the last drawn.
        const Int4 skip = (Load4(p.opacity + k) <= 0.01f) | (Load4(p.width + k) == 0.0f) |
                          (Load4(p.height + k) == 0.0f) | (frames != frameDrawn);
        if (_mm_movemask_ps(std::bit_cast<__m128>(skip)) != 0)
            break;
        takeTurns(k, flags4);
    }
#if defined(EMBER_WIDE_TURNS)
    if (wideLeft)
        CacheRunTurnsWide(p.rotation, p.drawnRotation, p.drawnCos, p.drawnSin, p.flags, i, run);
#endif
    return run;
}

template <bool WithW, bool RedHigh>
[[gnu::always_inline]] inline void CEmberRenderer::WriteQuadRun(const QuadSetup& q, const DrawLanes& p, uint32_t first,
                                                                uint32_t run, uint8_t* out) const
{
    // Everything the loop reads besides the lanes is copied into locals
    // first: the vertex stores go through a byte pointer that may alias
    // any memory, and would make the compiler read the setup again for
    // every group.
    const float *const px = p.x, *const py = p.y, *const pz = p.z;
    const float *const pWidth = p.width, *const pHeight = p.height, *const pOpacity = p.opacity;
    const float *const pRotation = p.rotation, *const pCos = p.drawnCos, *const pSin = p.drawnSin;
    const float* const pBlend = p.blend;
    const float *const gRed = p.gradientRed, *const gGreen = p.gradientGreen, *const gBlue = p.gradientBlue,
                       *const gAlpha = p.gradientAlpha;
    const float *const eRed = p.emitterRed, *const eGreen = p.emitterGreen, *const eBlue = p.emitterBlue,
                       *const eAlpha = p.emitterAlpha;
    const float baseWidth = q.baseWidth, baseHeight = q.baseHeight, pivotX = q.pivotX, pivotY = q.pivotY;
    const float scale = q.emitterScale, offsetX = q.offset[0], offsetY = q.offset[1], offsetZ = q.offset[2];
    const float tintRed = q.tint[0], tintGreen = q.tint[1], tintBlue = q.tint[2], tintAlpha = q.tint[3];
    uint64_t uv[4];
    Float4 tails[4];
    q.VertexTails<WithW>(uv, tails);
    constexpr std::size_t kSize = WithW ? 28 : 24;

    for (uint32_t i = first; i < first + run; i += 4, out += 16 * kSize) {
        // The turns from the caches PlainRun filled; 1 and 0 unturned.
        const Float4 rotation = Load4(pRotation + i);
        const Int4 unturned = rotation == 0.0f;
        const Float4 cr = std::bit_cast<Float4>((std::bit_cast<Int4>(Splat(1.0f)) & unturned) |
                                                (std::bit_cast<Int4>(Load4(pCos + i)) & ~unturned));
        const Float4 sr = std::bit_cast<Float4>(std::bit_cast<Int4>(Load4(pSin + i)) & ~unturned);
        // The operations of WriteQuad and WriteCorners, one particle per
        // lane.
        const Float4 l = baseWidth * Load4(pWidth + i);
        const Float4 m = baseHeight * Load4(pHeight + i);
        const Float4 ax0 = l * cr, ax1 = l * sr, ax2 = Splat(0.0f);
        const Float4 ay0 = -m * sr, ay1 = m * cr, ay2 = Splat(0.0f);
        const Float4 cx = Load4(px + i) - pivotX * ax0 - pivotY * ay0;
        const Float4 cy = Load4(py + i) - pivotX * ax1 - pivotY * ay1;
        const Float4 cz = Load4(pz + i);
        const auto corner = [&](Float4 c, Float4 a, Float4 b, float sx, float sy, float offset) {
            return ((c + a * sx) + b * sy) * scale + offset;
        };

        // The colours, as PackColor makes them.
        const Float4 blend = Load4(pBlend + i);
        const Int4 useGradient = blend == 0.0f;
        const Int4 useEmitter = blend == 1.0f;
        const Float4 keep = 1.0f - blend;
        const auto channel = [&](const float* gradient, const float* emitter) {
            const Float4 g = Load4(gradient + i), e = Load4(emitter + i);
            const Float4 mixed = keep * g + blend * e;
            const Int4 chosen = (std::bit_cast<Int4>(g) & useGradient) |
                                (std::bit_cast<Int4>(e) & ~useGradient & useEmitter) |
                                (std::bit_cast<Int4>(mixed) & ~useGradient & ~useEmitter);
            return std::bit_cast<Float4>(chosen);
        };
        const auto toByte = [](Float4 v) {
            const __m128 clamped =
                _mm_min_ps(_mm_max_ps(std::bit_cast<__m128>(v), _mm_setzero_ps()), _mm_set1_ps(1.0f));
            return std::bit_cast<Int4>(
                _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f))));
        };
        const Float4 opacity = Load4(pOpacity + i);
        // Particles that take no emitter colour (the usual case) take the
        // gradient's as it is, which is what the selection gives them.
        Float4 mixedRed, mixedGreen, mixedBlue, mixedAlpha;
        if (_mm_movemask_ps(std::bit_cast<__m128>(useGradient)) == 0xF) {
            mixedRed = Load4(gRed + i);
            mixedGreen = Load4(gGreen + i);
            mixedBlue = Load4(gBlue + i);
            mixedAlpha = Load4(gAlpha + i);
        } else {
            mixedRed = channel(gRed, eRed);
            mixedGreen = channel(gGreen, eGreen);
            mixedBlue = channel(gBlue, eBlue);
            mixedAlpha = channel(gAlpha, eAlpha);
        }
        const Int4 red = toByte(mixedRed * 1.0f * tintRed);
        const Int4 green = toByte(mixedGreen * 1.0f * tintGreen);
        const Int4 blue = toByte(mixedBlue * 1.0f * tintBlue);
        const Int4 alpha = toByte(mixedAlpha * opacity * tintAlpha);
        const Int4 colors = RedHigh ? (alpha << 24) | (red << 16) | (green << 8) | blue
                                    : (alpha << 24) | (blue << 16) | (green << 8) | red;

        const Float4 fourth = WithW ? Splat(1.0f) : std::bit_cast<Float4>(colors);
        const float signs[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
        // The first corner's x and y of the four quads: the stores that
        // follow the last corner of a quad reach into the next quad's first
        // vertex, and write these there again.
        Float4 firstX = Splat(0.0f), firstY = Splat(0.0f);
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
            const float sx = signs[c][0], sy = signs[c][1];
            const Float4 x = corner(cx, ax0, ay0, sx, sy, offsetX);
            const Float4 y = corner(cy, ax1, ay1, sx, sy, offsetY);
            const Float4 z = corner(cz, ax2, ay2, sx, sy, offsetZ);
            if (c == 0) {
                firstX = x;
                firstY = y;
            }
            // One (x, y, z, w or colour) row per particle.
            const Float4 xy01 = __builtin_shufflevector(x, y, 0, 4, 1, 5);
            const Float4 xy23 = __builtin_shufflevector(x, y, 2, 6, 3, 7);
            const Float4 zw01 = __builtin_shufflevector(z, fourth, 0, 4, 1, 5);
            const Float4 zw23 = __builtin_shufflevector(z, fourth, 2, 6, 3, 7);
            const Float4 rows[4] = {__builtin_shufflevector(xy01, zw01, 0, 1, 4, 5),
                                    __builtin_shufflevector(xy01, zw01, 2, 3, 6, 7),
                                    __builtin_shufflevector(xy23, zw23, 0, 1, 4, 5),
                                    __builtin_shufflevector(xy23, zw23, 2, 3, 6, 7)};
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
                uint8_t* v = out + static_cast<std::size_t>(j) * 4 * kSize + static_cast<std::size_t>(c) * kSize;
                std::memcpy(v, &rows[j], 16);
                // The group's last vertex ends the run.
                StoreVertexTail<WithW>(v, tails[c], uv[c], colors[j], c == 3 && j == 3, c == 3, firstX[(j + 1) & 3],
                                       firstY[(j + 1) & 3]);
            }
        }
    }
}

template <bool WithW, bool RedHigh>
void CEmberRenderer::WriteQuadRunNarrow(const QuadSetup& q, const DrawLanes& p, uint32_t first, uint32_t run,
                                        uint8_t* out) const
{
    WriteQuadRun<WithW, RedHigh>(q, p, first, run, out);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define EMBER_WIDE_QUADS 1
namespace {

// Eight lanes of single precision, for processors with 256-bit vectors.
typedef float Float8 __attribute__((vector_size(32)));
typedef int32_t Int8 __attribute__((vector_size(32)));

__attribute__((target("avx2"), always_inline)) inline Float8 Load8(const float* values)
{
    Float8 v;
    std::memcpy(&v, values, sizeof v);
    return v;
}

__attribute__((target("avx2"), always_inline)) inline Float8 Pick8(Int8 mask, Float8 a, Float8 b)
{
    return __builtin_bit_cast(Float8, (__builtin_bit_cast(Int8, a) & mask) | (__builtin_bit_cast(Int8, b) & ~mask));
}

// A corner's coordinate, as the four-lane form computes it.
__attribute__((target("avx2"), always_inline)) inline Float8 Corner8(Float8 c, Float8 a, Float8 b, float sx, float sy,
                                                                     float scale, float offset)
{
    return ((c + a * sx) + b * sy) * scale + offset;
}

// A colour channel clamped to [0, 1] and made a byte, as PackColor does.
__attribute__((target("avx2"), always_inline)) inline Int8 ToByte8(Float8 v)
{
    const __m256 clamped =
        _mm256_min_ps(_mm256_max_ps(__builtin_bit_cast(__m256, v), _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    return __builtin_bit_cast(Int8,
                              _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(clamped, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.5f))));
}

// The gradient's channel, the emitter's, or their mix, as PackColor takes it.
__attribute__((target("avx2"), always_inline)) inline Float8 Channel8(Float8 g, Float8 e, Float8 keep, Float8 blend,
                                                                      Int8 useGradient, Int8 useEmitter)
{
    const Float8 mixed = keep * g + blend * e;
    return Pick8(useGradient, g, Pick8(useEmitter, e, mixed));
}

} // namespace

// The same code for processors with 256-bit vectors, eight particles at a
// time (two groups of four, one per half of each vector, so that the
// vertices are put together as in the four-lane form): the same
// operations per lane (no fused multiply-add is enabled); a last group of
// four goes by the four-lane form.
template <bool WithW, bool RedHigh>
__attribute__((target("avx2"))) void CEmberRenderer::WriteQuadRunWide(const QuadSetup& q, const DrawLanes& p,
                                                                      uint32_t first, uint32_t run,
                                                                      uint8_t* out) const
{
    const float *const px = p.x, *const py = p.y, *const pz = p.z;
    const float *const pWidth = p.width, *const pHeight = p.height, *const pOpacity = p.opacity;
    const float *const pRotation = p.rotation, *const pCos = p.drawnCos, *const pSin = p.drawnSin;
    const float* const pBlend = p.blend;
    const float *const gRed = p.gradientRed, *const gGreen = p.gradientGreen, *const gBlue = p.gradientBlue,
                       *const gAlpha = p.gradientAlpha;
    const float *const eRed = p.emitterRed, *const eGreen = p.emitterGreen, *const eBlue = p.emitterBlue,
                       *const eAlpha = p.emitterAlpha;
    const float baseWidth = q.baseWidth, baseHeight = q.baseHeight, pivotX = q.pivotX, pivotY = q.pivotY;
    const float scale = q.emitterScale, offsetX = q.offset[0], offsetY = q.offset[1], offsetZ = q.offset[2];
    const float tintRed = q.tint[0], tintGreen = q.tint[1], tintBlue = q.tint[2], tintAlpha = q.tint[3];
    uint64_t uv[4];
    Float4 tails[4];
    q.VertexTails<WithW>(uv, tails);
    constexpr std::size_t kSize = WithW ? 28 : 24;
    const Float8 zero8 = {};
    const Float8 one8 = zero8 + 1.0f;

    uint32_t i = first;
    for (; i + 8 <= first + run; i += 8, out += 32 * kSize) {
        const Float8 rotation = Load8(pRotation + i);
        const Int8 unturned = rotation == 0.0f;
        const Float8 cr = Pick8(unturned, one8, Load8(pCos + i));
        const Float8 sr = __builtin_bit_cast(Float8, __builtin_bit_cast(Int8, Load8(pSin + i)) & ~unturned);
        const Float8 l = baseWidth * Load8(pWidth + i);
        const Float8 m = baseHeight * Load8(pHeight + i);
        const Float8 ax0 = l * cr, ax1 = l * sr, ax2 = zero8;
        const Float8 ay0 = -m * sr, ay1 = m * cr, ay2 = zero8;
        const Float8 cx = Load8(px + i) - pivotX * ax0 - pivotY * ay0;
        const Float8 cy = Load8(py + i) - pivotX * ax1 - pivotY * ay1;
        const Float8 cz = Load8(pz + i);

        const Float8 blend = Load8(pBlend + i);
        const Int8 useGradient = blend == 0.0f;
        const Int8 useEmitter = blend == 1.0f;
        const Float8 keep = 1.0f - blend;
        const Float8 opacity = Load8(pOpacity + i);
        Float8 mixedRed, mixedGreen, mixedBlue, mixedAlpha;
        if (_mm256_movemask_ps(__builtin_bit_cast(__m256, useGradient)) == 0xFF) {
            mixedRed = Load8(gRed + i);
            mixedGreen = Load8(gGreen + i);
            mixedBlue = Load8(gBlue + i);
            mixedAlpha = Load8(gAlpha + i);
        } else {
            mixedRed = Channel8(Load8(gRed + i), Load8(eRed + i), keep, blend, useGradient, useEmitter);
            mixedGreen = Channel8(Load8(gGreen + i), Load8(eGreen + i), keep, blend, useGradient, useEmitter);
            mixedBlue = Channel8(Load8(gBlue + i), Load8(eBlue + i), keep, blend, useGradient, useEmitter);
            mixedAlpha = Channel8(Load8(gAlpha + i), Load8(eAlpha + i), keep, blend, useGradient, useEmitter);
        }
        const Int8 red = ToByte8(mixedRed * 1.0f * tintRed);
        const Int8 green = ToByte8(mixedGreen * 1.0f * tintGreen);
        const Int8 blue = ToByte8(mixedBlue * 1.0f * tintBlue);
        const Int8 alpha = ToByte8(mixedAlpha * opacity * tintAlpha);
        const Int8 colors = RedHigh ? (alpha << 24) | (red << 16) | (green << 8) | blue
                                    : (alpha << 24) | (blue << 16) | (green << 8) | red;

        const Float8 fourth = WithW ? one8 : __builtin_bit_cast(Float8, colors);
        const float signs[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
        Float8 firstX = zero8, firstY = zero8;
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
            const float sx = signs[c][0], sy = signs[c][1];
            const Float8 x = Corner8(cx, ax0, ay0, sx, sy, scale, offsetX);
            const Float8 y = Corner8(cy, ax1, ay1, sx, sy, scale, offsetY);
            const Float8 z = Corner8(cz, ax2, ay2, sx, sy, scale, offsetZ);
            if (c == 0) {
                firstX = x;
                firstY = y;
            }
            // One (x, y, z, w or colour) row per particle: particle j in
            // the low half of rows[j], particle j + 4 in its high half.
            const Float8 xy01 = __builtin_shufflevector(x, y, 0, 8, 1, 9, 4, 12, 5, 13);
            const Float8 xy23 = __builtin_shufflevector(x, y, 2, 10, 3, 11, 6, 14, 7, 15);
            const Float8 zw01 = __builtin_shufflevector(z, fourth, 0, 8, 1, 9, 4, 12, 5, 13);
            const Float8 zw23 = __builtin_shufflevector(z, fourth, 2, 10, 3, 11, 6, 14, 7, 15);
            const Float8 rows[4] = {__builtin_shufflevector(xy01, zw01, 0, 1, 8, 9, 4, 5, 12, 13),
                                    __builtin_shufflevector(xy01, zw01, 2, 3, 10, 11, 6, 7, 14, 15),
                                    __builtin_shufflevector(xy23, zw23, 0, 1, 8, 9, 4, 5, 12, 13),
                                    __builtin_shufflevector(xy23, zw23, 2, 3, 10, 11, 6, 7, 14, 15)};
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
#pragma GCC unroll 2
                for (int half = 0; half < 2; ++half) {
                    const int particle = j + 4 * half;
                    uint8_t* v =
                        out + static_cast<std::size_t>(particle) * 4 * kSize + static_cast<std::size_t>(c) * kSize;
                    std::memcpy(v, reinterpret_cast<const uint8_t*>(&rows[j]) + 16 * half, 16);
                    // The group's last vertex ends the run.
                    StoreVertexTail<WithW>(v, tails[c], uv[c], colors[particle], c == 3 && particle == 7, c == 3,
                                           firstX[(particle + 1) & 7], firstY[(particle + 1) & 7]);
                }
            }
        }
    }
    if (i < first + run)
        WriteQuadRun<WithW, RedHigh>(q, p, i, first + run - i, out);
    // The vectors' upper halves are cleared for the narrow code that runs
    // next.
    _mm256_zeroupper();
}
#endif

template <bool WithW>
void CEmberRenderer::WriteQuads(const QuadSetup& q, const DrawLanes& p, uint32_t first, uint32_t run, uint8_t* out) const
{
#if defined(EMBER_WIDE_QUADS)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        if (colorOrder == 0)
            WriteQuadRunWide<WithW, true>(q, p, first, run, out);
        else
            WriteQuadRunWide<WithW, false>(q, p, first, run, out);
        return;
    }
#endif
    if (colorOrder == 0)
        WriteQuadRunNarrow<WithW, true>(q, p, first, run, out);
    else
        WriteQuadRunNarrow<WithW, false>(q, p, first, run, out);
}
#else
uint32_t CEmberRenderer::PlainRun(const DrawLanes&, uint32_t, uint32_t)
{
    return 0;
}

template <bool WithW> void CEmberRenderer::WriteQuads(const QuadSetup&, const DrawLanes&, uint32_t, uint32_t, uint8_t*) const
{
}
#endif

void CEmberRenderer::WriteMeshTransforms(const ParticleLanes& l, uint32_t i, const float centre[3])
{
    using L = ParticleLanes;
    const float meshScale = l[L::meshScale][i];
    const float meshAxis[3] = {l[L::meshAxisX][i], l[L::meshAxisY][i], l[L::meshAxisZ][i]};
    // The mesh's placement: its rotation about the particle's mesh axis,
    // scaled by the reference's scale times the particle's, at the centre.
    float m[12] = {};
    const CEmberAse::MeshReference* reference = l.mesh[i]->reference;
    const float sx = (reference != nullptr ? reference->scale[0] : 1.0f) * meshScale;
    const float sy = (reference != nullptr ? reference->scale[1] : 1.0f) * meshScale;
    const float sz = (reference != nullptr ? reference->scale[2] : 1.0f) * meshScale;
    const float basis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float scales[3] = {sx, sy, sz};
    for (int column = 0; column < 3; ++column) {
        float turned[3];
        TurnAbout(meshAxis, l[L::meshAngle][i], basis[column], turned);
        for (int row = 0; row < 3; ++row)
            m[row * 4 + column] = turned[row] * scales[column];
    }
    m[3] = centre[0];
    m[7] = centre[1];
    m[11] = centre[2];
    device->SetWorldTransform(m);
    // The mesh itself: its triangles under that transform (a device that
    // shows particles only as quads ignores the draw flag's meaning).
    const CEmberAse::CGeomObject* object = reference != nullptr ? reference->object : nullptr;
    if (object != nullptr && object->vertexBuffer)
        device->DrawParticles2(object->vertexBuffer.get(), 0, static_cast<uint32_t>(object->faces.size()),
                               EmberGraphics::kDrawMeshFlag);
    const float none[12] = {};
    device->SetWorldTransform(none);
}

int32_t CEmberRenderer::DrawLayer(LayerState* const* states, std::size_t stateCount, int32_t n, bool randomSubset)
{
    using L = ParticleLanes;
    if (stateCount == 0 || n == 0)
        return 0;
    LayerState& state = *states[0];
    CEmberParticleEmitter& emitter = *state.emitter;
    const Layer& layer = *state.layer;
    uint32_t live = 0;
    for (std::size_t s = 0; s < stateCount; ++s)
        live += states[s]->count;
    if (live == 0)
        return 0;
    int32_t drawn = 0;

    if (!layer.subEmitters.empty()) {
        // The particles' sub-emitters, newest first along the list.
        const auto eachSubEmitter = [&](auto&& visit) {
            for (std::size_t s = 0; s < stateCount; ++s) {
                ParticleLanes& l = states[s]->particles;
                if (l.withSubEmitters == 0)
                    continue;
                for (uint32_t i = l.end; i-- > l.first;)
                    for (auto& sub : l.subEmitters[i])
                        visit(*sub.second);
            }
        };
        uint64_t everything = live;
        if (n > 0)
            eachSubEmitter([&](CEmberParticleEmitter& sub) { everything += sub.GetParticleCount(); });
        eachSubEmitter([&](CEmberParticleEmitter& sub) {
            if (n < 0) {
                drawn += sub.RenderRange(-1, randomSubset);
            } else {
                const uint64_t share =
                    everything > 0 ? static_cast<uint64_t>(n) * sub.GetParticleCount() / everything : 0;
                if (share > 0)
                    drawn += sub.RenderRange(static_cast<int32_t>(share), randomSubset);
            }
        });
    }

    device->PrepareDraw(0, 1);
    device->SetBlendModes(layer.sourceAlpha ? 4 : 1, layer.additive ? 1 : 5);
    const bool oldestFirst = layer.additive || !layer.drawNewestFirst;
    const bool threeD = emitter.Is3D();
    uint32_t candidatesLeft = n > 0 && !randomSubset ? static_cast<uint32_t>(n) : live;
    uint32_t skipFirst = 0;
    if (n > 0 && !randomSubset && oldestFirst && static_cast<uint32_t>(n) < live)
        skipFirst = live - static_cast<uint32_t>(n);
    const bool randomPick = randomSubset && n > 0 && static_cast<uint32_t>(n) < live;

    const bool withW = library.vertexSize == 28;
    QuadSetup setup;
    const LayerState* prepared = nullptr;
    uint32_t position = 0;
    // The next quad's place in the staging array and the quads that still
    // fit the batch, kept in locals: the vertex stores may alias any member.
    uint8_t* const staging = library.staging.data();
    const std::size_t quadBytes = static_cast<std::size_t>(library.vertexSize) * 4;
    uint8_t* out = staging + pending * quadBytes;
    const auto roomLeft = [&] {
        const uint32_t used = library.runningOffset / 4 + pending;
        return used >= library.batchSize ? 1u : library.batchSize - used;
    };
    uint32_t room = roomLeft();
    bool stop = false;
    // Every particle is a candidate, oldest first: runs of four plain quads
    // are written together.
    const bool fourAtOnce = oldestFirst && n < 0 && !randomSubset;
    for (std::size_t s = 0; s < stateCount && !stop; ++s) {
        LayerState& owner = *states[oldestFirst ? stateCount - 1 - s : s];
        ParticleLanes& l = owner.particles;
        if (l.end == l.first)
            continue;
        const DrawLanes lanes = LanesOf(owner);
        const uint8_t* const flags = lanes.flags;
        const int32_t stride = oldestFirst ? 1 : -1;
        const uint32_t count = l.end - l.first;
        uint32_t i = oldestFirst ? l.first : l.end - 1;
        for (uint32_t walked = 0; walked < count; ++walked, i += static_cast<uint32_t>(stride)) {
            if (fourAtOnce && prepared == &owner && room >= 4 && count - walked >= 4 && !setup.facing &&
                !setup.transformed && setup.attachment == 0.0f) {
                const uint32_t run = PlainRun(lanes, i, std::min(room, count - walked) & ~3u);
                if (run > 0) {
                    if (withW)
                        WriteQuads<true>(setup, lanes, i, run, out);
                    else
                        WriteQuads<false>(setup, lanes, i, run, out);
                    out += run * quadBytes;
                    drawn += static_cast<int32_t>(run);
                    pending += run;
                    room -= run;
                    if (room == 0) {
                        Flush();
                        library.runningOffset = 0;
                        room = roomLeft();
                        out = staging;
                    }
                    // The loop steps past the last.
                    walked += run - 1;
                    i += run - 1;
                    continue;
                }
            }
            if (flags[i] & L::freed)
                continue;
            if (position++ < skipFirst)
                continue;
            if (n > 0 && !randomSubset) {
                if (candidatesLeft == 0) {
                    stop = true;
                    break;
                }
                --candidatesLeft;
            }
            if (randomPick && ParticleRandomRaw() % live >= static_cast<uint32_t>(n))
                continue;
            if (lanes.opacity[i] <= 0.01f || !(flags[i] & L::alive) || lanes.width[i] == 0.0f ||
                lanes.height[i] == 0.0f)
                continue;
            const uint32_t frame = lanes.frame[i];
            // The same state and frame as the last quad (the common case)
            // need none of the three refreshes below: `prepared` is the
            // owner only after all of them.
            if (&owner != prepared || static_cast<int64_t>(frame) != lastFrame) [[unlikely]] {
                if (&owner != lastState) {
                    if (lastState != nullptr)
                        SelectFrame(owner, frame);
                    lastState = &owner;
                    prepared = nullptr;
                }
                if (static_cast<int64_t>(frame) != lastFrame) {
                    Flush();
                    room = roomLeft();
                    out = staging;
                    EmberGraphics::ITexture* texture = nullptr;
                    if (layer.shape != nullptr && !layer.shape->frames.empty())
                        texture =
                            layer.shape->frames[std::min<std::size_t>(frame, layer.shape->frames.size() - 1)].texture;
                    device->SetTexture(0, texture);
                    SelectFrame(owner, frame);
                    lastFrame = frame;
                    prepared = nullptr;
                }
                if (prepared != &owner) {
                    Prepare(owner, threeD, setup);
                    prepared = &owner;
                }
            }
            if (withW)
                WriteQuad<true>(setup, lanes, i, out);
            else
                WriteQuad<false>(setup, lanes, i, out);
            out += quadBytes;
            ++drawn;
            ++pending;
            if (--room == 0) {
                Flush();
                library.runningOffset = 0;
                room = roomLeft();
                out = staging;
            }
            if (flags[i] & L::hasMesh) [[unlikely]] {
                // The mesh goes after the quads drawn before it, its
                // particle's own included, so that the draw order stays the
                // list's.
                Flush();
                room = roomLeft();
                out = staging;
                WriteMeshTransforms(l, i, meshCentre);
            }
        }
    }
    Flush();
    return drawn;
}

int32_t CEmberParticleEmitter::RenderRange(int32_t count, bool randomSubset)
{
    if (library == nullptr || library->device == nullptr || !library->vertexBuffer || count == 0)
        return 0;
    int32_t drawn = 0;
    for (std::size_t i = 0; i < layerStates.size(); ++i) {
        CEmberRenderer renderer(*library);
        LayerState* state = &layerStates[i];
        drawn += renderer.DrawLayer(&state, 1, count, randomSubset);
    }
    return drawn;
}

int32_t CEmberParticleEmitter::Render()
{
    if (tint[3] == 0.0f)
        return 0;
    return RenderRange(-1, false);
}

int32_t CEmberParticleEmitter::RenderList(const std::vector<IEmberParticleEmitter*>& emitters)
{
    if (emitters.empty())
        return 0;
    if (emitters.size() == 1)
        return emitters[0]->Render();
    std::vector<CEmberParticleEmitter*> list;
    for (IEmberParticleEmitter* emitter : emitters)
        list.push_back(static_cast<CEmberParticleEmitter*>(emitter));
    CEmberParticleLibrary* library = list[0]->library;
    if (library == nullptr || library->device == nullptr || !library->vertexBuffer)
        return 0;
    int32_t drawn = 0;
    const std::size_t layers = list[0]->layerStates.size();
    std::vector<LayerState*> states;
    for (std::size_t layerIndex = 0; layerIndex < layers; ++layerIndex) {
        // The layer's particles of every emitter with particles, drawn as one
        // list: the first emitter's newest to oldest, then the next's.
        states.clear();
        for (CEmberParticleEmitter* emitter : list)
            if (layerIndex < emitter->layerStates.size() && emitter->layerStates[layerIndex].count > 0)
                states.push_back(&emitter->layerStates[layerIndex]);
        if (states.empty())
            continue;
        CEmberRenderer renderer(*library);
        drawn += renderer.DrawLayer(states.data(), states.size(), -1, false);
    }
    return drawn;
}

} // namespace EmberParticles
