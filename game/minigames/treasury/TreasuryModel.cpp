/*
 * Holds the rules of the puzzle without touching a sprite: caps joined by chains are dragged until
 * no two chains cross. ReadConfig turns the XML into a Config, from which the constructor builds
 * caps and links. Refresh then takes one step per call through waiting, dragging, the put-down
 * pause and closing, or through the skip's movement into closing, and reports what the caller has
 * to carry out in a FrameOutput. MarkCrossings opens each step and yields both the chains' glow
 * and whether the puzzle is solved. It measures between centres, so the caps' half sizes must be
 * filled in beforehand.
 */
#include "game/minigames/treasury/TreasuryModel.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"

#include <algorithm>
#include <cmath>

namespace TheGame::TreasuryMinigame {

namespace {

using Node = GameTools::XMLNode<char>;

const Node& RequireChild(const Node& root, const std::string& name, const std::wstring& fileName)
{
    const Node* child = root.GetChild(name.c_str());
    if (!child)
        VelkorEngine::RaiseFatal(L"Treasury configuration '" + fileName + L"' has no element '" +
                                 VelkorEngine::ToWide(name) + L"'!");
    return *child;
}

// A missing or negative number counts as zero, so the loops over it simply do not run.
uint32_t ReadCount(const Node& root, const char* attribute)
{
    const char* value = root.GetAttribute(attribute);
    int32_t count = value ? VelkorEngine::AtoI(value) : 0;
    return count > 0 ? uint32_t(count) : 0;
}

// Coordinates are read as whole numbers; without the attribute the point is (0, 0).
Vec2 ReadPoint(const Node& node, const char* attribute)
{
    int32_t xy[2] = {0, 0};
    if (const char* value = node.GetAttribute(attribute))
        GameTools::ParseInts(value, xy, 2);
    return Vec2{float(xy[0]), float(xy[1])};
}

// The sign tells on which side of the line p-q the point r lies, and zero means on it. For p (0,
// 0) and q (10, 0), r (5, 3) gives 30 and r (5, -3) gives -30.
float Cross(Vec2 p, Vec2 q, Vec2 r)
{
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
}

// Left squared to save the root, so callers compare it with squared limits.
float DistanceSquared(Vec2 a, Vec2 b)
{
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

// Expects elements cap0, cap1 and so on up to the stated number, and link0 onwards likewise; a gap
// in either row is fatal.
Config ReadConfig(const Node& root, const std::wstring& fileName)
{
    Config config;
    uint32_t caps = ReadCount(root, "caps_number");
    for (uint32_t i = 0; i < caps; ++i) {
        const Node& cap = RequireChild(root, "cap" + std::to_string(i), fileName);
        config.caps.push_back(CapConfig{ReadPoint(cap, "position"), ReadPoint(cap, "final")});
    }
    uint32_t links = ReadCount(root, "links_number");
    for (uint32_t j = 0; j < links; ++j) {
        const Node& link = RequireChild(root, "link" + std::to_string(j), fileName);
        int32_t ab[2] = {0, 0};
        if (const char* value = link.GetAttribute("caps"))
            GameTools::ParseInts(value, ab, 2);
        // Centre indexes caps unchecked, so a bad number must stop here. With five caps 0 to 4 are
        // accepted; -1 and 5 are fatal.
        if (ab[0] < 0 || ab[1] < 0 || uint32_t(ab[0]) >= caps || uint32_t(ab[1]) >= caps)
            VelkorEngine::RaiseFatal(L"Treasury configuration '" + fileName + L"': link" + std::to_wstring(j) +
                                     L" joins caps " + std::to_wstring(ab[0]) + L" and " + std::to_wstring(ab[1]) +
                                     L", but there are " + std::to_wstring(caps) + L" caps!");
        config.links.push_back(LinkConfig{uint32_t(ab[0]), uint32_t(ab[1])});
    }
    return config;
}

const char* StateName(uint32_t state)
{
    switch (state) {
    case StateWaiting: return "waiting";
    case StateDragging: return "dragging";
    case StatePutDown: return "put_down";
    case StateSkipMovement: return "skip_movement";
    case StateClosing: return "closing";
    default: return "???";
    }
}

// Caps begin at their start positions; their sizes are not in the configuration. Links are checked
// again, since a Config need not come from ReadConfig, and one that names no existing cap is
// dropped.
TreasuryModel::TreasuryModel(const Config& config)
{
    for (const CapConfig& cap : config.caps) {
        CapModel model;
        model.position = cap.start;
        model.final = cap.final;
        caps.push_back(model);
    }
    for (const LinkConfig& link : config.links) {
        if (link.a < caps.size() && link.b < caps.size())
            links.push_back(LinkModel{link.a, link.b, false});
    }
}

Vec2 TreasuryModel::Centre(uint32_t cap) const
{
    const CapModel& c = caps[cap];
    return Vec2{c.position.x + c.halfSize.x, c.position.y + c.halfSize.y};
}

// Chains that share a cap always meet there, so they never count as crossing; otherwise no cap
// with two chains could ever be solved.
bool TreasuryModel::LinksCross(const LinkModel& first, const LinkModel& second) const
{
    if (first.a == second.a || first.a == second.b || first.b == second.a || first.b == second.b)
        return false;
    Vec2 a = Centre(first.a), b = Centre(first.b);
    Vec2 c = Centre(second.a), d = Centre(second.b);
    // Each pair asks whether one chain's ends lie on different sides of the other. For a (0, 0), b
    // (10, 10), c (0, 10), d (10, 0) the values are 100, -100, -100 and 100: both products are
    // negative, so the chains cross.
    const float bcd = Cross(b, c, d), acd = Cross(a, c, d), dab = Cross(d, a, b), cab = Cross(c, a, b);
    // Chains over x 0 to 10 and 20 to 30 of one level line give 20 <= 10, which is false: no
    // crossing. Sharing a single point is enough to count.
    if (bcd == 0.0f && acd == 0.0f && dab == 0.0f && cab == 0.0f) {
        // All four centres on one line: the sign test alone would call any
        // two such chains crossing; they cross only where they overlap.
        return std::max(std::min(a.x, b.x), std::min(c.x, d.x)) <= std::min(std::max(a.x, b.x), std::max(c.x, d.x)) &&
               std::max(std::min(a.y, b.y), std::min(c.y, d.y)) <= std::min(std::max(a.y, b.y), std::max(c.y, d.y));
    }
    // Zero is included, so a chain's end resting exactly on another chain counts as a crossing.
    return bcd * acd <= 0.0f && dab * cab <= 0.0f;
}

// The text is made before the assignment because it names the state being left; setting the same
// state again reports nothing.
void TreasuryModel::SetState(uint32_t next, FrameOutput& out)
{
    if (next != state)
        out.stateChanges.push_back(std::string(StateName(state)) + " -> " + StateName(next));
    state = next;
}

// Sets the state directly, as there is no FrameOutput to report to. The next Refresh finds the
// movement already under way and does not start it again, even with skipped set.
void TreasuryModel::StartSkipMovement()
{
    for (CapModel& cap : caps)
        cap.skipStart = cap.position;
    timer = 0.0f;
    state = StateSkipMovement;
}

void TreasuryModel::ShowSkipFinish()
{
    for (CapModel& cap : caps) {
        cap.skipStart = cap.final;
        cap.position = cap.final;
    }
    // The glow is worked out anew from the final positions before the ending is shown.
    MarkCrossings();
    ShowSolvedFinish();
}

void TreasuryModel::ShowSolvedFinish()
{
    for (CapModel& cap : caps) {
        cap.highlightAlpha = 1.0f;
        cap.selectAlpha = 1.0f;
    }
    dragged = -1;
    // With the timer already at the end of the fade, the next step goes straight to the finished
    // branch instead of fading again.
    timer = kClosingFade;
    state = StateClosing;
}

// A shorter list leaves the remaining caps where they are and surplus entries are ignored; the
// glow is then brought up to date.
void TreasuryModel::SetPositions(const std::vector<Vec2>& positions)
{
    for (std::size_t i = 0; i < caps.size() && i < positions.size(); ++i)
        caps[i].position = positions[i];
    MarkCrossings();
}

// Tests each chain against the others until the first crossing, so both chains of a crossing pair
// glow. If only chains 0 and 2 of three cross, those two glow and the result is false. Without
// chains the result is true.
bool TreasuryModel::MarkCrossings()
{
    bool clear = true;
    for (std::size_t i = 0; i < links.size(); ++i) {
        bool crosses = false;
        for (std::size_t j = 0; j < links.size() && !crosses; ++j)
            crosses = i != j && LinksCross(links[i], links[j]);
        links[i].glowing = crosses;
        clear = clear && !crosses;
    }
    return clear;
}

std::vector<Vec2> TreasuryModel::Positions() const
{
    std::vector<Vec2> positions;
    for (const CapModel& cap : caps)
        positions.push_back(cap.position);
    return positions;
}

// Runs the step of the state it finds on entry, after a possible change to the skip's movement; a
// state set inside the step takes effect with the next call.
FrameOutput TreasuryModel::Refresh(const FrameInput& in)
{
    FrameOutput out;
    const float dt = in.frameTime;
    auto hovered = [&](std::size_t i) { return i < in.capHovered.size() && in.capHovered[i]; };

    out.interactive = !in.goBackHovered;

    // Seen from the positions the last step left, so during a drag the glow follows one frame
    // behind. In the put-down pause nothing moves, and the answer fits the board.
    const bool clear = MarkCrossings();

    // Applies only to states before the movement, so a skip neither restarts it nor disturbs the
    // closing. A cap in the hand starts from where it is.
    if (in.skipped && state < StateSkipMovement) {
        for (CapModel& cap : caps)
            cap.skipStart = cap.position;
        timer = 0.0f;
        SetState(StateSkipMovement, out);
    }

    bool anyHovered = false;
    // Kept because SetState may change the state before the elapsed time is decided at the end.
    const uint32_t stepped = state;
    switch (state) {
    case StateWaiting: {
        out.allowCloseChanged = true;
        out.allowClose = true;
        dragged = -1;
        // Every hovered cap is highlighted, but the last one in order is taken: with caps 2 and 5
        // both under the cursor, dragged becomes 5.
        for (std::size_t i = 0; i < caps.size(); ++i) {
            caps[i].selectAlpha = 0.0f;
            caps[i].highlightAlpha = hovered(i) ? 1.0f : 0.0f;
            if (hovered(i))
                dragged = int32_t(i);
        }
        anyHovered = dragged >= 0;
        if (dragged >= 0) {
            out.cursorKey = "finger";
            // Asks whether the button is held, not newly pressed, so sliding onto a cap with the
            // button down also picks it up.
            if (in.held) {
                CapModel& cap = caps[std::size_t(dragged)];
                cap.selectAlpha = 1.0f;
                Vec2 absolute = std::size_t(dragged) < in.capAbsolute.size() ? in.capAbsolute[std::size_t(dragged)]
                                                                             : Vec2{};
                // Keeps the cap from jumping to the cursor. Cap at (300, 200) and cursor at (310,
                // 215) give (-10, -15); with the holder at (100, 50) the dragging step gets local
                // (210, 165), if no limit cuts it, and puts the cap at (200, 150) inside the
                // holder.
                grabOffset = Vec2{absolute.x - in.cursor.x, absolute.y - in.cursor.y};
                out.sounds.push_back("sounds/mini_games/treasury/cap_get");
                timer = 0.0f;
                SetState(StateDragging, out);
            }
        } else {
            out.cursorKey = "default";
            dragged = -1;
        }
        break;
    }
    case StateDragging: {
        out.allowCloseChanged = true;
        out.allowClose = false;
        if (dragged < 0 || std::size_t(dragged) >= caps.size()) {
            SetState(StateWaiting, out);
            break;
        }
        const std::size_t self = std::size_t(dragged);
        // The limits hold the cursor, not the cap, which may lie beyond them by the grab offset.
        Vec2 local{std::clamp(in.cursor.x - in.holderAbsolute.x, kHolderMinX, kHolderMaxX),
                   std::clamp(in.cursor.y - in.holderAbsolute.y, kHolderMinY, kHolderMaxY)};
        Vec2 p{grabOffset.x + local.x, grabOffset.y + local.y};
        // A hand quicker than the frames may have pressed Escape and gone on
        // over the pause menu before this frame: the cap stays where the
        // last frame drew it under the hand, and nothing of the moves made
        // over the menu reaches the board.
        if (in.paused)
            p = caps[self].position;
        // Each pass pushes the cap away from the first neighbour that is too near, then starts
        // over, since the push may bring it close to another. The number of passes bounds the work
        // when the cap is hemmed in.
        for (int pass = 0; pass < kPushPasses && !in.paused; ++pass) {
            bool pushed = false;
            for (std::size_t j = 0; j < caps.size(); ++j) {
                if (j == self)
                    continue;
                Vec2 other = caps[j].position;
                if (DistanceSquared(other, p) < kPushDistance * kPushDistance) {
                    Vec2 direction{p.x - other.x, p.y - other.y};
                    float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
                    if (length >= 0.0001f) {
                        direction.x /= length;
                        direction.y /= length;
                    }
                    p = Vec2{other.x + direction.x * kPushedTo, other.y + direction.y * kPushedTo};
                    pushed = true;
                    break;
                }
            }
            if (!pushed)
                break;
        }
        // Compared before the position is overwritten and after the pushes, so the sound follows
        // the cap's movement, not the hand's.
        bool moved = DistanceSquared(caps[self].position, p) > kMovedSquared;
        caps[self].position = p;
        if (in.held) {
            // Starts the sound again only after it has run out, so it does not pile up frame by
            // frame.
            if (moved && !in.dragSoundPlaying)
                out.sounds.push_back("sounds/mini_games/treasury/chain_move");
        } else {
            if (in.dragSoundPlaying)
                out.stopDragSound = true;
            out.sounds.push_back("sounds/mini_games/treasury/cap_put");
            // Both alphas go to zero here, and the fade of a solved game rises from there.
            for (CapModel& cap : caps) {
                cap.highlightAlpha = 0.0f;
                cap.selectAlpha = 0.0f;
            }
            timer = 0.0f;
            SetState(StatePutDown, out);
        }
        break;
    }
    case StatePutDown:
        timer += dt;
        if (timer > kPutDownPause) {
            timer = 0.0f;
            // Only a release leads here, so chains that come clear for a moment during the drag do
            // not solve the game.
            if (clear) {
                // The drag forbade closing; the solved game allows it again,
                // or the player could not leave the close-up.
                out.allowCloseChanged = true;
                out.allowClose = true;
                SetState(StateClosing, out);
                out.cursorKey = "default";
                out.completeSolved = true;
            } else {
                // The close is allowed again as the pause ends, not a frame
                // later when the waiting state first runs: a close click
                // that waited for the pause finds no gap in which the
                // refusal looks like a lasting one.
                out.allowCloseChanged = true;
                out.allowClose = true;
                SetState(StateWaiting, out);
            }
        }
        break;
    case StateSkipMovement:
        // Twice the frame time is added, so the way is done after 0.5 of it. From x 100 to 300, a
        // timer of 0.25 puts the cap at 150.
        timer += 2.0f * dt;
        if (timer < 1.0f) {
            for (CapModel& cap : caps)
                cap.position = Vec2{cap.skipStart.x + (cap.final.x - cap.skipStart.x) * timer,
                                    cap.skipStart.y + (cap.final.y - cap.skipStart.y) * timer};
        } else {
            // Set exactly, as the last frame usually overshoots 1; the timer is cleared for the
            // fade.
            for (CapModel& cap : caps)
                cap.position = cap.final;
            timer = 0.0f;
            SetState(StateClosing, out);
        }
        break;
    case StateClosing:
        out.allowCloseChanged = true;
        out.allowClose = true;
        // A skip in the middle of a drag bypasses the release branch, so the drag's sound is
        // stopped here.
        if (in.dragSoundPlaying)
            out.stopDragSound = true;
        timer += dt;
        if (timer < kClosingFade) {
            for (CapModel& cap : caps) {
                cap.highlightAlpha = std::clamp(cap.highlightAlpha + dt, 0.0f, 1.0f);
                cap.selectAlpha = std::clamp(cap.selectAlpha + dt, 0.0f, 1.0f);
            }
        } else {
            // The fade ends at full strength, however the frame times
            // added up.
            for (CapModel& cap : caps)
                cap.highlightAlpha = cap.selectAlpha = 1.0f;
            out.completeBase = true;
        }
        break;
    default:
        break;
    }

    // Time stands still only while waiting with no cap under the cursor. The frame that picks a
    // cap up counts, because a cap was hovered.
    out.countElapsed = !(stepped == StateWaiting && !anyHovered);
    return out;
}

} // namespace TheGame::TreasuryMinigame
