/*
 * Loads the map's point graph and runs the chip puzzle on it one frame at a time. Frame is the
 * driver: state 0 waits for a press on a chip, state 1 for a press on the map, and state 2 moves
 * the chosen chip. MapClick leaves a list of points in route, MoveStep uses it up over later
 * frames, and Arrival decides between completion and a return to state 1. A chip's current point
 * changes only when a segment ends, so segmentTime above kRestLimit marks a chip standing between
 * points. Once the game is completed, Frame only runs fades or the skip animation.
 */
#include "game/minigames/galley/GalleyModel.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/xml/XMLNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace TheGame::GalleyMinigame {

// The row order is the chip index used for hover flags, saved records and path pictures, so
// reordering rows changes what old saves mean. Some starts are other chips' homes: "base" starts
// on 20, the home of "hut", so it has to leave before "hut" can finish.
const std::array<ChipDef, kChipCount> kChips = {{
    {"base", 20, 1},
    {"aircraft", 30, 15},
    {"volcano", 15, 46},
    {"hut", 46, 20},
    {"beach", 1, 30},
}};

namespace {

[[noreturn]] void Bad(const std::wstring& file, const std::wstring& what)
{
    VelkorEngine::RaiseFatal(L"Bad galley data in file '" + file + L"': " + what);
}

// A whole decimal number without sign; false for anything else.
bool ParseDecimal(const std::string& text, uint32_t& out)
{
    // Nine digits at most keep the value under 1,000,000,000, so the uint32_t sum below cannot
    // overflow. On failure out keeps its old value.
    if (text.empty() || text.size() > 9)
        return false;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint32_t(c - '0');
    }
    out = value;
    return true;
}

float Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
Vec2 Sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 Add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 Scale(Vec2 a, float s) { return {a.x * s, a.y * s}; }

float Approach(float alpha, float delta) { return std::clamp(alpha + delta, 0.0f, 1.0f); }

void SortUnique(std::vector<int32_t>& list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

bool Contains(const std::vector<int32_t>& sorted, int32_t value)
{
    return std::binary_search(sorted.begin(), sorted.end(), value);
}

} // namespace

// Points and paths are read in two passes, so a path may stand before its points in the file and
// still be checked against the full point count.
GalleyData ReadGalleyData(const GameTools::XMLNode<char>* root, const std::wstring& file)
{
    GalleyData data;
    if (root) {
        for (const auto* child : root->GetChildren()) {
            const char* name = child->GetName();
            if (!name || std::strcmp(name, "point") != 0)
                continue;
            Point point;
            const char* id = child->GetAttribute("id");
            if (!id || !ParseDecimal(id, point.id))
                Bad(file, L"a point without a decimal id");
            int32_t pos[2] = {0, 0};
            GameTools::XMLNode<char>::ReadInt2Attribute(child, "pos", pos);
            point.x = pos[0];
            point.y = pos[1];
            // An id must equal its place in the list, because the rest of the model uses point
            // numbers directly as indices into points and adjacency.
            if (point.id != data.points.size())
                Bad(file, L"point " + std::to_wstring(data.points.size()) + L" has the id " +
                              std::to_wstring(point.id));
            data.points.push_back(point);
        }
        for (const auto* child : root->GetChildren()) {
            const char* name = child->GetName();
            if (!name || std::strcmp(name, "path") != 0)
                continue;
            std::string list;
            GameTools::XMLNode<char>::ReadStringAttribute(child, "points", list);
            std::vector<std::string> parts;
            VelkorEngine::Split(' ', list, parts);
            std::vector<uint32_t> path;
            for (const std::string& part : parts) {
                uint32_t number = 0;
                if (!ParseDecimal(part, number) || number >= data.points.size())
                    Bad(file, L"a path names the point '" + VelkorEngine::ToWide(part) + L"'");
                path.push_back(number);
            }
            if (path.empty())
                Bad(file, L"a path without points");
            data.paths.push_back(std::move(path));
        }
    }
    // The chip table reaches point 46 and PointPos does no range check, so a shorter list has to
    // stop here, before a model is built from it.
    if (data.points.size() < kMinimumPoints)
        Bad(file, std::to_wstring(data.points.size()) + L" points, at least " + std::to_wstring(kMinimumPoints) +
                      L" needed");
    return data;
}

GalleyModel::GalleyModel(GalleyData data) : points(std::move(data.points))
{
    count = uint32_t(points.size());
    // A flat count by count table, read as row a, column b by Linked. One factor is widened first
    // so the product is not computed in 32 bits.
    adjacency.assign(std::size_t(count) * count, false);
    // Only neighbours in a path are linked, in both directions: a path "3 4 7" links 3 with 4 and
    // 4 with 7, but not 3 with 7. A path of one point links nothing.
    for (const auto& path : data.paths)
        for (std::size_t i = 1; i < path.size(); ++i) {
            adjacency[std::size_t(path[i - 1]) * count + path[i]] = true;
            adjacency[std::size_t(path[i]) * count + path[i - 1]] = true;
        }
    for (int i = 0; i < kChipCount; ++i) {
        Chip& chip = chips[i];
        chip.home = kChips[i].home;
        chip.current = kChips[i].start;
        chip.position = PointPos(chip.current);
    }
}

int32_t GalleyModel::NearestPoint(Vec2 cursor) const
{
    const int32_t cx = int32_t(cursor.x - kCursorOffset);
    const int32_t cy = int32_t(cursor.y - kCursorOffset);
    int32_t best = 0;
    int64_t bestDistance = -1;
    for (uint32_t i = 0; i < count; ++i) {
        const double dx = double(points[i].x) - cx;
        const double dy = double(points[i].y) - cy;
        // Distances are cut to whole units before comparing, so 10.2 and 10.9 tie at 10 and the
        // lower point number wins, even if the other is slightly nearer.
        const int64_t distance = int64_t(std::sqrt(dx * dx + dy * dy));
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = int32_t(i);
        }
    }
    return best;
}

// Called on each moving frame; the flag lets only the first call emit the start sound, and
// StopLoop emits a stop only for a loop that was started.
void GalleyModel::StartLoop(FrameOutput& out)
{
    if (!moveLoopPlaying) {
        moveLoopPlaying = true;
        out.sounds.push_back(Sound::MoveLoopStart);
    }
}

void GalleyModel::StopLoop(FrameOutput& out)
{
    if (moveLoopPlaying) {
        moveLoopPlaying = false;
        out.sounds.push_back(Sound::MoveLoopStop);
    }
}

FrameOutput GalleyModel::Frame(const FrameInput& in)
{
    FrameOutput out;
    // A skipped game is also completed, so this test has to come before the one for completion by
    // play.
    if (in.completed && in.skipped) {
        SkipAnimation(in.dt);
        out.addElapsed = true;
        return out;
    }
    if (!in.completed) {
        out.activate = true;
    } else {
        for (float& alpha : pathLayerAlpha)
            alpha = Approach(alpha, 1.5f * in.dt);
        // The chip whose arrival completed the game shows it is home as the
        // others do, and no chip stays chosen.
        for (int i = 0; i < kChipCount; ++i) {
            Chip& chip = chips[i];
            if (AtHome(chip)) {
                chip.endAlpha = Approach(chip.endAlpha, in.dt);
                pathPictureAlpha[i] = Approach(pathPictureAlpha[i], in.dt);
            }
            chip.highlightAlpha = Approach(chip.highlightAlpha, -1.5f * in.dt);
        }
        return out;
    }
    // The fades run before input is handled, so a press in SelectChip has the last word on the
    // highlights of this frame.
    Fades(in);
    // Cursor.
    bool anyHovered = std::any_of(in.chipHovered.begin(), in.chipHovered.end(), [](bool b) { return b; });
    // With a chip chosen, the click mask also shows the finger, since a press there can send the
    // chip. The back area overrides both.
    out.cursor = anyHovered || (in.clickMaskHovered && selected >= 0) ? "finger" : "default";
    if (in.goBackHovered)
        out.cursor = "arrow_back";

    if (state == 0) {
        SelectChip(in, out);
        return out;
    }
    if (state == 2) {
        MoveStep(in, out);
        return out;
    }
    // Elapsed time grows here only while a chip is chosen and the press, if there is one, led to
    // nothing; the returns above for states 0 and 2 leave it unchanged.
    if (!MapClick(in, out))
        out.addElapsed = true;
    return out;
}

void GalleyModel::Fades(const FrameInput& in)
{
    for (int i = 0; i < kChipCount; ++i) {
        // A chip leaving home fades out from its first step, although its current point is still
        // home, because AtHome also requires segmentTime near zero. A full fade takes one second.
        const float delta = AtHome(chips[i]) ? in.dt : -in.dt;
        chips[i].endAlpha = Approach(chips[i].endAlpha, delta);
        pathPictureAlpha[i] = Approach(pathPictureAlpha[i], delta);
    }
    for (int i = 0; i < kChipCount; ++i) {
        Chip& chip = chips[i];
        const bool isSelected = selected == i;
        // Selection and hover add up: a chip with both brightens by 3 per second, with one of them
        // by 1.5, and with neither it dims by 1.5.
        if (isSelected)
            chip.highlightAlpha = Approach(chip.highlightAlpha, 1.5f * in.dt);
        if (in.chipHovered[i])
            chip.highlightAlpha = Approach(chip.highlightAlpha, 1.5f * in.dt);
        else if (!isSelected)
            chip.highlightAlpha = Approach(chip.highlightAlpha, -1.5f * in.dt);
    }
}

// Serves both the first choice in state 0 and a change of chip in state 1. With several chips
// hovered the lowest index wins. A press that hits none clears all highlights but keeps the
// current selection.
bool GalleyModel::SelectChip(const FrameInput& in, FrameOutput& out)
{
    if (!in.pressed)
        return false;
    for (int i = 0; i < kChipCount; ++i) {
        chips[i].highlightAlpha = 0.0f;
        if (in.chipHovered[i]) {
            selected = i;
            chips[i].highlightAlpha = 1.0f;
            out.sounds.push_back(Sound::SelectChip);
            state = 1;
            return true;
        }
    }
    return false;
}

// Sends a chip that stopped between points back to its current point. segmentTime is restarted
// because from here on it measures the way back, not the interrupted segment.
void GalleyModel::StartBackMove()
{
    Chip& chip = chips[selected];
    backMove = true;
    backFrom = chip.position;
    backTo = PointPos(chip.current);
    chip.segmentTime = 0.0f;
}

// Returns whether the frame ended in a selection, a reset click or a
// routing (the elapsed time does not grow then).
bool GalleyModel::MapClick(const FrameInput& in, FrameOutput& out)
{
    if (!in.pressed || selected < 0 || !route.empty())
        return false;
    // The reset click is swallowed here, otherwise the same press would also be taken as a
    // destination on the map.
    if (in.resetClicked)
        return true;
    if (SelectChip(in, out))
        return true;
    Chip& chip = chips[selected];
    const int32_t p = NearestPoint(in.cursor);
    // Clicking the point the chip belongs to needs no route. State 2 is entered anyway: MoveStep
    // plays the back move if one was started, then Arrival returns to state 1.
    if (p == chip.current) {
        if (chip.segmentTime > kRestLimit)
            StartBackMove();
        state = 2;
        return true;
    }
    target = int32_t(points[p].id);
    // Built on the first routed click and then kept, as the graph does not change after
    // construction. A link is met once from either end, as (3,4) both times, so duplicates are
    // removed.
    if (edges.empty()) {
        for (uint32_t i = 0; i < count; ++i)
            for (uint32_t j = 0; j < count; ++j)
                if (i != j && Linked(i, j))
                    edges.emplace_back(int32_t(std::min(i, j)), int32_t(std::max(i, j)));
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    }
    ComputeBlocked();
    // The first search goes round points near other chips. If that fails, the second ignores them,
    // so the chip still sets off and MoveStep stops it at the collision.
    if (!Search(true))
        Search(false);
    const bool found = !route.empty();
    blocked.clear();
    // Routes start at the current point, so a chip standing between points first returns there;
    // MoveStep finishes the back move before it touches the route. Without a route the chip stays
    // where it is.
    if (chip.segmentTime > kRestLimit && found)
        StartBackMove();
    state = 2;
    return true;
}

// Points that other chips stand on or close to. The projection length is
// measured along the unnormalised edge, as the stored routes were made with.
void GalleyModel::ComputeBlocked()
{
    blocked.clear();
    for (const auto& [lower, higher] : edges) {
        const Vec2 b = PointPos(lower);
        const Vec2 a = PointPos(higher);
        const float edgeLength = Length(Sub(a, b));
        // Two points at the same place would make the division below a division by zero.
        if (edgeLength <= 0.0f)
            continue;
        for (int c = 0; c < kChipCount; ++c) {
            if (c == selected)
                continue;
            const Vec2 p = chips[c].position;
            const Vec2 ab = Sub(a, b);
            const Vec2 pb = Sub(p, b);
            // t is a length in map units, not a fraction of the edge. For b (0,0), a (100,0) and a
            // chip at (40,0), t is 40, so the distance to a is taken: 60, within kCollision, and
            // the higher point is blocked.
            const float t = (ab.x * pb.x + ab.y * pb.y) / edgeLength;
            float m;
            if (t < 0.0f)
                m = -Length(pb);
            else if (t > 1.0f)
                m = Length(Sub(p, a));
            else
                m = Length(Sub(p, Add(b, Scale(pb, t))));
            // The sign of m carries the end: it is negative when the chip lies behind b. With the
            // same edge and a chip at (-30,0), m is -30 and the lower point is blocked.
            if (std::fabs(m) <= kCollision)
                blocked.push_back(m <= 0.0f ? lower : higher);
        }
    }
    SortUnique(blocked);
}

// Breadth first from the selected chip's point; each point is reached from
// the lowest-numbered point of the pass before, so among the shortest
// routes the one through lower numbers wins.
bool GalleyModel::Search(bool avoidBlocked)
{
    if (!route.empty() || selected < 0)
        return false;
    const int32_t start = chips[selected].current;
    // visited must stay sorted, since Contains is a binary search; that is why it is sorted again
    // after each pass. reached is unsorted during a pass and is searched linearly instead.
    visited.assign(1, start);
    reached.clear();
    reachedFrom.clear();
    bool found = false;
    for (;;) {
        reached.clear();
        for (int32_t v : visited) {
            for (uint32_t i = 0; i < count; ++i) {
                if (!Linked(uint32_t(v), i))
                    continue;
                const int32_t point = int32_t(i);
                // A point enters reached once and is recorded under one source only, so the walk
                // back from the target finds a single predecessor. A blocked target is never
                // reached when avoidBlocked is set.
                if (Contains(visited, point) ||
                    std::find(reached.begin(), reached.end(), point) != reached.end() ||
                    (avoidBlocked && Contains(blocked, point)))
                    continue;
                reached.push_back(point);
                reachedFrom[v].push_back(point);
            }
        }
        for (auto& [key, list] : reachedFrom)
            SortUnique(list);
        SortUnique(reached);
        if (Contains(reached, target)) {
            found = true;
            break;
        }
        // An empty pass means the target cannot be reached from here; without this exit the loop
        // would repeat the same pass forever.
        if (reached.empty())
            break;
        if (visited.size() >= count)
            break;
        visited.insert(visited.end(), reached.begin(), reached.end());
        SortUnique(visited);
    }
    if (!found)
        return false;
    std::vector<int32_t> backwards;
    int32_t point = target;
    // Follows the sources from target to start. For a way 1, 2, 5 it collects 5, 2, and the
    // reversal gives the route 2, 5: the start is left out and the target comes last.
    while (point != start) {
        backwards.push_back(point);
        int32_t from = -1;
        for (const auto& [key, list] : reachedFrom)
            if (Contains(list, point)) {
                from = key;
                break;
            }
        if (from < 0 || backwards.size() > count)
            return false;
        point = from;
    }
    route.assign(backwards.rbegin(), backwards.rend());
    return true;
}

void GalleyModel::MoveStep(const FrameInput& in, FrameOutput& out)
{
    if (selected < 0) {
        state = 0;
        return;
    }
    Chip& chip = chips[selected];
    // Travel time is distance over kSpeed, so 280 units take half a second. The frame that ends
    // the back move returns; the next one begins the route or, if there is none, goes to Arrival.
    if (backMove) {
        chip.segmentTime += in.dt;
        const float d = Length(Sub(backTo, backFrom)) / kSpeed;
        if (d >= chip.segmentTime && d > 0.0f) {
            chip.position = Add(backFrom, Scale(Sub(backTo, backFrom), chip.segmentTime / d));
            StartLoop(out);
        } else {
            chip.segmentTime = 0.0f;
            backMove = false;
        }
        return;
    }
    if (!route.empty()) {
        const int32_t n = route.front();
        // Recorded once, while it is still zero; later moves leave it alone and it is saved with
        // the chip.
        if (chip.firstHeading == 0)
            chip.firstHeading = int32_t(points[n].id);
        chip.segmentTime += in.dt;
        const Vec2 from = PointPos(chip.current);
        const Vec2 to = PointPos(n);
        const float dx = float(points[n].x - points[chip.current].x);
        const float dy = float(points[n].y - points[chip.current].y);
        // The length is cut to a whole number before the division: an offset of 100 by 100 counts
        // as 141, not 141.42, which gives about 0.252 seconds.
        const float d = float(int64_t(std::sqrt(double(dx) * dx + double(dy) * dy))) / kSpeed;
        if (d >= chip.segmentTime && d > 0.0f) {
            const Vec2 next = Add(from, Scale(Sub(to, from), chip.segmentTime / d));
            for (int c = 0; c < kChipCount; ++c) {
                if (c == selected || Length(Sub(chips[c].position, next)) >= kCollision)
                    continue;
                // The step is taken back so the chip halts at its last free position. segmentTime
                // is kept, which tells the next MapClick that a back move is due; a chip stopped
                // on its very first step ends at zero and counts as resting. With the route
                // cleared, the next frame reaches Arrival.
                chip.segmentTime -= in.dt;
                chip.position = Add(from, Scale(Sub(to, from), chip.segmentTime / d));
                StopLoop(out);
                route.clear();
                return;
            }
            StartLoop(out);
            chip.position = next;
            return;
        }
        // Time left over from the finished segment is dropped, and the next segment starts from
        // zero in the following frame. Only the last point goes on to the snap and Arrival below.
        route.erase(route.begin());
        chip.segmentTime = 0.0f;
        chip.current = int32_t(points[n].id);
        if (!route.empty())
            return;
        chip.position = PointPos(target);
        StopLoop(out);
        chip.current = int32_t(points[target].id);
    }
    Arrival(out);
}

void GalleyModel::Arrival(FrameOutput& out)
{
    // A move that ends without reaching a point (a back move, a collision)
    // must not leave the loop sound running.
    StopLoop(out);
    bool all = true;
    for (Chip& chip : chips) {
        chip.endVisible = AtHome(chip);
        all = all && chip.endVisible;
    }
    // The selection is kept, so in state 1 the same chip can be sent on without choosing it again.
    if (all)
        out.complete = true;
    else
        state = 1;
}

void GalleyModel::SkipAnimation(float dt)
{
    skipTime += dt;
    switch (skipPhase) {
    case 0:
        // The pictures have faded out by the time a second has passed, so the jump to the home
        // points is not seen. Phase 1 fades them in again and phase 2 brings in the path layers.
        for (Chip& chip : chips) {
            chip.pictureAlpha = Approach(chip.pictureAlpha, -dt);
            chip.highlightAlpha = Approach(chip.highlightAlpha, -dt);
        }
        if (skipTime > 1.0f) {
            for (Chip& chip : chips) {
                chip.highlightAlpha = 0.0f;
                chip.endAlpha = 1.0f;
                chip.position = PointPos(chip.home);
            }
            skipTime = 0.0f;
            skipPhase = 1;
        }
        break;
    case 1:
        for (Chip& chip : chips)
            chip.pictureAlpha = Approach(chip.pictureAlpha, dt);
        if (skipTime > 1.0f) {
            skipTime = 0.0f;
            skipPhase = 2;
        }
        break;
    case 2:
        for (float& alpha : pathLayerAlpha)
            alpha = Approach(alpha, 1.5f * dt);
        if (skipTime > 1.0f) {
            skipTime = 0.0f;
            skipPhase = 3;
        }
        break;
    default:
        break;
    }
}

// Ending in phase 3 matters: SkipAnimation does nothing there, so later frames leave this picture
// alone instead of replaying the fade.
void GalleyModel::ShowSkipFinish()
{
    for (Chip& chip : chips) {
        chip.pictureAlpha = 1.0f;
        chip.highlightAlpha = 0.0f;
        chip.endAlpha = 1.0f;
        chip.position = PointPos(chip.home);
    }
    for (float& alpha : pathLayerAlpha)
        alpha = 1.0f;
    skipTime = 0.0f;
    skipPhase = 3;
}

// Positions are not touched, so the chips must already stand at home, for example from loaded
// records.
void GalleyModel::ShowSolvedFinish()
{
    for (int i = 0; i < kChipCount; ++i) {
        Chip& chip = chips[i];
        chip.highlightAlpha = 0.0f;
        chip.endVisible = AtHome(chip);
        if (chip.endVisible) {
            chip.endAlpha = 1.0f;
            pathPictureAlpha[i] = 1.0f;
        }
    }
    for (float& alpha : pathLayerAlpha)
        alpha = 1.0f;
}

// Sets at once the end values that Fades would otherwise reach over about a second.
void GalleyModel::ShowSettled()
{
    for (int i = 0; i < kChipCount; ++i) {
        Chip& chip = chips[i];
        const bool home = AtHome(chip);
        chip.highlightAlpha = 0.0f;
        chip.endVisible = home;
        chip.endAlpha = home ? 1.0f : 0.0f;
        pathPictureAlpha[i] = home ? 1.0f : 0.0f;
    }
}

// Position and segmentTime are stored as well as the point, so a chip stopped between points comes
// back there. The selection and the route are not stored.
std::vector<ChipRecord> GalleyModel::SaveRecords() const
{
    std::vector<ChipRecord> records;
    for (const Chip& chip : chips)
        records.push_back({chip.current, chip.firstHeading, chip.segmentTime, chip.position.x, chip.position.y});
    return records;
}

bool GalleyModel::LoadRecords(const std::vector<ChipRecord>& records)
{
    const std::size_t n = std::min<std::size_t>(records.size(), kChipCount);
    // All records are checked before the first one is applied, so a refusal leaves the model
    // unchanged. Point numbers are used as indices without further checks, and a NaN would spread
    // through the position arithmetic.
    for (std::size_t i = 0; i < n; ++i)
        if (records[i].current < 0 || uint32_t(records[i].current) >= count ||
            !std::isfinite(records[i].segmentTime) || !std::isfinite(records[i].x) || !std::isfinite(records[i].y))
            return false;
    for (std::size_t i = 0; i < n; ++i) {
        Chip& chip = chips[i];
        chip.segmentTime = records[i].segmentTime;
        chip.current = records[i].current;
        chip.firstHeading = records[i].firstHeading;
        chip.position = {records[i].x, records[i].y};
    }
    // Play resumes with no chip chosen, even when the record list is empty.
    selected = -1;
    state = 0;
    route.clear();
    backMove = false;
    return true;
}

} // namespace TheGame::GalleyMinigame
