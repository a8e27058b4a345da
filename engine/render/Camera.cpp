/*
 * Turns camera settings into matrices, culling planes and device state. Once per frame the manager
 * updates every camera it owns: the area is taken from the window, then projection, view, axes and
 * frustum are built in that order. The device camera also builds two projections of its own from
 * the visible area. Its Apply calls only send what the last Update computed, so a changed camera
 * must be updated before it is applied. Cameras come from the render system when there is one,
 * otherwise they are plain cameras without a device.
 */
#include "engine/render/Camera.h"

#include "engine/render/RenderSystem.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "engine/window/Window.h"

#include <algorithm>
#include <cmath>

namespace VelkorEngine {

// Switches a matrix between the column-vector form, in which the view is composed, and the
// row-vector form, in which it is stored.
Matrix4 TransposeMatrix(const Matrix4& m)
{
    Matrix4 t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[r * 4 + c] = m.m[c * 4 + r];
    return t;
}

Matrix4 QuaternionToMatrix(const float q[4])
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    const float n = x * x + y * y + z * z + w * w;
    // Dividing by the squared length makes a quaternion of any length give a pure rotation, and a
    // zero quaternion gives s = 0 and so no rotation. For (0, 0, 1, 1), n = 2 and s = 1, so M11 =
    // 0, M12 = -1 and M21 = 1: a quarter turn about z.
    const float s = n > 0.0f ? 2.0f / n : 0.0f;
    Matrix4 m;
    M(m, 1, 1) = 1 - s * (y * y + z * z);
    M(m, 1, 2) = s * (x * y - w * z);
    M(m, 1, 3) = s * (x * z + w * y);
    M(m, 2, 1) = s * (x * y + w * z);
    M(m, 2, 2) = 1 - s * (x * x + z * z);
    M(m, 2, 3) = s * (y * z - w * x);
    M(m, 3, 1) = s * (x * z - w * y);
    M(m, 3, 2) = s * (y * z + w * x);
    M(m, 3, 3) = 1 - s * (x * x + y * y);
    return m;
}

// ---- Frustum -------------------------------------------------------------------

void Frustum::Update(const Matrix4& projection, const Matrix4& view)
{
    // A row-vector point times this matrix gives clip x, y, z and w as dot products with columns 0
    // to 3. A point is inside while -w <= x <= w, so w - x >= 0 is the right plane and w + x >= 0
    // the left one; the other pairs follow the same pattern.
    const Matrix4 c = MultiplyMatrix4(view, projection);
    auto column = [&](int j, float out[4]) {
        for (int r = 0; r < 4; ++r)
            out[r] = c.m[r * 4 + j];
    };
    float c1[4], c2[4], c3[4], c4[4];
    column(0, c1);
    column(1, c2);
    column(2, c3);
    column(3, c4);
    auto set = [&](Plane& p, const float* other, float sign) {
        p.a = c4[0] + sign * other[0];
        p.b = c4[1] + sign * other[1];
        p.c = c4[2] + sign * other[2];
        p.d = c4[3] + sign * other[3];
        // Unit normals make the plane equation a true distance, which the sphere test compares
        // with a radius.
        p.Normalize();
    };
    set(planes[0], c1, -1); // right
    set(planes[1], c1, +1); // left
    set(planes[2], c2, +1); // bottom
    set(planes[3], c2, -1); // top
    set(planes[4], c3, -1); // far
    set(planes[5], c3, +1); // near
}

bool Frustum::IsSphereVisible(const BoundingBox& box) const
{
    if (box.radius < 0.001f)
        return false;
    // The normals point inwards, so a sphere is rejected once its centre lies a full radius or
    // more behind one plane. Planes are tested one by one, so a sphere just outside a corner can
    // still count as visible.
    for (const Plane& p : planes)
        if (p.a * box.centre.x + p.b * box.centre.y + p.c * box.centre.z + p.d <= -box.radius)
            return false;
    return true;
}

// ---- Camera --------------------------------------------------------------------

Camera::Camera(int32_t cameraType) : type(cameraType), frustum(std::make_unique<Frustum>()) {}

Camera::~Camera() = default;

void Camera::UpdateArea()
{
    Window* window = Window::instance;
    // Without a window, or with a mode height of 0, a square picture is assumed instead of
    // dividing by zero.
    const float aspect =
        (window && window->modeHeight != 0) ? float(window->modeWidth) / float(window->modeHeight) : 1.0f;
    const bool fullScreen = window != nullptr && window->fullScreen;
    if (type == 0) {
        // Half the height of the near rectangle; the field of view is scaled by the aspect before
        // it is halved twice. With near 1, field of view 1.5708 and aspect 4:3 the angle is
        // 0.5236, so h is 0.577 and the half width 0.770.
        const float h = nearPlane * std::tan(fieldOfView * aspect * 0.25f);
        extents = Rect4{h, -h, -h * aspect, h * aspect};
        visibleArea = extents;
        if (fullScreen) {
            if (window->IsDesktopWider()) {
                // The ratio of the two aspects widens the view to fill the desktop: a 4:3 mode on
                // a 16:9 desktop gives t = 1.333, a third more to each side.
                const float t = window->GetDesktopAspect() / window->GetAspect();
                visibleArea.left *= t;
                visibleArea.right *= t;
            } else if (window->IsDesktopNarrower()) {
                const float t = window->GetAspect() / window->GetDesktopAspect();
                visibleArea.top *= t;
                visibleArea.bottom *= t;
            }
        }
    } else {
        extents = Rect4{height2D, 0.0f, 0.0f, width2D};
        visibleArea = extents;
        if (fullScreen) {
            const float g = window->GetDesktopAspect();
            // Negative t widens the area and positive t narrows it; the second term keeps at least
            // 1024 units visible across. For 1024 x 768 at 16:9, t = -170.67 and the height stays
            // 768. At 5:4, t = 0, v = 819.2 and u = -25.6, so the area grows above and below
            // instead.
            const float t = std::min((width2D - height2D * g) * 0.5f, (width2D - 1024.0f) * 0.5f);
            const float v = (width2D - 2.0f * t) / g;
            const float u = (height2D - v) * 0.5f;
            visibleArea.bottom += u;
            visibleArea.top -= u;
            visibleArea.left += t;
            visibleArea.right -= t;
        }
    }
}

void Camera::Update()
{
    UpdateArea();
    const float l = extents.left, r = extents.right, b = extents.bottom, t = extents.top;
    const float n = nearPlane, f = farPlane;
    projection = Matrix4{};
    // The branches below write only some of the elements, so the others must be zero first.
    for (float& v : projection.m)
        v = 0.0f;
    if (type == 1) {
        M(projection, 1, 1) = 2 / (r - l);
        M(projection, 2, 2) = 2 / (t - b);
        M(projection, 3, 3) = 1 / (n - f);
        M(projection, 4, 1) = -(l + r) / (r - l);
        M(projection, 4, 2) = -(t + b) / (t - b);
        M(projection, 4, 3) = n / (n - f);
        M(projection, 4, 4) = 1;
    } else {
        // This form looks along -z with w = -z, and maps the near plane to depth -1 and the far
        // plane to 1, the range the frustum planes assume.
        M(projection, 1, 1) = 2 * n / (r - l);
        M(projection, 2, 2) = 2 * n / (t - b);
        M(projection, 3, 1) = (l + r) / (r - l);
        M(projection, 3, 2) = (t + b) / (t - b);
        M(projection, 3, 3) = -(f + n) / (f - n);
        M(projection, 3, 4) = -1;
        M(projection, 4, 3) = -2 * f * n / (f - n);
    }

    // The view undoes the camera's placement. The transpose of a rotation is its inverse, and the
    // negated position, standing on the right, is applied to points before it.
    Matrix4 rotationMatrix = TransposeMatrix(QuaternionToMatrix(rotation));
    Matrix4 translation;
    M(translation, 1, 4) = -position.x;
    M(translation, 2, 4) = -position.y;
    M(translation, 3, 4) = -position.z;
    Matrix4 v = MultiplyMatrix4(rotationMatrix, translation);
    // Multiplied on the right, the extra matrix acts on world points before the camera's own
    // transform, and the zoom matrix acts before both.
    if (hasExtraMatrix)
        v = MultiplyMatrix4(v, extraMatrix);
    ApplyZoom(v);
    view = TransposeMatrix(v);

    // The columns of the row-vector view are the camera's axes in world space. Only zAxis is
    // brought back to unit length; the other two keep any scale from the extra or zoom matrix.
    rightAxis = Vector3{M(view, 1, 1), M(view, 2, 1), M(view, 3, 1)};
    upAxis = Vector3{M(view, 1, 2), M(view, 2, 2), M(view, 3, 2)};
    zAxis = Vector3{M(view, 1, 3), M(view, 2, 3), M(view, 3, 3)};
    SetLength3D(zAxis, 1.0f);
    frustum->Update(projection, view);
}

void Camera::Apply() {}

void Camera::ApplyZBiased() {}

void Camera::ApplyZoom(Matrix4& v)
{
    // The zoom value is only a switch; the strength of the effect comes entirely from zoomMatrix.
    if (zoom > 1.0f)
        v = MultiplyMatrix4(v, zoomMatrix);
}

// ---- Camera_D3D8 ---------------------------------------------------------------

Camera_D3D8::Camera_D3D8(int32_t cameraType, platform::gfx::Device* gfxDevice) : Camera(cameraType), device(gfxDevice)
{
}

void Camera_D3D8::Update()
{
    // The visible area is needed before the base Update runs, so it is computed here first; the
    // base call repeats the same calculation.
    UpdateArea();
    const float l = visibleArea.left, r = visibleArea.right, b = visibleArea.bottom, t = visibleArea.top;
    const float n = nearPlane;
    auto build = [&](Matrix4& p, float f) {
        for (float& v : p.m)
            v = 0.0f;
        if (type == 1) {
            M(p, 1, 1) = 2 / (r - l);
            M(p, 2, 2) = 2 / (t - b);
            M(p, 3, 3) = 1 / (n - f);
            M(p, 4, 1) = -(r + l) / (r - l);
            M(p, 4, 2) = -(b + t) / (t - b);
            M(p, 4, 3) = n / (n - f);
            M(p, 4, 4) = 1;
        } else {
            // Unlike the base projection this one takes w = +z, which flips the signs in row 3,
            // and maps near to far onto depths 0 to 1.
            M(p, 1, 1) = 2 * n / (r - l);
            M(p, 2, 2) = 2 * n / (t - b);
            M(p, 3, 1) = (l + r) / (l - r);
            M(p, 3, 2) = (b + t) / (b - t);
            M(p, 3, 3) = f / (f - n);
            M(p, 3, 4) = 1;
            M(p, 4, 3) = n * f / (n - f);
        }
    };
    build(d3dProjection, farPlane);
    // Moving the far plane out by one unit gives points behind the near plane a slightly smaller
    // depth, so they win against the same surface drawn with the normal projection. With near 1
    // and far 1000 the factor f / (f - n) falls from 1.001001 to 1.001.
    build(d3dProjectionZBiased, farPlane + 1.0f);
    Camera::Update();
}

void Camera_D3D8::ApplyWith(const Matrix4& p, const char* callName)
{
    if (device) {
        platform::gfx::Matrix m;
        std::copy(std::begin(p.m), std::end(p.m), m.m);
        CheckD3DResult(callName, device->SetTransform(platform::gfx::TransformType::Projection, m));
    }
    RenderSystem* rs = RenderSystem::instance;
    // The projection is sent on each call, but the view only when it differs from the one the
    // render system holds or when force is set. The stored view is replaced first, so later
    // cameras compare against the latest one.
    if (rs && (rs->force || !MatricesEqual(rs->viewMatrix, view))) {
        rs->viewMatrix = view;
        rs->UpdateViewMatrix();
    }
}

void Camera_D3D8::Apply()
{
    ApplyWith(d3dProjection, "Camera_D3D8::Apply");
}

void Camera_D3D8::ApplyZBiased()
{
    ApplyWith(d3dProjectionZBiased, "Camera_D3D8::ApplyZBiased");
}

// ---- CameraManager -------------------------------------------------------------

CameraManager::CameraManager()
{
    // The render system must already exist here if the default camera is to be a device camera.
    defaultCamera = CreateCamera(0);
}

CameraManager::~CameraManager()
{
    // Destroying the default camera also removes its id from usedIds, so the loop below meets only
    // the remaining cameras.
    DestroyCamera(defaultCamera);
    defaultCamera = nullptr;
    for (int32_t id : usedIds)
        if (id >= 0 && size_t(id) < cameras.size())
            cameras[size_t(id)].reset();
    usedIds.clear();
}

Camera* CameraManager::CreateCamera(int32_t cameraType)
{
    int32_t id;
    // Freed ids are reused oldest first. With cameras 0, 1 and 2, destroying 1 makes the next
    // camera take id 1 and the one after it id 3.
    if (!freeIds.empty()) {
        id = freeIds.front();
        freeIds.pop_front();
    } else {
        id = static_cast<int32_t>(cameras.size());
    }
    usedIds.push_back(id);
    std::unique_ptr<Camera> camera = RenderSystem::instance ? RenderSystem::instance->CreateCamera(cameraType)
                                                            : std::make_unique<Camera>(cameraType);
    Camera* raw = camera.get();
    // A new id always equals the vector's size and appends a slot; a reused id fills the slot its
    // former camera left empty.
    if (size_t(id) == cameras.size())
        cameras.push_back(std::move(camera));
    else
        cameras[size_t(id)] = std::move(camera);
    return raw;
}

// Finds the camera by address; null or a camera not owned here is ignored. The slot stays in the
// vector, so the ids of other cameras remain valid.
void CameraManager::DestroyCamera(Camera* camera)
{
    if (!camera)
        return;
    for (size_t id = 0; id < cameras.size(); ++id) {
        if (cameras[id].get() != camera)
            continue;
        cameras[id].reset();
        freeIds.push_back(int32_t(id));
        usedIds.erase(std::remove(usedIds.begin(), usedIds.end(), int32_t(id)), usedIds.end());
        // Forgotten so that a later camera allocated at the same address is not taken for the one
        // last applied.
        if (lastAppliedCamera == camera)
            lastAppliedCamera = nullptr;
        return;
    }
}

void CameraManager::Update()
{
    Window* window = Window::instance;
    viewport[0] = 0;
    viewport[1] = 0;
    viewport[2] = window ? window->width : 0;
    viewport[3] = window ? window->height : 0;
    for (int32_t id : usedIds)
        if (id >= 0 && size_t(id) < cameras.size() && cameras[size_t(id)])
            cameras[size_t(id)]->Update();
    // The matrices may have changed, so no camera counts as applied after an update.
    lastAppliedCamera = nullptr;
}

} // namespace VelkorEngine
