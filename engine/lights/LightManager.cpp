/*
 * Owns the lights in a table indexed by id and passes lighting changes on to the render system.
 * Creating or destroying a light raises the render system's lightsChanged flag, which ApplyLights
 * consumes. Freed ids leave null slots that are reused, while usedIds keeps the live ids in order
 * of creation.
 */
#include "engine/lights/LightManager.h"

#include "engine/render/RenderSystem.h"

#include <algorithm>

namespace VelkorEngine {

LightManager::LightManager() = default;

LightManager::~LightManager()
{
    // Lights go before the table, each switching its device light off.
    for (auto& light : lights)
        light.reset();
}

void LightManager::Update()
{
    if (RenderSystem* renderSystem = RenderSystem::instance) {
        if (renderSystem->force || ColorsDiffer(ambientColor, renderSystem->ambientColor)) {
            renderSystem->ambientColor = ambientColor;
            renderSystem->UpdateAmbientColor();
        }
    }
    for (int32_t id : usedIds)
        if (Light* light = GetLight(id))
            light->Refresh();
}

void LightManager::ApplyLights(bool on)
{
    RenderSystem* renderSystem = RenderSystem::instance;
    if (renderSystem == nullptr)
        return;
    if (renderSystem->force || renderSystem->lighting != on) {
        renderSystem->lighting = on;
        renderSystem->UpdateLighting();
    }
    // With lighting off the flag stays set, so changes wait for the next call that switches
    // lighting on.
    if (on && renderSystem->lightsChanged) {
        for (int32_t id : usedIds)
            if (Light* light = GetLight(id))
                light->Apply();
        renderSystem->lightsChanged = false;
    }
}

Light* LightManager::CreateLight()
{
    RenderSystem* renderSystem = RenderSystem::instance;
    if (renderSystem == nullptr)
        return nullptr;
    int32_t id;
    // With ids 0, 1, 2 in use and 1 destroyed, the next light gets 1 and the one after it 3.
    if (!freeIds.empty()) {
        id = freeIds.front();
        freeIds.pop();
    } else {
        id = int32_t(lights.size());
        lights.emplace_back();
    }
    lights[size_t(id)] = renderSystem->CreateLight(id);
    usedIds.push_back(id);
    renderSystem->lightsChanged = true;
    return lights[size_t(id)].get();
}

void LightManager::DestroyLight(Light* light)
{
    // The id is read from the light itself, so the pointer must still be alive. Comparing pointers
    // rejects a light that is not the one stored under that id.
    if (light == nullptr || light->id < 0 || size_t(light->id) >= lights.size() ||
        lights[size_t(light->id)].get() != light)
        return;
    // Copied first, since the reset below deletes the light that holds it.
    const int32_t id = light->id;
    lights[size_t(id)].reset();
    usedIds.erase(std::remove(usedIds.begin(), usedIds.end(), id), usedIds.end());
    freeIds.push(id);
    if (RenderSystem* renderSystem = RenderSystem::instance)
        renderSystem->lightsChanged = true;
}

Light* LightManager::GetLight(int32_t id) const
{
    if (id < 0 || size_t(id) >= lights.size())
        return nullptr;
    return lights[size_t(id)].get();
}

} // namespace VelkorEngine
