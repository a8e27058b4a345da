// The game's effects factory: sparkles before any "effect", the scene
// player's kinds for the rest, unknown kinds logged; sparkles follow the
// player's setting and the layer's enabled state every frame.
#include "game/play/effects/EffectsFactory.h"

#include "engine/gui/GUIWindow.h"
#include "scene_tools/player/Ember.h"
#include "scene_tools/player/GaussianBlur.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "scene_tools_player/SceneTestSupport.h"
#include "tools/ember/EmberWriter.h"
#include "tools/ember/SampleEffects.h"

#include <gtest/gtest.h>

using scenetest::Box;
using TheGame::EffectsFactory;
using TheGame::Sparkles;

namespace {

struct EffectsFixture : ::testing::Test {
    EffectsFixture()
    {
        // The particle file has to exist before the player is built, since effects are created
        // while the scene loads.
        s.WriteData("data\\scenes\\common\\particles\\fire.ember",
                    tools::ember::WriteEmber(tools::ember::MakeSampleEffect("fire")));
        // Each layer covers one case. In "both" the sparkles attribute is empty, yet its presence
        // is enough and it wins over the blur; "odd" names a kind nobody knows, and "plain" asks
        // for nothing.
        s.WriteData("scenes\\room.xml",
                    "<room><layers>" +
                        Box("parent", 0, 0, 800, 600, "",
                            Box("gem", 10, 10, 20, 20, "sparkles='1' effect_file='fire.ember'")) +
                        Box("both", 0, 0, 10, 10, "sparkles='' effect='blur' effect_file='fire.ember'") +
                        Box("haze", 0, 0, 10, 10, "effect='blur'") + Box("odd", 0, 0, 10, 10, "effect='smoke'") +
                        Box("plain", 0, 0, 10, 10) + "</layers><maps/></room>");
        // The factory gets the address of sparklesOn, so a test can flip the setting after the
        // effects exist.
        factory = std::make_unique<EffectsFactory>(s.keeper.get(), &variables, &sparklesOn);
        // Cleared between factory and player, so that the exact error list checked later holds
        // only messages from loading the scene.
        s.log.Clear();
        player = std::make_unique<SceneTools::ScenePlayer>(nullptr, "scenes\\room.xml", s.keeper.get(),
                                                           s.gui->GetRootWindow(), nullptr, &variables, nullptr,
                                                           factory.get(), false);
    }
    // The pointers are borrowed: the effects manager keeps ownership, so they are valid only while
    // the player lives.
    template <class T>
    std::vector<T*> EffectsOf()
    {
        std::vector<T*> out;
        for (auto& [text, effect] : player->GetEffectsManager()->GetEffects())
            if (T* e = dynamic_cast<T*>(effect.get()))
                out.push_back(e);
        return out;
    }

    // Members are destroyed in reverse order, so the player goes first, then the factory, and only
    // then the setting, variables and services they were given. Keep this order when adding
    // members.
    scenetest::SceneServices s;
    SceneTools::SceneVariableManager variables;
    bool sparklesOn = true;
    std::unique_ptr<EffectsFactory> factory;
    std::unique_ptr<SceneTools::ScenePlayer> player;
};

TEST_F(EffectsFixture, SparklesComeFirstThenTheSceneKindsAndUnknownKindsAreLogged)
{
    auto sparkles = EffectsOf<Sparkles>();
    ASSERT_EQ(sparkles.size(), 2u);
    std::vector<std::string> layers;
    for (Sparkles* sp : sparkles)
        layers.push_back(sp->layer->GetPath());
    // Sorting keeps the test independent of the order in which the manager holds its effects.
    std::sort(layers.begin(), layers.end());
    EXPECT_EQ(layers, (std::vector<std::string>{"both", "parent/gem"}));
    // Only the plain "effect" layer got the scene player's blur.
    EXPECT_EQ(EffectsOf<SceneTools::GaussianBlur>().size(), 1u);
    // Two sparkles and one blur. A second effect on "both", or a placeholder for "odd", would
    // raise the count.
    EXPECT_EQ(player->GetEffectsManager()->GetEffects().size(), 3u);
    // An unknown kind is only logged, and the rest of the scene still loads.
    EXPECT_EQ(s.log.Texts(VelkorEngine::MessageError),
              std::vector<std::wstring>{L"\nLayer 'odd' defines unknown effect!!"});
}

TEST_F(EffectsFixture, SparklesFollowTheSettingAndTheLayersEnabledState)
{
    Sparkles* gem = nullptr;
    for (Sparkles* sp : EffectsOf<Sparkles>())
        if (sp->layer->GetPath() == "parent/gem")
            gem = sp;
    ASSERT_NE(gem, nullptr);
    VelkorEngine::GUIWindow* parent = player->FindLayer("parent")->GetWindow();
    // The steps run in order on the same effect, so each one tests a change from the state before
    // it; returning to true after each stop proves that the effect can restart.
    struct Step {
        bool setting, parentEnabled, running;
    } steps[] = {
        {true, true, true},   // on: the particle effect runs
        {false, true, false}, // the setting off stops it at once
        {true, true, true},   // and on restarts it
        {true, false, false}, // a disabled parent hides it
        {true, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.setting) + std::to_string(step.parentEnabled));
        sparklesOn = step.setting;
        // The switch is made on the parent, not on the gem's own window, so the effect has to
        // respect the state of the layers above it. UpdateEnabled follows because the field is
        // written directly.
        parent->enabled = step.parentEnabled;
        parent->UpdateEnabled();
        // One update per step: the change has to show within a single frame.
        gem->Update(false);
        EXPECT_EQ(gem->particles->IsEnabled(), step.running);
        EXPECT_EQ(gem->particles->IsRunning(), step.running);
    }
}

// Unlike an unknown effect kind, sparkles without an effect_file abort the loading of the scene.
TEST_F(EffectsFixture, SparklesWithoutAParticleFileAreFatal)
{
    s.WriteData("scenes\\bad.xml", "<room><layers>" + Box("gem", 0, 0, 10, 10, "sparkles='1'") +
                                       "</layers><maps/></room>");
    // The error must come out of the player's constructor, so no player is left half built.
    EXPECT_THROW(SceneTools::ScenePlayer(nullptr, "scenes\\bad.xml", s.keeper.get(), s.gui->GetRootWindow(), nullptr,
                                         &variables, nullptr, factory.get(), false),
                 VelkorEngine::FatalError);
}

} // namespace
