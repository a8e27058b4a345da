/*
 * Records collected puzzle entries in a CollectorState and converts them to and from a list of
 * flags. Script numbers count from 1 and are checked in AddByNumber, which passes a zero-based
 * index on to Add.
 */
#include "game/play/logic/ExtrasPuzzleCollection.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace TheGame {

bool ExtrasPuzzleCollection::AddByNumber(const std::string& number)
{
    int32_t value = 0;
    const char* end = number.data() + number.size();
    const auto [ptr, error] = std::from_chars(number.data(), end, value);
    // The whole text must be the number: "45" collects entry 44, while "", "+4", "12a", "0" and
    // "46" are refused, as is a value too large for the type.
    if (error != std::errc() || ptr != end || value < 1 || value > Size) {
        VelkorEngine::LogErrorW(L"Extras puzzle: '" + VelkorEngine::ToWide(number) +
                                L"' is not a number from 1 to 45");
        return false;
    }
    Add(value - 1);
    return true;
}

void ExtrasPuzzleCollection::Add(int32_t index)
{
    // A negative index would turn into a huge one in the cast to size_t.
    if (index >= 0)
        state.Collect(static_cast<std::size_t>(index));
}

void ExtrasPuzzleCollection::AddAll()
{
    for (int32_t i = 0; i < Size; ++i)
        Add(i);
}

std::size_t ExtrasPuzzleCollection::Count() const
{
    return static_cast<std::size_t>(
        std::count_if(state.pieces.begin(), state.pieces.end(), [](uint32_t entry) { return entry != 0; }));
}

void ExtrasPuzzleCollection::Load(const std::vector<uint8_t>& flags)
{
    state.pieces.clear();
    if (flags.size() != static_cast<std::size_t>(Size))
        return;
    state.pieces.assign(flags.begin(), flags.end());
}

std::vector<uint8_t> ExtrasPuzzleCollection::Save() const
{
    // The list has its full length from the start, so even an empty collection saves as Size
    // flags, the only length Load accepts.
    std::vector<uint8_t> flags(static_cast<std::size_t>(Size), 0);
    for (int32_t i = 0; i < Size; ++i)
        flags[static_cast<std::size_t>(i)] = Has(i) ? 1 : 0;
    return flags;
}

} // namespace TheGame
