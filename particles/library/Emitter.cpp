/*
 * Simulates an emitter's particles: births, ageing, motion, bounces and nested emitters, with the
 * noise and animation arithmetic behind them. MoveAndEmit evaluates the prototype's curves, then
 * creates and ages the particles layer by layer; UpdateParticles moves them by the speeds and
 * factors the last ageing left. Particles lie in birth order in the columns of ParticleLanes,
 * where freed ones stay as flagged holes until the lanes are trimmed or compacted. A particle owns
 * its sub-emitters, which run through the same two calls on their own clock. Random draws follow a
 * fixed order, so moving a draw changes how effects look.
 */
#include "particles/library/Emitter.h"

#include "particles/library/Library.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace EmberParticles {

namespace {

// Curve times, birth times and lives are counted in ticks while callers pass seconds: 2 seconds is
// tick 100, and a life of 50 lasts one second.
constexpr float kTicksPerSecond = 50.0f;

// Noise tables, built once from the classic generator with a fixed seed.
struct NoiseTables {
    int32_t permutation[512];
    float gradient[512];
    // gradient[permutation[i]], one load per cell, already in the double
    // precision the integrals use (every gradient is a multiple of 1/512,
    // exact in either). The first two repeat at the end, so that a cell's
    // gradient and its next two neighbours' lie together in one read.
    double permuted[514];

    NoiseTables()
    {
        // The seed and the order of the draws fix the table: 512 gradients first, then the 511
        // swaps. One draw more, or another order, would give different noise and so different
        // motion.
        CClassicRandom random(548485);
        for (int32_t i = 0; i < 512; ++i) {
            permutation[i] = i;
            gradient[i] = static_cast<float>((random.Next() % 1024) - 512) / 512.0f;
        }
        for (int32_t k = 511; k >= 1; --k)
            std::swap(permutation[k], permutation[random.Next() % 512]);
        // Entries 512 and 513 come out equal to entries 0 and 1, so cell 511 can read its own
        // gradient and the next two at 511, 512 and 513 without wrapping.
        for (int32_t i = 0; i < 514; ++i)
            permuted[i] = gradient[permutation[i & 511]];
    }

    // The cell's gradient; the table repeats every 512 cells, negative cells
    // included (masking is the non-negative remainder for a power of two).
    double G(int64_t cell) const { return permuted[cell & 511]; }
};

const NoiseTables& Tables()
{
    // Built on the first call; the language guarantees a single construction even if several
    // threads arrive together. The particle loops take the reference as an argument, so this check
    // is not repeated for each particle.
    static const NoiseTables tables;
    return tables;
}

// Integral of the noise over [0, s] of a cell with gradients g0 and g1.
[[gnu::always_inline]] inline double CellIntegral(double g0, double g1, double s)
{
    // The integrand is NoiseValue's blend, g0 s (1 - f) + g1 (s - 1) f with f = 3s² - 2s³,
    // integrated term by term. Over a whole cell, s = 1, the factors become 0.5 - 0.75 + 0.4 =
    // 0.15 for g0 and 1.25 - 0.4 - 1 = -0.15 for g1, which is where the 0.15 for whole cells comes
    // from.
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
    // For -2.5 the cast gives -2, which is greater, so 1 is taken off and the result is -3; -3.0
    // and 2.5 need no correction. The range is checked first because converting a value the
    // integer cannot hold is undefined.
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
    // fmod keeps the sign of its first argument, so a negative remainder is lifted by 512: cell
    // -2147483649 leaves -1 and becomes 511, the entry that masking would choose.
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
    // Traced for bounds 10.5 and 13.25: the first cell adds its part from 0.5 to 1, cells 11 and
    // 12 add 0.15 (g(11) - g(13)), and cell 13 adds its part from 0 to 0.25. IntegralsWide starts
    // from 0 as well, so that both sums agree bit for bit.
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
    // Ordering the bounds first means the result does not change sign when b lies before a. The
    // sum is rounded to single precision, and the wide forms add the same constant in the same
    // precision to land in the same cells.
    const float lo = std::min(a, b) + 10000.0f;
    const float hi = std::max(a, b) + 10000.0f;
    // Bounds that fit the integer range (the usual case) are finite and are
    // floored by truncation: one check instead of four.
    if (std::fabs(lo) < 2147483648.0f && std::fabs(hi) < 2147483648.0f) [[likely]]
        return ShiftedNoiseIntegral<true>(tables, lo, hi);
    // An infinite or NaN bound fails the check above and ends here, giving 0 rather than a NaN
    // that would spread into the particle's position.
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

// Four lanes of single precision (the compiler's vector extension: each
// operation is the same IEEE operation on every lane, so a lane's result is
// that of the scalar code).
typedef float Lanes4 __attribute__((vector_size(16)));
typedef int32_t Mask4 __attribute__((vector_size(16)));
// Eight lanes: one vector on processors with 256-bit vectors, two of four
// elsewhere, the same IEEE operation on every lane either way.
typedef float Lanes8 __attribute__((vector_size(32)));
typedef int32_t Mask8 __attribute__((vector_size(32)));

inline Lanes4 Get4(const float* values)
{
    Lanes4 v;
    std::memcpy(&v, values, sizeof v);
    return v;
}

inline void Put4(float* values, Lanes4 v)
{
    std::memcpy(values, &v, sizeof v);
}

inline Lanes4 Same4(float value)
{
    return Lanes4{value, value, value, value};
}

// One bit per lane of a mask of comparisons (every lane all ones or all
// zeros), the first lane lowest.
inline uint32_t Bits4(Mask4 mask)
{
#if defined(__SSE2__)
    return static_cast<uint32_t>(_mm_movemask_ps(std::bit_cast<__m128>(mask)));
#else
    return (mask[0] & 1u) | (mask[1] & 2u) | (mask[2] & 4u) | (mask[3] & 8u);
#endif
}

// a where the mask is set, b elsewhere.
inline Lanes4 Pick4(Mask4 mask, Lanes4 a, Lanes4 b)
{
    return std::bit_cast<Lanes4>((std::bit_cast<Mask4>(a) & mask) | (std::bit_cast<Mask4>(b) & ~mask));
}

// The lanes the noise's displacement factors are computed from and into.
struct NoiseLanes {
    const float* noise;
    const float* phase;
    float *x, *y, *z;
};

// The displacement factors of one particle (0 without noise).
[[gnu::always_inline]] inline void JitterOf(const NoiseTables& tables, const NoiseLanes& lanes, uint32_t i,
                                            float noiseTime, float span, bool threeD)
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (lanes.noise[i] != 0.0f) {
        // The strength is in hundredths, so 50 gives a factor of 0.5. The axes read one table at
        // places 450 and 940 cells apart, which keeps them from following one another.
        const float k = lanes.noise[i] * 0.01f;
        const float phase = noiseTime + lanes.phase[i];
        x = NoiseIntegralWith(tables, phase, phase + span) * k;
        y = NoiseIntegralWith(tables, phase + 450.0f, phase + 450.0f + span) * k;
        if (threeD)
            z = NoiseIntegralWith(tables, phase + 940.0f, phase + 940.0f + span) * k;
    }
    // z is stored as 0 in 2-D too, because MoveLayer adds this lane to the step whatever the
    // dimension.
    lanes.x[i] = x;
    lanes.y[i] = y;
    lanes.z[i] = z;
}

void NoiseJitterNarrow(const NoiseTables& tables, const NoiseLanes& lanes, uint32_t lo, uint32_t hi, float noiseTime,
                       float span, bool threeD)
{
    for (uint32_t i = lo; i < hi; ++i)
        JitterOf(tables, lanes, i, noiseTime, span, threeD);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The wide forms rely on per-function targets and a processor query, which are extensions of GCC
// and Clang. WideNoiseRuns and NoiseJitter test this macro and use the narrow loop where it is not
// defined.
#define EMBER_WIDE_NOISE 1
// floor of four values within the integer range, as FloorOf gives it (a
// truncation, one less where that rounded up): the rounding down is exact,
// and adding 0 turns the one value where the two differ, -0, into FloorOf's
// +0.
__attribute__((target("avx2"))) inline __m256d FloorWide(__m256d v)
{
    return _mm256_add_pd(_mm256_round_pd(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), _mm256_setzero_pd());
}

// CellIntegral for four lengths with their own gradients.
__attribute__((target("avx2"))) inline __m256d CellIntegralWide(__m256d g0, __m256d g1, __m256d s)
{
    // The grouping follows CellIntegral from left to right, since another order of additions would
    // round differently. Multiplying by 0.5 replaces the division by 2 and gives the same bits. A
    // change to one of the three cell integrals has to be made in the others.
    const __m256d s2 = _mm256_mul_pd(s, s);
    const __m256d s3 = _mm256_mul_pd(s2, s);
    const __m256d s4 = _mm256_mul_pd(s3, s);
    const __m256d s5 = _mm256_mul_pd(s4, s);
    const __m256d rise = _mm256_add_pd(
        _mm256_sub_pd(_mm256_mul_pd(s2, _mm256_set1_pd(0.5)), _mm256_mul_pd(_mm256_set1_pd(0.75), s4)),
        _mm256_mul_pd(_mm256_set1_pd(0.4), s5));
    const __m256d fall = _mm256_sub_pd(
        _mm256_sub_pd(_mm256_mul_pd(_mm256_set1_pd(1.25), s4), _mm256_mul_pd(_mm256_set1_pd(0.4), s5)), s3);
    return _mm256_add_pd(_mm256_mul_pd(g0, rise), _mm256_mul_pd(g1, fall));
}

// The same for processors with 256-bit vectors: the x and y integrals of two
// noisy particles at once, one per lane of double precision, when all four
// lie within one cell of the integer range (nearly always: a step moves
// the noise by a twentieth of a cell). Every lane does the operations of
// NoiseIntegralWith in its order (no fused multiply-add is enabled here), so
// the factors are bit for bit the narrow ones; any other pair is left to
// them.
__attribute__((target("avx2"))) inline void NoisePairWide(const NoiseTables& tables, const NoiseLanes& lanes,
                                                          uint32_t i, float noiseTime, float span, bool threeD)
{
    const __m128 shift = _mm_setr_ps(-0.0f, -0.0f, 450.0f, 450.0f); // adding -0 keeps every value
    const __m128 bound = _mm_set1_ps(2147483648.0f);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    {
        if (lanes.noise[i] == 0.0f || lanes.noise[i + 1] == 0.0f) {
            JitterOf(tables, lanes, i, noiseTime, span, threeD);
            JitterOf(tables, lanes, i + 1, noiseTime, span, threeD);
            return;
        }
        const float phaseA = noiseTime + lanes.phase[i];
        const float phaseB = noiseTime + lanes.phase[i + 1];
        // (x of A, x of B, y of A, y of B): a and b, then min(a, b) and
        // max(a, b) as std::min and std::max take them, shifted.
        const __m128 a = _mm_add_ps(_mm_setr_ps(phaseA, phaseB, phaseA, phaseB), shift);
        const __m128 b = _mm_add_ps(a, _mm_set1_ps(span));
        // These instructions return their second operand when the two are equal or one is NaN, and
        // std::min(a, b) and std::max(a, b) return a in those cases. Hence b is passed first;
        // swapping the operands would break the match for NaN bounds.
        const __m128 low = _mm_add_ps(_mm_min_ps(b, a), _mm_set1_ps(10000.0f));
        const __m128 high = _mm_add_ps(_mm_max_ps(b, a), _mm_set1_ps(10000.0f));
        const __m128 fits = _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(low, absMask), bound),
                                       _mm_cmplt_ps(_mm_and_ps(high, absMask), bound));
        bool done = false;
        if (_mm_movemask_ps(fits) == 0xF) {
            const __m256d lowD = _mm256_cvtps_pd(low);
            const __m256d highD = _mm256_cvtps_pd(high);
            const __m256d first = FloorWide(lowD);
            const __m256d last = FloorWide(highD);
            // All four lanes must start and end in the same cell. A pair in which one lane crosses
            // a border, as from 10.98 to 11.03, is left to the narrow form.
            if (_mm256_movemask_pd(_mm256_cmp_pd(first, last, _CMP_EQ_OQ)) == 0xF) {
                int32_t cell[4];
                _mm_storeu_si128(reinterpret_cast<__m128i*>(cell), _mm256_cvttpd_epi32(first));
                const __m256d g0 = _mm256_setr_pd(tables.G(cell[0]), tables.G(cell[1]), tables.G(cell[2]),
                                                  tables.G(cell[3]));
                const __m256d g1 = _mm256_setr_pd(tables.G(int64_t{cell[0]} + 1), tables.G(int64_t{cell[1]} + 1),
                                                  tables.G(int64_t{cell[2]} + 1), tables.G(int64_t{cell[3]} + 1));
                const __m256d total = _mm256_sub_pd(CellIntegralWide(g0, g1, _mm256_sub_pd(highD, last)),
                                                    CellIntegralWide(g0, g1, _mm256_sub_pd(lowD, first)));
                float values[4];
                _mm_storeu_ps(values, _mm256_cvtpd_ps(total));
                const float kA = lanes.noise[i] * 0.01f;
                const float kB = lanes.noise[i + 1] * 0.01f;
                lanes.x[i] = values[0] * kA;
                lanes.x[i + 1] = values[1] * kB;
                lanes.y[i] = values[2] * kA;
                lanes.y[i + 1] = values[3] * kB;
                float zA = 0.0f, zB = 0.0f;
                if (threeD) {
                    zA = NoiseIntegralWith(tables, phaseA + 940.0f, phaseA + 940.0f + span) * kA;
                    zB = NoiseIntegralWith(tables, phaseB + 940.0f, phaseB + 940.0f + span) * kB;
                }
                lanes.z[i] = zA;
                lanes.z[i + 1] = zB;
                done = true;
            }
        }
        if (!done) {
            JitterOf(tables, lanes, i, noiseTime, span, threeD);
            JitterOf(tables, lanes, i + 1, noiseTime, span, threeD);
        }
    }
}

// The integrals over [low, high] of four lanes whose bounds fit the integer
// range and lie in one cell or two neighbouring ones, in the operations of
// ShiftedNoiseIntegral: within one cell the two ends' difference; across
// two, 0 plus the first cell's rest, plus the second cell's part (whose
// gradients are the first cell's second and the one after).
__attribute__((target("avx2"), always_inline)) inline __m128 IntegralsWide(const NoiseTables& tables, __m256d low, __m256d high,
                                                                           __m256d first, __m256d last, __m256d crossing)
{
    // Each lane's cell in the table, which repeats every 512 cells.
    const __m128i cells = _mm_and_si128(_mm256_cvttpd_epi32(first), _mm_set1_epi32(511));
    // The masked cell is at most 511, so the reads of a lane's three gradients end at entry 513,
    // the last of the table.
    const double* const at0 = tables.permuted + _mm_cvtsi128_si32(cells);
    const double* const at1 = tables.permuted + _mm_extract_epi32(cells, 1);
    const double* const at2 = tables.permuted + _mm_extract_epi32(cells, 2);
    const double* const at3 = tables.permuted + _mm_extract_epi32(cells, 3);
    // (g0, g1) of each lane in one read, then one vector of each.
    const __m256d even = _mm256_set_m128d(_mm_loadu_pd(at2), _mm_loadu_pd(at0));
    // Lanes 0 and 2 go into even, lanes 1 and 3 into odd, because unpacking works within each
    // 128-bit half: the low parts then give g0 of lanes 0, 1, 2, 3 in that order, and the high
    // parts g1.
    const __m256d odd = _mm256_set_m128d(_mm_loadu_pd(at3), _mm_loadu_pd(at1));
    const __m256d g0 = _mm256_unpacklo_pd(even, odd);
    const __m256d g1 = _mm256_unpackhi_pd(even, odd);
    // A crossing lane integrates its first cell up to the end at 1, the others up to the high
    // bound. From 10.98 to 11.03, the first cell gives the part from 0.98 to 1, and the second,
    // added below, the part from 0 to 0.03.
    const __m256d end = _mm256_blendv_pd(_mm256_sub_pd(high, last), _mm256_set1_pd(1.0), crossing);
    __m256d total =
        _mm256_sub_pd(CellIntegralWide(g0, g1, end), CellIntegralWide(g0, g1, _mm256_sub_pd(low, first)));
    if (_mm256_movemask_pd(crossing) != 0) {
        const __m256d h1 = _mm256_setr_pd(at0[2], at1[2], at2[2], at3[2]);
        const __m256d across = _mm256_add_pd(_mm256_add_pd(_mm256_setzero_pd(), total),
                                             CellIntegralWide(g1, h1, _mm256_sub_pd(high, last)));
        total = _mm256_blendv_pd(total, across, crossing);
    }
    return _mm256_cvtpd_ps(total);
}

// The x and y factors of four noisy particles at once, one particle per lane
// of each axis, where all eight integrals' bounds fit the integer range and
// span at most two cells (nearly always: a step moves the noise by a
// twentieth of a cell). Every lane does the operations of NoiseIntegralWith
// in its order (no fused multiply-add is enabled here), so the factors are
// bit for bit the narrow ones; any other group goes by pairs.
__attribute__((target("avx2"))) void NoiseJitterWide(const NoiseTables& tables, const NoiseLanes& lanes, uint32_t lo,
                                                     uint32_t hi, float noiseTime, float span, bool threeD)
{
    const __m128 bound = _mm_set1_ps(2147483648.0f);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 spanV = _mm_set1_ps(span);
    const __m128 shift = _mm_set1_ps(10000.0f);
    const __m256d one = _mm256_set1_pd(1.0);
    // The lanes in locals: the stores below may alias the record.
    const float* const noiseOf = lanes.noise;
    const float* const phaseOf = lanes.phase;
    float* const outX = lanes.x;
    float* const outY = lanes.y;
    float* const outZ = lanes.z;
    uint32_t i = lo;
    for (; i + 4 <= hi; i += 4) {
        const __m128 noise = _mm_loadu_ps(noiseOf + i);
        const __m128 phase = _mm_add_ps(_mm_set1_ps(noiseTime), _mm_loadu_ps(phaseOf + i));
        const __m128 ax = phase;
        const __m128 bx = _mm_add_ps(ax, spanV);
        const __m128 ay = _mm_add_ps(phase, _mm_set1_ps(450.0f));
        const __m128 by = _mm_add_ps(ay, spanV);
        // min(a, b) and max(a, b) as std::min and std::max take them.
        const __m128 lowX = _mm_add_ps(_mm_min_ps(bx, ax), shift);
        const __m128 highX = _mm_add_ps(_mm_max_ps(bx, ax), shift);
        const __m128 lowY = _mm_add_ps(_mm_min_ps(by, ay), shift);
        const __m128 highY = _mm_add_ps(_mm_max_ps(by, ay), shift);
        const auto inside = [&](__m128 v) { return _mm_cmplt_ps(_mm_and_ps(v, absMask), bound); };
        const __m128 fits = _mm_and_ps(_mm_and_ps(inside(lowX), inside(highX)), _mm_and_ps(inside(lowY), inside(highY)));
        const __m128 noisy = _mm_cmpneq_ps(noise, _mm_setzero_ps());
        if (_mm_movemask_ps(noisy) == 0) {
            // Four particles without noise (a layer without it): no
            // displacement, as JitterOf gives them.
            _mm_storeu_ps(outX + i, _mm_setzero_ps());
            _mm_storeu_ps(outY + i, _mm_setzero_ps());
            _mm_storeu_ps(outZ + i, _mm_setzero_ps());
            continue;
        }
        if (_mm_movemask_ps(_mm_and_ps(fits, noisy)) == 0xF) {
            const __m256d lowXD = _mm256_cvtps_pd(lowX), highXD = _mm256_cvtps_pd(highX);
            const __m256d lowYD = _mm256_cvtps_pd(lowY), highYD = _mm256_cvtps_pd(highY);
            const __m256d firstX = FloorWide(lowXD), lastX = FloorWide(highXD);
            const __m256d firstY = FloorWide(lowYD), lastY = FloorWide(highYD);
            const __m256d crossX = _mm256_cmp_pd(lastX, firstX, _CMP_NEQ_OQ);
            const __m256d crossY = _mm256_cmp_pd(lastY, firstY, _CMP_NEQ_OQ);
            // A long step may carry a lane past the neighbouring cell, for example from 10.5 to
            // 12.1. IntegralsWide has no term for whole cells between the ends, so such a group
            // goes to the pairs.
            const __m256d beyond = _mm256_or_pd(_mm256_cmp_pd(lastX, _mm256_add_pd(firstX, one), _CMP_GT_OQ),
                                                _mm256_cmp_pd(lastY, _mm256_add_pd(firstY, one), _CMP_GT_OQ));
            if (_mm256_movemask_pd(beyond) == 0) {
                const __m128 k = _mm_mul_ps(noise, _mm_set1_ps(0.01f));
                _mm_storeu_ps(outX + i,
                              _mm_mul_ps(IntegralsWide(tables, lowXD, highXD, firstX, lastX, crossX), k));
                _mm_storeu_ps(outY + i,
                              _mm_mul_ps(IntegralsWide(tables, lowYD, highYD, firstY, lastY, crossY), k));
                if (threeD) {
                    for (uint32_t j = i; j < i + 4; ++j) {
                        const float p = noiseTime + phaseOf[j];
                        outZ[j] = NoiseIntegralWith(tables, p + 940.0f, p + 940.0f + span) *
                                  (noiseOf[j] * 0.01f);
                    }
                } else {
                    _mm_storeu_ps(outZ + i, _mm_setzero_ps());
                }
                continue;
            }
        }
        NoisePairWide(tables, lanes, i, noiseTime, span, threeD);
        NoisePairWide(tables, lanes, i + 2, noiseTime, span, threeD);
    }
    // lo and hi differ by an even number, so either nothing or exactly two particles remain and
    // one pair covers them; with an odd count the pair would write past hi.
    if (i < hi)
        NoisePairWide(tables, lanes, i, noiseTime, span, threeD);
    // The vectors' upper halves are cleared for the narrow code that runs
    // next (left set, they slow down its every instruction).
    _mm256_zeroupper();
}
#endif

bool WideNoiseRuns()
{
#if defined(EMBER_WIDE_NOISE)
    // The processor is asked once and the answer kept. Code compiled for AVX2 must not run without
    // this check, as its instructions fault on a processor that lacks them.
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
#else
    return false;
#endif
}

// The noise's displacement factors of the particles in [lo, hi) (an even
// count), by the widest form the processor runs unless told otherwise.
void NoiseJitter(const NoiseTables& tables, const NoiseLanes& lanes, uint32_t lo, uint32_t hi, float noiseTime,
                 float span, bool threeD, bool allowWide = true)
{
#if defined(EMBER_WIDE_NOISE)
    if (allowWide && WideNoiseRuns()) {
        NoiseJitterWide(tables, lanes, lo, hi, noiseTime, span, threeD);
        return;
    }
#endif
    NoiseJitterNarrow(tables, lanes, lo, hi, noiseTime, span, threeD);
}

} // namespace

float NoiseValue(double x)
{
    // Gradient noise: 0 at whole x, and in between the gradients of the two neighbouring cells
    // blended by the smooth step f. At x = 10.5, s and f are both 0.5 and the value is 0.25 (g(10)
    // - g(11)). Unlike the integrals, x is not shifted by 10000.
    const double cell = std::floor(x);
    const double s = x - cell;
    const double f = 3.0 * s * s - 2.0 * s * s * s;
    const NoiseTables& tables = Tables();
    const int64_t index = CellIndex<false>(cell);
    const double g0 = tables.G(index);
    const double g1 = tables.G(index + 1);
    return static_cast<float>(g0 * s * (1.0 - f) + g1 * (s - 1.0) * f);
}

bool NoiseFactors(const float* noise, const float* phase, float* x, float* y, float* z, uint32_t count,
                  float noiseTime, float span, bool threeD, bool wide)
{
    if (count % 2 != 0)
        return false;
    NoiseJitter(Tables(), NoiseLanes{noise, phase, x, y, z}, 0, count, noiseTime, span, threeD, wide);
    // False means here that the wide form was asked for but the processor lacks it; the arrays
    // have been filled by the narrow form all the same. An odd count, refused above, leaves them
    // untouched.
    return !wide || WideNoiseRuns();
}

float NoiseIntegral(float a, float b)
{
    // The shifted bounds are single precision, as the motion they drive.
    return NoiseIntegralWith(Tables(), a, b);
}

void ParticleLanes::Grow(uint32_t newRoom)
{
    // Lane pointers taken before this call are invalid afterwards, as the storage may move. The
    // room has to stay a multiple of eight, because AgeLayer and MoveLayer round their ranges out
    // to groups of eight slots and write the whole groups.
    for (auto& lane : floats)
        lane.resize(newRoom);
    for (auto& lane : words)
        lane.resize(newRoom);
    flags.resize(newRoom);
    mesh.resize(newRoom);
    subEmitters.resize(newRoom);
    room = newRoom;
}

void ParticleLanes::Compact()
{
    // Closes the holes by moving runs of kept particles down in their old order, on which the
    // newest-first walks depend. With slots 2 to 7 in range and 4 and 5 freed, the runs 2-3 and
    // 6-7 land in 0-3, first becomes 0 and end 4. Slot indices held by a caller are no longer
    // valid.
    uint32_t out = 0;
    uint32_t i = first;
    while (i < end) {
        if (flags[i] & freed) {
            ++i;
            continue;
        }
        uint32_t runEnd = i + 1;
        while (runEnd < end && !(flags[runEnd] & freed))
            ++runEnd;
        const uint32_t n = runEnd - i;
        if (out != i) {
            for (auto& lane : floats)
                std::memmove(lane.data() + out, lane.data() + i, n * sizeof(float));
            for (auto& lane : words)
                std::memmove(lane.data() + out, lane.data() + i, n * sizeof(uint32_t));
            std::memmove(flags.data() + out, flags.data() + i, n);
            std::memmove(mesh.data() + out, mesh.data() + i, n * sizeof(const MeshListEntry*));
            if (withSubEmitters > 0)
                std::move(subEmitters.begin() + i, subEmitters.begin() + runEnd, subEmitters.begin() + out);
        }
        out += n;
        i = runEnd;
    }
    // What lay beyond the moved particles holds no sub-emitters: a freed
    // particle's were deleted, a moved one's were moved.
    for (uint32_t k = out; k < end; ++k)
        subEmitters[k].clear();
    first = 0;
    end = out;
    holes = 0;
}

uint32_t ParticleLanes::Append()
{
    // Full at 64 slots: if compacting leaves 40 in use, that is room enough; if it leaves 50, more
    // than 48, the lanes grow to 128. With no room at all, 0 > 0 fails and the second test brings
    // the first 64 slots.
    if (end == room) {
        if (first > 0 || holes > 0)
            Compact();
        // At most three quarters full after moving together, so that the
        // next move is at least a quarter of the room's births away.
        if (end > room - room / 4 || end == room)
            Grow(room == 0 ? 64 : room * 2);
    }
    const uint32_t i = end++;
    // The slot may have held an earlier particle, or values computed for spare slots of a group,
    // so its lanes are cleared. Its sub-emitter list is empty already, since FreeParticle and
    // Compact clear the lists they leave behind.
    for (auto& lane : floats)
        lane[i] = 0.0f;
    for (auto& lane : words)
        lane[i] = 0;
    flags[i] = 0;
    mesh[i] = nullptr;
    return i;
}

void ParticleLanes::TrimFreed()
{
    // When lives are equal, particles end in birth order and the holes appear at the old end,
    // where closing them costs no more than moving first.
    while (first < end && (flags[first] & freed)) {
        ++first;
        --holes;
    }
    while (end > first && (flags[end - 1] & freed)) {
        --end;
        --holes;
    }
    if (first == end) {
        first = 0;
        end = 0;
        holes = 0;
    } else if (holes > 0 && holes >= (end - first) / 4) {
        // With 40 slots in range, 10 holes are enough to compact; with fewer than four slots a
        // single hole is, as the quarter rounds down to 0. Until then the loops over the lanes
        // compute the holes along with the rest.
        Compact();
    }
}

void ParticleLanes::Clear()
{
    // Swapping with an empty vector gives the memory back, which clear() would keep. The
    // sub-emitters behind the pointers are not deleted here, so Reset deletes them before it calls
    // this.
    for (auto& lane : floats)
        std::vector<float>().swap(lane);
    for (auto& lane : words)
        std::vector<uint32_t>().swap(lane);
    std::vector<uint8_t>().swap(flags);
    std::vector<const MeshListEntry*>().swap(mesh);
    std::vector<SubEmitters>().swap(subEmitters);
    first = end = holes = room = unchosen = withSubEmitters = 0;
}

CEmberParticleEmitter::CEmberParticleEmitter(CEmberParticleEmitterPrototype& source, CEmberParticleEmitter* owner)
    : prototype(source), library(source.library), parent(owner)
{
    // Colour and force come from the emitter's own prototype, for a sub-emitter too; neither is
    // taken from the owner.
    std::copy(std::begin(source.color), std::end(source.color), color);
    force[0] = source.forceX;
    force[1] = source.forceY;
    force[2] = source.forceZ;
    layerStates.resize(source.layers.size());
    for (std::size_t i = 0; i < layerStates.size(); ++i) {
        // A plain pointer into the prototype, which therefore has to outlive the emitter with its
        // layers unchanged.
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

void CEmberParticleEmitter::FreeParticle(LayerState& state, uint32_t i)
{
    // The slot becomes a hole and no other particle moves, so a caller may go on walking the lanes
    // by index. Its birth tick, life and other values stay as they were, which is why the walks
    // test the freed flag.
    ParticleLanes& lanes = state.particles;
    ParticleLanes::SubEmitters& subs = lanes.subEmitters[i];
    for (auto& sub : subs)
        delete sub.second;
    subs.clear();
    if (lanes.flags[i] & ParticleLanes::hasSubEmitters)
        --lanes.withSubEmitters;
    lanes.flags[i] = ParticleLanes::freed;
    ++lanes.holes;
    --state.count;
}

void CEmberParticleEmitter::Reset()
{
    for (LayerState& state : layerStates) {
        ParticleLanes& lanes = state.particles;
        // Newest first, as the particles' sub-emitters were made.
        for (uint32_t i = lanes.end; i-- > lanes.first;)
            for (auto& sub : lanes.subEmitters[i])
                delete sub.second;
        lanes.Clear();
        // After a reset an emit-once layer may fire again. The serial numbers are not restarted,
        // so particles born later still get new ones.
        state.carry = 0.0f;
        state.count = 0;
        state.emittedOnce = false;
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
    // A nested emitter follows the outermost prototype, so one effect is 2-D or 3-D throughout,
    // whatever the inner prototypes say.
    return TopLevel()->prototype.ThreeD();
}

void CEmberParticleEmitter::SetRotation(const float* m)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotation[r][c] = m[r * 4 + c];
    for (LayerState& state : layerStates) {
        ParticleLanes& lanes = state.particles;
        // Sub-emitters made after this call do not receive the matrix themselves; BuildFacing
        // reads it from the top emitter, so they need no copy for that.
        if (lanes.withSubEmitters > 0)
            for (uint32_t i = lanes.end; i-- > lanes.first;)
                for (auto& sub : lanes.subEmitters[i])
                    sub.second->SetRotation(m);
    }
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
    // Holds for particles born from now on: NewParticle copies the colour into the particle, and
    // those already in flight keep theirs.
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
    // Sub-emitters need no look here. AgeLayer does not free a particle while one of its
    // sub-emitters still has particles, so theirs imply at least one in this emitter.
    for (const LayerState& state : layerStates)
        if (state.count > 0)
            return true;
    return false;
}

uint32_t CEmberParticleEmitter::GetParticleCount()
{
    uint32_t total = 0;
    for (LayerState& state : layerStates) {
        // The count includes particles that have ended but are not yet freed.
        total += state.count;
        ParticleLanes& lanes = state.particles;
        if (lanes.withSubEmitters > 0)
            for (uint32_t i = lanes.end; i-- > lanes.first;)
                for (auto& sub : lanes.subEmitters[i])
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
    const ParticleLanes& l = state.particles;
    using L = ParticleLanes;
    particles.reserve(state.count);
    // Newest first. Particles that have ended but are still kept appear with alive false. The
    // sub-emitter pointers remain the emitter's property and become invalid when their particle is
    // freed.
    for (uint32_t i = l.end; i-- > l.first;) {
        if (l.flags[i] & L::freed)
            continue;
        ParticleInfo info{};
        info.position[0] = l[L::positionX][i];
        info.position[1] = l[L::positionY][i];
        info.position[2] = l[L::positionZ][i];
        info.direction[0] = l[L::directionX][i];
        info.direction[1] = l[L::directionY][i];
        info.direction[2] = l[L::directionZ][i];
        info.rotation = l[L::rotation][i];
        info.width = l[L::width][i];
        info.height = l[L::height][i];
        info.opacity = l[L::opacity][i];
        info.speed = l[L::speed][i];
        info.alive = (l.flags[i] & L::alive) != 0;
        for (const auto& sub : l.subEmitters[i])
            info.subEmitters.push_back(sub.second);
        particles.push_back(std::move(info));
    }
    return particles;
}

void CEmberParticleEmitter::AddDeflector(IEmberDeflector* deflector)
{
    // The room grows 4, 8, 16. The pointer is borrowed: neither Reset nor the destructor deletes
    // it, so the deflector has to exist for as long as this emitter's particles are moved.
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
    // A direction this short has no usable angle. The x axis takes its place and is stored in
    // directionVector itself, so the next call starts from it.
    if (length < 0.0001f) {
        d[0] = 1.0f;
        d[1] = 0.0f;
        d[2] = 0.0f;
        length = 1.0f;
    }
    const float yaw = -std::atan2(d[0], d[1]);
    const float pitch = std::asin(std::clamp(d[2] / length, -1.0f, 1.0f));
    const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    // The third row is the direction reversed, at unit length. For (1, 0, 0) the yaw is minus a
    // quarter turn and the pitch 0, and the rows come out as (0, -1, 0), (0, 0, 1) and (-1, 0, 0).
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
        // The tilts, in radians, combine as z times y times x. Matrix products do not commute, so
        // another order would turn a layer with two or more tilts differently. Multiply3 writes
        // while it reads, hence the separate array for the result.
        Multiply3(rz, ry, zy);
        Multiply3(zy, rx, tilt);
    }
    // A nested emitter faces as the outermost one does: the top's rotation is taken in mode 1 and
    // its orientation in mode 2.
    CEmberParticleEmitter* top = TopLevel();
    const float(*chosen)[3] = nullptr;
    if (layer.facingMode == 1)
        chosen = top->rotation;
    else if (layer.facingMode == 2)
        chosen = top->orientation;
    // Without a tilt or a chosen matrix, facing keeps whatever it held before, so it means
    // something only while hasFacing is set.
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
    // Births come before ageing, so a new particle is aged once at age 0 in the same call and gets
    // its colour and curve values. The other way round, newborns would keep their plain birth
    // values until the next step.
    for (LayerState& state : layerStates) {
        EmitLayer(state, time, ticks, step, emit);
        AgeLayer(state, time, ticks, step);
    }
}

void CEmberParticleEmitter::EmitLayer(LayerState& state, float time, float ticks, float step, bool emit)
{
    const Layer& layer = *state.layer;
    // Placed before the early return so that the facing still follows the current matrices after
    // the layer has stopped emitting.
    if (Is3D())
        BuildFacing(state);
    if (!emissionOn || (layer.EmitOnce() && state.emittedOnce))
        return;

    float values[LayerCurveCount];
    for (uint32_t k = 0; k < LayerCurveCount; ++k) {
        // The first two height entries are filled from the width below when the height is not
        // separate. The third stays unset, which is allowed because it is not read from this
        // array.
        if ((k == sizeY || k == sizeYVariation || k == sizeYOverLife) && !layer.SeparateHeight())
            continue;
        values[k] = layer.curves[k].Evaluate(ticks);
    }
    if (!layer.SeparateHeight()) {
        values[sizeY] = values[size];
        values[sizeYVariation] = values[sizeVariation];
    }
    // One draw decides for all births of the layer in this call; those of another step may spin
    // the other way. A spin of 0 takes no draw, so the test for it also affects the random
    // sequence.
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
        // The carry turns a rate per second into whole births. At 30 per second and steps of 0.05,
        // the first step gives 1.5, so one birth with 0.5 kept; the next gives 2.0, so two births
        // and nothing kept.
        const float x = step * rate + state.carry;
        const float whole = std::trunc(x);
        // A NaN or infinity left in the carry would spoil the steps that follow, so it is dropped
        // together with this step's births.
        if (!std::isfinite(x)) {
            state.carry = 0.0f;
            return;
        }
        events = whole > static_cast<float>(kMaxBirthsPerStep) ? kMaxBirthsPerStep
                 : whole < 0.0f                                ? 0
                                                               : static_cast<int64_t>(whole);
        state.carry = x - whole;
    }
    // The carry has been updated by now, so births that fall due while emit is false are lost and
    // not saved up for later.
    if (!emit || (values[life] == 0.0f && values[lifeVariation] == 0.0f) || events <= 0)
        return;

    const uint32_t kind = prototype.shapeKind;
    const bool line = kind == ShapeLine;
    // With both settings on, a point of a line or ellipse gives two particles that fly in opposite
    // directions; PlaceParticle tells them apart by the lowest bit of the point number.
    const bool doubled = prototype.reverseDirection && prototype.alternateDirection;
    uint64_t points = 1;
    // With uniform distribution, one event fills the whole pattern: a rectangle of 4 across and 3
    // along makes 12 particles per event. The product is taken in 64 bits, since two 32-bit counts
    // can exceed 32.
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
            // The limit holds for the whole call and not per event, so a large pattern may be cut
            // off part of the way through.
            if (++births > kMaxBirthsPerStep)
                return;
            NewParticle(state, static_cast<uint32_t>(point), time, ticks, values);
        }
}

void CEmberParticleEmitter::PlaceParticle(float placed[3], float heading[3], float& turn, const LayerState& state,
                                          uint32_t k, const float* values)
{
    // Works out a new particle's place, its heading and its first rotation. k numbers the point of
    // a uniform pattern; without one, the place is drawn at random and k has no effect. The shape
    // draws come in a fixed order, first the reversal, then the spread, then the place, then the
    // elevation.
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
                // Two numbers share a place: k = 4 and k = 5 both stand for place 2, and 5 is the
                // reversed one.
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
    placed[0] = position[0];
    placed[1] = position[1];
    placed[2] = position[2];
    const float cr = std::cos(r), sr = std::sin(r);
    if (line) {
        // With 5 points, k = 1 gives t = 0.25, which is 0.25 w before the middle of the line. A
        // single point sits at the start, as there is no interval to divide.
        const float t = uniform ? (across > 1 ? static_cast<float>(k) / static_cast<float>(across - 1) : 0.0f)
                                : ShapeRandomUnit();
        placed[0] += (t - 0.5f) * w * cr;
        placed[1] += (t - 0.5f) * w * sr;
        e += r + 1.57075f;
    } else if (kind == ShapeRectangle) {
        float t, q;
        if (uniform) {
            // Points are numbered row by row: with 4 across, k = 5 is column 1 of row 1. The
            // guards keep a count of 0 or 1 from causing a division by zero and put that
            // coordinate at 0.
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
        placed[0] += ox * cr - oy * sr;
        placed[1] += ox * sr + oy * cr;
        e += r + 1.57075f;
    } else if (ellipse) {
        // Unlike on the line, the divisor is the number of points and not one less: a full turn
        // ends where it began, so a point at t = 1 would double the one at 0. Four points stand at
        // 0, 0.25, 0.5 and 0.75.
        const float t = uniform ? (across > 0 ? static_cast<float>(k) / static_cast<float>(across) : 0.0f)
                                : ShapeRandomUnit();
        const float g = t * 6.283f;
        float rx = w * 0.5f;
        float ry = h * 0.5f;
        if (kind == ShapeEllipseArea) {
            // Uniform rings stand at (row + 1) / along of the radius: 1/3, 2/3 and 1 for three
            // rings, with none at the centre. For random points the square root spreads them
            // evenly over the area; a plain draw would crowd them towards the middle.
            const float factor =
                uniform ? (along > 0 ? static_cast<float>((across > 0 ? k / across : 0) + 1) / static_cast<float>(along)
                                     : 0.0f)
                        : std::sqrt(ShapeRandomUnit());
            rx *= factor;
            ry *= factor;
        }
        const float ox = rx * std::cos(g);
        const float oy = ry * std::sin(g);
        placed[0] += ox * cr - oy * sr;
        placed[1] += ox * sr + oy * cr;
        e += g + r;
    }

    if (Is3D()) {
        // The bounds may come in either order. With v the angle drawn between them, the heading's
        // z is about cos v and its part in the plane is sin v long, so v = 0 points along z and a
        // quarter turn lies in the plane.
        const float lo = std::min(values[elevationMin], values[elevationMax]);
        const float hi = std::max(values[elevationMin], values[elevationMax]);
        const float el = 3.1415f - (lo + ShapeRandomUnit() * (hi - lo));
        heading[0] = std::cos(e) * std::sin(el);
        heading[1] = std::sin(e) * std::sin(el);
        heading[2] = -std::cos(el);
    } else {
        heading[0] = std::cos(e);
        heading[1] = std::sin(e);
        heading[2] = 0.0f;
    }
    if (reversed)
        for (int i = 0; i < 3; ++i)
            heading[i] = -heading[i];

    const Layer& layer = *state.layer;
    // 0.0174533 converts degrees to radians, so an offset of 90 adds about 1.5708. Mode 0 aligns
    // the particle with its heading angle, mode 1 draws a random angle, and in other modes the
    // offset stands alone.
    if (layer.rotationMode == 0)
        turn = e + layer.rotationOffset * 0.0174533f;
    else if (layer.rotationMode == 1)
        turn = ParticleRandomAngle();
    else
        turn = layer.rotationOffset * 0.0174533f;
}

void CEmberParticleEmitter::NewParticle(LayerState& state, uint32_t point, float time, float ticks,
                                        const float* values)
{
    using L = ParticleLanes;
    const Layer& layer = *state.layer;
    float placed[3], heading[3], turn = 0.0f;
    PlaceParticle(placed, heading, turn, state, point, values);
    float centre[3] = {position[0], position[1], position[2]};
    if (emitCallback != nullptr) {
        EmitRecord record{{placed[0], placed[1], placed[2], heading[0], heading[1], heading[2], turn, centre[0],
                           centre[1], centre[2]}};
        emitCallback(&record, emitUserData);
        // The callback may rewrite all ten values, and they are taken as they are: a heading it
        // returns is not brought back to unit length.
        for (int k = 0; k < 3; ++k) {
            placed[k] = record.values[k];
            heading[k] = record.values[3 + k];
            centre[k] = record.values[7 + k];
        }
        turn = record.values[6];
    }
    // The particle's place is taken after the callback, which may ask the
    // emitter anything.
    ParticleLanes& lanes = state.particles;
    // Append may compact or grow the lanes, so lane pointers must be fetched after it. The index
    // holds until the lanes are next appended to, trimmed or compacted.
    const uint32_t i = lanes.Append();
    ++state.count;
    ++lanes.unchosen;
    // The number stays with the particle when compacting changes its slot, and DeflectParticle
    // passes it on to the deflectors.
    lanes.Words(L::serial)[i] = state.births++;
    const auto set = [&](L::Lane lane, float value) { lanes[lane][i] = value; };
    set(L::positionX, placed[0]);
    set(L::positionY, placed[1]);
    set(L::positionZ, placed[2]);
    set(L::directionX, heading[0]);
    set(L::directionY, heading[1]);
    set(L::directionZ, heading[2]);
    set(L::rotation, turn);
    set(L::centreX, centre[0]);
    set(L::centreY, centre[1]);
    set(L::centreZ, centre[2]);
    set(L::relativeX, placed[0] - position[0]);
    set(L::relativeY, placed[1] - position[1]);
    set(L::relativeZ, placed[2] - position[2]);
    // Fixed at birth. It multiplies width and height here and at later ageings, and the distance
    // flown when the particle is moved.
    const float scaleValue = multipliers[particleScale];
    set(L::scale, scaleValue);
    set(L::noisePhase, static_cast<float>(ParticleRandomRaw() & 0x7FFF) * 0.1432f);
    set(L::emitterRed, color[0]);
    set(L::emitterGreen, color[1]);
    set(L::emitterBlue, color[2]);
    set(L::emitterAlpha, color[3]);
    set(L::colorBlend, multipliers[colorBlend]);
    uint8_t flags = L::alive;

    auto vary = [](float value, float variation) {
        return variation != 0.0f ? ApplyVariation(value, variation) : value;
    };
    // In the order of the draws.
    const float lifeValue = vary(values[life], values[lifeVariation]);
    const float speedValue = vary(values[velocity], values[velocityVariation]);
    const float spinValue = vary(values[spin], values[spinVariation]);
    const float meshSpinValue = vary(values[meshSpin], values[meshSpinVariation]);
    const float widthValue = vary(values[size], values[sizeVariation]);
    // Without a separate height the varied width is used again; a second draw would make the sides
    // unequal and shift the draws after it.
    const float heightValue = layer.SeparateHeight() ? vary(values[sizeY], values[sizeYVariation]) : widthValue;
    const float weightValue = vary(values[weight], values[weightVariation]);
    const float noiseValue = vary(values[motionRandom], values[motionRandomVariation]);
    const float forceValue = vary(values[forceInfluence], values[forceInfluenceVariation]);
    const float orbitValue = vary(values[orbitSpeed], values[orbitSpeedVariation]);
    const float attractionValue = vary(values[attraction], values[attractionVariation]);
    // The variation takes a random share away: visibility 0.8 with variation 0.3 and a draw of 0.5
    // gives (1 - 0.15) * 0.8 = 0.68.
    const float opacityValue = values[visibilityVariation] != 0.0f
                                   ? (1.0f - ParticleRandomUnit() * values[visibilityVariation]) * values[visibility]
                                   : values[visibility];
    set(L::life, lifeValue);
    set(L::baseSpeed, speedValue);
    set(L::baseSpin, spinValue);
    set(L::baseMeshSpin, meshSpinValue);
    set(L::baseWidth, widthValue);
    set(L::baseHeight, heightValue);
    set(L::baseWeight, weightValue);
    set(L::baseNoise, noiseValue);
    set(L::baseForceInfluence, forceValue);
    set(L::baseOrbitSpeed, orbitValue);
    set(L::baseAttraction, attractionValue);
    set(L::baseOpacity, opacityValue);
    set(L::birthTick, ticks);

    set(L::speed, speedValue);
    set(L::width, widthValue * scaleValue);
    set(L::height, heightValue * scaleValue);
    set(L::spinSpeed, spinValue);
    set(L::meshSpinSpeed, meshSpinValue);
    set(L::noise, noiseValue);
    set(L::forceInfluence, forceValue);
    set(L::orbitSpeed, orbitValue);
    set(L::attraction, attractionValue);
    set(L::opacity, opacityValue);
    set(L::gradientRed, 1.0f);
    set(L::gradientGreen, 1.0f);
    set(L::gradientBlue, 1.0f);
    set(L::gradientAlpha, 1.0f);

    float axis[3], angle = 0.0f, meshScaleValue = 1.0f;
    const MeshListEntry* chosen = layer.meshes.PickMesh(axis, angle, meshScaleValue);
    lanes.mesh[i] = chosen;
    set(L::meshAxisX, axis[0]);
    set(L::meshAxisY, axis[1]);
    set(L::meshAxisZ, axis[2]);
    set(L::meshAngle, angle);
    set(L::meshScale, meshScaleValue);
    if (chosen != nullptr)
        flags |= L::hasMesh;
    const Shape* shape = layer.shape;
    const uint32_t start = shape != nullptr && !shape->frames.empty() && shape->randomStartFrame
                               ? ParticleRandomRaw() % static_cast<uint32_t>(shape->frames.size())
                               : 0;
    lanes.Words(L::startFrame)[i] = start;
    lanes.Words(L::frame)[i] = start;

    // Sub-emitters with trigger 0 start with the particle, those with trigger 1 in AgeLayer when
    // it ends. The time they were made is kept beside them and later subtracted, which gives them
    // a clock that begins at 0. The particle owns them; FreeParticle and Reset delete them.
    ParticleLanes::SubEmitters& subs = lanes.subEmitters[i];
    for (auto& sub : layer.subEmitters)
        if (sub->subEmitterTrigger == 0)
            subs.emplace_back(time, new CEmberParticleEmitter(*sub, this));
    if (!subs.empty()) {
        flags |= L::hasSubEmitters;
        ++lanes.withSubEmitters;
    }
    lanes.flags[i] = flags;
}

namespace {

// A curve read once per walk: a curve of at most one key is a constant, one
// of two keys (most of the rest) is interpolated here as the curve itself
// does, a longer one by the curve.
struct HoistedCurve {
    // A pointer to the source is kept for curves of three or more keys, so this object must not
    // outlive the curve.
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
        // Keys (0, 2) and (1, 4) at x = 0.25 give 2.5; with smooth, t becomes 0.15625 and the
        // value 2.3125.
        float t = x - t0;
        if (span != 1.0f)
            t = span != 0.0f ? t / span : 0.0f;
        if (smooth)
            t = (3.0f - 2.0f * t) * t * t;
        return value + t * rise;
    }
    bool IsOne() const { return keys == 1 && value == 1.0f; }
    // The curve at n values of x (n a multiple of 8) into out, eight at a
    // time with the operations of At.
    void Apply(const float* x, float* out, uint32_t n) const
    {
        if (keys <= 1) {
            const Lanes8 v = Lanes8{} + value;
            for (uint32_t k = 0; k < n; k += 8)
                std::memcpy(out + k, &v, sizeof v);
            return;
        }
        if (keys != 2) {
            for (uint32_t k = 0; k < n; ++k)
                out[k] = curve->Evaluate(x[k]);
            return;
        }
        for (uint32_t k = 0; k < n; k += 8) {
            Lanes8 xv;
            std::memcpy(&xv, x + k, sizeof xv);
            // In lanes before the first key or beyond the last, t leaves the range 0 to 1 and the
            // result is meaningless; the masks below replace it. The same holds for keys at equal
            // times, where t is set to 0 to avoid dividing by zero.
            Lanes8 t = xv - t0;
            if (span != 1.0f)
                t = span != 0.0f ? t / span : Lanes8{};
            if (smooth)
                t = (3.0f - 2.0f * t) * t * t;
            Lanes8 r = value + t * rise;
            // At tests x <= t0 first and returns, so here that mask is applied last and wins where
            // both hold, as it can when the two keys share one time.
            const Mask8 beyond = xv >= t1, before = xv <= t0;
            r = __builtin_bit_cast(Lanes8, (__builtin_bit_cast(Mask8, Lanes8{} + v1) & beyond) |
                                               (__builtin_bit_cast(Mask8, r) & ~beyond));
            r = __builtin_bit_cast(Lanes8, (__builtin_bit_cast(Mask8, Lanes8{} + value) & before) |
                                               (__builtin_bit_cast(Mask8, r) & ~before));
            std::memcpy(out + k, &r, sizeof r);
        }
    }

    const ParamCurve* curve;
    std::size_t keys;
    bool smooth;
    float value; // the first key's value, 0 without keys
    // Set for curves of two keys only: their times, the second value, and the differences in time
    // and in value.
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
        // Written as a negation so that a NaN position takes the first colour; x <= t0 would be
        // false for NaN and let it through to the interpolation.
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
    // At for four positions, each channel into its own array.
    void At4(Lanes4 x, float* red, float* green, float* blue, float* alpha) const
    {
        float* const channels[4] = {red, green, blue, alpha};
        if (!twoKeys) {
            for (int j = 0; j < 4; ++j) {
                float out[4];
                gradient->Evaluate(x[j], out);
                for (int k = 0; k < 4; ++k)
                    channels[k][j] = out[k];
            }
            return;
        }
        Lanes4 t = x - t0;
        if (span != 1.0f)
            t = span != 0.0f ? t / span : Same4(0.0f);
        // The same negated test as in At, which sends NaN to the first colour. That colour is
        // picked last below, so it wins when both keys have the same time.
        const Mask4 atFirst = ~(x > Same4(t0));
        const Mask4 atLast = x >= Same4(t1);
        for (int k = 0; k < 4; ++k) {
            Lanes4 v = first[k] + t * rise[k];
            v = Pick4(atLast, Same4(last[k]), v);
            v = Pick4(atFirst, Same4(first[k]), v);
            Put4(channels[k], v);
        }
    }

    const ColorGradient* gradient;
    bool twoKeys;
    float t0 = 0.0f, t1 = 0.0f, span = 0.0f;
    float first[4] = {}, last[4] = {}, rise[4] = {};
};

} // namespace

EMBER_WIDE_CLONES void CEmberParticleEmitter::AgeLayer(LayerState& state, float time, float ticks, float step)
{
    using L = ParticleLanes;
    // Brings the layer to the present tick in two stages. Plain loops over whole groups of slots,
    // holes included, first compute life fractions, sizes, speeds and, unless the colour is taken
    // just once, colours. Then single particles are handled: those at the end of life, those still
    // without a colour and those with sub-emitters.
    ParticleLanes& l = state.particles;
    if (l.end == l.first)
        return;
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
    const HoistedCurve velocityAt(c[velocityOverLife]), spinAt(c[spinOverLife]), meshSpinAt(c[meshSpinOverLife]),
        sizeAt(c[sizeOverLife]), sizeYAt(c[sizeYOverLife]), noiseAt(c[motionRandomOverLife]),
        forceAt(c[forceInfluenceOverLife]), orbitAt(c[orbitSpeedOverLife]), attractionAt(c[attractionOverLife]),
        visibilityAt(c[visibilityOverLife]), weightAt(c[weightOverLife]);
    const HoistedGradient colorAt(layer.color);

    // The values of every particle, four at a time, in blocks that stay in
    // the first-level cache while the curves are applied to them one by
    // one. The tail beyond the particles is computed too and never read.
    // In groups of eight (one vector on processors with 256-bit vectors):
    // the room is a multiple of 64.
    const uint32_t lo = l.first & ~7u;
    const uint32_t hi = (l.end + 7u) & ~7u;
    float* const fraction = l[L::lifeFraction];
    const float* const birth = l[L::birthTick];
    const float* const lifeOf = l[L::life];
    const float* const scaleOf = l[L::scale];
    // The weight's pull, added to the direction's y in 2-D, taken from its
    // z in 3-D.
    float* const pulled = threeD ? l[L::directionZ] : l[L::directionY];
    const Lanes4 ticks4 = Same4(ticks);
    bool anyDying = false;
    ended.clear();
    constexpr uint32_t kBlock = 256;
    alignas(16) float values[kBlock];
    alignas(16) float heights[kBlock];
    // The curves that are 1 now and were 1 at the last ageing: their
    // current values are their base values (times the particle's scale for
    // the size), as birth set them and every ageing since left them.
    const HoistedCurve* const unitChecked[] = {&velocityAt, &spinAt, &meshSpinAt, &sizeAt, &sizeYAt,
                                               &noiseAt, &forceAt, &orbitAt, &attractionAt, &visibilityAt};
    uint32_t unitNow = 0;
    for (uint32_t k = 0; k < std::size(unitChecked); ++k)
        if (unitChecked[k]->IsOne())
            unitNow |= 1u << k;
    // Being 1 now is not enough: if a curve was 0.5 at the last ageing, the current values still
    // hold half the base and must be computed once more. Particles born since start at their base
    // values, so the shortcut fits them too.
    const uint32_t unchanged = unitNow & state.unitCurves;
    state.unitCurves = unitNow;
    const auto unit = [&](const HoistedCurve& curve) {
        for (uint32_t k = 0; k < std::size(unitChecked); ++k)
            if (unitChecked[k] == &curve)
                return (unchanged & (1u << k)) != 0;
        return false;
    };
    const bool sizeUnchanged = unit(sizeAt) && (!separateHeight || unit(sizeYAt));
    const auto scaleBy = [&](uint32_t s, uint32_t n, const HoistedCurve& curve, L::Lane base, L::Lane out) {
        if (unit(curve))
            return;
        curve.Apply(fraction + s, values, n);
        const float* b = l[base] + s;
        float* o = l[out] + s;
        for (uint32_t k = 0; k < n; k += 8) {
            Lanes8 base8, curve8;
            std::memcpy(&base8, b + k, sizeof base8);
            std::memcpy(&curve8, values + k, sizeof curve8);
            base8 = base8 * curve8;
            std::memcpy(o + k, &base8, sizeof base8);
        }
    };
    for (uint32_t s = lo; s < hi; s += kBlock) {
        const uint32_t n = std::min(kBlock, hi - s);
        for (uint32_t k = 0; k < n; k += 8) {
            const uint32_t i = s + k;
            // A fraction of 0 holds these particles at the start of their curves, and as it does
            // not reach 1 they do not end.
            if (immortal) {
                const Lanes8 zero = {};
                std::memcpy(fraction + i, &zero, sizeof zero);
                continue;
            }
            // A life of 0 or less ends at once (it would never reach 1
            // otherwise).
            Lanes8 born, life8;
            std::memcpy(&born, birth + i, sizeof born);
            std::memcpy(&life8, lifeOf + i, sizeof life8);
            // Both are in ticks: a particle born at tick 100 with a life of 50 is at 0.5 of its
            // life at tick 125 and ends at tick 150.
            const Lanes8 age = ticks - born;
            const Mask8 living = life8 > 0.0f;
            const Lanes8 one = Lanes8{} + 1.0f;
            // The division also runs in lanes whose life is 0; the mask discards the infinity or
            // NaN it gives there and puts 1 in its place.
            const Lanes8 f = __builtin_bit_cast(Lanes8, (__builtin_bit_cast(Mask8, age / life8) & living) |
                                                            (__builtin_bit_cast(Mask8, one) & ~living));
            std::memcpy(fraction + i, &f, sizeof f);
            // Slots of the group outside [first, end) hold no particle, and stale values in them
            // could pass for an ended life, so they are ruled out by index.
            const Mask8 index = Mask8{0, 1, 2, 3, 4, 5, 6, 7} + static_cast<int32_t>(i);
            const Mask8 ends8 = (f >= 1.0f) & (index >= static_cast<int32_t>(l.first)) &
                                (index < static_cast<int32_t>(l.end));
            Mask4 halves[2];
            std::memcpy(halves, &ends8, sizeof halves);
            if ((Bits4(halves[0]) | Bits4(halves[1])) != 0) [[unlikely]] {
                anyDying = true;
                // A freed slot keeps its old birth and life and shows up as ended again. Without
                // the test of its flag it would be freed twice, and the counts of holes and
                // particles would go wrong.
                for (uint32_t j = 0; j < 8; ++j)
                    if (ends8[j] != 0 && !(l.flags[i + j] & L::freed))
                        ended.push_back(i + j);
            }
        }
        scaleBy(s, n, velocityAt, L::baseSpeed, L::speed);
        scaleBy(s, n, spinAt, L::baseSpin, L::spinSpeed);
        scaleBy(s, n, meshSpinAt, L::baseMeshSpin, L::meshSpinSpeed);
        if (!sizeUnchanged) {
            sizeAt.Apply(fraction + s, values, n);
            if (separateHeight)
                sizeYAt.Apply(fraction + s, heights, n);
            const float* bw = l[L::baseWidth] + s;
            const float* bh = l[L::baseHeight] + s;
            const float* sc = scaleOf + s;
            const float* hv = separateHeight ? heights : values;
            float* w = l[L::width] + s;
            float* h = l[L::height] + s;
            for (uint32_t k = 0; k < n; k += 8) {
                Lanes8 bw8, bh8, v8, hv8, sc8;
                std::memcpy(&bw8, bw + k, sizeof bw8);
                std::memcpy(&bh8, bh + k, sizeof bh8);
                std::memcpy(&v8, values + k, sizeof v8);
                std::memcpy(&hv8, hv + k, sizeof hv8);
                std::memcpy(&sc8, sc + k, sizeof sc8);
                const Lanes8 w8 = bw8 * v8 * sc8;
                const Lanes8 h8 = bh8 * hv8 * sc8;
                std::memcpy(w + k, &w8, sizeof w8);
                std::memcpy(h + k, &h8, sizeof h8);
            }
        }
        scaleBy(s, n, noiseAt, L::baseNoise, L::noise);
        scaleBy(s, n, forceAt, L::baseForceInfluence, L::forceInfluence);
        scaleBy(s, n, orbitAt, L::baseOrbitSpeed, L::orbitSpeed);
        scaleBy(s, n, attractionAt, L::baseAttraction, L::attraction);
        scaleBy(s, n, visibilityAt, L::baseOpacity, L::opacity);
        // The weight has no shortcut for a curve of 1, because its result is not a stored value
        // but a pull that adds up in the direction step after step.
        weightAt.Apply(fraction + s, values, n);
        {
            const float* bw = l[L::baseWeight] + s;
            float* d = pulled + s;
            for (uint32_t k = 0; k < n; k += 8) {
                Lanes8 bw8, v8, d8;
                std::memcpy(&bw8, bw + k, sizeof bw8);
                std::memcpy(&v8, values + k, sizeof v8);
                std::memcpy(&d8, d + k, sizeof d8);
                // A weight of 0.01 with a curve of 1 and a step of 0.02 changes the direction by
                // 0.01 * 25 * 0.02 * 50 = 0.25. The direction is not brought back to unit length,
                // so the pull changes the speed as well.
                const Lanes8 g = bw8 * v8 * 25.0f * step * kTicksPerSecond;
                d8 = threeD ? d8 - g : d8 + g;
                std::memcpy(d + k, &d8, sizeof d8);
            }
        }
        if (!colorOnce) {
            // Along the gradient by age over life, afresh every step (so
            // that an immortal particle moves on past 1).
            float* red = l[L::gradientRed] + s;
            float* green = l[L::gradientGreen] + s;
            float* blue = l[L::gradientBlue] + s;
            float* alpha = l[L::gradientAlpha] + s;
            for (uint32_t k = 0; k < n; k += 4) {
                const Lanes4 life4 = Get4(lifeOf + s + k);
                const Lanes4 at =
                    Pick4(life4 != Same4(0.0f), (ticks4 - Get4(birth + s + k)) / life4, Same4(1.0f));
                colorAt.At4(at, red + k, green + k, blue + k, alpha + k);
            }
        }
    }

    // Without animation the frame stays the 0 it was born with.
    if (animated) {
        uint32_t* frame = l.Words(L::frame);
        const uint32_t* start = l.Words(L::startFrame);
        for (uint32_t i = l.first; i < l.end; ++i)
            frame[i] = shape->ShapeFrameAt((ticks - birth[i]) / kTicksPerSecond, start[i]);
    }

    // What happens to single particles: deaths and frees, colours taken
    // once, and the steps of their sub-emitters.
    const bool choose = colorOnce && l.unchosen > 0;
    // A picked colour comes from a random place in the gradient; otherwise the gradient is
    // constant and the place makes no difference. The flag keeps the particle from getting another
    // colour at a later step.
    const auto chooseColor = [&](uint32_t i) {
        const float life = lifeOf[i];
        const float at = pickColor ? ParticleRandomUnit() : (life != 0.0f ? (ticks - birth[i]) / life : 1.0f);
        float rgba[4];
        colorAt.At(at, rgba);
        l[L::gradientRed][i] = rgba[0];
        l[L::gradientGreen][i] = rgba[1];
        l[L::gradientBlue][i] = rgba[2];
        l[L::gradientAlpha][i] = rgba[3];
        l.flags[i] |= L::colorChosen;
    };
    if (l.withSubEmitters == 0 && !deathSpawns) {
        // Without sub-emitters only the colours draw random numbers: the
        // ended particles are taken as found, then the particles born
        // since the last ageing (the newest), newest first.
        for (const uint32_t i : ended) {
            // A particle goes in two steps: the first ageing that finds its life over clears alive
            // and keeps the slot, the next one frees it.
            if (l.flags[i] & L::alive)
                l.flags[i] &= static_cast<uint8_t>(~L::alive);
            else
                FreeParticle(state, i);
        }
        if (choose) {
            // Births are appended, so the particles still without a colour are the last slots in
            // range. The minimum keeps the loop's lower end from passing first.
            const uint32_t newborn = std::min(l.unchosen, l.end - l.first);
            for (uint32_t i = l.end; i-- > l.end - newborn;)
                if (!(l.flags[i] & (L::colorChosen | L::freed)))
                    chooseColor(i);
        }
        l.unchosen = 0;
        // Trimming may move particles to other slots, so it has to wait until the indices in ended
        // have been used.
        if (l.holes > 0)
            l.TrimFreed();
    } else if (anyDying || choose || l.withSubEmitters > 0) {
        // Newest first, the order their random draws and sub-emitters were
        // made in.
        uint8_t* flags = l.flags.data();
        for (uint32_t i = l.end; i-- > l.first;) {
            if (flags[i] & L::freed)
                continue;
            if (fraction[i] >= 1.0f) {
                ParticleLanes::SubEmitters& subs = l.subEmitters[i];
                if (flags[i] & L::alive) {
                    flags[i] &= static_cast<uint8_t>(~L::alive);
                    // Sub-emitters that began with the particle stop creating particles but are
                    // kept, and go on ageing and moving those they have.
                    for (auto& sub : subs)
                        if (sub.second->prototype.subEmitterTrigger == 0)
                            sub.second->emissionOn = false;
                    if (deathSpawns) {
                        for (auto& sub : layer.subEmitters)
                            if (sub->subEmitterTrigger == 1)
                                subs.emplace_back(time, new CEmberParticleEmitter(*sub, this));
                        if (!subs.empty() && !(flags[i] & L::hasSubEmitters)) {
                            flags[i] |= L::hasSubEmitters;
                            ++l.withSubEmitters;
                        }
                    }
                } else {
                    // The slot stays while a sub-emitter has particles, or is younger than 0.1
                    // seconds and may not have emitted yet. Without the age test, a fresh and
                    // still empty one could be deleted before its first birth.
                    bool keep = false;
                    for (auto& sub : subs)
                        if (time - sub.first < 0.1f || sub.second->HasParticles())
                            keep = true;
                    if (!keep) {
                        FreeParticle(state, i);
                        continue;
                    }
                }
            }
            if (choose && !(flags[i] & L::colorChosen))
                chooseColor(i);
            if (flags[i] & L::hasSubEmitters)
                for (auto& sub : l.subEmitters[i])
                    sub.second->MoveAndEmit(time - sub.first, step, l[L::positionX][i], l[L::positionY][i],
                                            l[L::positionZ][i], true);
        }
        l.unchosen = 0;
        if (l.holes > 0)
            l.TrimFreed();
    }
}

void CEmberParticleEmitter::DeflectParticle(LayerState& state, uint32_t i, float time, float step,
                                            float velocity[3])
{
    using L = ParticleLanes;
    ParticleLanes& l = state.particles;
    // Flies one particle through the step in straight pieces from hit to hit. A hit 0.01 into a
    // step of 0.04 moves the clock on by 0.01 and leaves 0.03 to fly with the new velocity.
    float remaining = step;
    float now = time;
    float position[3] = {l[L::positionX][i], l[L::positionY][i], l[L::positionZ][i]};
    float direction[3] = {l[L::directionX][i], l[L::directionY][i], l[L::directionZ][i]};
    const float scale = l[L::scale][i];
    // MoveLayer hands over the velocity without the particle's scale. It is applied here, so the
    // deflectors see the distance the particle really covers.
    for (int k = 0; k < 3; ++k)
        velocity[k] *= scale;
    const uint32_t index = l.Words(L::serial)[i];
    IEmberDeflector* previous = nullptr;
    // Each pass takes the earliest hit; a path bounces at most a few
    // hundred times in one step.
    for (int pass = 0; pass < 256 && remaining > 0.0f; ++pass) {
        IEmberDeflector* hitBy = nullptr;
        float bestTime = 0.0f;
        float bestPosition[3], bestVelocity[3], bestDirection[3];
        for (IEmberDeflector* deflector : deflectors) {
            // The deflector hit last is left out of the next pass, since the particle still lies
            // on it and could be hit again after no time at all.
            if (deflector == previous)
                continue;
            // Fresh copies for each question: a hit rewrites them, and one that comes later than
            // the best so far must leave no trace.
            float pos[3] = {position[0], position[1], position[2]};
            float vel[3] = {velocity[0], velocity[1], velocity[2]};
            float dir[3] = {direction[0], direction[1], direction[2]};
            float hitTime = 0.0f;
            if (deflector->Deflect(now, pos, vel, dir, remaining, l[L::width][i], l[L::height][i], index, &hitTime,
                                   0) != 0 &&
                (hitBy == nullptr || hitTime < bestTime)) {
                // The earliest hit is kept. At equal times the deflector that was added first
                // keeps it, because the comparison is strict.
                hitBy = deflector;
                bestTime = hitTime;
                std::copy(pos, pos + 3, bestPosition);
                std::copy(vel, vel + 3, bestVelocity);
                std::copy(dir, dir + 3, bestDirection);
            }
        }
        if (hitBy == nullptr)
            break;
        std::copy(bestPosition, bestPosition + 3, position);
        std::copy(bestVelocity, bestVelocity + 3, velocity);
        std::copy(bestDirection, bestDirection + 3, direction);
        now += bestTime;
        remaining -= bestTime;
        previous = hitBy;
    }
    // The rest of the step after the last hit, or the whole step without one, is flown straight.
    // This also covers a path that has used up its 256 passes.
    if (remaining > 0.0f)
        for (int k = 0; k < 3; ++k)
            position[k] += remaining * velocity[k];
    l[L::positionX][i] = position[0];
    l[L::positionY][i] = position[1];
    l[L::positionZ][i] = position[2];
    // The direction outlives the step but the velocity does not: the next step builds it again
    // from speed, direction and force. A change a deflector makes to the velocity alone therefore
    // lasts until the end of this step.
    l[L::directionX][i] = direction[0];
    l[L::directionY][i] = direction[1];
    l[L::directionZ][i] = direction[2];
}

EMBER_WIDE_CLONES void CEmberParticleEmitter::MoveLayer(LayerState& state, float time, float step,
                                                        MoveContext& context)
{
    using L = ParticleLanes;
    // Applies one step in a fixed order: flight, with noise or with deflectors, then orbit and
    // attraction about the centre, then spin, and at the end the sub-emitters' particles. The
    // speeds and factors are those stored by the last ageing, or by birth if there has been none
    // since.
    ParticleLanes& l = state.particles;
    if (l.end == l.first)
        return;
    const uint32_t lo = l.first & ~3u;
    const uint32_t hi = (l.end + 3u) & ~3u;
    // The same in groups of eight: the room is a multiple of 64.
    const uint32_t lo8 = l.first & ~7u;
    const uint32_t hi8 = (l.end + 7u) & ~7u;
    float* const px = l[L::positionX];
    float* const py = l[L::positionY];
    float* const pz = l[L::positionZ];
    const float* const dx = l[L::directionX];
    const float* const dy = l[L::directionY];
    const float* const dz = l[L::directionZ];
    const float* const speedOf = l[L::speed];
    const float* const pushedBy = l[L::forceInfluence];
    const float* const scaleOf = l[L::scale];
    const float fx = context.force[0], fy = context.force[1], fz = context.force[2];

    if (!context.deflect) {
        // The noise's displacement factors, particle by particle.
        float* const jx = l[L::jitterX];
        float* const jy = l[L::jitterY];
        float* const jz = l[L::jitterZ];
        const float* const noiseOf = l[L::noise];
        const float* const phaseOf = l[L::noisePhase];
        const auto& tables = *static_cast<const NoiseTables*>(context.noiseTables);
        NoiseJitter(tables, NoiseLanes{noiseOf, phaseOf, jx, jy, jz}, lo, hi, context.noiseTime, context.noiseSpan,
                    context.threeD);
        // Eight at a time (one vector on processors with 256-bit vectors);
        // the lanes beyond the group of four the noise filled hold no
        // particle, and what is computed for them is never read.
        for (uint32_t i = lo8; i < hi8; i += 8) {
            Lanes8 speed, pushed, scale, x, y, z, ux, uy, uz, ex, ey, ez;
            std::memcpy(&speed, speedOf + i, sizeof speed);
            std::memcpy(&pushed, pushedBy + i, sizeof pushed);
            std::memcpy(&scale, scaleOf + i, sizeof scale);
            std::memcpy(&ux, dx + i, sizeof ux);
            std::memcpy(&uy, dy + i, sizeof uy);
            std::memcpy(&uz, dz + i, sizeof uz);
            std::memcpy(&ex, jx + i, sizeof ex);
            std::memcpy(&ey, jy + i, sizeof ey);
            std::memcpy(&ez, jz + i, sizeof ez);
            std::memcpy(&x, px + i, sizeof x);
            std::memcpy(&y, py + i, sizeof y);
            std::memcpy(&z, pz + i, sizeof z);
            const Lanes8 vx = speed * ux + pushed * fx;
            const Lanes8 vy = speed * uy + pushed * fy;
            const Lanes8 vz = speed * uz + pushed * fz;
            // The noise lengthens or shortens the step on each axis: with a step of 0.04, a factor
            // of 0.01, a velocity of 10 and a scale of 1, the particle moves 0.5 instead of 0.4. A
            // particle at rest is not shaken, since the factor multiplies its velocity.
            x = x + (step + ex) * vx * scale;
            y = y + (step + ey) * vy * scale;
            z = z + (step + ez) * vz * scale;
            std::memcpy(px + i, &x, sizeof x);
            std::memcpy(py + i, &y, sizeof y);
            std::memcpy(pz + i, &z, sizeof z);
        }
    } else {
        // Newest first, the order the deflectors were always asked in.
        for (uint32_t i = l.end; i-- > l.first;) {
            if (l.flags[i] & L::freed)
                continue;
            // The noise factors play no part here; a particle that may be deflected flies with one
            // velocity until its first hit.
            float velocity[3] = {speedOf[i] * dx[i] + pushedBy[i] * fx, speedOf[i] * dy[i] + pushedBy[i] * fy,
                                 speedOf[i] * dz[i] + pushedBy[i] * fz};
            DeflectParticle(state, i, time, step, velocity);
        }
    }

    float* const turned = l[L::rotation];
    {
        const float* const orbit = l[L::orbitSpeed];
        const float* const attraction = l[L::attraction];
        const float* const cx = l[L::centreX];
        const float* const cy = l[L::centreY];
        // In facing mode 1 an orbit moves the particle but leaves its own rotation alone.
        const bool turnsRotation = state.layer->facingMode != 1;
        // The turn is kept in locals while the loop stores positions.
        bool hasTurn = context.hasTurn;
        float turnAngle = context.turnAngle, ca = context.turnCos, sa = context.turnSin;
        const Lanes4 zero4 = Same4(0.0f);
        // Unlike the rounded ranges above, this loop starts at first itself and takes a group only
        // where it ends by end. The jumps by 7 and 3 leave the last step to the loop's own
        // increment.
        for (uint32_t i = l.first; i < l.end; ++i) {
            // Eight or four at a time where none of them orbits or is
            // attracted, or where all of them turn by the angle whose turn
            // is held.
            if (i + 8 <= l.end) {
                Lanes8 orbit8, attraction8;
                std::memcpy(&orbit8, orbit + i, sizeof orbit8);
                std::memcpy(&attraction8, attraction + i, sizeof attraction8);
                const Mask8 still8 = (orbit8 == 0.0f) & (attraction8 == 0.0f);
                const Lanes8 angle8 = step * orbit8;
                // The signs are compared as well, because 0 equals -0 while their sines differ in
                // sign. The scalar code below makes the same test with signbit, so both reuse a
                // turn in the same cases.
                const Mask8 held8 = (angle8 == turnAngle) & ((__builtin_bit_cast(Mask8, angle8) < 0) ==
                                                             (std::bit_cast<int32_t>(turnAngle) < 0));
                Mask4 stillHalves[2], heldHalves[2];
                std::memcpy(stillHalves, &still8, sizeof stillHalves);
                std::memcpy(heldHalves, &held8, sizeof heldHalves);
                const uint32_t stillBits = Bits4(stillHalves[0]) | (Bits4(stillHalves[1]) << 4);
                if (stillBits == 0xFF) {
                    i += 7;
                    continue;
                }
                const uint32_t heldBits = Bits4(heldHalves[0]) | (Bits4(heldHalves[1]) << 4);
                // One still particle bars the shortcut for the group: the scalar code leaves it
                // untouched, while turning it here would at least round its position on the way
                // through the centre and back.
                if (hasTurn && stillBits == 0 && heldBits == 0xFF) {
                    Lanes8 x8, y8, cx8, cy8;
                    std::memcpy(&x8, px + i, sizeof x8);
                    std::memcpy(&y8, py + i, sizeof y8);
                    std::memcpy(&cx8, cx + i, sizeof cx8);
                    std::memcpy(&cy8, cy + i, sizeof cy8);
                    const Lanes8 ox = x8 - cx8;
                    const Lanes8 oy = y8 - cy8;
                    const Lanes8 pull = 1.0f - step * attraction8;
                    x8 = cx8 + (ox * ca - oy * sa) * pull;
                    y8 = cy8 + (ox * sa + oy * ca) * pull;
                    std::memcpy(px + i, &x8, sizeof x8);
                    std::memcpy(py + i, &y8, sizeof y8);
                    if (turnsRotation) {
                        Lanes8 turn8;
                        std::memcpy(&turn8, turned + i, sizeof turn8);
                        turn8 = turn8 + angle8;
                        std::memcpy(turned + i, &turn8, sizeof turn8);
                    }
                    i += 7;
                    continue;
                }
            }
            if (i + 4 <= l.end) {
                const Lanes4 orbit4 = Get4(orbit + i);
                const Lanes4 attraction4 = Get4(attraction + i);
                const Mask4 still = (orbit4 == zero4) & (attraction4 == zero4);
                if (Bits4(still) == 0xF) {
                    i += 3;
                    continue;
                }
                const Lanes4 angle4 = step * orbit4;
                const Mask4 held = (angle4 == Same4(turnAngle)) &
                                   ((std::bit_cast<Mask4>(angle4) < 0) == (std::bit_cast<int32_t>(turnAngle) < 0));
                if (hasTurn && Bits4(still) == 0 && Bits4(held) == 0xF) {
                    const Lanes4 x4 = Get4(px + i), y4 = Get4(py + i);
                    const Lanes4 cx4 = Get4(cx + i), cy4 = Get4(cy + i);
                    const Lanes4 ox = x4 - cx4;
                    const Lanes4 oy = y4 - cy4;
                    const Lanes4 pull = 1.0f - step * attraction4;
                    Put4(px + i, cx4 + (ox * ca - oy * sa) * pull);
                    Put4(py + i, cy4 + (ox * sa + oy * ca) * pull);
                    if (turnsRotation)
                        Put4(turned + i, Get4(turned + i) + angle4);
                    i += 3;
                    continue;
                }
            }
            // Reached by a particle of a mixed group or one of the last few. The loop then tries
            // the larger groups again from the next slot.
            if (orbit[i] == 0.0f && attraction[i] == 0.0f)
                continue;
            const float angle = step * orbit[i];
            // Particles of a layer mostly share one orbit speed: the turn of
            // the previous particle is reused when the angle is the same.
            if (!hasTurn || !(angle == turnAngle) || std::signbit(angle) != std::signbit(turnAngle)) {
                turnAngle = angle;
                ca = std::cos(angle);
                sa = std::sin(angle);
                hasTurn = true;
            }
            const float ox = px[i] - cx[i];
            const float oy = py[i] - cy[i];
            // A step of 0.1 with an attraction of 2 leaves 0.8 of the distance to the centre; a
            // negative attraction pushes outwards. The turn and the pull act in the x-y plane, and
            // z is not changed even in 3-D.
            const float pull = 1.0f - step * attraction[i];
            px[i] = cx[i] + (ox * ca - oy * sa) * pull;
            py[i] = cy[i] + (ox * sa + oy * ca) * pull;
            if (turnsRotation)
                turned[i] += angle;
        }
        // Handed back through the context so that the next layer can use the held turn without
        // another sine and cosine.
        context.hasTurn = hasTurn;
        context.turnAngle = turnAngle;
        context.turnCos = ca;
        context.turnSin = sa;
    }
    {
        const float* const spin = l[L::spinSpeed];
        const float* const meshSpin = l[L::meshSpinSpeed];
        float* const meshAngle = l[L::meshAngle];
        // The mesh's angle is read only for particles with a mesh: a layer
        // without meshes has none.
        if (state.layer->meshes.entries.empty()) {
            for (uint32_t i = lo8; i < hi8; i += 8) {
                Lanes8 turn, rate;
                std::memcpy(&turn, turned + i, sizeof turn);
                std::memcpy(&rate, spin + i, sizeof rate);
                turn = turn + step * rate;
                std::memcpy(turned + i, &turn, sizeof turn);
            }
        } else {
            for (uint32_t i = lo; i < hi; i += 4) {
                Put4(turned + i, Get4(turned + i) + step * Get4(spin + i));
                Put4(meshAngle + i, Get4(meshAngle + i) + step * Get4(meshSpin + i));
            }
        }
    }
    // Sub-emitters move their particles on the same clock AgeLayer gives them. The new position of
    // the owning particle reaches them with the next MoveAndEmit.
    if (l.withSubEmitters > 0)
        for (uint32_t i = l.end; i-- > l.first;)
            if (l.flags[i] & L::hasSubEmitters)
                for (auto& sub : l.subEmitters[i])
                    sub.second->UpdateParticles(time - sub.first, step);
}

void CEmberParticleEmitter::UpdateParticles(float time, float step)
{
    MoveContext context;
    context.threeD = Is3D();
    context.deflect = !deflectors.empty();
    context.noiseTables = &Tables();
    // The noise passes at 2.5 cells a second, so a step of 0.02 covers 0.05 of a cell. The time is
    // the same for the whole emitter; the particles differ by the phase drawn at birth.
    context.noiseTime = time * 2.5f;
    context.noiseSpan = step * 2.5f;
    std::copy(force, force + 3, context.force);
    for (LayerState& state : layerStates)
        MoveLayer(state, time, step, context);
}

uint32_t Shape::ShapeFrameAt(float age, uint32_t start) const
{
    const uint32_t n = static_cast<uint32_t>(frames.size());
    if (n <= 1)
        return 0;
    if (start > n - 1)
        start = n - 1;
    // At a rate of 0 the start frame is shown for good, without regard to loops or reversal.
    if (framesPerSecond == 0.0f)
        return start;
    const float advanced = std::trunc(framesPerSecond * age);
    // Ages far beyond any animation stay within the counter's range.
    const uint64_t steps = start + (advanced > 0.0f ? static_cast<uint64_t>(std::min(advanced, 1e15f)) : 0);
    // There are at least two frames here, so the period cannot be 0. Back and forth over 4 frames
    // runs in sweeps of 3 steps: steps 0 to 6 show 0, 1, 2, 3, 2, 1, 0, without repeating the end
    // frames. Two such sweeps count as one loop, hence the halving below.
    const uint64_t period = pingPong ? n - 1 : n;
    uint64_t index = steps % period;
    uint64_t cycle = steps / period;
    if (pingPong) {
        if (cycle % 2 == 1)
            index = n - 1 - index;
        cycle /= 2;
    }
    // With 4 frames played one way and 2 loops, step 8 falls in cycle 2, so the animation is over
    // and rests on frame 0. The test stands before the reversal, so a reversed animation rests on
    // frame 0 too.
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
        // Weights 1 and 3 sum to 4: r = 0 picks the first entry; 1, 2 and 3 become 0, 1 and 2
        // after the subtraction and pick the second. An entry of weight 0 is passed over, as no
        // unsigned number is below 0.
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
        // Vectors shorter than about 0.32 are drawn again, since dividing by a tiny length would
        // magnify rounding or divide by zero. The number of random draws used here therefore
        // varies.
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
