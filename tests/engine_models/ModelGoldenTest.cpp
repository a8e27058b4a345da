// One frame drawn by the model manager through the render system on the real
// OpenGL device, headless: two quads sharing an animated 2 x 2 atlas
// material at different frames, the second clipped to its lower half.
#include "support/EngineStack.h"
#include "support/TempFolder.h"

#include "engine/animation/AnimationControl.h"
#include "engine/clipping/ClipRegion.h"
#include "engine/images/Image.h"
#include "engine/render/TextureManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace VelkorEngine;

namespace {

// The picture and the camera's 2D view both use this size, so one world unit covers one pixel and
// quad coordinates can be read as pixels.
constexpr uint32_t kSize = 64;

// Atlas cells by frame: top left red, top right green, bottom left blue,
// bottom right yellow.
constexpr uint8_t kCells[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

std::unique_ptr<Image> AtlasImage()
{
    auto image = std::make_unique<Image>();
    image->Create(32, 32, 24, true);
    for (uint32_t y = 0; y < 32; ++y) // rows bottom-up
        for (uint32_t x = 0; x < 32; ++x) {
            // Low rows are the bottom of the image, so they take frames 2 and 3. The pixel at x =
            // 20, y = 5 gives 2 + 1 = 3, which is yellow.
            const uint32_t frame = (y < 16 ? 2 : 0) + (x < 16 ? 0 : 1);
            std::memcpy(image->Pixels() + (size_t(y) * 32 + x) * 3, kCells[frame], 3);
        }
    return image;
}

Model* Quad(ModelManager& models, const ShaderDescriptor& material, Camera* camera, float x0, float x1)
{
    Model* model = models.CreateModel(ModelStatic | ModelTriangleList | ModelColor | ModelShown | ModelBlended, 4, 6,
                                      &material, camera);
    // Copied as raw bytes into the vertex buffer, so the order and the size of 36 bytes must match
    // the format that CreateModel picks for these flags: position, normal, colour, texture
    // coordinates.
    struct V {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
        float u, v;
    };
    const V corners[4] = {{x0, 0, -175, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                          {x1, 0, -175, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                          {x0, 64, -175, 0, 0, 1, 0xFFFFFFFF, 0, 1},
                          {x1, 64, -175, 0, 0, 1, 0xFFFFFFFF, 1, 1}};
    std::memcpy(model->GetSourceVertexBuffer()->Lock(0, 4), corners, sizeof(corners));
    model->GetSourceVertexBuffer()->Unlock();
    const uint32_t order[6] = {0, 1, 2, 2, 1, 3};
    model->GetIndexBuffer()->SetIndices(6, order);
    // Has to follow SetIndices, since the count comes from the six indices, which make two
    // triangles.
    model->UpdateTriangleCount();
    // The box is computed from the vertices, so they must be written first. It then takes the
    // model's transform before Update.
    model->ComputeBoundingBox(model->boundingBox);
    model->boundingBox.matrix = model->transform;
    model->boundingBox.Update(true);
    return model;
}

void ShowFrame(Model& model, float frame)
{
    // The animation belongs to the layer state of this model's shader. This lets two models share
    // textures and still show different frames.
    AnimationControl& animation = *model.shader->layerStates[0]->animation;
    // With a speed of zero the later shaders.Update() doesn't move the position away from the
    // chosen frame.
    animation.speed = 0.0f;
    animation.position = frame;
}

TEST(ModelGolden, AnimatedAtlasAndClippedQuad)
{
    // Declared before the stack, so the folder is removed only after the stack that uses it has
    // been destroyed.
    testsupport::TempFolder folder;
    testsupport::EngineStack stack;
    testsupport::EngineStackOptions options;
    options.folder = folder.Path();
    options.title = L"Models";
    options.width = kSize;
    options.height = kSize;
    options.timers = false;
    ASSERT_TRUE(stack.Start(options));
    {
        CameraManager& cameras = *stack.cameras;
        ShaderManager& shaders = *stack.shaders;
        ModelManager& models = *stack.models;

        Camera* camera = cameras.CreateCamera(1);
        camera->width2D = float(kSize);
        camera->height2D = float(kSize);
        // The depth range from 500 to -500 takes in the quads, which lie at z = -175.
        camera->nearPlane = 500.0f;
        camera->farPlane = -500.0f;
        camera->Update();

        // Registers the image under the name that the material uses below, so no texture file is
        // needed.
        Texture2D* atlas = shaders.GetTextureManager()->GetTextureFromImage("atlas", AtlasImage(), false, false);
        ShaderDescriptor material;
        material.filtering = false;
        material.AddAtlasTexture(2, 2, "atlas", 4, 1.0f, false, true);

        Model* left = Quad(models, material, camera, 0, 32);
        Model* right = Quad(models, material, camera, 32, 64);
        EXPECT_EQ(left->shader->GetLayerTextures(0), right->shader->GetLayerTextures(0));
        ShowFrame(*left, 1.0f);  // green
        ShowFrame(*right, 2.0f); // blue
        // The box covers y from 0 to 32, the lower half of the view. Rows are counted from the top
        // in the picture, so rows 32 to 63 remain visible.
        ClipRegion region(BoundingBox(Vector3{0, 0, -200}, Vector3{64, 32, 0}));
        region.box.Update(true);
        right->SetClipRegion(&region);

        shaders.Update();
        stack.system->CheckDevice();
        const goldenimage::Picture frame = stack.DrawModels();
        ASSERT_EQ(frame.width, kSize);
        ASSERT_EQ(frame.height, kSize);

        // Pixels (x, y from the top): the left quad shows frame 1 over its
        // height, the right one frame 2 below the clip edge only.
        auto expect = [&](uint32_t x, uint32_t y, int r, int g, int b) {
            // Each pixel takes four bytes: x = 48, y = 56 starts at (56 * 64 + 48) * 4 = 14528.
            const uint8_t* p = &frame.rgba[(size_t(y) * kSize + x) * 4];
            EXPECT_NEAR(p[0], r, 2) << x << "," << y;
            EXPECT_NEAR(p[1], g, 2) << x << "," << y;
            EXPECT_NEAR(p[2], b, 2) << x << "," << y;
        };
        expect(16, 8, 0, 255, 0);
        expect(16, 56, 0, 255, 0);
        expect(48, 56, 0, 0, 255);
        // This point lies inside the right quad but above the clip edge, so the background colour
        // has to show instead of blue.
        expect(48, 8, 31, 63, 95);
        EXPECT_TRUE(testsupport::MatchesReference(frame, "atlas_and_clip"));

        // Shared textures: one reference for both models' ShaderTextures and
        // the test's own.
        EXPECT_EQ(atlas->referenceCount, 2);
        shaders.GetTextureManager()->ReleaseTexture(atlas);
        // The model was given a pointer to the local region, so it is detached before the region
        // goes out of scope.
        right->SetClipRegion(nullptr);
    }
}

// The stack publishes each service while it holds it and leaves no pointer
// behind, whether it is stopped or simply destroyed.
TEST(EngineStack, PublishesItsServicesOnlyWhileItHoldsThem)
{
    testsupport::TempFolder folder;
    testsupport::EngineStackOptions options;
    options.folder = folder.Path();
    options.width = kSize;
    options.height = kSize;
    // Reads the static pointers anew on each call. Their order must match the list of expected
    // services further down, and their number the eight nulls in none.
    auto published = [] {
        return std::vector<const void*>{MessageManager::instance, TimerManager::instance, FileManager::instance,
                                        Window::instance, RenderSystem::instance, CameraManager::instance,
                                        ShaderManager::instance, ModelManager::instance};
    };
    const std::vector<const void*> none(8, nullptr);
    // The first round stops the stack and then destroys it, and the second only destroys it. The
    // second also needs the first to have left things ready for a new start.
    for (const bool destroyOnly : {false, true}) {
        {
            testsupport::EngineStack stack;
            ASSERT_TRUE(stack.Start(options));
            // Window and RenderSystem are published as base class pointers. The casts convert to
            // the same type before the addresses become void pointers, because a base part can
            // have a different address from the whole object.
            EXPECT_EQ(published(),
                      (std::vector<const void*>{stack.log.get(), stack.timers.get(), stack.files.get(),
                                                static_cast<Window*>(stack.window.get()),
                                                static_cast<RenderSystem*>(stack.system.get()), stack.cameras.get(),
                                                stack.shaders.get(), stack.models.get()}));
            if (!destroyOnly) {
                stack.Stop();
                EXPECT_EQ(published(), none);
            }
        }
        // Checked after the inner scope has ended, so the stack's destructor has already run in
        // both rounds.
        EXPECT_EQ(published(), none) << (destroyOnly ? "destroyed" : "stopped, then destroyed");
    }
}

} // namespace
