/*
 * Fills the game-wide catalogue's own parts and sets up the per-level one. Construction looks for
 * the logo pictures and reads the optional description beside each; the inventory tree comes
 * later, in the extra step of the base class's staged load. A faulty logo description is
 * tolerated, while an inventory file that cannot be read is fatal.
 */
#include "game/shell/GameData.h"

#include "engine/core/Errors.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/xml/XMLParser.h"

#include <cstdio>

namespace TheGame {

GameData::GameData()
{
    VelkorEngine::FileManager* files = VelkorEngine::FileManager::instance;
    for (int n = 0; n < 2 && files != nullptr; ++n) {
        const std::string name = "logos\\" + std::to_string(n) + "_logo_small";
        // A missing picture is skipped, so with only "1_logo_small.png" present the list holds one
        // logo, at index 0.
        if (!files->FileExists(name + ".png"))
            continue;
        auto logo = std::make_unique<SmallLogo>();
        VelkorEngine::ShaderDescriptor descriptor;
        descriptor.filtering = true;
        descriptor.AddTexture(name, false, true);
        if (VelkorEngine::ShaderManager* shaders = VelkorEngine::ShaderManager::instance) {
            logo->shader = shaders->GetShader(descriptor);
            AddShader(name + ".png", logo->shader);
        }
        if (files->FileExists(name + ".xml"))
            ReadSmallLogo(name + ".xml", *logo);
        smallLogos.push_back(std::move(logo));
    }
}

GameData::~GameData() = default;

void GameData::ReadSmallLogo(const std::string& path, SmallLogo& logo)
{
    try {
        std::unique_ptr<GameTools::XMLNodeA> root;
        GameTools::XMLParser().LoadFile(path, root);
        const GameTools::XMLNodeA* element = root ? root->GetChild("logo") : nullptr;
        const char* minimum = element ? element->GetAttribute("min_point") : nullptr;
        const char* maximum = element ? element->GetAttribute("max_point") : nullptr;
        const char* link = element ? element->GetAttribute("link") : nullptr;
        if (minimum == nullptr || maximum == nullptr || link == nullptr)
            return;
        // Both points are parsed into locals first, so a "max_point" of just "5" returns with the
        // logo's area and link untouched.
        float low[2];
        float high[2];
        if (std::sscanf(minimum, "%f %f", &low[0], &low[1]) != 2 ||
            std::sscanf(maximum, "%f %f", &high[0], &high[1]) != 2)
            return;
        logo.minimum[0] = low[0];
        logo.minimum[1] = low[1];
        logo.maximum[0] = high[0];
        logo.maximum[1] = high[1];
        logo.link = link;
    } catch (const VelkorEngine::Error&) {
        // A broken description leaves the logo covering no area.
    }
}

bool GameData::LoadExtraStep(int32_t loadStep)
{
    // The member step decides; the argument counts only as -1, which reads the tree at any step.
    if (step != 101 && loadStep != -1)
        return false;
    try {
        std::unique_ptr<GameTools::XMLNodeA> root;
        GameTools::XMLParser().LoadFile(InventoryFile, root);
        // A load that throws never gets here, so the previous tree stays in place.
        inventoryTree = std::move(root);
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    return true;
}

GameLogicData::GameLogicData()
{
    timeBudget = TimeBudget;
    continueLoading = true;
}

} // namespace TheGame
