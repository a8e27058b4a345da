#pragma once
// One fixed-function light, and its device form that writes it to the
// drawing device under its id (the device light index).
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>

namespace platform::gfx {
class Device;
}

namespace VelkorEngine {

class RenderSystem;

enum LightKind : int32_t {
    LightDirectional = 0,
    LightSpot = 1,
    LightPoint = 2,
};

class Light {
public:
    explicit Light(int32_t id);
    virtual ~Light();
    Light(const Light&) = delete;
    Light& operator=(const Light&) = delete;

    // Brings the device light up to date; the neutral light has no device.
    virtual void Refresh();
    // Called when the render system reports that the lights changed while
    // lighting is switched on; nothing to do for either light kind.
    virtual void Apply();

    int32_t id = 0;
    bool enabled = true;
    int32_t type = LightPoint; // LightKind
    Vector3 position{0, 0, 0};
    Vector3 direction{0, 0, -1};
    float range = 1.8446743e19f; // sqrt(FLT_MAX), the largest range a device accepts
    Color4 ambient{1, 1, 1, 1};
    Color4 diffuse{1, 1, 1, 1};
    Color4 specular{1, 1, 1, 1};
    float attenuation0 = 1.0f;
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    float innerConeAngle = 0.0f;
    float outerConeAngle = 0.0f;
};

class Light_D3D8 : public Light {
public:
    Light_D3D8(int32_t id, platform::gfx::Device* device);
    // Switches the device light off.
    ~Light_D3D8() override;

    // A disabled light is switched off. Otherwise the light is written to
    // the device and switched on; a light of an unknown type, or one the
    // device refuses, is switched off instead of leaving the device light
    // on with stale settings.
    void Refresh() override;

    platform::gfx::Device* device = nullptr;
};

} // namespace VelkorEngine
