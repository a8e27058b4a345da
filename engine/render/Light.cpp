/*
 * Mirrors a light's fields into the device light with the same id. Changed fields reach the device
 * only at the next Refresh, which builds a new description, sets it and then enables it; the paths
 * that cannot do so switch the device light off. The render systems create the matching kind,
 * falling back to a plain light that does nothing when there is no device.
 */
#include "engine/render/Light.h"

#include "engine/render/RenderSystem_D3D8.h"
#include "platform/gfx/Device.h"

namespace gfx = platform::gfx;

namespace VelkorEngine {

namespace {

gfx::ColorValue ToColorValue(const Color4& c)
{
    return gfx::ColorValue{c.r, c.g, c.b, c.a};
}

void CopyVector(const Vector3& v, float out[3])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

} // namespace

Light::Light(int32_t lightId) : id(lightId) {}
Light::~Light() = default;
void Light::Refresh() {}
void Light::Apply() {}

Light_D3D8::Light_D3D8(int32_t lightId, gfx::Device* lightDevice) : Light(lightId), device(lightDevice) {}

Light_D3D8::~Light_D3D8()
{
    // The device is borrowed, not owned, so it must outlive the light.
    if (device != nullptr)
        CheckD3DResult("Light_D3D8::DisableLight", device->LightEnable(uint32_t(id), false));
}

void Light_D3D8::Refresh()
{
    if (device == nullptr)
        return;
    if (!enabled) {
        CheckD3DResult("Light_D3D8::DisableLight", device->LightEnable(uint32_t(id), false));
        return;
    }
    // Starts from a new description on each call, so members that a light type does not use keep
    // their defaults rather than values from an earlier type.
    gfx::Light light;
    light.diffuse = ToColorValue(diffuse);
    light.specular = ToColorValue(specular);
    light.ambient = ToColorValue(ambient);
    light.range = range;
    switch (type) {
    case LightDirectional:
        light.type = gfx::LightType::Directional;
        CopyVector(direction, light.direction);
        break;
    case LightSpot:
        light.type = gfx::LightType::Spot;
        CopyVector(position, light.position);
        CopyVector(direction, light.direction);
        light.attenuation0 = attenuation0;
        light.attenuation1 = attenuation1;
        light.attenuation2 = attenuation2;
        // Direct3D takes both angles as full cone angles in radians, with theta no larger than
        // phi.
        light.theta = innerConeAngle;
        light.phi = outerConeAngle;
        light.falloff = 1.0f;
        break;
    case LightPoint:
        light.type = gfx::LightType::Point;
        CopyVector(position, light.position);
        light.attenuation0 = attenuation0;
        light.attenuation1 = attenuation1;
        light.attenuation2 = attenuation2;
        break;
    default:
        // No device light has this type: report it like a refused light and
        // keep the device light off.
        CheckD3DResult("Light_D3D8::Refresh", gfx::Result::InvalidCall);
        CheckD3DResult("Light_D3D8::DisableLight", device->LightEnable(uint32_t(id), false));
        return;
    }
    if (!CheckD3DResult("Light_D3D8::Refresh", device->SetLight(uint32_t(id), light))) {
        CheckD3DResult("Light_D3D8::DisableLight", device->LightEnable(uint32_t(id), false));
        return;
    }
    // Enabled only after SetLight has succeeded, so the device never lights the scene with
    // settings it refused.
    CheckD3DResult("Light_D3D8::Refresh", device->LightEnable(uint32_t(id), true));
}

std::unique_ptr<Light> RenderSystem::CreateLight(int32_t id)
{
    return std::make_unique<Light>(id);
}

std::unique_ptr<Light> RenderSystem_D3D8::CreateLight(int32_t id)
{
    if (device == nullptr)
        return RenderSystem::CreateLight(id);
    // The light gets a plain pointer; the render system keeps the device.
    return std::make_unique<Light_D3D8>(id, device.get());
}

} // namespace VelkorEngine
