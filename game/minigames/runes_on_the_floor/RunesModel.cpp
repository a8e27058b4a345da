/*
 * Plays a puzzle of chalk strokes on a graph of dots, one frame of hover and click input at a
 * time. The constructor builds the graph from a fixed table; Frame places the sprites, runs the
 * handler for the current state, then settles the cursor and the picture fades. Strokes change
 * through DrawRib and EraseRib, after which CheckRunes searches the graph afresh and may itself
 * change the state, so whatever a handler sets after that call wins. States: 0 empty hand, 2 chalk
 * held, 3 chalk flying back, 4 skip drawing, 5 rag held, 6 solved, 7 skip finished.
 */
#include "game/minigames/runes_on_the_floor/RunesModel.h"

#include "engine/core/MessageManager.h"

#include <algorithm>
#include <cmath>

namespace TheGame::RunesOnTheFloorMinigame {

// clang-format off
const std::array<std::array<uint32_t, 2>, kRibCount> kRibTable = {{
    {1, 16}, {1, 5},   {10, 5},  {10, 16}, {2, 5},   {2, 3},   {5, 6},   {6, 11},
    {6, 3},  {6, 12},  {9, 12},  {3, 9},   {3, 4},   {4, 7},   {9, 7},   {7, 13},
    {12, 13}, {13, 14}, {7, 8},  {8, 14},  {15, 14}, {18, 14}, {15, 12}, {15, 11},
    {11, 10}, {11, 17}, {16, 17}, {16, 20}, {19, 20}, {19, 18}, {19, 15}, {19, 17},
}};
// clang-format on

const std::array<RuneDef, kRuneCount> kRunes = {{
    {3, "chalk_red", 5, 1, "rune_selection_05", 2, 8, "rune_selection_02", {1, 16, 10, 11, 15, 14, 8, 8}},
    {1, "chalk_blue", 6, 2, "rune_selection_06", 3, 18, "rune_selection_03", {2, 3, 9, 7, 13, 14, 18, 18}},
    {2, "chalk_green", 4, 20, "rune_selection_04", 1, 4, "rune_selection_01", {4, 3, 6, 11, 17, 19, 20, 20}},
}};

// Kind 0 has no shader and gives null, so a caller has to test the result before making a string
// of it.
const char* StrokeShader(uint32_t kind, bool highlighted)
{
    switch (kind) {
    case 1: return highlighted ? "lynns_room_minigame/line_blue2" : "lynns_room_minigame/line_blue";
    case 2: return highlighted ? "lynns_room_minigame/line_green2" : "lynns_room_minigame/line_green";
    case 3: return highlighted ? "lynns_room_minigame/line_red2" : "lynns_room_minigame/line_red";
    default: return nullptr;
    }
}

std::array<float, 3> ChalkTint(uint32_t kind)
{
    switch (kind) {
    case 1: return {95 / 255.0f, 155 / 255.0f, 219 / 255.0f};
    case 2: return {47 / 255.0f, 177 / 255.0f, 139 / 255.0f};
    case 3: return {231 / 255.0f, 128 / 255.0f, 102 / 255.0f};
    default: return {1, 1, 1};
    }
}

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

} // namespace

RunesModel::RunesModel(const std::array<Vec2, kDotCount + 1>& centres, const std::array<Vec2, kRuneCount>& places)
    : chalkPlaces(places)
{
    // Node numbers, array indexes and the dot numbers in the tables are the same thing; node 0
    // only keeps them aligned and gets no ribs.
    for (uint32_t i = 0; i <= kDotCount; ++i) {
        nodes[i].number = i;
        nodes[i].centre = centres[i];
    }
    // A rib's index is its row in the table, and SavedValues writes the kinds in that order, so
    // reordering the rows would move the strokes of existing saves.
    for (const auto& row : kRibTable)
        AddRib(row[0], row[1]);
    // Kind 0 tints the sprites white and leaves band.kind at its default, since the band accepts
    // only 1 to 3.
    SetChalk(0);
    for (uint32_t r = 0; r < kRuneCount; ++r)
        for (int p = 0; p < kRoutePoints; ++p) {
            const Vec2 c = nodes[kRunes[r].route[std::size_t(p)]].centre;
            // Route points are sprite positions, not dot centres: a dot at (100, 200) gives the
            // point (96, 156).
            animators[r].points[std::size_t(p)] = {c.x - 4.0f, c.y - 44.0f};
        }
}

// Both ends record the new rib's index. A second rib between the same dots is fatal in either
// direction, because FindRib returns one rib per pair and CheckRune steps over just one rib
// leading back.
void RunesModel::AddRib(uint32_t a, uint32_t b)
{
    for (uint32_t end : {a, b})
        for (uint32_t existing : nodes[end].ribs) {
            const Rib& rib = ribs[existing];
            if ((rib.a == a && rib.b == b) || (rib.a == b && rib.b == a))
                VelkorEngine::RaiseFatal(L"RunesOnTheFloorMinigame: Node '" + std::to_wstring(end) +
                                         L"' already has this rib!");
        }
    ribs.push_back({a, b, 0, false});
    const uint32_t index = uint32_t(ribs.size() - 1);
    nodes[a].ribs.push_back(index);
    nodes[b].ribs.push_back(index);
}

// Walks the ribs of y for one whose other end is x, so the order of the arguments does not matter.
// Dots that are not joined give -1, and so does a dot paired with itself, as when State2 gets two
// clicks on the same dot.
int32_t RunesModel::FindRib(uint32_t x, uint32_t y) const
{
    for (uint32_t index : nodes[y].ribs) {
        const Rib& rib = ribs[index];
        const uint32_t other = rib.a == x   ? rib.b
                               : rib.b == x ? rib.a
                                            : 0xFFFFFFFFu;
        if (other == y)
            return int32_t(index);
    }
    return -1;
}

// Resumes at the node's cursor and moves it past each rib it looks at, so repeated calls hand out
// each neighbour of that kind once and then -1. The cursors have to be reset before a new search.
int32_t RunesModel::NextRibOfKind(uint32_t node, uint32_t kind)
{
    Node& n = nodes[node];
    while (n.cursor < n.ribs.size()) {
        const Rib& rib = ribs[n.ribs[n.cursor++]];
        if (rib.kind == kind)
            return int32_t(rib.a == node ? rib.b : rib.a);
    }
    return -1;
}

// Projects the point onto the segment and measures its distance from the line. With ends (0, 0)
// and (100, 0), the point (50, 10) has t = 0.5 and distance 10, a hit; (-5, 0) has t = -0.05 and
// misses, however close it is to the end.
bool RunesModel::HitTestRib(uint32_t index, Vec2 p) const
{
    const Rib& rib = ribs[index];
    const Vec2 a = nodes[rib.a].centre, b = nodes[rib.b].centre;
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    // Ends at the same place would make the division below one by zero.
    if (lengthSquared <= 0.0f)
        return false;
    const float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared;
    if (t < 0.0f || t > 1.0f)
        return false;
    const float distance = std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / std::sqrt(lengthSquared);
    return distance < kHitDistance;
}

// Changes the stroke only; the drawn flags and highlights agree with it again after the next
// CheckRunes.
void RunesModel::DrawRib(uint32_t index, uint32_t kind)
{
    ribs[index].kind = kind;
    ribs[index].highlighted = false;
}

void RunesModel::EraseRib(uint32_t index)
{
    ribs[index].kind = 0;
    ribs[index].highlighted = false;
}

void RunesModel::SetChalk(uint32_t kind)
{
    if (kind >= 1 && kind <= 3)
        band.kind = kind;
    chalk.tint = glow.tint = ChalkTint(kind);
}

bool RunesModel::CheckRunes()
{
    // Highlights are rebuilt from nothing, since an erased stroke may have broken a route whose
    // other strokes were lit.
    for (Rib& rib : ribs)
        rib.highlighted = false;
    bool all = true;
    // The call stands before && so that each rune is checked even after one has failed; the other
    // order would leave later runes with stale flags and no highlights.
    for (uint32_t r = 0; r < kRuneCount; ++r)
        all = CheckRune(r) && all;
    return all;
}

// Depth-first search from dot1 to dot2 over strokes of the rune's kind, the stack holding the
// current route. With only 1-16 and 1-5 drawn in red, it goes 1, 16, back to 1, then 5, back to 1,
// and empties: not drawn. Loops of strokes cannot trap it, because the cursors only move forward.
bool RunesModel::CheckRune(uint32_t r)
{
    const RuneDef& def = kRunes[r];
    // The previous search left the cursors part of the way through their lists.
    for (Node& node : nodes)
        node.cursor = 0;
    stack.clear();
    stack.push_back(def.dot1);
    bool found = false;
    while (!stack.empty()) {
        const uint32_t top = stack.back();
        int32_t next = NextRibOfKind(top, def.kind);
        // The stroke just walked leads straight back, so it is passed over; one more call is
        // enough because two dots share at most one rib.
        if (stack.size() > 1 && next == int32_t(stack[stack.size() - 2]))
            next = NextRibOfKind(top, def.kind);
        if (next < 0) {
            stack.pop_back();
            continue;
        }
        stack.push_back(uint32_t(next));
        if (uint32_t(next) == def.dot2) {
            found = true;
            break;
        }
    }
    if (!found) {
        runes[r].drawn = false;
        return false;
    }
    // Only the change from undrawn to drawn plays the sound and sends the selected rune's chalk
    // home. Breaking the rune clears the flag, so completing it again counts anew. The held kind
    // stays set, because State3 needs it to find the chalk's place.
    if (!runes[r].drawn) {
        sounds.push_back(Sound::CompleteLine);
        runes[r].drawn = true;
        if (r == selected) {
            selected = kNoRune;
            chalk.visible = true;
            glow.visible = false;
            cursorVisible = true;
            state = 3;
        }
    }
    // The stack now runs from dot1 to dot2. Only this route is lit; other strokes of the same
    // colour stay plain.
    for (std::size_t i = 1; i < stack.size(); ++i) {
        const int32_t rib = FindRib(stack[i - 1], stack[i]);
        if (rib >= 0)
            ribs[std::size_t(rib)].highlighted = true;
    }
    return true;
}

int32_t RunesModel::FirstHitRib(Vec2 point) const
{
    // Where several strokes lie under the point the lowest index wins, even if that one is not
    // drawn and another is.
    for (uint32_t i = 0; i < ribs.size(); ++i)
        if (HitTestRib(i, point))
            return int32_t(i);
    return -1;
}

// Returns whether a chalk layer is under the cursor.
bool RunesModel::PickChalk(const FrameInput& in, bool pressed)
{
    // The handlers call this after their own click handling, so taking a chalk overrides what the
    // same click did before, such as sending another chalk home or putting the rag down.
    for (uint32_t r = 0; r < kRuneCount; ++r) {
        if (!in.chalkHovered[r])
            continue;
        if (pressed) {
            held = kRunes[r].kind;
            SetChalk(held);
            sounds.push_back(Sound::Select);
            cursorVisible = false;
            chalk.visible = true;
            glow.visible = eraser.visible = false;
            selected = r;
            state = 2;
            currentDot = -1;
            band.visible = false;
        }
        return true;
    }
    return false;
}

void RunesModel::FollowPointer(Vec2 cursor)
{
    // During the skip the animators own all three positions.
    if (state == 4)
        return;
    glow.position = {cursor.x - 3.0f, cursor.y - 45.0f};
    eraser.position = {cursor.x - 6.0f, cursor.y - 53.0f};
    // The chalk flies home on its own while it returns (3) and once the
    // last rune is drawn (6), when it is no longer in the hand.
    if (state != 3 && state != 6)
        chalk.position = {cursor.x - 3.0f, cursor.y - 45.0f};
}

FrameOutput RunesModel::Frame(const FrameInput& in)
{
    FrameOutput out;
    if (state != 4) {
        FollowPointer(in.cursor);
        // The key still holds the previous frame's hover here, as it is set anew only after the
        // state handlers. Over an exit the hand's sprites give way to the pointer.
        if (cursorKey != "default") {
            chalk.visible = glow.visible = eraser.visible = false;
            if (state != 0)
                cursorVisible = false;
        }
    }
    switch (state) {
    case 0: State0(in); break;
    case 2: State2(in); break;
    case 3: State3(in); break;
    case 4: State4(in); break;
    case 5: State5(in); break;
    case 6:
        ReturnChalkHome(in.dt);
        // Reported on each frame until the input says the game is completed; the state stays 6 so
        // that the chalk can finish its flight.
        if (!in.completed)
            out.complete = true;
        break;
    default: break;
    }
    cursorKey = "default";
    if (in.goBackHovered) {
        cursorKey = "arrow_back";
        cursorVisible = true;
    } else if (in.subBookHovered) {
        cursorKey = "loupe";
        cursorVisible = true;
    }
    for (uint32_t r = 0; r < kRuneCount; ++r) {
        const RuneDef& def = kRunes[r];
        // Alpha changes by 2 per second, so a full fade takes half a second and a 0.1 s frame
        // moves it by 0.2. The pictures show while the rune's chalk is held or once it is drawn,
        // the glows only once it is drawn.
        const float pictures = (def.kind == held || runes[r].drawn ? kRuneFade : -kRuneFade) * in.dt;
        const float glows = (runes[r].drawn ? kRuneFade : -kRuneFade) * in.dt;
        for (uint32_t picture : {def.picture1, def.picture2}) {
            runeAlpha[picture - 1] = Clamp01(runeAlpha[picture - 1] + pictures);
            glowAlpha[picture - 1] = Clamp01(glowAlpha[picture - 1] + glows);
        }
    }
    return out;
}

void RunesModel::State0(const FrameInput& in)
{
    bool pressed = in.pressed;
    // Strokes end at dot centres, so a pointer on a dot would hit them too; nothing is erased from
    // there.
    const bool onDot = std::any_of(in.dotHovered.begin(), in.dotHovered.end(), [](bool b) { return b; });
    if (!onDot) {
        const int32_t hit = FirstHitRib(in.testPoint);
        if (hit >= 0 && ribs[std::size_t(hit)].kind != 0) {
            eraser.visible = true;
            cursorVisible = false;
            if (pressed) {
                EraseRib(uint32_t(hit));
                CheckRunes();
                sounds.push_back(Sound::EraseLine);
                // The click is used up, so PickChalk below cannot take a chalk with it as well.
                pressed = false;
            }
        } else {
            cursorVisible = true;
            eraser.visible = false;
            if (pressed && in.ragHovered) {
                band.visible = chalk.visible = glow.visible = false;
                eraser.visible = true;
                state = 5;
                cursorVisible = false;
            }
        }
    }
    PickChalk(in, pressed);
}

// The first dot clicked anchors the band; each later one draws the rib from the dot before, if
// there is one, and becomes the new anchor. Clicking 1, 16, 10 draws two strokes, while clicking 1
// and then 8 draws none and carries on from 8.
void RunesModel::State2(const FrameInput& in)
{
    band.end = in.testPoint;
    int32_t target = -1;
    // A click on either end picture of the held rune counts as a click on that end's dot.
    if (in.pressed && held != 0) {
        for (uint32_t r = 0; r < kRuneCount; ++r) {
            if (kRunes[r].kind != held)
                continue;
            if (in.selectionHovered[kRunes[r].picture1 - 1])
                target = int32_t(kRunes[r].dot1);
            else if (in.selectionHovered[kRunes[r].picture2 - 1])
                target = int32_t(kRunes[r].dot2);
            break;
        }
    }
    // A hovered dot replaces a target taken from a picture.
    for (uint32_t d = 0; d <= kDotCount; ++d)
        if (in.dotHovered[d]) {
            target = int32_t(d);
            break;
        }
    if (target >= 0) {
        eraser.visible = false;
        chalk.visible = glow.visible = true;
        if (in.pressed) {
            const Vec2 centre = nodes[std::size_t(target)].centre;
            if (currentDot < 0) {
                currentDot = target;
                band.visible = true;
                band.start = centre;
            } else {
                const int32_t rib = FindRib(uint32_t(target), uint32_t(currentDot));
                currentDot = target;
                band.visible = true;
                band.start = centre;
                if (rib >= 0) {
                    // A stroke of another colour is simply replaced, which may break a rune
                    // already drawn; the CheckRunes below notices that.
                    if (ribs[std::size_t(rib)].kind != 0)
                        EraseRib(uint32_t(rib));
                    DrawRib(uint32_t(rib), held);
                    if (CheckRunes()) {
                        sounds.push_back(Sound::CompleteGame);
                        // CheckRune may just have set state 3 for the selected rune, so 6 has to
                        // be set after the check.
                        state = 6;
                        currentDot = -1;
                        band.visible = false;
                    } else {
                        currentDot = target;
                        band.visible = true;
                        band.start = centre;
                        sounds.push_back(Sound::DrawLine);
                    }
                }
            }
        }
    } else {
        // Off the dots, a click on a rib, drawn or not, sends the chalk home at once. On bare
        // floor the first click only drops the band, and the next one sends the chalk home.
        const int32_t hit = FirstHitRib(in.testPoint);
        if (hit >= 0) {
            if (in.pressed) {
                currentDot = -1;
                band.visible = false;
                chalk.visible = true;
                glow.visible = false;
                cursorVisible = true;
                state = 3;
            }
        } else if (cursorKey == "default") {
            eraser.visible = false;
            if (held != 0) {
                chalk.visible = true;
                glow.visible = false;
            }
            if (in.pressed) {
                if (currentDot >= 0) {
                    currentDot = -1;
                    band.visible = false;
                } else {
                    chalk.visible = true;
                    glow.visible = eraser.visible = false;
                    cursorVisible = true;
                    state = 3;
                }
            }
        }
    }
    // A chalk under the pointer goes before the rag. Clearing the held kind lets the pictures of
    // an undrawn rune fade out.
    if (!PickChalk(in, in.pressed) && in.pressed && in.ragHovered) {
        band.visible = chalk.visible = glow.visible = false;
        eraser.visible = true;
        state = 5;
        cursorVisible = false;
        held = 0;
        currentDot = -1;
        CheckRunes();
    }
}

void RunesModel::ReturnChalkHome(float dt)
{
    if (!chalk.visible)
        return;
    // With nothing held the goal is the chalk's own position, so there is no distance to cover.
    Vec2 goal = chalk.position;
    for (uint32_t r = 0; r < kRuneCount; ++r)
        if (held != 0 && kRunes[r].kind == held)
            goal = chalkPlaces[r];
    const float step = kReturnSpeed * dt;
    const float dx = goal.x - chalk.position.x, dy = goal.y - chalk.position.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Closer than one step, the chalk is hidden rather than moved, as a full step would carry it
    // past its place. At 900 units per second a 0.02 s frame covers 18 units.
    if (distance < step) {
        chalk.visible = false;
        return;
    }
    chalk.position = {chalk.position.x + dx / distance * step, chalk.position.y + dy / distance * step};
}

// Flies the chalk like ReturnChalkHome, but empties the hand on arrival. The held kind has to last
// until then, since it selects the goal here and keeps the rune's pictures up in Frame.
void RunesModel::State3(const FrameInput& in)
{
    Vec2 goal = chalk.position;
    for (uint32_t r = 0; r < kRuneCount; ++r)
        if (held != 0 && kRunes[r].kind == held)
            goal = chalkPlaces[r];
    const float step = kReturnSpeed * in.dt;
    const float dx = goal.x - chalk.position.x, dy = goal.y - chalk.position.y;
    if (dx * dx + dy * dy < step * step) {
        state = 0;
        CheckRunes();
        held = 0;
        chalk.visible = false;
        return;
    }
    const float length = std::sqrt(dx * dx + dy * dy);
    chalk.position = {chalk.position.x + dx / length * step, chalk.position.y + dy / length * step};
}

void RunesModel::StartPath(PathAnimator& animator)
{
    animator.index = 0;
    animator.position = animator.points[0];
    const Vec2 a = animator.points[0], b = animator.points[1];
    const float length = Distance(a, b);
    animator.velocity = length > 0.0f ? Vec2{(b.x - a.x) / length * kSkipSpeed, (b.y - a.y) / length * kSkipSpeed}
                                      : Vec2{};
    animator.timeLeft = length / kSkipSpeed;
}

// Returns 0 while a leg is under way and the index of the point reached when one ends, which tells
// State4 which stroke to draw.
uint32_t RunesModel::AdvancePath(PathAnimator& animator, float dt)
{
    animator.timeLeft -= dt;
    if (animator.timeLeft > 0.0f) {
        animator.position.x += animator.velocity.x * dt;
        animator.position.y += animator.velocity.y * dt;
        return 0;
    }
    // Each route repeats its last dot, so index 6 is already the end. The long timer then keeps a
    // finished path still, returning 0, while the others catch up.
    if (animator.index >= kRoutePoints - 2) {
        animator.velocity = {};
        animator.timeLeft = 1000.0f;
        return animator.index;
    }
    ++animator.index;
    // Placing the sprite exactly on the point keeps frame-length errors from adding up along the
    // route.
    animator.position = animator.points[animator.index];
    const Vec2 a = animator.points[animator.index], b = animator.points[animator.index + 1];
    const float length = Distance(a, b);
    animator.velocity = length > 0.0f ? Vec2{(b.x - a.x) / length * kSkipSpeed, (b.y - a.y) / length * kSkipSpeed}
                                      : Vec2{};
    animator.timeLeft = length / kSkipSpeed;
    return animator.index;
}

void RunesModel::State4(const FrameInput& in)
{
    for (uint32_t r : {0u, 2u, 1u}) {
        const uint32_t i = AdvancePath(animators[r], in.dt);
        // Reaching point i finishes the stroke from point i - 1: red at i = 1 draws the one
        // between 1 and 16. The last point can be reported twice, which only redraws the same
        // stroke.
        if (i >= 1 && i <= 6) {
            const auto& route = kRunes[r].route;
            const int32_t rib = FindRib(route[i], route[i - 1]);
            if (rib >= 0) {
                if (ribs[std::size_t(rib)].kind != 0)
                    EraseRib(uint32_t(rib));
                DrawRib(uint32_t(rib), kRunes[r].kind);
            }
        }
    }
    // The sprites follow their animators: red the chalk, blue the eraser's
    // place, green the glowing chalk's place.
    chalk.position = animators[0].position;
    eraser.position = animators[1].position;
    glow.position = animators[2].position;
    if (std::all_of(animators.begin(), animators.end(),
                    [](const PathAnimator& a) { return a.index >= kRoutePoints - 2; })) {
        // If a rune was selected when the skip began, this check may set state 3 and show the
        // chalk, so the final state and visibility have to be set after it.
        CheckRunes();
        sounds.push_back(Sound::CompleteGame);
        state = 7;
        // The runes are drawn: the three chalks are put away and the
        // pointer comes back, as the solved game reopens.
        chalk.visible = glow.visible = eraser.visible = false;
        cursorVisible = true;
    }
}

void RunesModel::State5(const FrameInput& in)
{
    if (cursorKey == "default")
        eraser.visible = true;
    if (in.pressed) {
        const int32_t hit = FirstHitRib(in.testPoint);
        // A click on a rib keeps the rag in hand even when there is nothing to erase; a click
        // anywhere else puts it down.
        if (hit >= 0) {
            if (ribs[std::size_t(hit)].kind != 0) {
                EraseRib(uint32_t(hit));
                CheckRunes();
                sounds.push_back(Sound::EraseLine);
            }
        } else {
            cursorVisible = true;
            eraser.visible = false;
            state = 0;
        }
    }
    PickChalk(in, in.pressed);
}

// Pairs each sprite with the animator and colour State4 expects: chalk red, eraser blue, glow
// green. The strokes go, but the runes are not rechecked here, so a rune drawn before the skip
// keeps its flag and does not sound again at the end.
void RunesModel::StartSkip()
{
    band.visible = false;
    for (uint32_t i = 0; i < ribs.size(); ++i)
        EraseRib(i);
    cursorVisible = false;
    chalk.visible = true;
    band.kind = 3;
    chalk.tint = ChalkTint(3);
    skipSprites = true;
    glow.visible = eraser.visible = true;
    glow.tint = ChalkTint(2);
    eraser.tint = ChalkTint(1);
    StartPath(animators[0]);
    StartPath(animators[1]);
    StartPath(animators[2]);
    chalk.position = animators[0].position;
    eraser.position = animators[1].position;
    glow.position = animators[2].position;
    state = 4;
}

// ReadRunesState reads the values in this same order, so the two have to change together.
std::vector<int32_t> RunesModel::SavedValues() const
{
    std::vector<int32_t> values = {int32_t(state), int32_t(ribs.size())};
    for (const Rib& rib : ribs)
        values.push_back(int32_t(rib.kind));
    values.push_back(int32_t(held));
    values.push_back(int32_t(selected));
    return values;
}

void RunesModel::Restore(uint32_t savedState, const std::vector<uint32_t>& kinds, uint32_t savedHeld, uint32_t rune)
{
    for (std::size_t i = 0; i < ribs.size() && i < kinds.size(); ++i) {
        if (kinds[i] == 0)
            EraseRib(uint32_t(i));
        else
            DrawRib(uint32_t(i), kinds[i]);
    }
    held = savedHeld;
    SetChalk(held);
    // The runes the restored strokes draw count as drawn again, each with
    // its sound. They were drawn before the game was left: the chalk of one
    // of them taken in hand since stays in hand, and its selection stays.
    selected = kNoRune;
    CheckRunes();
    selected = rune;
    state = savedState;
    // The hand is as it was left: the chalk or the rag in hand, drawn
    // where the pointer is from the first frame, the pointer hidden behind
    // it. The last dot clicked is not kept: no stroke hangs from the chalk.
    currentDot = -1;
    band.visible = false;
    // A restored state 6 keeps its chalk hidden, so ReturnChalkHome has nothing to move, and Frame
    // still reports the completion if it is due.
    chalk.visible = glow.visible = eraser.visible = false;
    cursorVisible = true;
    cursorKey = "default";
    if (state == 2 && held != 0) {
        chalk.visible = true;
        cursorVisible = false;
    } else if (state == 3) {
        // A chalk on its way back to its place when the game was left is
        // there: its flight ends at once, as it would have.
        state = 0;
        held = 0;
    } else if (state == 5) {
        eraser.visible = true;
        cursorVisible = false;
    }
    // The rune pictures and their glows stand as the restored strokes and
    // hand leave them, from the first frame: they fade only as play
    // changes them.
    for (uint32_t r = 0; r < kRuneCount; ++r) {
        const RuneDef& def = kRunes[r];
        for (uint32_t picture : {def.picture1, def.picture2}) {
            // This has to come after CheckRunes and after state 3 has emptied the hand, since it
            // reads both the drawn flags and the held kind.
            runeAlpha[picture - 1] = def.kind == held || runes[r].drawn ? 1.0f : 0.0f;
            glowAlpha[picture - 1] = runes[r].drawn ? 1.0f : 0.0f;
        }
    }
}

void WriteRunesState(MiniGameCommon::StateWriter& writer, const RunesModel& model)
{
    for (int32_t value : model.SavedValues())
        writer.WriteInt32(value);
}

bool ReadRunesState(MiniGameCommon::StateReader& reader, RunesModel& model)
{
    const uint32_t state = reader.ReadUInt32();
    const uint32_t count = reader.ReadCount(4);
    std::vector<uint32_t> kinds(count);
    for (uint32_t& kind : kinds)
        kind = reader.ReadUInt32();
    const uint32_t held = reader.ReadUInt32();
    const uint32_t rune = reader.ReadUInt32();
    // The values are checked before the model is touched, so a refused save leaves it as it was.
    // kNoRune lies outside the rune range and needs its own exception.
    if (state > 7 || held > 3 || (rune >= kRuneCount && rune != kNoRune) ||
        std::any_of(kinds.begin(), kinds.end(), [](uint32_t k) { return k > 3; }))
        throw MiniGameCommon::StateReadError();
    model.Restore(state, kinds, held, rune);
    return state == 4;
}

} // namespace TheGame::RunesOnTheFloorMinigame
