/*
 * Runs the light manager and the render system's light factory against a recording device and
 * checks which calls reach it. The tests change manager, light or cached render system fields,
 * call Update or ApplyLights, then read back device state or count calls. ClearCalls between
 * phases limits a count to the calls made since. Cached values on the render system decide whether
 * a call is sent or left out, and its force flag overrides that for the ambient colour.
 */
#include "engine/lights/LightManager.h"

#include "support/RecordingRenderSystem.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VelkorEngine;
namespace gfx = platform::gfx;

namespace {

// GoogleTest builds a new fixture for each test, so cached states and recorded calls don't carry
// over from one test to the next.
class Lights : public ::testing::Test, protected testsupport::RecordingRenderSystem {};

TEST_F(Lights, AmbientColourReachesTheDeviceOnlyWhenItChanges)
{
    LightManager manager;
    // The grey differs from the manager's own ambient colour, so the first Update has to send a
    // call. The expected 0xFF000000 is opaque black.
    renderSystem->ambientColor = Color4{0.5f, 0.5f, 0.5f, 1}; // as after another user
    manager.Update();
    EXPECT_EQ(device->GetRenderState(gfx::RenderState::Ambient), 0xFF000000u);
    device->ClearCalls();
    manager.Update();
    manager.ambientColor.r = 0.00005f; // below the threshold
    manager.Update();
    EXPECT_EQ(device->CountOf(gfx::CallKind::SetRenderState), 0u);
    // Nothing has changed since the last Update, so the single call counted below comes from force
    // alone.
    renderSystem->force = true;
    manager.Update();
    EXPECT_EQ(device->CountOf(gfx::CallKind::SetRenderState), 1u);
}

TEST_F(Lights, LightingFollowsLitAndUnlitModelsOneCallEach)
{
    LightManager manager;
    manager.ApplyLights(true);
    manager.ApplyLights(true);
    EXPECT_EQ(device->GetRenderState(gfx::RenderState::Lighting), 1u);
    manager.ApplyLights(false);
    EXPECT_EQ(device->GetRenderState(gfx::RenderState::Lighting), 0u);
    EXPECT_EQ(device->CountOf(gfx::CallKind::SetRenderState), 2u);

    // The flag stands for light changes still to be applied. It has to survive the unlit call, or
    // the next lit model would be drawn with old lights.
    renderSystem->lightsChanged = true;
    manager.ApplyLights(false);
    EXPECT_TRUE(renderSystem->lightsChanged); // only lighting on applies the lights
    manager.ApplyLights(true);
    EXPECT_FALSE(renderSystem->lightsChanged);
}

TEST_F(Lights, TheRenderSystemMakesDeviceLights)
{
    std::unique_ptr<Light> light = renderSystem->CreateLight(5);
    ASSERT_NE(dynamic_cast<Light_D3D8*>(light.get()), nullptr);
    EXPECT_EQ(light->id, 5);
    EXPECT_EQ(static_cast<Light_D3D8*>(light.get())->device, device);
}

TEST_F(Lights, LightsAreWrittenByTypeDisabledAndRemovedFromTheDevice)
{
    LightManager manager;
    Light* point = manager.CreateLight();
    Light* spot = manager.CreateLight();
    Light* sun = manager.CreateLight();
    ASSERT_NE(dynamic_cast<Light_D3D8*>(point), nullptr);
    // Ids count up from 0 in creation order. The device indices 0, 1 and 2 used below depend on
    // this.
    ASSERT_EQ(sun->id, 2);
    point->position = Vector3{1, 2, 3};
    point->attenuation1 = 0.5f;
    spot->type = LightSpot;
    spot->innerConeAngle = 0.25f;
    spot->outerConeAngle = 0.5f;
    sun->type = LightDirectional;
    sun->direction = Vector3{0, -1, 0};
    sun->diffuse = Color4{1, 0.5f, 0.25f, 1};
    manager.Update();

    const gfx::Light& p = device->GetLight(0);
    EXPECT_EQ(p.type, gfx::LightType::Point);
    EXPECT_EQ(p.position[2], 3.0f);
    EXPECT_EQ(p.attenuation0, 1.0f);
    EXPECT_EQ(p.attenuation1, 0.5f);
    EXPECT_GT(p.range, 1e19f);
    const gfx::Light& s = device->GetLight(1);
    EXPECT_EQ(s.type, gfx::LightType::Spot);
    EXPECT_EQ(s.theta, 0.25f);
    EXPECT_EQ(s.phi, 0.5f);
    EXPECT_EQ(s.falloff, 1.0f);
    // The test sets no direction on the spot light, so this is the default, which points down the
    // negative z axis.
    EXPECT_EQ(s.direction[2], -1.0f);
    const gfx::Light& d = device->GetLight(2);
    EXPECT_EQ(d.type, gfx::LightType::Directional);
    EXPECT_EQ(d.direction[1], -1.0f);
    EXPECT_EQ(d.diffuse.g, 0.5f);
    EXPECT_EQ(d.position[0], 0.0f); // a directional light has no position
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(device->IsLightEnabled(i));

    // A disabled light is only switched off; a light of no known type is
    // switched off instead of lit with stale settings.
    device->ClearCalls();
    point->enabled = false;
    spot->type = 7;
    manager.Update();
    EXPECT_FALSE(device->IsLightEnabled(0));
    EXPECT_FALSE(device->IsLightEnabled(1));
    EXPECT_EQ(device->CountOf(gfx::CallKind::SetLight), 1u); // the directional light only

    // Destroying frees the id for the next light and switches it off.
    manager.DestroyLight(sun);
    // No Update runs between the destruction and this check, so DestroyLight itself has to switch
    // the device light off.
    EXPECT_FALSE(device->IsLightEnabled(2));
    EXPECT_EQ(manager.CreateLight()->id, 2);
}

} // namespace
