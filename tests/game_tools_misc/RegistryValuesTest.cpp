/*
 * Checks how string values are read from two text files that act as the registry, and which file a
 * root number selects. Each fixture test starts with a machine file and a user file in a temporary
 * folder, handed over through SetFiles before the first read. Version is 300 in one and 400 in the
 * other, so the text that comes back tells which file answered. The choice of files outlives a
 * test, so the fixture sets it back afterwards.
 */
#include "game_tools/registry/RegistryValues.h"

#include "platform/registry/Registry.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using GameTools::ReadRegistryString;

namespace {

const std::wstring kKey = L"SOFTWARE\\Brintak Games\\Tolvenn 3 Vorrel";

class RegistryValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Lines end in \r\n here and in \n in the user file, so both endings are read. Open has no
        // quotes around its name and no closing quote after its value. The literal for Text is
        // split before its last letter because a hex escape takes every hex digit that follows:
        // \x9Fe would become one escape.
        folder.Write("machine.txt",
                     "; machine-wide values\r\n"
                     "[SOFTWARE\\Brintak Games\\Tolvenn 3 Vorrel]\r\n"
                     "\"Version\"=\"300\"\r\n"
                     "\"InstallPath\"=\"/opt/games/t3 \\\"v\\\"\"\r\n"
                     "\"Build\"=dword:0000012c\r\n"
                     "\"Blob\"=hex:01,02\r\n"
                     "Open=\"no end\r\n"
                     "\"Text\"=\"Gr\xC3\xBC\xC3\x9F"
                     "e\"\r\n"
                     "[SOFTWARE\\Other]\r\n"
                     "\"Elsewhere\"=\"x\"\r\n");
        // The key is written in lower case with a trailing backslash and still has to match kKey.
        folder.Write("user.txt",
                     "[software\\brintak games\\tolvenn 3 vorrel\\]\n"
                     "\"Version\"=\"400\"\n"
                     "\"UserOnly\"=\"mine\"\n");
        platform::registry::SetFiles(folder.File("machine.txt"), folder.File("user.txt"));
    }
    void TearDown() override { platform::registry::SetFiles({}, {}); }

    testsupport::TempFolder folder;
};

} // namespace

TEST_F(RegistryValuesTest, ReadsStringValuesOfTheRootsFile)
{
    const struct {
        int32_t root;
        std::wstring key;
        std::wstring name;
        bool found;
        std::wstring text;
    } cases[] = {
        {3, kKey, L"Version", true, L"300"},
        {0, kKey, L"Version", true, L"300"}, // classes root and current config read machine-wide values
        {1, kKey, L"Version", true, L"300"},
        {2, kKey, L"Version", true, L"400"},
        {4, kKey, L"Version", true, L"400"},
        {7, kKey, L"Version", true, L"400"}, // any other root is the current user
        {3, kKey, L"InstallPath", true, L"/opt/games/t3 \"v\""},
        {3, L"software\\BRINTAK games\\tolvenn 3 vorrel", L"version", true, L"300"}, // names without case
        {3, kKey, L"Text", true, L"Gr\u00FC\u00DFe"},
        {3, kKey, L"Open", true, L"no end"}, // no closing quote: bounded by its line
        {3, kKey, L"Build", false, L""},     // a number is not a string value
        {3, kKey, L"Blob", false, L""},
        {3, kKey, L"Missing", false, L""},
        {3, kKey, L"UserOnly", false, L""},  // user values are not machine-wide
        {3, kKey, L"Elsewhere", false, L""}, // another key's value
        {3, L"SOFTWARE\\Nobody", L"Version", false, L""},
    };
    for (const auto& c : cases) {
        // A failed read must leave the output alone, so it starts with a text that no value has.
        std::wstring out = L"unchanged";
        EXPECT_EQ(ReadRegistryString(c.root, c.key, c.name, out), c.found) << c.root << " " << c.name.size();
        EXPECT_EQ(out, c.found ? c.text : L"unchanged");
    }
}

TEST_F(RegistryValuesTest, MachineValueIsTriedBeforeTheUsersOne)
{
    // The start-up order: the local machine first, the current user second.
    auto startUpRead = [](const std::wstring& name) {
        // Starts empty, so a name found in neither file gives an empty text: both failed reads
        // leave it as it is.
        std::wstring out;
        if (!ReadRegistryString(3, kKey, name, out))
            ReadRegistryString(2, kKey, name, out);
        return out;
    };
    EXPECT_EQ(startUpRead(L"Version"), L"300");
    EXPECT_EQ(startUpRead(L"UserOnly"), L"mine");
    EXPECT_EQ(startUpRead(L"Nothing"), L"");
}

TEST_F(RegistryValuesTest, MissingFilesGiveNoValues)
{
    // Neither name was written to the folder. A missing file has to count as one without values,
    // not as an error.
    platform::registry::SetFiles(folder.File("none.txt"), folder.File("none2.txt"));
    std::wstring out = L"x";
    EXPECT_FALSE(ReadRegistryString(3, kKey, L"Version", out));
    EXPECT_FALSE(ReadRegistryString(2, kKey, L"Version", out));
    EXPECT_EQ(out, L"x");
}

TEST_F(RegistryValuesTest, ValuesAreLimitedToTheBufferSize)
{
    // 8192 bytes hold 4096 units: a terminated text of 4095 units, or an
    // unterminated one of 4096 that ends with the value's size.
    const struct {
        std::size_t length;
        bool terminated;
        bool found;
    } cases[] = {
        {4095, true, true},
        {4096, true, false},
        {4096, false, true},
        {4097, false, false},
    };
    for (const auto& c : cases) {
        const std::string text(c.length, 'v');
        // The file is rewritten without another SetFiles call, so the next read must see the new
        // content. A closing quote costs one unit for the terminator: 4096 characters then need
        // 4097 units, or 8194 bytes, and the read fails.
        folder.Write("machine.txt", "[" + std::string("SOFTWARE\\Brintak Games\\Tolvenn 3 Vorrel") + "]\n\"Long\"=\"" +
                                        text + (c.terminated ? "\"" : "") + "\n");
        std::wstring out;
        EXPECT_EQ(ReadRegistryString(3, kKey, L"Long", out), c.found) << c.length << c.terminated;
        if (c.found) {
            EXPECT_EQ(out.size(), c.length);
        }
    }
}

TEST(RegistryFiles, DefaultLocationsFollowTheEnvironment)
{
    platform::registry::SetFiles({}, {});
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied because a later setenv may invalidate the pointer that getenv returned.
    const std::string saved = oldConfig ? oldConfig : "";
    // Set after SetFiles, so the default location must follow the variable's current value.
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(platform::registry::UserFile(), "/tmp/cfg/velkor/registry.txt");
    EXPECT_EQ(platform::registry::MachineFile(), "/etc/velkor/registry.txt");
    // A variable that was not set is removed again, since an empty one is a different state.
    if (oldConfig)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}
