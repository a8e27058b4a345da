#pragma once
// The services the sound catalogue needs, made for one test: a clock under
// the test's control with the timers over it, a log that keeps its messages,
// a file manager over a temporary data folder, the configuration, and the
// real sound manager over a recording sound system.
#include "engine/config/Config.h"
#include "engine/core/Helpers.h"
#include "engine/core/Paths.h"
#include "engine/core/Published.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileManager.h"
#include "engine/sound/SoundManager.h"
#include "engine_core/FakeClock.h"
#include "game_tools/sound/SoundLibrary.h"
#include "support/LogCapture.h"
#include "support/PublishedValue.h"
#include "support/RecordingSoundSystem.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace soundtest {

using RecordingSound = testsupport::RecordingSound;

class SoundFixture : public ::testing::Test {
protected:
    SoundFixture()
    {
        config.Make(VelkorEngine::FromOsPath(folder.Path()), L"Game", false, "",
                    false, true);
        clock.AdvanceMs(5000); // the game has been running a while
        timers.Update();
    }

    // Data is written behind the file manager's back here, so its memory of
    // missing files is dropped after each write.
    void WriteFile(const std::string& relativePath, const std::string& text)
    {
        folder.Write(relativePath, text);
        files.ForgetFolderCache();
    }
    void WriteCatalogue(const std::string& xml) { WriteFile("data/audio/audio.xml", xml); }

    // The library with the game's default volumes, loaded from the catalogue.
    GameTools::SoundLibrary& MakeLibrary(float volume = 0.7f)
    {
        library = std::make_unique<GameTools::SoundLibrary>(volume, volume, volume, volume);
        library->Load();
        return *library;
    }

    // One frame in the game's order: timers, catalogue, then whatever the
    // screens do (`between`), then the sound manager.
    template <class F>
    void Frame(uint64_t ms, F between)
    {
        clock.AdvanceMs(ms);
        timers.Update();
        if (library)
            library->Update();
        between();
        manager.Update(true);
    }
    void Frame(uint64_t ms = 100)
    {
        Frame(ms, [] {});
    }

    // The recording sounds made for a catalogue name, in creation order.
    std::vector<RecordingSound*> Copies(const std::string& name) const
    {
        std::vector<RecordingSound*> out;
        if (library)
            for (const auto& instance : library->instances)
                if (instance->name == name)
                    out.push_back(static_cast<RecordingSound*>(instance->sound));
        return out;
    }
    RecordingSound* First(const std::string& name) const
    {
        auto copies = Copies(name);
        return copies.empty() ? nullptr : copies.front();
    }
    std::vector<std::wstring> Errors() const { return log.Errors(); }

    testsupport::FakeClock clock;
    testsupport::TempFolder folder;
    testsupport::LogCapture log;
    testsupport::PublishedValue<VelkorEngine::FileManager> files{VelkorEngine::FromOsPath(folder.Path()), false};
    testsupport::PublishedValue<VelkorEngine::TimerManager> timers;
    testsupport::PublishedRecordingSoundSystem system;
    testsupport::PublishedValue<VelkorEngine::SoundManager> manager;
    VelkorEngine::Published<VelkorEngine::Config> config;
    std::unique_ptr<GameTools::SoundLibrary> library;
};

} // namespace soundtest
