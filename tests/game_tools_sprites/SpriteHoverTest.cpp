/*
 * Checks how a sprite ends up hovered, in two stages. The sprite manager's UpdateHover combines
 * the control's over flag and cursor with the bit mask of the current texture-pack frame and
 * writes the control's hover flag. The click resolver then runs, and when enabled it settles which
 * of several overlapping controls keeps its hover by click priority. The order matters: GUI pass,
 * hover pass, resolver, since each step works on what the one before it left. The first fixture
 * sets the GUI's part by hand, while the second runs all three steps.
 */
#include "SpriteTestSupport.h"

#include "engine/animation/AnimationControl.h"
#include "engine/gui/GUIButton.h"

#include <gtest/gtest.h>

using namespace spritetest;

namespace {

class Hover : public ::testing::Test {
protected:
    Hover() : pack(s.keeper->GetFallbackShader())
    {
        TexturePackLayer& layer = *pack.layers.begin()->second;
        // Two frames: the second placed 3 units right of the first.
        TexturePackFrame& first = *layer.frames[0];
        first.offsetX = 0.0f;
        // Copied before a test fills in a mask, so the mask that MaskedSprite sets later belongs
        // to the first frame alone.
        auto second = std::make_unique<TexturePackFrame>(first);
        second->offsetX = 3.0f;
        layer.frames.push_back(std::move(second));
    }

    // A 4 x 2 sprite at (100, 100) whose first frame's mask holds the given
    // bits (bit x + 4 y).
    Sprite2D* MaskedSprite(uint8_t bits)
    {
        TexturePackFrame& frame = *pack.layers.begin()->second->frames[0];
        frame.maskWidth = 4;
        frame.maskHeight = 2;
        frame.mask = {bits};
        auto* sprite = new Sprite2D(&pack, "default");
        sprite->SetPosition(Vector2{100.0f, 100.0f});
        // One unit per mask pixel, so a cursor position minus (100, 100), with the fraction
        // dropped, is the mask pixel.
        sprite->control->SetSize(Vector2{4.0f, 2.0f});
        sprite->frameAnimation->playing = false;
        return sprite;
    }

    // The hover pass with the GUI's cursor seen inside the quad.
    bool HoverAt(Sprite2D* sprite, Vector2 point)
    {
        // Stands in for the GUI pass, so the result depends only on the mask and the hover pass.
        sprite->control->over = true;
        sprite->control->cursor = point;
        s.sprites.UpdateHover();
        return sprite->control->hover;
    }

    // Must be declared before the pack: members are initialised in order of declaration, and the
    // pack's constructor takes a shader from this object's keeper.
    SpriteServices s;
    TexturePack pack;
};

TEST_F(Hover, MaskDecidesHover)
{
    // Set bits: (0, 0), (3, 0), (1, 1).
    Sprite2D* sprite = MaskedSprite(0x01 | 0x08 | 0x20);
    EXPECT_TRUE(sprite->control->hoverKept);
    // (103.2, 100.1) falls on pixel (3, 0), bit 3, which is set; (100.0, 101.5) falls on (0, 1),
    // bit 4, which is clear. The point (90, 90) outside the sprite still counts as a hit, because
    // it is the over flag that tells whether the cursor is on the quad.
    struct Point {
        float x, y;
        bool hit;
    };
    // clang-format off
    const Point plain[] = {{100.5f, 100.5f, true}, {103.2f, 100.1f, true}, {101.9f, 101.0f, true},
                           {102.0f, 100.0f, false}, {100.0f, 101.5f, false}, {90.0f, 90.0f, true}};
    // clang-format on
    for (const Point& p : plain) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(sprite->HitTestMask(Vector2{p.x, p.y}), p.hit);
        EXPECT_EQ(HoverAt(sprite, Vector2{p.x, p.y}), p.hit);
    }
    // The fraction is dropped before mirroring: (100.5, 101.5) is pixel (0, 1), reads (4, 1), is
    // clamped to (3, 1) and misses. Mirroring first would give (3.5, 0.5), pixel (3, 0), which is
    // set.
    sprite->mirroredLeftRight = true;
    sprite->mirroredTopBottom = true;
    // Pixel (x, y) reads bit (4 - x, 2 - y), clamped into the 4 x 2 mask.
    // clang-format off
    const Point mirrored[] = {{100.0f, 100.0f, false}, {101.0f, 101.0f, false}, {103.0f, 101.0f, true},
                              {104.0f, 102.0f, true},  {101.0f, 102.0f, true},  {100.5f, 101.5f, false}};
    // clang-format on
    for (const Point& p : mirrored) {
        SCOPED_TRACE(testing::Message() << "mirrored " << p.x << "," << p.y);
        EXPECT_EQ(sprite->HitTestMask(Vector2{p.x, p.y}), p.hit);
    }

    // Not over the quad: no hover whatever the mask says.
    sprite->control->over = false;
    s.sprites.UpdateHover();
    EXPECT_FALSE(sprite->control->hover);
}

TEST_F(Hover, EmptyMaskIsHitEverywhere)
{
    Sprite2D* sprite = MaskedSprite(0);
    // The mask's width and height stay 4 and 2, so it is the empty list of bits, not a zero size,
    // that makes the whole quad count.
    pack.layers.begin()->second->frames[0]->mask.clear();
    EXPECT_TRUE(HoverAt(sprite, Vector2{100.5f, 100.5f}));
    EXPECT_TRUE(HoverAt(sprite, Vector2{103.9f, 101.9f}));
}

TEST_F(Hover, AlphaZeroSpritesAreNotUpdated)
{
    Sprite2D* sprite = MaskedSprite(0xFF);
    EXPECT_FLOAT_EQ(sprite->control->position.x, 100.0f);
    sprite->SetAlpha(0.0f);
    sprite->frameAnimation->frameA = 1;
    // Frame 1 would move the sprite to 103, but at alpha 0 the update passes it over. The frame is
    // taken in the first update after the sprite becomes visible.
    s.sprites.Update();
    EXPECT_FLOAT_EQ(sprite->control->position.x, 100.0f);
    EXPECT_EQ(sprite->lastFrameShown, 0);
    sprite->SetAlpha(0.5f);
    s.sprites.Update();
    EXPECT_FLOAT_EQ(sprite->control->position.x, 103.0f);
    EXPECT_EQ(sprite->lastFrameShown, 1);
    // The base position stays that of frame 0.
    EXPECT_FLOAT_EQ(sprite->GetPosition().x, 100.0f);
}

class Resolver : public ::testing::Test {
protected:
    Sprite2D* Control(const char* type, float x, float y, int32_t priority)
    {
        Sprite2D* sprite = s.FromXml(std::string("<sprite type=\"") + type + "\" position=\"" + std::to_string(x) +
                                     " " + std::to_string(y) + "\" size=\"40 40\" click_priority=\"" +
                                     std::to_string(priority) + "\"/>");
        return sprite;
    }
    // One frame in the required order. The resolver comes last because it corrects the hover flags
    // that the hover pass has just written.
    void Frame(Vector2 cursor)
    {
        s.Pass(cursor, false, false);
        s.sprites.UpdateHover();
        resolver.Update();
    }

    SpriteServices s;
    ClickResolver resolver;
};

TEST_F(Resolver, HighestPriorityKeepsHover)
{
    resolver.enabled = true;
    struct Case {
        const char* firstType;
        int32_t first;
        const char* secondType;
        int32_t second;
        bool firstHovered, secondHovered;
    };
    // The boxes span 100 to 140 and 110 to 150, so the cursor at 120 is inside both. At equal
    // priority a button beats a check box whichever was created first, and a control without
    // priority loses to one that has it.
    const Case cases[] = {
        {"button", 3, "button", 5, false, true},
        {"button", 5, "check_box", 5, true, false},
        {"check_box", 5, "button", 5, false, true},
        {"button", 0, "button", 0, true, true}, // no priority: hovers stay as sampled
        {"button", 0, "button", 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstType << c.first << " " << c.secondType << c.second);
        Sprite2D* a = Control(c.firstType, 100.0f, 100.0f, c.first);
        Sprite2D* b = Control(c.secondType, 110.0f, 110.0f, c.second);
        Frame(Vector2{120.0f, 120.0f});
        EXPECT_EQ(a->control->hover, c.firstHovered);
        EXPECT_EQ(b->control->hover, c.secondHovered);
        delete a;
        delete b;
    }
    EXPECT_EQ(resolver.columns, 10);
    EXPECT_EQ(resolver.rows, 10);
    // The sampled area begins 25 units left of the cursor: 120 - 25 = 95.
    EXPECT_FLOAT_EQ(resolver.originX, 95.0f);
}

TEST_F(Resolver, SamplingWidensTheCursorOnlyWhenEnabled)
{
    Sprite2D* button = Control("button", 130.0f, 100.0f, 1);
    Frame(Vector2{120.0f, 120.0f}); // the button's edge lies 10 units away
    EXPECT_FALSE(button->control->hover);
    // Nothing but this switch changes between the two frames, so the hover comes from the wider
    // sampling alone.
    resolver.enabled = true;
    Frame(Vector2{120.0f, 120.0f});
    EXPECT_TRUE(button->control->hover);
}

TEST_F(Resolver, TexturePackSpritesKeepTheirHover)
{
    resolver.enabled = true;
    TexturePack pack(s.keeper->GetFallbackShader());
    auto* sprite = new Sprite2D(&pack, "default");
    sprite->SetPosition(Vector2{100.0f, 100.0f});
    sprite->control->SetSize(Vector2{40.0f, 40.0f});
    Sprite2D* button = Control("button", 100.0f, 100.0f, 4);
    Frame(Vector2{120.0f, 120.0f});
    // The button wins with priority 4, yet the pack sprite beneath the same cursor is not cleared,
    // unlike a plain button of priority 0 would be.
    EXPECT_TRUE(button->control->hover);
    EXPECT_TRUE(sprite->control->hover);
    // Disabled, a texture-pack sprite is still hovered by the hover pass.
    resolver.enabled = false;
    Frame(Vector2{120.0f, 120.0f});
    EXPECT_TRUE(sprite->control->hover);
}

} // namespace
