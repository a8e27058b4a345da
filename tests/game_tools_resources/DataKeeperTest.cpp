/*
 * Checks the path of a resource from an XML list to the catalogue. Load parses a list into queue
 * entries, or creates the resources at once when asked to, and LoadStep works through the queue
 * over many calls while step and progress advance. The Get methods then look resources up by name
 * and hand out a fallback when there is none. The tests read the keeper's queue, step and maps
 * directly, and compare the captured error log where messages matter.
 */
#include "game_tools/resources/DataKeeper.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/Paths.h"
#include "engine/core/Published.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileManager.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"
#include "engine/models/SpriteGroup.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "game_tools/texture_pack/TexturePack.h"
#include "support/LogCapture.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"
#include "tools/models/ModelWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace VelkorEngine;
using GameTools::DataKeeper;
using GameTools::QueuedResource;

namespace {

// Gives each test a temporary folder as the file root, its own set of managers and a fresh keeper.
// Members are destroyed in reverse order, so what is declared before the keeper outlives it.
class Resources : public ::testing::Test {
protected:
    Resources()
    {
        // The file manager is rooted at the temporary folder, so data\res.xml names the file that
        // Load writes as data/res.xml. It must exist before a list is loaded.
        files.Make(FromOsPath(folder.Path()), false);
        keeper = std::make_unique<DataKeeper>();
        // The loading clock stands still unless a test moves it.
        keeper->timer->paused = true;
        // Messages from the set-up are dropped, because some tests compare the whole list of
        // errors.
        log.Clear();
    }
    ~Resources() override
    {
        keeper.reset();
    }

    // Writes data\<name> and queues (or loads) it.
    void Load(const std::string& name, const std::string& xml, bool loadNow = false)
    {
        folder.Write("data/" + name, xml);
        std::string path = "data\\" + name;
        for (char& c : path)
            if (c == '/')
                c = '\\';
        keeper->Load(path, loadNow);
    }

    // Names in queue order, which is also the order the tests expect entries to be created in.
    std::vector<std::string> QueueNames() const
    {
        std::vector<std::string> names;
        for (const QueuedResource* entry : keeper->queue)
            names.push_back(entry->name);
        return names;
    }

    // A list of `count` texture-less shaders named s0, s1, ...
    static std::string ShaderList(int count)
    {
        // Without textures the shaders need no other files, so the tests of the loading steps
        // depend on counts alone.
        std::string xml = "<resources>";
        for (int i = 0; i < count; ++i)
            xml += "<shader name=\"s" + std::to_string(i) + "\"/>";
        return xml + "</resources>";
    }

    testsupport::LogCapture log;
    testsupport::TempFolder folder;
    testsupport::PublishedValue<TimerManager> timers;
    Published<FileManager> files;
    testsupport::PublishedValue<ShaderManager> shaders;
    testsupport::PublishedValue<ModelManager> models;
    testsupport::PublishedValue<SpriteGroupManager> groups;
    testsupport::PublishedValue<ParticleSystemManager> systems;
    std::unique_ptr<DataKeeper> keeper;
};

TEST_F(Resources, NamesFollowTheGroupPath)
{
    // An element without a name, or with an empty one, acts as a group, and its tag becomes part
    // of the path: the first model gives model/skin and its a.mdl is not queued. A named element
    // of an unknown kind, such as sound, is skipped together with its children.
    Load("res.xml", R"(<resources>
        <ui>
            <shader name="button" alpha_blend="1"/>
            <menu><shader name="button"/></menu>
        </ui>
        text between
        <model file_name="a.mdl">
            <shader name="skin"/>
        </model>
        <sound name="click"><shader name="hidden"/></sound>
        <shader name=""><particles name="spark" file_name="fx\spark.psf"/></shader>
        <texture_pack name="hero" file_name="packs/hero.pak" temporary_textures="0"/>
        <model name="box"/>
    </resources>)");

    EXPECT_EQ(QueueNames(),
              (std::vector<std::string>{"ui/button", "ui/menu/button", "model/skin", "shader/spark", "hero", "box"}));
    ASSERT_EQ(keeper->queue.size(), 6u);
    const QueuedResource& blended = *keeper->queue[0];
    EXPECT_EQ(blended.kind, QueuedResource::KindShader);
    EXPECT_TRUE(blended.descriptor->alphaBlend);
    EXPECT_EQ(blended.descriptor->blendSource, 4u);
    EXPECT_EQ(blended.descriptor->blendDestination, 5u);
    EXPECT_FALSE(keeper->queue[1]->descriptor->alphaBlend);
    EXPECT_EQ(keeper->queue[3]->kind, QueuedResource::KindParticles);
    // File names are taken relative to the folder of the list, here data.
    EXPECT_EQ(keeper->queue[3]->path, "data\\fx\\spark.psf");
    EXPECT_EQ(keeper->queue[4]->kind, QueuedResource::KindTexturePack);
    EXPECT_FALSE(keeper->queue[4]->temporaryTextures);
    // Without file_name the resources file itself is the resource's file.
    EXPECT_EQ(keeper->queue[5]->path, "data\\res.xml");
    EXPECT_TRUE(keeper->queue[5]->vertexColours);
    EXPECT_FALSE(keeper->queue[5]->speedGiven);
    EXPECT_EQ(keeper->shaderEntries.size(), 3u);
    EXPECT_EQ(keeper->modelEntries.size(), 1u);
}

TEST_F(Resources, ShaderElementsBuildTheirLayers)
{
    // frames and columns are compared just for the kinds that use them; the zeros in the other
    // rows are fillers.
    struct Case {
        const char* attributes;
        uint32_t kind;
        uint16_t frames;
        uint32_t columns;
    };
    // More than one frame is needed for an animated layer, so frame_count 1 stays a single texture
    // even with a net_size. With 8 frames, a net_size makes it a grid whose first number is the
    // column count, and without one each frame is a file of its own.
    const Case cases[] = {
        {"texture_name=\"t\\a.png\"", LayerSingleTexture, 0, 0},
        {"texture_name=\"a.png\" frame_count=\"1\" net_size=\"4 4\"", LayerSingleTexture, 0, 0},
        {"texture_name=\"a.png\" frame_count=\"8\" net_size=\"4 2\"", LayerGridAtlas, 8, 4},
        {"texture_name=\"a01.png\" frame_count=\"8\"", LayerFrameFiles, 8, 0},
    };
    std::string xml = "<resources>";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        xml += "<shader name=\"s" + std::to_string(i) + "\" " + cases[i].attributes + "/>";
    // An empty texture_name counts as no texture, so this shader must end up without layers.
    xml += "<shader name=\"plain\" texture_name=\"\"/></resources>";
    Load("gfx/res.xml", xml);

    ASSERT_EQ(keeper->queue.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].attributes);
        const auto& layers = keeper->queue[i]->descriptor->layers;
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(layers[0].kind, cases[i].kind);
        if (cases[i].kind != LayerSingleTexture) {
            EXPECT_EQ(layers[0].frameCount, cases[i].frames);
        }
        if (cases[i].kind == LayerGridAtlas) {
            EXPECT_EQ(layers[0].columns, cases[i].columns);
        }
    }
    EXPECT_EQ(keeper->queue[0]->descriptor->layers[0].textureName, "data\\gfx\\t\\a.png");
    EXPECT_TRUE(keeper->queue.back()->descriptor->layers.empty());
}

TEST_F(Resources, LoadNowRegistersAndGetFallsBack)
{
    // Loading at once bypasses the queue: the resources are in the catalogue when Load returns.
    Load("res.xml", "<resources><ui><shader name=\"button\"/></ui><model name=\"m\" file_name=\"none.mdl\"/></resources>",
         true);
    EXPECT_TRUE(keeper->queue.empty());
    EXPECT_NE(keeper->GetShader("ui/button"), keeper->GetFallbackShader());
    // A model file that cannot be read gives the model manager's box, kept
    // under its name like any other.
    EXPECT_TRUE(keeper->HasModel("m"));
    // Cleared so that the list checked below holds just the messages of the failed lookups.
    log.Clear();

    // HasModel asks quietly, while a Get method logs each miss before it returns the fallback.
    EXPECT_FALSE(keeper->HasModel("missing"));
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(keeper->GetModel("missing"), keeper->GetFallbackModel());
    // Names are compared with case, so UI/button does not find ui/button.
    EXPECT_EQ(keeper->GetShader("UI/button"), keeper->GetFallbackShader());
    EXPECT_EQ(keeper->GetParticleSystem("p"), keeper->GetFallbackParticleSystem());
    EXPECT_EQ(keeper->GetTexturePack("t"), keeper->GetFallbackTexturePack());
    EXPECT_EQ(log.Errors(), (std::vector<std::wstring>{
                                L"\n(DataKeeper::GetModel): There is no 'missing' resource!",
                                L"\n(DataKeeper::GetShader): There is no 'UI/button' resource!",
                                L"\n(DataKeeper::GetParticleSystem): There is no 'p' resource!",
                                L"\n(DataKeeper::GetTexturePack): There is no 't' resource!"}));
    EXPECT_FALSE(keeper->GetFallbackParticleSystem()->IsShown());
}

TEST_F(Resources, ModelSpeedIsSetOnlyWhenGiven)
{
    // The quad's own speed is 12, which shows when the list leaves the speed alone.
    folder.Write("data/m/quad.mdl", tools::models::EncodeModel(tools::models::MakeAnimatedQuad(4, 12.0f)));
    Load("m/res.xml", R"(<resources>
        <model name="file" file_name="quad.mdl"/>
        <model name="zero" file_name="quad.mdl" animation_speed="0"/>
        <model name="minus" file_name="quad.mdl" animation_speed="-1"/>
        <model name="fast" file_name="quad.mdl" animation_speed="3.5" color_verticies="0"/>
    </resources>)",
         true);
    struct Case {
        const char* name;
        float speed;
    };
    // Zero is a real speed and replaces the 12 of the file, but a negative one counts as not
    // given, so minus keeps 12.
    const Case cases[] = {{"file", 12.0f}, {"zero", 0.0f}, {"minus", 12.0f}, {"fast", 3.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(keeper->HasModel(c.name));
        const AnimationControl* animation = keeper->GetModel(c.name)->GetAnimationControl();
        ASSERT_NE(animation, nullptr);
        EXPECT_FLOAT_EQ(animation->speed, c.speed);
    }
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(Resources, DuplicatesKeepTheFirstAndAreLogged)
{
    ShaderDescriptor empty;
    Shader* first = shaders.GetShader(empty, ShaderSharedStatic, true, false);
    // Made as a shader of its own, so that it differs from the first and the lookup below can tell
    // which one was kept.
    Shader* second = shaders.GetShader(empty, ShaderOwnStatic, true, false);
    EXPECT_TRUE(keeper->AddShader("a", first));
    EXPECT_FALSE(keeper->AddShader("a", second));
    // A null shader is refused as well, but without a message: the log checked at the end has no
    // entry for b.
    EXPECT_FALSE(keeper->AddShader("b", nullptr));
    EXPECT_EQ(keeper->GetShader("a"), first);
    shaders.ReleaseShader(second); // a shader of its own is its maker's to release

    // A rejected pack, model or particle system is owned by nobody else, so
    // the catalogue disposes of it (the leak checker watches this).
    auto* pack = new GameTools::TexturePack(keeper->GetFallbackShader());
    EXPECT_TRUE(keeper->AddTexturePack("p", pack));
    EXPECT_FALSE(keeper->AddTexturePack("p", new GameTools::TexturePack(keeper->GetFallbackShader())));
    EXPECT_EQ(keeper->GetTexturePack("p"), pack);
    EXPECT_TRUE(keeper->AddModel("m", new Model(Vector3{}, Vector3{1, 1, 1}, 0)));
    EXPECT_FALSE(keeper->AddModel("m", new Model(Vector3{}, Vector3{1, 1, 1}, 0)));
    EXPECT_TRUE(keeper->AddParticleSystem("s", new ParticleSystem()));
    EXPECT_FALSE(keeper->AddParticleSystem("s", new ParticleSystem()));

    EXPECT_EQ(log.Errors(), (std::vector<std::wstring>{L"\n(DataKeeper::AddModel): Shader 'a' is duplicated!",
                                                       L"\n(DataKeeper::AddModel): Texture Pack 'p' is duplicated!",
                                                       L"\n(DataKeeper::AddModel): Model 'm' is duplicated!",
                                                       L"\n(DataKeeper::AddModel): Particle System 's' is duplicated!"}));
}

TEST_F(Resources, BrokenOrMissingListIsFatalWithFileAndPosition)
{
    // The shader element is never closed, so the parser fails at the closing tag of resources.
    folder.Write("data/bad.xml", "<resources><shader name=\"a\"></resources>");
    try {
        // Caught by hand because the text of the error is checked too: it must name the file and
        // the position.
        keeper->Load("data\\bad.xml", false);
        FAIL() << "no fatal error";
    } catch (const FatalError& error) {
        EXPECT_NE(error.message.find(L"data\\bad.xml"), std::wstring::npos);
        EXPECT_NE(error.message.find(L"position"), std::wstring::npos);
    }
    EXPECT_THROW(keeper->Load("data\\missing.xml", false), FatalError);
    // The shader stood before the error in the broken list, yet nothing of that list may stay in
    // the queue.
    EXPECT_TRUE(keeper->queue.empty());
}

TEST_F(Resources, PercentStagesTargetAShareOfTheQueue)
{
    Load("res.xml", ShaderList(150));
    // The first call takes step from 0 to 1 without counting towards the percentages.
    keeper->LoadStep(); // preparation
    ASSERT_EQ(keeper->step, 1u);
    struct Expect {
        uint32_t stage;
        uint32_t done;
    };
    // Stage n ends with n percent of the 150 entries done, rounded down: stage 1 gives 1.5, so 1,
    // and stage 99 gives 148.5, so 148. The 0 for stage 100 is a filler, replaced by 150 below.
    const Expect expected[] = {{1, 1}, {2, 3}, {50, 75}, {99, 148}, {100, 0}};
    std::size_t next = 0;
    while (keeper->step <= 100) {
        const uint32_t stage = keeper->step;
        keeper->LoadStep();
        // Without the continue flag a call finishes just one stage. The paused clock keeps the
        // time budget from cutting it short.
        EXPECT_EQ(keeper->step, stage + 1);
        if (next < std::size(expected) && expected[next].stage == stage) {
            const uint32_t done = stage < 100 ? expected[next].done : 150u;
            EXPECT_EQ(keeper->doneCount, done) << "stage " << stage;
            ++next;
        }
    }
    EXPECT_EQ(next, std::size(expected));
    EXPECT_EQ(keeper->shaders.size(), 150u);
    // One extra step follows the 100 stages and takes step from 101 to 102, where progress reaches
    // 1.
    keeper->LoadStep();
    EXPECT_EQ(keeper->step, 102u);
    EXPECT_FLOAT_EQ(keeper->progress, 1.0f);
}

TEST_F(Resources, EmptyQueueLoadsAfter102Calls)
{
    int calls = 0;
    // One call for preparation, 100 for the stages and one for the extra step make 102. The limit
    // of 500 ends the loop if step should ever stop moving.
    while (keeper->step < keeper->extraSteps + 101 && calls < 500) {
        keeper->LoadStep();
        ++calls;
        // Progress counts steps, not resources, so it grows evenly even with nothing to load: 51
        // calls give 0.5.
        EXPECT_FLOAT_EQ(keeper->progress, float(keeper->step) / 102.0f);
    }
    EXPECT_EQ(calls, 102);
    EXPECT_FLOAT_EQ(keeper->progress, 1.0f);
}

TEST_F(Resources, BudgetBoundsEachCall)
{
    // Spent budget: every call creates one entry and stops.
    Load("res.xml", ShaderList(10));
    // Below zero, the budget is already spent while the paused clock still shows no time passed.
    keeper->timeBudget = -1.0f;
    keeper->LoadStep(); // preparation stops after one entry too
    EXPECT_EQ(keeper->step, 0u);
    // Preparation now takes several calls, and step stays 0 until the last of them.
    while (keeper->step == 0)
        keeper->LoadStep();
    std::size_t created = keeper->shaders.size();
    for (int call = 0; call < 30 && keeper->step <= 100; ++call) {
        keeper->LoadStep();
        // At most one, not exactly one: ten shaders over 100 stages leave many stages with nothing
        // to create.
        EXPECT_LE(keeper->shaders.size(), created + 1);
        created = keeper->shaders.size();
    }

    // With the continue flag and budget left, one call runs every stage.
    auto fresh = std::make_unique<DataKeeper>();
    // The fixture pauses just its own keeper's clock, so each further keeper needs this too.
    fresh->timer->paused = true;
    fresh->continueLoading = true;
    fresh->Load("data\\res.xml", false);
    fresh->LoadStep();
    fresh->LoadStep();
    EXPECT_EQ(fresh->step, 102u);
    EXPECT_EQ(fresh->shaders.size(), 10u);

    // With the continue flag but a used-up budget, one stage per call.
    auto stepped = std::make_unique<DataKeeper>();
    stepped->timer->paused = true;
    stepped->continueLoading = true;
    // Zero differs from the -1 above: a stage still runs to its end, but no time is left to go on
    // to the next. Two calls therefore reach step 2, one for preparation and one for the first
    // stage.
    stepped->timeBudget = 0.0f;
    stepped->Load("data\\res.xml", false);
    stepped->LoadStep();
    stepped->LoadStep();
    EXPECT_EQ(stepped->step, 2u);
}

TEST_F(Resources, FrameShadersGoAheadOfAnimatedFrameFiles)
{
    std::string xml = "<resources>";
    // Seven plain shaders put anim at index 7, the number that shows up in the names of its frame
    // shaders.
    for (int i = 0; i < 7; ++i)
        xml += "<shader name=\"s" + std::to_string(i) + "\"/>";
    xml += "<shader name=\"anim\" texture_name=\"f00.png\" frame_count=\"12\" temporary_textures=\"0\"/>";
    // Without temporary_textures="0" an animated shader gets no frame shaders, so temp adds
    // nothing to the queue.
    xml += "<shader name=\"temp\" texture_name=\"f00.png\" frame_count=\"12\"/></resources>";
    Load("res.xml", xml);
    keeper->LoadStep();
    ASSERT_EQ(keeper->step, 1u);
    const std::vector<std::string> names = QueueNames();
    // Nine shaders come from the list and twelve are added for the frames of anim. They take
    // indexes 7 to 18, which moves anim to 19 and temp to 20.
    ASSERT_EQ(names.size(), 9u + 12u);
    for (int f = 0; f < 12; ++f) {
        EXPECT_EQ(names[std::size_t(7 + f)], "tl_7_0_" + std::to_string(f));
        const QueuedResource& entry = *keeper->queue[std::size_t(7 + f)];
        EXPECT_TRUE(entry.frameShader);
        ASSERT_EQ(entry.descriptor->layers.size(), 1u);
        EXPECT_EQ(entry.descriptor->layers[0].kind, LayerSingleTexture);
        // Each frame shader must name the same texture that anim itself uses for that frame, or
        // creating it first would prepare the wrong file.
        EXPECT_EQ(entry.descriptor->layers[0].textureName, keeper->queue[19]->descriptor->GetTextureName(0, uint32_t(f)));
    }
    EXPECT_EQ(names[19], "anim");
    EXPECT_EQ(names[20], "temp");

    // Loaded at once, the same list makes no frame shaders.
    DataKeeper direct;
    // A separate keeper, so nothing queued or created above can affect the result.
    direct.Load("data\\res.xml", true);
    EXPECT_TRUE(direct.frameShaders.empty());
    EXPECT_NE(direct.GetShader("anim"), direct.GetFallbackShader());
}

} // namespace
