// The program's particle device, textures, vertex buffers and file reading
// over the engine, with the engine's render system on a recording device.
#include "particles/adapters/EmberDevice.h"

#include "engine/core/Errors.h"
#include "engine/files/FileManager.h"
#include "engine/images/Image.h"
#include "engine/render/TextureImage.h"
#include "engine/render/TextureManager.h"
#include "engine_models/ModelTestSupport.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace SceneTools;
using EmberParticles::EmberGraphics::CBitmap;
using EmberParticles::EmberGraphics::ITexture;
using EmberParticles::EmberGraphics::IVertexBuffer;

namespace {

// Runs the particle adapters against real engine services and checks what reaches the engine. Most
// tests build an EmberDevice over a small host with fixed or test-set layer values, call it as the
// particle library would, and then read the outcome from the engine's side: textures, shaders,
// index and vertex buffers, the model list and the recorded device calls. The fixture supplies
// those engine services, so a device is built inside a test body, after they exist. File reading
// is tested apart, over a temporary folder and a published file manager.
class Host final : public EmberHost {
public:
    VelkorEngine::Camera* GetLayerCamera() override { return nullptr; }
    float GetLayerDepth() override { return 3.0f; }
    VelkorEngine::Vector2 GetLayerPosition() override { return {20.0f, 30.0f}; }
    float GetLayerAlpha() override { return alpha; }
    bool IsOffsetMovement() override { return offsetMovement; }
    EmberParticles::IEmberParticleEmitter* GetEmitter() override { return nullptr; }

    float alpha = 1.0f;
    bool offsetMovement = false;
};

using EmberAdapter = modeltest::ModelServices;

TEST_F(EmberAdapter, TexturesArePaddedToPowersOfTwo)
{
    // The side is the smallest power of two that holds the size, with a floor of 1 and a ceiling
    // of 32768. So 100 gives 128, but 40000 gives a side smaller than itself, and a caller has to
    // compare the two before it copies.
    EXPECT_EQ(EmberTexture::TextureSide(0), 1u);
    EXPECT_EQ(EmberTexture::TextureSide(1), 1u);
    EXPECT_EQ(EmberTexture::TextureSide(100), 128u);
    EXPECT_EQ(EmberTexture::TextureSide(128), 128u);
    EXPECT_EQ(EmberTexture::TextureSide(40000), 32768u);

    Host host;
    EmberDevice device(&host);
    // Every byte is 0xFF, so a zero byte found later can only come from the padding.
    std::vector<uint8_t> pixels(100 * 60 * 4, 0xFF);
    CBitmap bitmap(pixels.data(), 100, 60, 0);
    ITexture* made = nullptr;
    ASSERT_EQ(device.CreateTexture(&made, &bitmap, 0), 0);
    // The caller owns what CreateTexture hands out and deletes it through the interface; the
    // second texture below is deleted by hand for the same reason.
    std::unique_ptr<ITexture> texture(made);
    auto* ember = static_cast<EmberTexture*>(made);
    EXPECT_EQ(device.GetCurrentTexture(), ember);
    EXPECT_EQ(ember->name, "dummy_particle_texture_name_1");
    EXPECT_EQ(ember->width, 128u);
    EXPECT_EQ(ember->height, 64u);
    ASSERT_NE(ember->shader, nullptr);
    EXPECT_TRUE(ember->shader->alphaBlend);
    EXPECT_EQ(ember->shader->blendSource, 4u);
    EXPECT_EQ(ember->shader->blendDestination, 5u);
    // The picture fills 100 / 128 by 60 / 64 of the texture; the quad's
    // coordinates are scaled onto it.
    EXPECT_FLOAT_EQ(ember->shader->layerStates[0]->scaleU, 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(ember->shader->layerStates[0]->scaleV, 60.0f / 64.0f);

    // The generated name is also the key in the engine's texture manager, which is why two
    // textures from one bitmap need different names.
    VelkorEngine::Texture2D* engineTexture = shaders.GetTextureManager()->textures.at(ember->name).get();
    ASSERT_NE(engineTexture->textureImage, nullptr);
    const VelkorEngine::Image* image = engineTexture->textureImage->LevelImage(0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 128u);
    EXPECT_EQ(image->height, 64u);
    const uint8_t* p = image->Pixels();
    // A row is 128 texels wide after padding, not 100, so a texel starts at (row * 128 + column) *
    // 4. Row 59, column 99 is the last texel of the picture.
    EXPECT_EQ(p[(59 * 128 + 99) * 4 + 3], 0xFF);  // inside the picture
    EXPECT_EQ(p[(59 * 128 + 100) * 4 + 3], 0x00); // right of it: transparent black
    EXPECT_EQ(p[(60 * 128 + 0) * 4 + 0], 0x00);   // below it

    ITexture* second = nullptr;
    ASSERT_EQ(device.CreateTexture(&second, &bitmap, 0), 0);
    EXPECT_EQ(static_cast<EmberTexture*>(second)->name, "dummy_particle_texture_name_2");
    delete second;

    // Larger than any texture: refused rather than copied out of bounds.
    CBitmap huge(pixels.data(), 40000, 1, 0);
    ITexture* refused = nullptr;
    // The bitmap claims 160000 bytes while the array holds 24000, so the refusal has to come
    // before any pixel is read.
    EXPECT_LT(device.CreateTexture(&refused, &huge, 0), 0);
    EXPECT_EQ(refused, nullptr);
}

TEST_F(EmberAdapter, BlendCodesOutsideTheRangeBecomeZero)
{
    Host host;
    EmberDevice device(&host);
    // Each row holds the two codes to set, then the two expected back. The codes are judged
    // separately: with -1 and 3 only the first becomes 0.
    const int32_t cases[][4] = {{4, 5, 4, 5}, {1, 10, 1, 10}, {11, 0, 0, 0}, {-1, 3, 0, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(device.SetBlendModes(c[0], c[1]), 0);
        EXPECT_EQ(device.GetSourceBlend(), c[2]);
        EXPECT_EQ(device.GetDestinationBlend(), c[3]);
    }
}

TEST_F(EmberAdapter, VerticesAreConvertedInTheEngineOrder)
{
    Host host;
    host.alpha = 0.5f;
    EmberDevice device(&host);
    IVertexBuffer* made = nullptr;
    // Eight vertices of 28 bytes make two quads.
    ASSERT_EQ(device.CreateVertexBuffer(&made, 8, 28, 0x1000D, 0), 0);
    std::unique_ptr<IVertexBuffer> buffer(made);
    auto* ember = static_cast<EmberVertexBuffer*>(made);
    // Indices: 0 1 2 2 1 3 per quad.
    ASSERT_EQ(ember->indexBuffer->capacity, 12u);
    const uint32_t expectedIndices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(ember->indexBuffer->IndexAt(i), expectedIndices[i]);

    for (uint32_t v = 0; v < 8; ++v) {
        // Each vertex carries its own number in x, y, colour and u, so the checks below can tell
        // where it ended up. The depth of 99 must not survive the conversion, which writes 0.
        const float xyzw[4] = {float(v), float(10 + v), 99.0f, 1.0f};
        const uint32_t color = 0xFF102030u + v;
        const float uv[2] = {0.1f * float(v), 0.2f};
        uint8_t* out = ember->GetData() + v * 28;
        std::memcpy(out, xyzw, 16);
        std::memcpy(out + 16, &color, 4);
        std::memcpy(out + 20, uv, 8);
    }
    // A draw converts only the quads it draws: quad 0 is still untouched
    // after drawing quad 1, then converted by its own draw.
    const uint8_t* engine = ember->vertexBuffer->Data();
    // An engine vertex takes 36 bytes against the library's 28, so this copies the 144 bytes of
    // quad 0. The pointer is used again after later draws and relies on the buffer's storage
    // staying in place.
    std::vector<uint8_t> before(engine, engine + 4 * 36);
    EXPECT_EQ(device.DrawParticles(made, 1, 1, 0), 0);
    // Each quad has six indices, so quad 1 starts at index 6.
    EXPECT_EQ(ember->indexBuffer->firstIndex, 6u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), engine));
    EXPECT_EQ(device.DrawParticles(made, 0, 1, 0), 0);
    // A range past the buffer's end draws and converts nothing.
    EXPECT_EQ(device.DrawParticles(made, 1, 2, 0), 0);
    // In 32 bits this start plus 2 wraps round to 1, which would look like a valid end. The range
    // check must hold without relying on that sum.
    EXPECT_EQ(device.DrawParticles(made, 0xFFFFFFFFu, 2, 0), 0);
    // Still 0 from the last accepted draw; the refused range starting at quad 1 would have left 6
    // here.
    EXPECT_EQ(ember->indexBuffer->firstIndex, 0u);
    // Library corner k becomes engine vertex 0, 2, 3, 1.
    const uint32_t order[4] = {0, 2, 3, 1};
    for (uint32_t quad = 0; quad < 2; ++quad)
        for (uint32_t corner = 0; corner < 4; ++corner) {
            // For example, corner 1 of quad 1 is library vertex 5 and lands in engine vertex 4 + 2
            // = 6, at byte 216.
            const uint32_t source = quad * 4 + corner;
            const uint8_t* v = engine + (quad * 4 + order[corner]) * 36;
            float position[3], uv[2];
            uint32_t color;
            std::memcpy(position, v, 12);
            std::memcpy(&color, v + 24, 4);
            std::memcpy(uv, v + 28, 8);
            EXPECT_EQ(position[0], float(source));
            // The two sides have opposite y directions, so the sign flips on the way: library
            // vertex 5 has y 15 and arrives as -15.
            EXPECT_EQ(position[1], -float(10 + source));
            EXPECT_EQ(position[2], 0.0f);
            EXPECT_EQ(color, 0x7F102030u + source); // 255 x 0.5 truncated
            EXPECT_FLOAT_EQ(uv[0], 0.1f * float(source));
        }
    // At full layer alpha the colours pass unchanged.
    host.alpha = 1.0f;
    // The conversion starts again from the library's vertices, whose alpha is still 0xFF, so the
    // earlier halving does not build up from draw to draw.
    EXPECT_EQ(device.DrawParticles(made, 1, 1, 0), 0);
    for (uint32_t corner = 0; corner < 4; ++corner) {
        uint32_t color;
        std::memcpy(&color, engine + (4 + order[corner]) * 36 + 24, 4);
        EXPECT_EQ(color, 0xFF102030u + 4 + corner);
    }
}

TEST_F(EmberAdapter, ModelDrawsAtTheLayerDepth)
{
    Host host;
    // Set before InitModel, because the model is expected to have the layer's position as soon as
    // InitModel returns.
    host.offsetMovement = true;
    {
        EmberDevice device(&host);
        device.InitModel();
        VelkorEngine::Model* model = device.GetModel();
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(models.GetModelCount(), 1u);
        EXPECT_EQ(model->GetDepth(), 3.0f);
        EXPECT_TRUE(model->HasFlags(VelkorEngine::ModelShown));
        EXPECT_EQ(model->drawCallback, &EmberDevice::DrawHook);
        // Offset movement carries the whole effect with the layer.
        EXPECT_FLOAT_EQ(model->GetTransform().m[3], 20.0f);
        EXPECT_FLOAT_EQ(model->GetTransform().m[7], 30.0f);
        host.offsetMovement = false;
        // UpdateTransform asks the host again, so a changed flag takes effect here without a new
        // model.
        device.UpdateTransform();
        EXPECT_FLOAT_EQ(model->GetTransform().m[3], 0.0f);
    }
    // The device takes its model out of the manager when it is destroyed, so the model pointer
    // must not be used past the inner block.
    EXPECT_EQ(models.GetModelCount(), 0u);
}

TEST_F(EmberAdapter, FilesAreReadThroughTheFileManager)
{
    testsupport::TempFolder folder;
    folder.Write("effect.ember", "0123456789");
    // The manager has to be published before the reader is built, as the reader finds its file
    // through it.
    testsupport::PublishedValue<VelkorEngine::FileManager> files(std::wstring(folder.Path().begin(), folder.Path().end()), false);
    EmberFileIO io("effect.ember");
    char bytes[16] = {};
    EXPECT_EQ(io.Read(bytes, 4), 4);
    // Origin 1 counts from the current position, 4 + 3 = 7, and origin 2 below counts from the
    // end.
    EXPECT_EQ(io.Seek(3, 1), 0);
    EXPECT_EQ(io.Tell(), 7);
    EXPECT_EQ(io.Read(bytes, 16), 3); // a short read at the end is no error
    EXPECT_EQ(bytes[0], '7');
    EXPECT_EQ(io.Seek(0, 2), 0);
    EXPECT_EQ(io.Tell(), 10);
    EXPECT_EQ(io.Seek(-20, 1), -1); // clamped
    // The reader takes no output and reports zero bytes written.
    EXPECT_EQ(io.Write("x", 1), 0);
    // A missing file is reported by the constructor, so no reader without a file comes into being.
    EXPECT_THROW(EmberFileIO("missing.ember"), VelkorEngine::FileError);
}

} // namespace

namespace {

TEST_F(EmberAdapter, MeshesDrawUnderTheirTransform)
{
    Host host;
    EmberDevice device(&host);
    IVertexBuffer* made = nullptr;
    ASSERT_EQ(device.CreateVertexBuffer(&made, 3, 24, 0x10009, 0), 0);
    std::unique_ptr<IVertexBuffer> buffer(made);
    const float triangle[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int v = 0; v < 3; ++v) {
        const uint32_t white = 0xFFFFFFFFu;
        // A mesh vertex here is 24 bytes, with the position at 0 and the colour at 12.
        std::memcpy(made->GetData() + v * 24, triangle[v], 12);
        std::memcpy(made->GetData() + v * 24 + 12, &white, 4);
    }
    // Drops calls recorded during setup, so the counts below cover only this test's draws.
    rs.device->ClearCalls();
    // Without a placement the mesh is not drawn.
    EXPECT_EQ(device.DrawParticles(made, 0, 1, EmberDevice::kDrawMesh), 0);
    EXPECT_EQ(rs.device->CountOf(platform::gfx::CallKind::DrawIndexedPrimitive), 0u);
    // Three rows of four: a scale of 2 on the diagonal and an offset of 5, 6, 0 in the last
    // column.
    const float place[12] = {2, 0, 0, 5, 0, 2, 0, 6, 0, 0, 2, 0};
    device.SetWorldTransform(place);
    // Taken after the placement is set but before the draw: the draw may change the world matrix
    // only for itself and has to put it back.
    const VelkorEngine::Matrix4 before = rs.system->worldMatrix;
    EXPECT_EQ(device.DrawParticles(made, 0, 1, EmberDevice::kDrawMesh), 0);
    EXPECT_EQ(rs.device->CountOf(platform::gfx::CallKind::DrawIndexedPrimitive), 1u);
    EXPECT_TRUE(VelkorEngine::MatricesEqual(rs.system->worldMatrix, before));
    // The next frame draws with the same indices instead of making new ones.
    auto* vertices = static_cast<EmberVertexBuffer*>(made);
    const VelkorEngine::IndexBuffer* indices = vertices->meshIndices.get();
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(device.DrawParticles(made, 0, 1, EmberDevice::kDrawMesh), 0);
    EXPECT_EQ(vertices->meshIndices.get(), indices);
    ASSERT_EQ(rs.device->CountOf(platform::gfx::CallKind::DrawIndexedPrimitive), 2u);
    for (const auto& call : rs.device->Calls()) {
        if (call.kind == platform::gfx::CallKind::DrawIndexedPrimitive) {
            EXPECT_EQ(call.indices, (std::vector<uint32_t>{0, 1, 2}));
        }
    }
    // More faces than the buffer holds are refused.
    EXPECT_EQ(device.DrawParticles(made, 0, 2, EmberDevice::kDrawMesh), 0);
    EXPECT_EQ(rs.device->CountOf(platform::gfx::CallKind::DrawIndexedPrimitive), 2u);
}

} // namespace
