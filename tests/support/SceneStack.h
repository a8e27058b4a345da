#pragma once
// The GUI stack with what a scene draws through: its sprite groups and
// particle systems, made before the GUI and let go after it, and the sprite
// manager, made last and let go first.
#include "support/GuiStack.h"

#include "engine/models/SpriteGroup.h"
#include "engine/particles/ParticleSystem.h"
#include "game_tools/sprites/SpriteManager.h"

namespace testsupport {

class SceneStack : public GuiStack {
public:
    ~SceneStack() override { SceneStack::Stop(); }

    bool Start(const GuiStackOptions& options)
    {
        if (!GuiStack::Start(options))
            return false;
        sprites.Make();
        return true;
    }

    void Stop() override
    {
        sprites.Reset();
        GuiStack::Stop();
    }

    VelkorEngine::Published<VelkorEngine::SpriteGroupManager> groups;
    VelkorEngine::Published<VelkorEngine::ParticleSystemManager> particles;
    VelkorEngine::Published<GameTools::SpriteManager> sprites;

protected:
    void MakeServicesBeforeGui() override
    {
        groups.Make();
        particles.Make();
    }
    void ReleaseServicesBeforeGui() override
    {
        particles.Reset();
        groups.Reset();
    }
};

} // namespace testsupport
