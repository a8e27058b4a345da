#pragma once
// The services sprites need for one test: the widgets' services, the
// particle and sprite-group managers of the resource catalogue, the sprite
// manager (published) and a catalogue with a texture-less quad shader.
#include "engine_gui/GuiTestSupport.h"
#include "engine/models/SpriteGroup.h"
#include "engine/particles/ParticleSystem.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sprites/Sprite2D.h"
#include "game_tools/sprites/SpriteManager.h"
#include "game_tools/texture_pack/TexturePack.h"
#include "engine/xml/XMLParser.h"
#include "support/PublishedValue.h"

#include <memory>
#include <string>

namespace spritetest {

using namespace VelkorEngine;
using namespace GameTools;

struct SpriteServices : guitest::Services {
    SpriteServices()
    {
        keeper = std::make_unique<DataKeeper>();
        keeper->AddShader("quad", shaders.GetShader(ShaderDescriptor(), ShaderSharedStatic, true, false));
        log.Clear();
    }
    ~SpriteServices()
    {
        // Sprites go before the GUI manager that owns their controls.
        while (sprites.sprites.Size() != 0)
            delete sprites.sprites.At(0);
        keeper.reset();
    }

    // A sprite from the text of one sprite element.
    Sprite2D* FromXml(const std::string& element)
    {
        std::unique_ptr<XMLNodeA> root;
        XMLParser parser;
        parser.ParseBuffer(element.data(), element.size(), L"sprite.xml", root);
        return new Sprite2D(root.get(), keeper.get());
    }

    testsupport::PublishedValue<SpriteGroupManager> groups;
    testsupport::PublishedValue<ParticleSystemManager> systems;
    testsupport::PublishedValue<SpriteManager> sprites;
    std::unique_ptr<DataKeeper> keeper;
};

// The texture coordinates of the quad's four vertices in vertex order.
inline std::vector<float> QuadUVs(const GUIWindow* window)
{
    std::vector<float> out;
    const VertexBuffer* buffer = window->model ? window->model->GetSourceVertexBuffer() : nullptr;
    if (buffer == nullptr)
        return out;
    const std::size_t offset = buffer->withColor ? 28 : 24;
    for (uint32_t i = 0; i < 4; ++i) {
        float uv[2];
        std::memcpy(uv, buffer->vertices.get() + std::size_t(i) * buffer->vertexSize + offset, sizeof(uv));
        out.push_back(uv[0]);
        out.push_back(uv[1]);
    }
    return out;
}

} // namespace spritetest
