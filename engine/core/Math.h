#pragma once
// The engine's small numeric toolkit: the shared pseudo-random generator,
// vectors and 4x4 matrices, the bounding-box record and the frustum plane.
// Everything is single precision; intermediate results may be wider.
//
// Matrices are 16 floats row by row with the translation in the fourth
// element of each of the first three rows, applied to column vectors:
//   x' = m[0]x + m[1]y + m[2]z + m[3]
//   y' = m[4]x + m[5]y + m[6]z + m[7]
//   z' = m[8]x + m[9]y + m[10]z + m[11]
#include <cstdint>

namespace VelkorEngine {

// ---- Shared random generator -------------------------------------------
// One process-wide 32-bit seed (1 before the engine seeds it with 1235).
// Every draw first advances it: seed = seed * 1664525 + 1013904223 (mod 2^32),
// then uses v = (seed >> 16) & 0x7FFF, a number from 0 to 32767.
constexpr uint32_t kRandomEngineSeed = 1235;

// The seed itself: the engine's start-up and tests set it; game code that
// draws with the same formula inline advances this value.
void SetRandomSeed(uint32_t seed);
uint32_t GetRandomSeed();
// Advances the seed and returns v (0 to 32767).
uint32_t RandomDraw();

// v mod n: 0 to n - 1. For n = 0 the result is 0 (the seed still advances).
uint32_t Random(uint32_t n);
// v / 32767: 0.0 to 1.0, both ends included.
float RandomUnit();
// a + (b - a) * u with u = RandomUnit(): a to b inclusive, also when b < a.
float RandomRange(float a, float b);
// lo + v mod (hi - lo + 1): lo to hi inclusive. When hi < lo the result is
// lo (the seed still advances).
int32_t RandomInt(int32_t lo, int32_t hi);
// centre + (2u - 1) * spread with u = RandomUnit().
float RandomSigned(float centre, float spread);

// ---- Vectors, colours, matrices -----------------------------------------
struct Vector2 {
    float x = 0.0f, y = 0.0f;
};

struct Vector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Color4 {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // identity
    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
};

// a when b > a, else b (the second argument on a tie).
float MinFloat(float a, float b);
// a when a > b, else b (so b on a tie and whenever either is not a number).
float MaxFloat(float a, float b);
float Clamp01(float x);
// x truncated towards zero, saturated to the int32 range; 0 when x is not a
// number. Conversions of outside values (colours, sizes) go through it, since a
// plain cast of an out-of-range float is undefined.
int32_t SaturateToInt32(float x);
float FabsFloat(float x);

Vector2 LerpVector2(const Vector2& a, const Vector2& b, float t);
// True when either coordinate differs by 0.0001 or more.
bool PointsDiffer2D(const Vector2& a, const Vector2& b);
// a.x < b.x and a.y < b.y, both strict.
bool LessThan2D(const Vector2& a, const Vector2& b);

Vector3 AddVector3(const Vector3& a, const Vector3& b);
Vector3 SubtractVector3(const Vector3& a, const Vector3& b);
Vector3 ScaleVector3(const Vector3& v, float s);
// Scales v to the given length; a vector whose length is (near) zero relative
// to the target stays unchanged, and a target length of 0 gives (0, 0, 0).
void SetLength3D(Vector3& v, float length);

// True when any of the four components differs by 0.0001 or more.
bool ColorsDiffer(const Color4& a, const Color4& b);

Matrix4 MakeIdentityMatrix();
// True when every element is within 0.0001 of the identity's (a NaN element
// never is).
bool IsIdentityMatrix(const Matrix4& matrix);
Matrix4 MakeTranslationMatrix(float x, float y, float z);
// a x b.
Matrix4 MultiplyMatrix4(const Matrix4& a, const Matrix4& b);
// The point transformed by the first three rows of the matrix.
Vector3 TransformPoint3D(const Matrix4& matrix, const Vector3& p);
// Inverts in place by the adjugate and the determinant (expanded along the
// first column). A singular matrix (determinant 0) is left unchanged and the
// result is false, so no infinities or NaNs reach the caller.
bool InvertMatrix4(Matrix4& m);

// ---- Bounding box ---------------------------------------------------------
// The bounds record of GUI windows, models, sprite groups, particle systems
// and scene layers: 51 floats. The world values are derived and valid after
// Update until the local box or the world matrix changes.
class BoundingBox {
public:
    BoundingBox();
    BoundingBox(const Vector3& minimum, const Vector3& maximum);
    BoundingBox(const BoundingBox& other);
    BoundingBox& operator=(const BoundingBox& other);

    // Zeroes the local and world corners, the centre and the half size; the
    // matrices and the radius keep their values.
    void Clear();
    // transformed: the eight local corners go through the world matrix and
    // span the world box; otherwise both matrices become identity and the
    // world box is the local box. Then centre, half size and radius.
    void Update(bool transformed);
    // Whether (x, y) lies in the world box's x/y extent, edges included.
    bool IsPointInside(float x, float y) const;

    Vector3 min;
    Vector3 max;
    Matrix4 matrix;  // world matrix
    Matrix4 matrix2; // second matrix, kept at identity
    Vector3 worldMin;
    Vector3 worldMax;
    Vector3 centre;
    Vector3 halfSize;
    float radius = 0.0f;
};

// ---- Plane ---------------------------------------------------------------
// a*x + b*y + c*z + d = 0, a plane of the view frustum.
class Plane {
public:
    Plane() = default;
    virtual ~Plane() = default;
    // Divides a, b, c and d by the length of (a, b, c) unless that is
    // (near) zero.
    void Normalize();

    float a = 0.0f, b = 0.0f, c = 0.0f;
    float d = 0.0f;
};

} // namespace VelkorEngine
