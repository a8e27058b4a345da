#pragma once
// The scene's ambient colour and its table of lights. Once per frame it
// brings the render system's ambient colour up to date and refreshes every
// light; model drawing asks it to switch lighting on for lit models.
#include "engine/core/GlobalPointerHolder.h"
#include "engine/core/Math.h"
#include "engine/render/Light.h"

#include <cstdint>
#include <memory>
#include <queue>
#include <vector>

namespace VelkorEngine {

class LightManager : public GlobalPointerHolder<LightManager> {
public:
    LightManager();
    virtual ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // The frame's work: the ambient colour reaches the render system when it
    // differs by 0.0001 or more from the cached one (or the cache is
    // forced), then every light is refreshed in the order of its id's use.
    void Update();
    // Lighting on or off through the cache; with lighting on and the render
    // system's lights-changed flag set, every light is applied and the flag
    // cleared.
    void ApplyLights(bool on);

    // A new light from the render system under a free id (the oldest freed
    // id first), entered into the table and owned by the manager. Null
    // without a render system.
    Light* CreateLight();
    // Removes a light of the table and deletes it (switching it off on the
    // device); its id becomes free. Anything else is ignored.
    void DestroyLight(Light* light);
    // The light under an id, or null.
    Light* GetLight(int32_t id) const;

    std::queue<int32_t> freeIds;
    std::vector<int32_t> usedIds;
    std::vector<std::unique_ptr<Light>> lights; // indexed by id
    Color4 ambientColor{0, 0, 0, 1};
};

} // namespace VelkorEngine
