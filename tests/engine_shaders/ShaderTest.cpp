// Shaders: texture sharing by mode, layer animation (frame files and grid
// atlases), binding through the state cache, and the manager's lifetime.
#include "engine/shaders/ShaderManager.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/Published.h"
#include "engine/images/Image.h"
#include "engine/render/TextureImage.h"
#include "engine/render/TextureManager.h"
#include "engine_render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace VelkorEngine;
using namespace rendertest;

namespace {

// Each test registers small in-memory textures by name, describes a shader over those names,
// obtains it from the manager, and then compares reference counts, layer state and what reached
// the recording render system. The reference taken by Register is separate from those the shaders
// take, and only the sharing test gives it back. Shaders obtained from the manager go back through
// ReleaseShader, except in the last test, which leaves them for the manager's own end.
class ShaderTest : public testing::Test {
protected:
    // A texture registered under the name; the test keeps one reference.
    Texture2D* Register(const std::string& name, uint32_t size = 16)
    {
        // Ownership of the image passes to the texture manager with the move. The texture is then
        // found by name, so no descriptor that uses a registered name needs a file on disk.
        auto image = std::make_unique<Image>();
        image->Create(size, size, 32, true);
        image->Fill(1, 1, 1, 1);
        return textures().GetTextureFromImage(name, std::move(image), false, false);
    }
    TextureManager& textures() { return *shaders->GetTextureManager(); }
    bool Animated(Shader* shader)
    {
        // Compares addresses only and never dereferences the shader.
        const auto& list = shaders->animatedShaders.Objects();
        return std::find(list.begin(), list.end(), shader) != list.end();
    }

    // Declaration order matters: the manager is built last and destroyed first, so the window and
    // render system outlive its shaders and textures.
    PublishedFakeWindow window{1024, 768, 1920, 1080};
    RecordingRenderSystem rs;
    Published<ShaderManager> shaders{std::make_unique<ShaderManager>()};
};

TEST_F(ShaderTest, SharingFollowsTheMode)
{
    // Mode 0 shares textures and animates, and mode 1 shares but stays static. Mode 2 does
    // neither, and 7 shows that a larger value behaves the same way.
    const struct {
        int32_t mode;
        bool shared;
        bool animated;
    } cases[] = {{0, true, true}, {1, true, false}, {2, false, false}, {7, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Texture2D* texture = Register("tex_a");
        // Taken after Register, so it already includes the test's own reference and the later
        // counts are relative to it.
        const int32_t held = texture->referenceCount;
        ShaderDescriptor descriptor;
        descriptor.AddTexture("tex_a", false, true);

        Shader* first = shaders->GetShader(descriptor, c.mode, true, false);
        Shader* second = shaders->GetShader(descriptor, c.mode, true, false);
        ShaderTextures* a = first->GetLayerTextures(0);
        ShaderTextures* b = second->GetLayerTextures(0);
        EXPECT_EQ(a == b, c.shared);
        EXPECT_EQ(a->shareCount, c.shared ? 2u : 1u);
        EXPECT_EQ(a->textures[0], texture);
        // Shared: one reference for the one ShaderTextures; own: one each.
        EXPECT_EQ(texture->referenceCount, held + (c.shared ? 1 : 2));
        EXPECT_EQ(Animated(first), c.animated);
        EXPECT_EQ(first->isStatic, !c.animated);

        // Both cases meet at held + 1 here. Shared textures keep their single reference because
        // the second shader still uses them, while separate ones drop from held + 2.
        shaders->ReleaseShader(first);
        EXPECT_EQ(texture->referenceCount, held + 1);
        shaders->ReleaseShader(second);
        EXPECT_EQ(texture->referenceCount, held);
        // The next case reuses the same texture name and an equal descriptor, so an entry left
        // behind would leak into its counts.
        EXPECT_TRUE(shaders->keyMap.empty());
        EXPECT_EQ(shaders->animatedShaders.Size(), 0u);
        // This is the last reference, so the name leaves the table and the next case registers a
        // new texture.
        textures().ReleaseTexture(texture);
        EXPECT_EQ(textures().textures.count("tex_a"), 0u);
    }
}

TEST_F(ShaderTest, CloneHasItsOwnAnimationAndSharedTextures)
{
    Register("tex_c");
    ShaderDescriptor descriptor;
    descriptor.AddAnimatedTexture("tex_c", 1, 0.0f, false, true);
    Shader* source = shaders->GetShader(descriptor, 1, true, false);
    // Changed after creation, so finding 0.5 in the copy proves that the clone takes the source's
    // current layer state, not the descriptor's.
    source->layerStates[0]->scaleU = 0.5f;
    Shader* copy = shaders->CloneShader(source);
    EXPECT_NE(copy->layerStates[0]->animation.get(), source->layerStates[0]->animation.get());
    EXPECT_EQ(copy->GetLayerTextures(0), source->GetLayerTextures(0));
    EXPECT_EQ(copy->GetLayerTextures(0)->shareCount, 2u);
    EXPECT_FLOAT_EQ(copy->layerStates[0]->scaleU, 0.5f);
    // The source was requested with mode 1, yet its clone is not static and joins the animated
    // list.
    EXPECT_FALSE(copy->isStatic);
    EXPECT_TRUE(Animated(copy));
    EXPECT_EQ(shaders->GetShaderCount(), 2u);
    shaders->ReleaseShader(copy);
    shaders->ReleaseShader(source);
    EXPECT_EQ(shaders->GetShaderCount(), 0u);
}

TEST_F(ShaderTest, GridAtlasSelectsTheCellByTransform)
{
    Register("atlas", 64);
    ShaderDescriptor descriptor;
    // Four columns by two rows give 8 cells, each 0.25 wide and 0.5 high. Position 5 is column 1
    // of the second row. The first row has the higher V offset, so position 5 gets V near 0 and
    // position 3 gets V near 0.5.
    descriptor.AddAtlasTexture(4, 2, "atlas", 8, 1.0f, false, true);
    Shader* shader = shaders->GetShader(descriptor, 0, true, false);
    AnimationControl& animation = *shader->layerStates[0]->animation;
    const struct {
        float position;
        float offsetU, offsetV;
    } cases[] = {{5.0f, 0.250125f, 0.00025f}, {0.0f, 0.000125f, 0.50025f}, {3.0f, 0.750125f, 0.50025f}};
    for (const auto& c : cases) {
        // With zero speed, Update cannot move the position away from the value set next.
        animation.speed = 0.0f;
        animation.position = c.position;
        shader->Update();
        const ShaderLayerState& state = *shader->layerStates[0];
        // The atlas is one texture, so the frame index stays 0 and only the transform changes.
        EXPECT_EQ(state.frameIndex, 0u);
        // The cell is trimmed to 0.999 of its size, 0.25 to 0.24975 and 0.5 to 0.4995. Half of the
        // trimmed part is added to each offset: 0.000125 in U and 0.00025 in V.
        EXPECT_NEAR(state.scaleU, 0.24975f, 1e-6f);
        EXPECT_NEAR(state.scaleV, 0.4995f, 1e-6f);
        EXPECT_NEAR(state.offsetU, c.offsetU, 1e-6f);
        EXPECT_NEAR(state.offsetV, c.offsetV, 1e-6f);
    }
    // Applied with the half-texel correction of the 64 x 64 texture.
    shader->Apply();
    // The loop ended on position 3, so its offsets are the base here. Half a texel is 0.5 / 64 =
    // 0.0078125, added in U and subtracted in V.
    const TextureMatrixRecord& matrix = rs.system->stageTextureMatrix[0];
    EXPECT_NEAR(matrix.offsetU, 0.750125f + 0.5f / 64.0f, 1e-6f);
    EXPECT_NEAR(matrix.offsetV, 0.50025f - 0.5f / 64.0f, 1e-6f);
    shaders->ReleaseShader(shader);
}

TEST_F(ShaderTest, FrameFilesPlayThroughTheirTextures)
{
    // Frame files number their frames over the name's last digits.
    Texture2D* frames[3] = {Register("anim00"), Register("anim01"), Register("anim02")};
    ShaderDescriptor descriptor;
    descriptor.AddAnimatedTexture("anim00", 3, 10.0f, false, true);
    Shader* shader = shaders->GetShader(descriptor, 0, true, false);
    AnimationControl& animation = *shader->layerStates[0]->animation;
    EXPECT_TRUE(animation.playing);
    EXPECT_TRUE(animation.looping);
    EXPECT_FLOAT_EQ(animation.speed, 10.0f);
    EXPECT_EQ(shader->GetLayerTextures(0)->textures.size(), 3u);
    animation.speed = 0.0f;
    // Going 1, 0, 1 also checks a step backwards and a return to a frame already shown.
    for (uint32_t frame : {1u, 0u, 1u}) {
        // The fraction must be dropped: 1.25 selects frame 1 and 0.25 selects frame 0.
        animation.position = float(frame) + 0.25f;
        shaders->Update();
        EXPECT_EQ(shader->layerStates[0]->frameIndex, frame);
        shader->Apply();
        EXPECT_EQ(rs.system->stageTextures[0], frames[frame]);
    }
    shaders->ReleaseShader(shader);
}

TEST_F(ShaderTest, FewerLayersClearTheStagesLeftOver)
{
    ShaderDescriptor four, two;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "stage" + std::to_string(i);
        Register(name);
        four.AddTexture(name, false, true);
        // The narrow shader uses the same first two textures but the opposite last flag, which
        // gives its layers a different wrap value.
        if (i < 2)
            two.AddTexture(name, false, false);
    }
    Shader* wide = shaders->GetShader(four, 1, true, false);
    Shader* narrow = shaders->GetShader(two, 1, true, false);
    // The wide shader has to go first: it fills stages 0 to 3, so the narrow one has something to
    // clear in 2 and 3.
    wide->Apply();
    for (uint32_t stage = 0; stage < 4; ++stage)
        EXPECT_NE(rs.device->GetTexture(stage), nullptr);
    narrow->Apply();
    EXPECT_NE(rs.device->GetTexture(1), nullptr);
    EXPECT_EQ(rs.device->GetTexture(2), nullptr);
    EXPECT_EQ(rs.device->GetTexture(3), nullptr);
    // Addressing follows the layer bound last: the narrow shader repeats.
    EXPECT_NE(two.layers[1].wrap, four.layers[1].wrap);
    // Stage 1 has the same texture in both shaders, so addressing must be updated even when the
    // texture does not change.
    EXPECT_EQ(rs.system->stageAddressU[1], int32_t(two.layers[1].wrap));
    EXPECT_EQ(rs.system->stageAddressV[1], int32_t(two.layers[1].wrap));
    shaders->ReleaseShader(wide);
    shaders->ReleaseShader(narrow);
}

TEST_F(ShaderTest, MissingTexturesShowTheCheckerboard)
{
    Texture2D* bad = shaders->GetFallbackShader()->GetTexture(0);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->name, "bad_texture");
    EXPECT_EQ(bad->width, 64u);
    EXPECT_EQ(bad->height, 64u);
    // Asking for the name gets the same checkerboard.
    Texture2D* again = textures().GetTexture("bad_texture", true, false, false);
    EXPECT_EQ(again, bad);
    // GetTexture took a reference of its own, unlike the pointer read from the fallback shader,
    // which is not released here.
    textures().ReleaseTexture(again);

    ShaderDescriptor descriptor;
    descriptor.AddTexture("no\\such\\texture", false, true);
    Shader* shader = shaders->GetShader(descriptor, 0, true, false);
    Texture2D* missing = shader->GetTexture(0);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->width, 64u);
    EXPECT_EQ(missing->height, 64u);
    shaders->ReleaseShader(shader);
}

TEST_F(ShaderTest, MissingMaterialFileGivesAShaderWithoutLayers)
{
    Shader* shader = shaders->GetShaderFromFile("no\\such\\material.srf", true, 0);
    // A failed load still returns a usable shader, which the caller must release like any other.
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->layers.empty());
    shader->Apply();
    EXPECT_EQ(rs.device->GetTexture(0), nullptr);
    shaders->ReleaseShader(shader);
}

TEST_F(ShaderTest, TexturesOnFirstUseLoadWhenBoundAndStayAwake)
{
    Texture2D* texture = Register("lazy");
    ShaderDescriptor descriptor;
    descriptor.AddTexture("lazy", false, true);
    // The third argument is false here, which delays the fetch: the texture slot exists but stays
    // null until the first Apply.
    Shader* shader = shaders->GetShader(descriptor, 0, false, false);
    ShaderTextures* layer = shader->GetLayerTextures(0);
    EXPECT_TRUE(layer->loadOnFirstUse);
    EXPECT_EQ(layer->textures[0], nullptr);
    shader->Apply();
    EXPECT_EQ(layer->textures[0], texture);
    for (int frame = 0; frame < 3; ++frame) {
        // Set by hand before each Apply, so the loop shows that every bind resets the counter, not
        // just the one that loads the texture.
        texture->idleCounter = 40;
        shader->Apply();
        EXPECT_EQ(texture->idleCounter, 0);
    }
    // Textures supplied: nothing is fetched, even when bound.
    Shader* supplied = shaders->GetShader(descriptor, 2, false, true);
    supplied->Apply();
    EXPECT_EQ(supplied->GetLayerTextures(0)->textures[0], nullptr);
    EXPECT_EQ(rs.device->GetTexture(0), nullptr);
    shaders->ReleaseShader(supplied);
    shaders->ReleaseShader(shader);
}

TEST_F(ShaderTest, ManagerDeletesEveryShaderLeftExactlyOnce)
{
    // Shaders under a key and in the animated list at once, a static one
    // and a clone, none released: the manager's end must free each once
    // (the sanitizer checks) and before the textures they hold.
    Register("left");
    ShaderDescriptor descriptor;
    descriptor.AddTexture("left", false, true);
    Shader* animated = shaders->GetShader(descriptor, 0, true, false);
    shaders->GetShader(descriptor, 1, true, false);
    shaders->CloneShader(animated);
    // Ends the manager while the window and render system still exist. The shader pointers
    // obtained above are invalid from here on.
    shaders.Reset();
    EXPECT_EQ(ShaderManager::instance, nullptr);
}

} // namespace
