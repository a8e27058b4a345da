/*
 * Checks how a profile gets its file name, saves itself and reacts to damage, each time in a
 * Sandbox with a base folder of its own. A name typed with ModeNew becomes a .upf file and a
 * folder of the same stem under profiles; Save writes the file, and a second profile opened with
 * ModeExisting and that file name reads it back with Load. The name draws on the shared random
 * generator, so a test that predicts digits sets the seed before it makes the profile. box.temp
 * reaches the same files on disk, which lets tests plant, damage and compare raw bytes.
 */
#include "FrameworkTestSupport.h"

#include "engine/core/Math.h"

#include <filesystem>
#include <set>
#include <gtest/gtest.h>

namespace {

using frameworktest::Sandbox;
using frameworktest::TestProfile;
using GameFramework::ProfileBase;
namespace fs = std::filesystem;

// The shared generator's digits, worked out from its formula.
std::wstring Digits(uint32_t seed, std::size_t count)
{
    std::wstring out;
    for (std::size_t i = 0; i < count; ++i) {
        // The multiplication has to wrap at 32 bits, so seed must stay a uint32_t. The digit comes
        // from bits 16 to 30: seed 7 becomes 1025555898, its upper part is 15648, and the first
        // digit is 8.
        seed = seed * 1664525u + 1013904223u;
        out.push_back(static_cast<wchar_t>(L'0' + ((seed >> 16) & 0x7FFF) % 10));
    }
    return out;
}

// The profile folder relative to the sandbox.
std::string FolderOf(const ProfileBase& profile)
{
    // Cuts the four characters of ".upf", because the folder is named like the file without its
    // extension. The forward slash suits box.temp, whereas GetProfileFolder answers with
    // backslashes.
    std::wstring id = profile.GetFileName().substr(0, profile.GetFileName().size() - 4);
    return "profiles/" + VelkorEngine::WideToUtf8(id);
}

// Short stems are padded to 16 characters: "bluefox" has 7 letters, so an underscore and 8 digits
// follow. From 15 letters on there is no room for an underscore and a digit, and the stem stands
// alone, uncut even at 20 letters.
TEST(ProfileFileName, IsMadeFromTheLettersOfTheNameAndSeededDigits)
{
    struct Case {
        std::wstring typed;
        std::wstring display;
        std::wstring stem;
        // Zero also means that the underscore is left out.
        std::size_t digits;
    };
    // The second name holds Cyrillic letters, digits and signs, none of which enter the stem, so
    // the id is an underscore and 15 digits. The display name keeps them and loses only the outer
    // blanks.
    const Case cases[] = {
        {L"  Blue Fox! ", L"Blue Fox!", L"bluefox", 8},
        {L"\u0416\u0443\u043a 42 !", L"\u0416\u0443\u043a 42 !", L"", 15},
        {L"abcdefghijklmn", L"abcdefghijklmn", L"abcdefghijklmn", 1},
        {L"AbcdefghijklmnO", L"AbcdefghijklmnO", L"abcdefghijklmno", 0},
        {L"abcdefghijklmnopqrst", L"abcdefghijklmnopqrst", L"abcdefghijklmnopqrst", 0},
    };
    for (const Case& c : cases) {
        Sandbox box;
        VelkorEngine::SetRandomSeed(4242);
        TestProfile profile(box.Base(), ProfileBase::ModeNew, c.typed);
        std::wstring id = c.digits == 0 ? c.stem : c.stem + L"_" + Digits(4242, c.digits);
        EXPECT_EQ(profile.GetDisplayName(), c.display);
        EXPECT_EQ(profile.GetFileName(), id + L".upf");
        EXPECT_EQ(profile.GetProfileFolder(), box.Base() + L"\\profiles\\" + id);
        if (c.digits == 0) {
            EXPECT_EQ(VelkorEngine::GetRandomSeed(), 4242u) << "no digit is drawn for a long stem";
        }
    }
}

// Both halves start from seed 7, so the generator offers the same first candidate each time and
// only what lies on disk decides whether it is taken.
TEST(ProfileFileName, AnExistingFileBlocksACandidateButAFolderDoesNot)
{
    Sandbox box;
    std::wstring first = L"bluefox_" + Digits(7, 8);
    box.temp.Write("profiles/" + VelkorEngine::WideToUtf8(first) + ".upf", "x");
    VelkorEngine::SetRandomSeed(7);
    TestProfile blocked(box.Base(), ProfileBase::ModeNew, L"Blue Fox");
    EXPECT_NE(blocked.GetFileName(), first + L".upf");
    // The replacement is padded to the same width: 16 characters and the extension.
    EXPECT_EQ(blocked.GetFileName().size(), 16u + 4u);

    fs::remove(box.ProfilesOs() + "/" + VelkorEngine::WideToUtf8(first) + ".upf");
    // A folder now bears the exact name that the file had. "blue-fox" reduces to the same stem as
    // "Blue Fox", so the candidate is unchanged.
    fs::create_directories(box.ProfilesOs() + "/" + VelkorEngine::WideToUtf8(first) + ".upf");
    VelkorEngine::SetRandomSeed(7);
    TestProfile free(box.Base(), ProfileBase::ModeNew, L"blue-fox");
    EXPECT_EQ(free.GetFileName(), first + L".upf");
}

TEST(ProfileFileName, ALongStemThatIsTakenNeverReusesTheOtherProfilesFile)
{
    Sandbox box;
    // The stem has exactly 15 letters, so it gets no digits and a second profile with the same
    // letters has no other first choice.
    TestProfile original(box.Base(), ProfileBase::ModeNew, L"Grandmotherbear");
    original.Save();
    ASSERT_EQ(original.GetFileName(), L"grandmotherbear.upf");
    std::string before = box.temp.Read("profiles/grandmotherbear.upf");

    TestProfile second(box.Base(), ProfileBase::ModeNew, L"Grandmother Bear");
    EXPECT_NE(second.GetFileName(), original.GetFileName());
    // The taken stem is cut to 14 letters to make room for an underscore and a digit. rfind with
    // position 0 tests for a prefix, since the digit itself is not predicted here.
    EXPECT_EQ(second.GetFileName().rfind(L"grandmotherbea_", 0), 0u) << VelkorEngine::WideToUtf8(second.GetFileName());
    second.Save();
    EXPECT_EQ(box.temp.Read("profiles/grandmotherbear.upf"), before);

    // A 14-letter stem has only ten padded candidates; the eleventh profile
    // still gets a file of its own.
    std::vector<std::unique_ptr<TestProfile>> made;
    for (int i = 0; i < 11; ++i) {
        made.push_back(std::make_unique<TestProfile>(box.Base(), ProfileBase::ModeNew, L"Abcdefghijklmn"));
        // Each profile must be saved before the next is made, because it is the file on disk that
        // blocks a name.
        made.back()->Save();
    }
    std::set<std::wstring> names;
    for (const auto& p : made)
        names.insert(p->GetFileName());
    EXPECT_EQ(names.size(), made.size());
}

TEST(ProfileFileName, NamesLongerThan254UnitsAreRefused)
{
    Sandbox box;
    EXPECT_NO_THROW(TestProfile(box.Base(), ProfileBase::ModeNew, std::wstring(254, L'a')));
    // The limit counts what was typed: 254 units pass and 255 throw from the constructor.
    EXPECT_THROW(TestProfile(box.Base(), ProfileBase::ModeNew, std::wstring(255, L'a')), VelkorEngine::Error);
}

TEST(ProfileFile, RoundTripsItsFieldsBehindACheckedHeader)
{
    Sandbox box;
    TestProfile written(box.Base(), ProfileBase::ModeNew, L"Zo\u00eb \xD83D\xDE00");
    written.Reset(ProfileBase::ModeNew);
    written.counterA = 5;
    written.counterB = 0xA1B2C3D4u;
    written.flagA = true;
    written.flagB = true;
    // Must exist before Save, so that the stored checksum covers a real file and not just an empty
    // folder.
    box.temp.Write(FolderOf(written) + "/_data.ffs", "abc");
    written.Save();

    std::string bytes = box.temp.Read("profiles/" + VelkorEngine::WideToUtf8(written.GetFileName()));
    ASSERT_GE(bytes.size(), 25u);
    // The header opens with the file's whole length, low byte first; here it is 86, so the bytes
    // are 86 and 0. The casts keep a char above 127 from turning negative.
    EXPECT_EQ(bytes.size(), static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8);
    EXPECT_EQ(bytes.substr(4, 5), "TQ4PF");
    EXPECT_EQ(static_cast<uint8_t>(bytes[9]), 101);
    // Display name: count 7 (6 units + terminator), then UTF-16LE units.
    EXPECT_EQ(static_cast<uint8_t>(bytes[25]), 7);
    EXPECT_EQ(bytes.size(), 25u + 1 + 14 + 4 + 4 + 1 + 32 + 1 + 4);

    TestProfile read(box.Base(), ProfileBase::ModeExisting, written.GetFileName());
    read.Reset(ProfileBase::ModeExisting);
    read.Load();
    EXPECT_EQ(read.GetDisplayName(), written.GetDisplayName());
    EXPECT_EQ(read.counterA, 5u);
    EXPECT_EQ(read.counterB, 0xA1B2C3D4u);
    EXPECT_TRUE(read.flagA);
    EXPECT_TRUE(read.flagB);
    // One value comes from the file and the other is computed afresh from the folder, so they
    // agree only if nothing there changed since Save.
    EXPECT_EQ(read.GetStoredChecksum(), read.ComputeFolderChecksum());
    EXPECT_TRUE(box.log.Errors().empty());
}

TEST(ProfileFile, DamagedFilesFailWithUnknownErrorAfterTheirOwnLogLine)
{
    struct Case {
        const char* what;
        void (*damage)(std::string&);
    };
    // Versions on both sides of 101 are refused. For "Ann" byte 30 is the low byte of the last n,
    // and the flip makes it a full stop: still a readable name, so only a check over the body can
    // notice. Truncating leaves the old length in the header.
    const Case cases[] = {
        {"version 100", [](std::string& b) { b[9] = 100; }},
        {"version 102", [](std::string& b) { b[9] = 102; }},
        {"changed body byte", [](std::string& b) { b[30] ^= 0x40; }},
        {"truncated", [](std::string& b) { b.resize(40); }},
        {"wrong magic", [](std::string& b) { b[4] = 'X'; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        TestProfile written(box.Base(), ProfileBase::ModeNew, L"Ann");
        written.Save();
        std::string name = "profiles/" + VelkorEngine::WideToUtf8(written.GetFileName());
        std::string bytes = box.temp.Read(name);
        c.damage(bytes);
        box.temp.Write(name, bytes);

        TestProfile read(box.Base(), ProfileBase::ModeExisting, written.GetFileName());
        try {
            read.Load();
            ADD_FAILURE() << "loaded";
        } catch (const VelkorEngine::Error& error) {
            EXPECT_EQ(error.message, L"Unknown error");
        }
        // The exception text is the same for each kind of damage, so the log line is what tells
        // them apart. A new Sandbox in each round keeps the count at one.
        EXPECT_EQ(box.log.Errors().size(), 1u);
    }
}

TEST(ProfileFile, AFailedSaveKeepsThePreviousFile)
{
    Sandbox box;
    TestProfile profile(box.Base(), ProfileBase::ModeNew, L"Keeper");
    profile.counterA = 1;
    profile.Save();
    std::string name = "profiles/" + VelkorEngine::WideToUtf8(profile.GetFileName());
    std::string before = box.temp.Read(name);

    profile.counterA = 2;
    profile.failWrite = true;
    // A failed write is not reported to the caller by an exception; the old file must simply
    // survive with its bytes unchanged.
    EXPECT_NO_THROW(profile.Save());
    EXPECT_EQ(box.temp.Read(name), before);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(box.ProfilesOs()))
        ++entries;
    // The count includes folders, so it also shows that saving alone creates no profile folder.
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
}

TEST(ProfileFolderChecksum, CoversOnlyVisibleFilesDirectlyInTheFolder)
{
    Sandbox box;
    TestProfile profile(box.Base(), ProfileBase::ModeNew, L"Sum");
    std::string folder = FolderOf(profile);
    // A missing folder is no error: the sum just keeps its start value, the same as for a folder
    // with nothing to count.
    EXPECT_EQ(profile.ComputeFolderChecksum(), ProfileBase::ChecksumStart) << "missing folder";
    box.temp.Write(folder + "/se/state.sif", "nested");
    box.temp.Write(folder + "/.hidden", "hidden");
    EXPECT_EQ(profile.ComputeFolderChecksum(), ProfileBase::ChecksumStart) << "sub-folders and hidden files";

    box.temp.Write(folder + "/a.ffs", "one");
    uint32_t one = profile.ComputeFolderChecksum();
    EXPECT_NE(one, ProfileBase::ChecksumStart);
    box.temp.Write(folder + "/b.ffs", "two");
    uint32_t two = profile.ComputeFolderChecksum();
    EXPECT_NE(two, one);

    // A saved profile whose folder changed afterwards still loads, with one
    // error line.
    profile.Save();
    // Changing the content under an unchanged file name is enough to make the stored checksum
    // differ.
    box.temp.Write(folder + "/b.ffs", "changed");
    TestProfile read(box.Base(), ProfileBase::ModeExisting, profile.GetFileName());
    EXPECT_NO_THROW(read.Load());
    EXPECT_EQ(read.GetDisplayName(), L"Sum");
    // Has to stop the test on failure, because the next line reads element 0.
    ASSERT_EQ(box.log.Errors().size(), 1u);
    EXPECT_EQ(box.log.Errors()[0], L"\nChecksum codes are not equal, profile corrupt!");
}

} // namespace
