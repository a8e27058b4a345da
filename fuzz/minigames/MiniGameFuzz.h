#pragma once
// The shared mini-game state fuzz target: the first input byte picks a case,
// the rest is the case's input. Each game has its case in a file of its own
// (state_<game>.cpp) and one line in the table of fuzz_minigame_state.cpp.
#include "engine/core/Helpers.h"
#include "engine/files/FileManager.h"
#include "support/LogCapture.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace minigamefuzz {

// A temporary folder with the log and the file manager published over it,
// made once per run and removed when the run ends.
struct Sandbox {
    Sandbox() : files(VelkorEngine::Utf8ToWide(folder.Path()), false)
    {
    }

    // Writes `name` below the folder (sub-folders made) and returns its
    // folder's wide path for the readers.
    std::wstring WriteFile(const std::string& name, const uint8_t* data, std::size_t size)
    {
        folder.Write(name, std::string(reinterpret_cast<const char*>(data), size));
        files.ForgetFolderCache();
        log.Clear();
        return VelkorEngine::Utf8ToWide(folder.Path());
    }

    testsupport::LogCapture log;
    testsupport::TempFolder folder;
    testsupport::PublishedValue<VelkorEngine::FileManager> files;
};

Sandbox& TheSandbox();

using Case = void (*)(const uint8_t* data, std::size_t size);

// The cases, one per game (state_<game>.cpp).
void StateCommon(const uint8_t* data, std::size_t size);
void StateMahjong(const uint8_t* data, std::size_t size);
void StateJigsaw(const uint8_t* data, std::size_t size);
void StateColorMap(const uint8_t* data, std::size_t size);
void StateAlchemistRitual(const uint8_t* data, std::size_t size);
void StateBonfire(const uint8_t* data, std::size_t size);
void StateCircuit(const uint8_t* data, std::size_t size);
void StateColonyOfAnts(const uint8_t* data, std::size_t size);
void StateElementsBarrier(const uint8_t* data, std::size_t size);
void StateTreasury(const uint8_t* data, std::size_t size);
void StateWeaponCabinet(const uint8_t* data, std::size_t size);
void StateSpiders(const uint8_t* data, std::size_t size);
void StateSubDrawer(const uint8_t* data, std::size_t size);
void StateTreeTrunk(const uint8_t* data, std::size_t size);
void StateGalley(const uint8_t* data, std::size_t size);
void StateMilitaryBaseDoor(const uint8_t* data, std::size_t size);
void StatePlatformSwitcher(const uint8_t* data, std::size_t size);
void StatePortalEmitter(const uint8_t* data, std::size_t size);
void StateRefuellerPumpLid(const uint8_t* data, std::size_t size);
void StateRunesOnTheFloor(const uint8_t* data, std::size_t size);
void StateTempleGate(const uint8_t* data, std::size_t size);

} // namespace minigamefuzz
