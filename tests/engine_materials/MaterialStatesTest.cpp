/*
 * Checks the helpers that clear unused texture stages and set blend states for a material, using a
 * recording device. Each test applies a state, clears the call list and applies it again, so the
 * counts show that values already cached on the render system aren't resent.
 */
#include "engine/materials/MaterialStates.h"

#include "engine/materials/ShaderDescriptor.h"
#include "support/RecordingRenderSystem.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VelkorEngine;
namespace gfx = platform::gfx;

namespace {

class MaterialStates : public ::testing::Test, protected testsupport::RecordingRenderSystem {};

TEST_F(MaterialStates, UnusedStagesAreClearedOnceThroughTheCache)
{
    ASSERT_EQ(renderSystem->textureUnits, 4u);
    // Stages 2 and 3 still hold textures of a material with four layers.
    Texture2D* stale = reinterpret_cast<Texture2D*>(renderSystem.get());
    // The cast pointer is just a non-null marker and doesn't point to a texture, so it must never
    // be dereferenced.
    renderSystem->stageTextures[2] = stale;
    renderSystem->stageTextures[3] = stale;

    ClearTextureStages(*renderSystem, 2);
    auto calls = device->CallsOf(gfx::CallKind::SetTexture);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].stage, 2u);
    EXPECT_EQ(calls[1].stage, 3u);
    EXPECT_EQ(renderSystem->stageTextures[2], nullptr);

    device->ClearCalls();
    ClearTextureStages(*renderSystem, 2);
    EXPECT_EQ(device->CountOf(gfx::CallKind::SetTexture), 0u);
    // With force set, the already empty stages are sent again: clearing from stage 1 of 4 covers
    // stages 1, 2 and 3, hence three calls.
    renderSystem->force = true;
    ClearTextureStages(*renderSystem, 1);
    EXPECT_EQ(device->CountOf(gfx::CallKind::SetTexture), 3u);
}

TEST_F(MaterialStates, BlendStatesFollowTheDescriptor)
{
    ShaderDescriptor blended;
    blended.alphaBlend = true;
    blended.blendSource = 4;
    blended.blendDestination = 5;
    ApplyMaterialBlend(*renderSystem, blended);
    EXPECT_EQ(device->GetRenderState(gfx::RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(device->GetRenderState(gfx::RenderState::SrcBlend), uint32_t(gfx::Blend::SrcAlpha));
    EXPECT_EQ(device->GetRenderState(gfx::RenderState::DestBlend), uint32_t(gfx::Blend::InvSrcAlpha));

    device->ClearCalls();
    ApplyMaterialBlend(*renderSystem, blended);
    EXPECT_EQ(device->CountOf(gfx::CallKind::SetRenderState), 0u);

    // A default descriptor has blending off. One call is enough, because the blend factors don't
    // matter then and aren't sent.
    ApplyMaterialBlend(*renderSystem, ShaderDescriptor{});
    EXPECT_EQ(device->GetRenderState(gfx::RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(device->CountOf(gfx::CallKind::SetRenderState), 1u);
}

} // namespace
