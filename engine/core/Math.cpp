/*
 * Provides a seeded pseudo-random sequence, float and vector helpers, 4x4 matrices, a bounding box
 * and plane scaling. The number-producing random functions all draw through RandomDraw, which
 * advances one global seed, so the same seed and order of calls give the same numbers. A box's
 * Update sends the local corners through TransformPoint3D or copies them, then derives centre,
 * half size and radius. IsPointInside reads only the resulting world corners, so Update has to run
 * first after a change.
 */
#include "engine/core/Math.h"

#include <cmath>

namespace VelkorEngine {

// ---- Shared random generator -------------------------------------------

namespace {
uint32_t g_randomSeed = 1;
} // namespace

void SetRandomSeed(uint32_t seed) { g_randomSeed = seed; }
uint32_t GetRandomSeed() { return g_randomSeed; }

uint32_t RandomDraw()
{
    // Unsigned overflow wraps modulo 2^32, which the recurrence relies on. Seed 1 becomes
    // 1015568748, and its bits 16 to 30 give a draw of 15496.
    g_randomSeed = g_randomSeed * 1664525u + 1013904223u;
    return (g_randomSeed >> 16) & 0x7FFFu;
}

uint32_t Random(uint32_t n)
{
    // Drawing before the zero test uses up one number whatever n is, so the later sequence does
    // not depend on n. A draw of 15496 with n = 10 gives 6.
    uint32_t v = RandomDraw();
    return n == 0 ? 0 : v % n;
}

float RandomUnit() { return static_cast<float>(static_cast<double>(RandomDraw()) / 32767.0); }

float RandomRange(float a, float b) { return a + (b - a) * RandomUnit(); }

int32_t RandomInt(int32_t lo, int32_t hi)
{
    uint32_t v = RandomDraw();
    if (hi < lo)
        return lo;
    // Unsigned arithmetic: the span of the full int32 range wraps to 0,
    // where every v already fits.
    uint32_t span = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo) + 1u;
    // The zero test avoids a division by zero. From -3 to 3 the span is 7; a draw of 15496 leaves
    // remainder 5 and gives 2.
    uint32_t offset = span == 0 ? v : v % span;
    return static_cast<int32_t>(static_cast<uint32_t>(lo) + offset);
}

float RandomSigned(float centre, float spread) { return centre + (2.0f * RandomUnit() - 1.0f) * spread; }

// ---- Scalars and vectors ----------------------------------------------------

float MinFloat(float a, float b) { return b > a ? a : b; }

float MaxFloat(float a, float b) { return a > b ? a : b; }

float Clamp01(float x)
{
    if (x < 0.0f) return 0.0f;
    if (x > 1.0f) return 1.0f;
    return x;
}

int32_t SaturateToInt32(float x)
{
    // 2^31 is exact in a float; every float below it and at or above -2^31 fits.
    if (!(x == x))
        return 0;
    if (x >= 2147483648.0f)
        return INT32_MAX;
    if (x < -2147483648.0f)
        return INT32_MIN;
    // Only values from -2^31 up to just below 2^31 reach the cast, which drops the fraction: 2.9
    // gives 2 and -2.9 gives -2.
    return static_cast<int32_t>(x);
}

float FabsFloat(float x) { return std::fabs(x); }

Vector2 LerpVector2(const Vector2& a, const Vector2& b, float t)
{
    // t is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate along the
    // line.
    return {a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t};
}

bool PointsDiffer2D(const Vector2& a, const Vector2& b)
{
    return std::fabs(a.x - b.x) >= 0.0001f || std::fabs(a.y - b.y) >= 0.0001f;
}

bool LessThan2D(const Vector2& a, const Vector2& b) { return a.x < b.x && a.y < b.y; }

Vector3 AddVector3(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 SubtractVector3(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 ScaleVector3(const Vector3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

void SetLength3D(Vector3& v, float length)
{
    float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Scaling to length 0 gives the zero vector (and keeps a zero vector
    // from turning into NaNs through 0 / 0).
    if (length == 0.0f) {
        v = Vector3{};
        return;
    }
    // The ratio is current over wanted length, hence the divisions below: (3, 0, 4) with length 10
    // has ratio 0.5 and becomes (6, 0, 8). A negative length reverses the direction.
    float ratio = l / length;
    if (std::fabs(ratio) < 0.0001f)
        return;
    v.x /= ratio;
    v.y /= ratio;
    v.z /= ratio;
}

bool ColorsDiffer(const Color4& a, const Color4& b)
{
    return std::fabs(a.r - b.r) >= 0.0001f || std::fabs(a.g - b.g) >= 0.0001f ||
           std::fabs(a.b - b.b) >= 0.0001f || std::fabs(a.a - b.a) >= 0.0001f;
}

// ---- Matrices -----------------------------------------------------------------

Matrix4 MakeIdentityMatrix() { return Matrix4{}; }

bool IsIdentityMatrix(const Matrix4& matrix)
{
    const Matrix4 identity;
    // The negated less-than makes a NaN element fail; a plain >= test would let it pass.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(matrix[i] - identity[i]) < 0.0001f))
            return false;
    return true;
}

Matrix4 MakeTranslationMatrix(float x, float y, float z)
{
    Matrix4 m;
    m[3] = x;
    m[7] = y;
    m[11] = z;
    return m;
}

// Each element is a row of a times a column of b. With column vectors the product applies b first
// and then a, so the argument order matters.
Matrix4 MultiplyMatrix4(const Matrix4& a, const Matrix4& b)
{
    Matrix4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[row * 4 + k] * b[k * 4 + col];
            r[row * 4 + col] = sum;
        }
    return r;
}

Vector3 TransformPoint3D(const Matrix4& m, const Vector3& p)
{
    // The point counts as having a fourth coordinate of 1, which adds the translation; the fourth
    // row is not read and no perspective division follows.
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

bool InvertMatrix4(Matrix4& matrix)
{
    const float* m = matrix.m;
    // m points into the matrix being inverted, so the cofactors go to a separate array and the
    // input stays intact until the determinant has been accepted.
    float inv[16];
    // Cofactors, stored transposed (the adjugate).
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

    // Expansion along the first column (elements 0, 4, 8, 12).
    float det = m[0] * inv[0] + m[4] * inv[1] + m[8] * inv[2] + m[12] * inv[3];
    // Because inv is transposed, inv[1] to inv[3] are the cofactors of elements 4, 8 and 12. For a
    // translation by 2 in x the determinant is 1 and inv[3] is -2, the opposite move.
    if (det == 0.0f || !std::isfinite(det))
        return false;
    float scale = 1.0f / det;
    for (int i = 0; i < 16; ++i)
        matrix.m[i] = inv[i] * scale;
    return true;
}

// ---- Bounding box ---------------------------------------------------------------

static_assert(sizeof(BoundingBox) == 51 * sizeof(float), "the bounds record is 51 floats");

BoundingBox::BoundingBox() = default;

BoundingBox::BoundingBox(const Vector3& minimum, const Vector3& maximum) : min(minimum), max(maximum)
{
    Update(false);
}

BoundingBox::BoundingBox(const BoundingBox& other) { *this = other; }

// Copies the derived values without recomputing them. The copy constructor uses this too, so a new
// field must be added here.
BoundingBox& BoundingBox::operator=(const BoundingBox& other)
{
    min = other.min;
    max = other.max;
    matrix = other.matrix;
    matrix2 = other.matrix2;
    worldMin = other.worldMin;
    worldMax = other.worldMax;
    centre = other.centre;
    halfSize = other.halfSize;
    radius = other.radius;
    return *this;
}

void BoundingBox::Clear()
{
    min = max = worldMin = worldMax = centre = halfSize = Vector3{};
}

void BoundingBox::Update(bool transformed)
{
    if (transformed) {
        // Starts with an inverted box so that the first corner, for coordinates within 100000 of
        // zero, replaces both limits.
        worldMin = {100000.0f, 100000.0f, 100000.0f};
        worldMax = {-100000.0f, -100000.0f, -100000.0f};
        for (int corner = 0; corner < 8; ++corner) {
            // Bits 0, 1 and 2 choose the x, y and z side: corner 5 takes max.x, min.y and max.z.
            Vector3 local{(corner & 1) ? max.x : min.x, (corner & 2) ? max.y : min.y, (corner & 4) ? max.z : min.z};
            Vector3 p = TransformPoint3D(matrix, local);
            if (p.x < worldMin.x) worldMin.x = p.x;
            if (p.y < worldMin.y) worldMin.y = p.y;
            if (p.z < worldMin.z) worldMin.z = p.z;
            if (p.x > worldMax.x) worldMax.x = p.x;
            if (p.y > worldMax.y) worldMax.y = p.y;
            if (p.z > worldMax.z) worldMax.z = p.z;
        }
    } else {
        // A world matrix set earlier is lost here; to apply one, call Update(true).
        matrix = Matrix4{};
        matrix2 = Matrix4{};
        worldMin = min;
        worldMax = max;
    }
    // From here on only the world box counts, so a rotated box gets the sizes of the axis-aligned
    // box around it. World corners (0, 0, 0) and (2, 4, 4) give half size (1, 2, 2) and radius 3.
    halfSize = {(worldMax.x - worldMin.x) * 0.5f, (worldMax.y - worldMin.y) * 0.5f, (worldMax.z - worldMin.z) * 0.5f};
    centre = AddVector3(worldMin, halfSize);
    float sum = halfSize.x * halfSize.x;
    sum += halfSize.y * halfSize.y;
    sum += halfSize.z * halfSize.z;
    radius = std::sqrt(sum);
}

bool BoundingBox::IsPointInside(float x, float y) const
{
    return x >= worldMin.x && x <= worldMax.x && y >= worldMin.y && y <= worldMax.y;
}

// ---- Plane ------------------------------------------------------------------------

void Plane::Normalize()
{
    float l = std::sqrt(a * a + b * b + c * c);
    if (std::fabs(l) < 0.0001f)
        return;
    // Dividing d as well keeps the plane in place and makes a*x + b*y + c*z + d a signed distance:
    // (0, 0, 2) with d = 6 becomes (0, 0, 1) with d = 3.
    a /= l;
    b /= l;
    c /= l;
    d /= l;
}

} // namespace VelkorEngine
