/*
 * Keeps the latest notes in a ring held by one function-local static. A note overwrites slot count
 * modulo Kept, and the running count tells which indices can still be read.
 */
#include "engine/core/ClickReceivers.h"

#include <array>
#include <utility>

namespace VelkorEngine {

namespace {

struct Record {
    std::array<ClickReceiver, ClickReceivers::Kept> notes;
    uint64_t count = 0;
};

Record& TheRecord()
{
    static Record record;
    return record;
}

} // namespace

void ClickReceivers::Note(const void* control, std::string name)
{
    Record& record = TheRecord();
    ClickReceiver& note = record.notes[record.count % Kept];
    note.control = control;
    note.name = std::move(name);
    ++record.count;
}

uint64_t ClickReceivers::Count() { return TheRecord().count; }

const ClickReceiver* ClickReceivers::Get(uint64_t index)
{
    const Record& record = TheRecord();
    // The first test keeps the unsigned subtraction from wrapping. After 70 notes, index 6 is 64
    // back and still kept, while index 5 is 65 back and gone.
    if (index >= record.count || record.count - index > Kept)
        return nullptr;
    return &record.notes[index % Kept];
}

} // namespace VelkorEngine
