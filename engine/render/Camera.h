#pragma once
// Cameras turn the world into the picture: a projection, a view, a culling
// frustum and a visible area. Type 0 is a 3-D perspective camera, type 1 a
// 2-D orthographic camera over a virtual screen. The camera manager owns
// every camera, gives out reusable ids and updates them once per frame.
#include "engine/core/GlobalPointerHolder.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace VelkorEngine {

struct Rect4 {
    float top = 1, bottom = -1, left = -1, right = 1;
};

class Frustum {
public:
    // The planes right, left, bottom, top, far, near of view x projection
    // (row-vector matrices), each normalised.
    void Update(const Matrix4& projection, const Matrix4& view);
    // False for a radius below 0.001 or a sphere wholly behind a plane.
    bool IsSphereVisible(const BoundingBox& box) const;

    Plane planes[6];
};

class Camera {
public:
    explicit Camera(int32_t type);
    virtual ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    virtual void Update();
    virtual void Apply();
    virtual void ApplyZBiased();
    virtual void ApplyZoom(Matrix4& view);

    float zoom = 1.0f;
    Matrix4 zoomMatrix;
    int32_t type = 0;
    float nearPlane = 1.0f;
    float farPlane = 1000.0f;
    float fieldOfView = 1.5707964f;
    float width2D = 1.0f;
    float height2D = 1.0f;
    float rotation[4] = {0, 0, 0, 1}; // quaternion x, y, z, w
    Vector3 position;
    bool hasExtraMatrix = false;
    Matrix4 extraMatrix;
    Matrix4 projection;
    Matrix4 view;
    Matrix4 modelMatrix;
    bool useModelMatrix = false;
    Rect4 extents;
    Rect4 visibleArea;
    Vector3 rightAxis;
    Vector3 upAxis;
    Vector3 zAxis;
    std::unique_ptr<Frustum> frustum;

protected:
    // Extents and visible area for the window's current mode.
    void UpdateArea();
};

// Matrices by element: M(m, row, column) with rows and columns from 1.
inline float& M(Matrix4& m, int row, int column) { return m.m[(row - 1) * 4 + (column - 1)]; }
inline float M(const Matrix4& m, int row, int column) { return m.m[(row - 1) * 4 + (column - 1)]; }
Matrix4 TransposeMatrix(const Matrix4& m);
// Column-vector rotation matrix of a quaternion (x, y, z, w).
Matrix4 QuaternionToMatrix(const float q[4]);

class CameraManager : public GlobalPointerHolder<CameraManager> {
public:
    CameraManager();
    virtual ~CameraManager();

    Camera* CreateCamera(int32_t type);
    void DestroyCamera(Camera* camera);
    void Update();
    Camera* GetDefaultCamera() const { return defaultCamera; }

    int32_t viewport[4] = {0, 0, 0, 0};
    std::deque<int32_t> freeIds;
    std::vector<int32_t> usedIds;
    std::vector<std::unique_ptr<Camera>> cameras;
    Camera* defaultCamera = nullptr;
    Camera* lastAppliedCamera = nullptr;
    bool lastAppliedZBiased = false;
};

} // namespace VelkorEngine
