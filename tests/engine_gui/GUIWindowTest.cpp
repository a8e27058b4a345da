// The window base: tree, depth, hit test, thresholds and model placement.
#include "GuiTestSupport.h"

#include "engine/clipping/ClipRegion.h"
#include "engine/models/Model.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace guitest;

namespace {

// Checks GUIWindow on single windows and on small parent-child chains, calling the window's
// methods directly instead of running whole input passes. Each test gets a fresh fixture, so
// windows and manager state do not carry over from one test to the next. State runs down the
// chain: a window has its own values and effective ones that also depend on its ancestors. Setters
// such as SetAlpha and SetEnabled bring these up to date themselves, while a direct write to
// visible is followed by UpdateVisible. Tests that look at drawing then call UpdateModel, which
// carries position, size and effective alpha into the model.
class GUIWindowTest : public ::testing::Test {
protected:
    GUIWindow* Make(Vector2 position, Vector2 size, GUIWindow* parent = nullptr)
    {
        return s.gui->CreateWindow(position, size, nullptr, nullptr, parent);
    }
    Services s;
};

TEST_F(GUIWindowTest, DepthFollowsTheLayersOfTheChain)
{
    GUIWindow* root = Make({}, {});
    GUIWindow* child = Make({}, {}, root);
    GUIWindow* grandChild = Make({}, {}, child);
    EXPECT_FLOAT_EQ(root->depth, -175.0f);
    EXPECT_FLOAT_EQ(child->depth, -175.01f);
    root->SetLayer(40);
    EXPECT_FLOAT_EQ(root->depth, -175.0f); // a root keeps its depth
    child->SetLayer(3);
    // Each layer below the root moves a window 0.01 further down in depth: 3 for the child and the
    // default 1 for the grandchild give -175.04. The child's new layer must reach its descendants
    // without a further call.
    EXPECT_FLOAT_EQ(grandChild->depth, -175.0f - 0.03f - 0.01f);
    // The root's 40 counts in the absolute layer although it leaves the depth alone.
    EXPECT_EQ(grandChild->GetAbsoluteLayer(), 40 + 3 + 1);
    // The layer roots of the manager.
    EXPECT_NEAR(s.gui->GetFrontLayerRoot()->depth, -400.0f, 1e-3f);
    EXPECT_NEAR(s.gui->GetMiddleLayerRoot()->depth, -250.0f, 1e-3f);
    EXPECT_NEAR(s.gui->GetBackLayerRoot()->depth, -100.0f, 1e-3f);
}

TEST_F(GUIWindowTest, HitTestEdgesAndThresholds)
{
    struct Case {
        const char* name;
        float alpha;
        bool hoverKept;
        Vector2 point;
        // The result of ProcessMouse: true also for a pointer outside the window, false when the
        // window is too transparent to take part at all.
        bool tookPart;
        bool over;
        bool hover;
    };
    // The window covers 10 to 30 on both axes with y pointing up, so y 30 is the top edge. Its own
    // edges are outside, and an alpha of exactly 0.0001 still takes part.
    const Case cases[] = {
        {"inside", 1.0f, false, {15, 15}, true, true, true},
        {"on the left edge", 1.0f, false, {10, 15}, true, false, false},
        {"on the top edge", 1.0f, false, {15, 30}, true, false, false},
        {"alpha at the threshold", 0.0001f, false, {15, 15}, true, true, true},
        {"alpha below the threshold", 0.00009f, true, {15, 15}, false, false, false},
        {"hover kept", 1.0f, true, {50, 50}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GUIWindow* window = Make({10, 10}, {20, 20});
        window->SetAlpha(c.alpha);
        window->hoverKept = c.hoverKept;
        // Starts as true so that a false afterwards proves the call cleared it. In the faint case
        // it is cleared even though hoverKept is set.
        window->hover = true;
        EXPECT_EQ(window->ProcessMouse(c.point, false, false), c.tookPart);
        EXPECT_EQ(window->over, c.over);
        EXPECT_EQ(window->hover, c.hover);
    }
}

TEST_F(GUIWindowTest, ClipRegionEdgeStillCounts)
{
    GUIWindow* window = Make({0, 0}, {100, 100});
    ClipRegion region(BoundingBox(Vector3{0, 0, 0}, Vector3{50, 50, 0}));
    region.box.Update(false);
    window->SetClipRegion(&region);
    // The region's border is inclusive, unlike the window's own edges: 50 is still in, 51 is out
    // although the window reaches to 100.
    EXPECT_TRUE(window->ProcessMouse({50, 50}, false, false));
    EXPECT_TRUE(window->over);
    window->ProcessMouse({51, 50}, false, false);
    EXPECT_FALSE(window->over);
    window->ProcessMouseUnclipped({51, 50}, false, false);
    EXPECT_TRUE(window->over);
    // The region is a local of this test, so the window lets go of it before it is destroyed.
    window->SetClipRegion(nullptr);
}

TEST_F(GUIWindowTest, ModelWindowUsesItsExtentScaledBySize)
{
    // A source model spanning (-0.5, -0.5)..(0.5, 0.5).
    Model source(Vector3{-0.5f, -0.5f, -0.5f}, Vector3{0.5f, 0.5f, 0.5f}, 0);
    GUIWindow* window = s.gui->CreateWindow({10, 10}, {2, 2}, &source, nullptr, nullptr);
    EXPECT_FALSE(window->rectangleFromSize);
    // The rectangle starts at the position plus the model's minimum, 10 - 0.5 = 9.5, and is the
    // model's extent times the size wide, 1 x 2, so it ends at 11.5. Scaling about the centre
    // would give 9 to 11 and fail the 11.4 check.
    EXPECT_TRUE(window->IsPointInside({9.6f, 9.6f}));
    EXPECT_TRUE(window->IsPointInside({11.4f, 11.4f}));
    EXPECT_FALSE(window->IsPointInside({9.5f, 10.0f}));
    EXPECT_FALSE(window->IsPointInside({11.6f, 10.0f}));
}

TEST_F(GUIWindowTest, SmallMovesChangeNothing)
{
    GUIWindow* window = Make({5, 5}, {10, 10});
    // Deliberately not the window's rectangle, so that a rebuild by SetPosition shows in the box.
    ClipRegion region(BoundingBox(Vector3{0, 0, 0}, Vector3{1, 1, 0}));
    window->SetClipRegion(&region);
    window->SetPosition({5.00005f, 5.00005f});
    EXPECT_FLOAT_EQ(window->position.x, 5.0f);
    EXPECT_FLOAT_EQ(region.box.max.x, 1.0f); // not rebuilt
    // A real move rebuilds the box from the window: 6 to 6 + 10.
    window->SetPosition({6, 5});
    EXPECT_FLOAT_EQ(region.box.min.x, 6.0f);
    EXPECT_FLOAT_EQ(region.box.max.x, 16.0f);
    window->SetClipRegion(nullptr);
}

TEST_F(GUIWindowTest, SetEnabledRefreshesTheSubtreeOnAChange)
{
    GUIWindow* parent = Make({}, {});
    GUIWindow* child = Make({1, 1}, {}, parent);
    parent->SetEnabled(false);
    EXPECT_FALSE(child->effectiveEnabled);
    parent->SetEnabled(false); // no change: the subtree keeps its state
    EXPECT_FALSE(child->effectiveEnabled);
    parent->SetEnabled(true);
    EXPECT_TRUE(parent->effectiveEnabled);
    EXPECT_TRUE(child->effectiveEnabled);
}

TEST_F(GUIWindowTest, AShutHolderKeepsThePointerFromItsSubtreeOnly)
{
    // A paused level's holder: what it holds is drawn and stays enabled (a
    // scene's own state), but nothing of it takes the pointer until the
    // holder lets it in again; a window beside it is not concerned.
    GUIWindow* holder = Make({}, {});
    GUIWindow* child = Make({10, 10}, {20, 20}, holder);
    GUIWindow* grandChild = Make({0, 0}, {10, 10}, child);
    GUIWindow* beside = Make({10, 10}, {20, 20});
    holder->pointerShut = true;
    for (GUIWindow* window : {child, grandChild}) {
        EXPECT_TRUE(window->IsPointerShut());
        EXPECT_TRUE(window->effectiveEnabled);
        // Taking the pointer and showing at a point are separate questions: a shut holder answers
        // no to the first and leaves the second alone.
        EXPECT_FALSE(window->TakesPointerAt({15, 15}));
        EXPECT_TRUE(window->ShowsAt({15, 15}));
        window->hover = true;
        EXPECT_FALSE(window->ProcessMouse({15, 15}, true, true));
        EXPECT_FALSE(window->hover);
    }
    EXPECT_TRUE(beside->TakesPointerAt({15, 15}));
    // Writing the flag is enough, with no refresh call, and the grandchild two levels down is let
    // in as well.
    holder->pointerShut = false;
    EXPECT_TRUE(grandChild->TakesPointerAt({15, 15}));
    EXPECT_TRUE(child->ProcessMouse({15, 15}, false, false));
    EXPECT_TRUE(child->hover);
}

TEST_F(GUIWindowTest, VisibilityFollowsAncestorsAndOrphansBecomeRoots)
{
    GUIWindow* parent = Make({}, {});
    GUIWindow* child = Make({1, 1}, {}, parent);
    child->SetLayer(5);
    parent->visible = false;
    parent->UpdateVisible();
    // The child's own flag cannot override a hidden parent.
    child->visible = true;
    child->UpdateVisible();
    EXPECT_FALSE(child->effectiveVisible);
    parent->SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(child->effectiveAlpha, 0.5f);

    // Taken off the manager's list before the delete, so the list does not keep a pointer to a
    // dead window.
    s.gui->windows.Remove(parent);
    delete parent;
    EXPECT_EQ(child->parent, nullptr);
    // As a root the child is back at the root depth, its layer of 5 no longer counting, and the
    // parent's hiding and half alpha are gone too.
    EXPECT_FLOAT_EQ(child->depth, -175.0f);
    EXPECT_TRUE(child->effectiveVisible);
    EXPECT_FLOAT_EQ(child->effectiveAlpha, 1.0f);
}

TEST_F(GUIWindowTest, HiddenWindowKeepsItsAppliedAlpha)
{
    ShaderDescriptor material;
    GUIWindow* window = s.gui->CreateWindow({0, 0}, {4, 2}, nullptr, &material, nullptr);
    ASSERT_NE(window->model, nullptr);
    window->SetAlpha(0.5f);
    EXPECT_TRUE(window->UpdateModel());
    EXPECT_NEAR(window->model->GetAlpha(), 0.5f, 0.01f);
    window->visible = false;
    window->UpdateVisible();
    window->SetAlpha(0.25f);
    // A hidden window is skipped, so the model keeps 0.5 and the new 0.25 waits until the window
    // is shown again.
    EXPECT_FALSE(window->UpdateModel());
    EXPECT_FLOAT_EQ(window->appliedAlpha, 0.5f);
    window->visible = true;
    window->UpdateVisible();
    window->SetPosition({3, 4});
    EXPECT_TRUE(window->UpdateModel());
    EXPECT_NEAR(window->model->GetAlpha(), 0.25f, 0.01f);
    // Placed at its absolute position and scaled by its size.
    const Matrix4& m = window->model->GetTransform();
    // The translation sits in elements 3 and 7, the scale in 0 and 5.
    EXPECT_FLOAT_EQ(m[3], 3.0f);
    EXPECT_FLOAT_EQ(m[7], 4.0f);
    EXPECT_FLOAT_EQ(m[0], 4.0f);
    EXPECT_FLOAT_EQ(m[5], 2.0f);
}

// A colour's alpha is the window's own alpha: what is drawn after a refresh
// is the effective alpha, whether or not a frame was drawn between the colour
// and a later change of alpha.
TEST_F(GUIWindowTest, ColourAlphaDrawnTheSameWithOrWithoutAFrameBetween)
{
    struct Case {
        const char* name;
        float parentAlpha;
        float colourAlpha;
        float laterAlpha; // negative: none
        // The parent's alpha times the last alpha set on the window: 0.5 x 1.0 = 0.5 in the last
        // case, where the colour's 0 is replaced, not multiplied in.
        float drawn;
    };
    const Case cases[] = {
        {"partly clear colour, then full alpha", 1.0f, 0.6f, 1.0f, 1.0f},
        {"partly clear colour, then clear", 1.0f, 0.6f, 0.0f, 0.0f},
        {"colour alone", 1.0f, 0.6f, -1.0f, 0.6f},
        {"opaque colour under a half parent", 0.5f, 1.0f, -1.0f, 0.5f},
        {"clear colour under a half parent, then full alpha", 0.5f, 0.0f, 1.0f, 0.5f},
    };
    ShaderDescriptor material;
    for (const Case& c : cases)
        for (const bool frameBetween : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (frameBetween ? ", a frame between" : ", no frame between"));
            GUIWindow* parent = Make({}, {});
            parent->SetAlpha(c.parentAlpha);
            GUIWindow* window = s.gui->CreateWindow({0, 0}, {4, 2}, nullptr, &material, parent);
            ASSERT_NE(window->model, nullptr);
            EXPECT_TRUE(window->UpdateModel());
            window->SetColor(1.0f, 1.0f, 0.6f, c.colourAlpha);
            if (frameBetween) {
                // An alpha of 0 still updates the model, unlike visible = false. The later change
                // must then recover from an applied 0, which scaling the old value could not do.
                EXPECT_TRUE(window->UpdateModel());
            }
            if (c.laterAlpha >= 0.0f)
                window->SetAlpha(c.laterAlpha);
            EXPECT_TRUE(window->UpdateModel());
            EXPECT_NEAR(window->model->GetAlpha(), c.drawn, 0.01f);
        }
}

TEST_F(GUIWindowTest, TextureCoordinateTurns)
{
    ShaderDescriptor material;
    GUIWindow* window = s.gui->CreateWindow({0, 0}, {1, 1}, nullptr, &material, nullptr);
    auto uvAt = [window](float x, float y) {
        const VertexBuffer* buffer = window->model->GetSourceVertexBuffer();
        for (uint32_t i = 0; i < 4; ++i) {
            float v[9];
            // Copied out because the buffer holds raw bytes. A vertex is 36 bytes, with x and y
            // first and the coordinate pair in the last 8, from byte 28.
            std::memcpy(v, buffer->vertices.get() + i * buffer->vertexSize, 36);
            if (v[0] == x && v[1] == y) {
                float uv[2];
                std::memcpy(uv, buffer->vertices.get() + i * buffer->vertexSize + 28, 8);
                return std::make_pair(uv[0], uv[1]);
            }
        }
        // No corner has these coordinates, so a vertex that is not found fails the comparison.
        return std::make_pair(-1.0f, -1.0f);
    };
    window->FlipHorizontal();
    EXPECT_EQ(uvAt(0, 0), std::make_pair(1.0f, 0.0f));
    // A second flip undoes the first, so the next check starts from the plain mapping, where a
    // corner's coordinates equal its position.
    window->FlipHorizontal();
    window->FlipVertical();
    EXPECT_EQ(uvAt(0, 0), std::make_pair(0.0f, 1.0f));
    window->FlipVertical();
    window->RotateTexture90(false); // bottom-right takes bottom-left's
    EXPECT_EQ(uvAt(1, 0), std::make_pair(0.0f, 0.0f));
    // The opposite turn restores the plain mapping.
    window->RotateTexture90(true);
    EXPECT_EQ(uvAt(1, 0), std::make_pair(1.0f, 0.0f));
}

} // namespace
