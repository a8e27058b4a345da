// Camera ids, the visible area of 2-D cameras in full screen, culling and zoom.
#include "RenderTestSupport.h"

#include "engine/render/Camera.h"

#include <gtest/gtest.h>

using namespace VelkorEngine;
using namespace rendertest;

namespace {

TEST(CameraManager, FreedIdsAreReusedFirstFreedFirst)
{
    PublishedFakeWindow window(1024, 768, 1024, 768);
    RecordingRenderSystem rs;
    CameraManager manager;
    Camera* a = manager.CreateCamera(0); // id 1 (0 is the default camera)
    Camera* b = manager.CreateCamera(1); // id 2
    // The ids come free in the order 2, 1. Handing out the lowest free id, or the one freed last,
    // would give 1 to the next camera, so finding it at index 2 proves that the id freed first is
    // taken first.
    manager.DestroyCamera(b);
    manager.DestroyCamera(a);
    Camera* c = manager.CreateCamera(0);
    EXPECT_EQ(manager.cameras[2].get(), c);
    EXPECT_EQ(manager.usedIds, (std::vector<int32_t>{0, 2}));
    manager.Update();
    EXPECT_EQ(manager.viewport[2], window.width);
    EXPECT_EQ(manager.lastAppliedCamera, nullptr);
}

TEST(Camera, TwoDimensionalVisibleAreaInFullScreen)
{
    // The full height of 768 stays visible and the width becomes 768 times the desktop's aspect,
    // centred on 683. For 2560 x 1080 that is 768 * 2.370 = 1820.4, which puts 227.2 beyond each
    // side of the 1366 wide virtual screen.
    const struct {
        int32_t dw, dh;
        float left, right, bottom, top;
    } cases[] = {
        {1024, 768, 171, 1195, 0, 768},         // 4:3 desktop
        {1366, 768, 0, 1366, 0, 768},           // same proportions
        {2560, 1080, -227.2f, 1593.2f, 0, 768}, // 21:9: wider than the virtual screen
    };
    for (const auto& c : cases) {
        PublishedFakeWindow window(1366, 768, c.dw, c.dh);
        window.fullScreen = true;
        Camera camera(1);
        camera.width2D = 1366;
        camera.height2D = 768;
        camera.Update();
        EXPECT_NEAR(camera.visibleArea.left, c.left, 0.5f) << c.dw;
        EXPECT_NEAR(camera.visibleArea.right, c.right, 0.5f) << c.dw;
        EXPECT_NEAR(camera.visibleArea.bottom, c.bottom, 0.5f) << c.dw;
        EXPECT_NEAR(camera.visibleArea.top, c.top, 0.5f) << c.dw;
        // The extents keep the virtual width, whatever part of it is visible.
        EXPECT_FLOAT_EQ(camera.extents.right, 1366);
    }
}

TEST(Camera, SphereCullingAndZoom)
{
    PublishedFakeWindow window(800, 600, 1920, 1080);
    Camera camera(0);
    camera.position = Vector3{0, 0, 10};
    camera.Update();
    BoundingBox box(Vector3{-1, -1, -1}, Vector3{1, 1, 1});
    box.Update(false);
    EXPECT_TRUE(camera.frustum->IsSphereVisible(box));
    // This centre is 10 units from the camera, just like the centre of the first box, but on the
    // other side, so only the view direction can decide the result.
    BoundingBox behind(Vector3{-1, -1, 19}, Vector3{1, 1, 21});
    behind.Update(false);
    EXPECT_FALSE(camera.frustum->IsSphereVisible(behind));
    BoundingBox point(Vector3{0, 0, 0}, Vector3{0, 0, 0});
    point.Update(false);
    EXPECT_FALSE(camera.frustum->IsSphereVisible(point)); // radius 0

    const Matrix4 plainView = camera.view;
    camera.zoomMatrix = MakeTranslationMatrix(3, 0, 0);
    // At a zoom of exactly 1 the zoom matrix is left out, so setting the matrix alone must not
    // move the view.
    camera.zoom = 1.0f;
    camera.Update();
    EXPECT_TRUE(MatricesEqual(camera.view, plainView));
    camera.zoom = 1.5f;
    camera.Update();
    EXPECT_FALSE(MatricesEqual(camera.view, plainView));
}

TEST(Camera, ApplySendsProjectionAndCachesView)
{
    PublishedFakeWindow window(800, 600, 1920, 1080);
    RecordingRenderSystem rs;
    auto camera = rs.system->CreateCamera(0);
    camera->position = Vector3{1, 2, 3};
    camera->Update();
    rs.device->ClearCalls();
    camera->Apply();
    // One of the two transforms is the projection, the other the view.
    EXPECT_EQ(rs.device->CountOf(platform::gfx::CallKind::SetTransform), 2u);
    rs.device->ClearCalls();
    camera->ApplyZBiased();
    EXPECT_EQ(rs.device->CountOf(platform::gfx::CallKind::SetTransform), 1u); // the view is cached
    const auto& p = rs.device->GetTransform(platform::gfx::TransformType::Projection);
    // A 1 here copies the view-space z into w, which is the left-handed Direct3D form.
    EXPECT_FLOAT_EQ(p.m[11], 1.0f);
    EXPECT_NEAR(p.m[10], 1001.0f / 1000.0f, 1e-5f);
}

} // namespace
