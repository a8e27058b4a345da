/*
 * Writes and reads a flat binary record: the waiting plates in order, then two sets of ids, each
 * group led by its count. Load mirrors Save field by field, so a change to one needs the same
 * change in the other. Counts and text lengths are checked on reading, and a failed read leaves
 * nothing behind.
 */
#include "game/shell/ScoreState.h"

#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"

namespace TheGame {

// ------------------------------------------------------------------ ScoreState

namespace {

// Smallest stored sizes: a counted string is at least its count byte; a
// plate is two strings, its points and its flag.
constexpr uint32_t kMinStringBytes = 1;
constexpr uint32_t kMinPlateBytes = 1 + 4 + 1 + 1;

[[noreturn]] void RaiseFormat(VelkorEngine::FileBinary& file)
{
    throw VelkorEngine::FileError(L"Incorrect '" + file.GetPath() + L"' file format");
}

uint32_t ReadCount(VelkorEngine::FileBinary& file, uint32_t minBytesEach)
{
    // The count is compared with what remains after it, before anything is reserved or looped
    // over. The 64-bit product matters: 613566757 plates of 7 bytes would wrap to 3 in 32 bits and
    // pass.
    const uint32_t count = VelkorEngine::ReadU32(file);
    if (uint64_t(count) * minBytesEach > file.GetRemaining())
        RaiseFormat(file);
    return count;
}

std::string ReadText(VelkorEngine::FileBinary& file)
{
    std::string text = VelkorEngine::ReadCountedString(file);
    // A count of 255 without a terminator gives 255 bytes, which could not be
    // written back: such a record was never written by us.
    if (text.size() > kMaxScoreTextLength)
        RaiseFormat(file);
    return text;
}

void ReadIdSet(VelkorEngine::FileBinary& file, std::set<std::string>& out)
{
    const uint32_t count = ReadCount(file, kMinStringBytes);
    // Repeated ids in the file collapse into one entry, so the set may end up smaller than the
    // count.
    for (uint32_t i = 0; i < count; ++i)
        out.insert(ReadText(file));
}

void WriteIdSet(VelkorEngine::FileBinary& file, const std::set<std::string>& ids)
{
    VelkorEngine::WriteU32(file, uint32_t(ids.size()));
    for (const std::string& id : ids)
        VelkorEngine::WriteCountedString(file, id);
}

} // namespace

void ScoreState::Save(VelkorEngine::FileBinary& file) const
{
    VelkorEngine::WriteU32(file, uint32_t(pendingPlates.size()));
    // The points lie between the two names here, unlike the member order of PendingPlate.
    for (const PendingPlate& plate : pendingPlates) {
        VelkorEngine::WriteCountedString(file, plate.iconName);
        VelkorEngine::WriteI32(file, plate.points);
        VelkorEngine::WriteCountedString(file, plate.plateName);
        VelkorEngine::WriteU8(file, plate.addsToScore ? 1 : 0);
    }
    WriteIdSet(file, grantedPlateIds);
    WriteIdSet(file, grantedBonusIds);
}

void ScoreState::Load(VelkorEngine::FileBinary& file)
{
    Clear();
    try {
        const uint32_t plateCount = ReadCount(file, kMinPlateBytes);
        pendingPlates.reserve(plateCount);
        for (uint32_t i = 0; i < plateCount; ++i) {
            PendingPlate plate;
            plate.iconName = ReadText(file);
            plate.points = VelkorEngine::ReadI32(file);
            plate.plateName = ReadText(file);
            plate.addsToScore = VelkorEngine::ReadU8(file) != 0;
            pendingPlates.push_back(std::move(plate));
        }
        ReadIdSet(file, grantedPlateIds);
        // Bytes after the last set are left unread, so another record can follow in the same file.
        ReadIdSet(file, grantedBonusIds);
    } catch (...) {
        // Plates or ids read before the failure are dropped, then the same exception goes on to
        // the caller.
        Clear();
        throw;
    }
}

void ScoreState::Clear()
{
    pendingPlates.clear();
    grantedPlateIds.clear();
    grantedBonusIds.clear();
}

} // namespace TheGame
